// The frame and effect dialogs as the user works them: typed values, implied switches, pages,
// the live preview, OK and Cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "TextPartEnv.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "kinds/Kinds.h"
#include "kinds/forms/ColorCombo.h"
#include "kinds/forms/EffectEdit.h"
#include "kinds/forms/TextBkColorEdit.h"
#include "platform/headless/HeadlessFileDialogs.h"

namespace tallisk::test {
namespace {

// The part gets its text, its size and its place as the target before the dialog is shown, so the
// boxes are filled from it. Type changes only the edit text, which makes the dialog react to each
// change of text without Enter or a loss of focus.
class FrameDialogTest : public TextPartEnv {
protected:
    FrameDialogTest() {
        part->SetText("abc");
        part->SetSize(200, 80, nullptr);
        dialog.TargetPart = part;
        dialog.show();
    }
    void Type(const char* box, const char* text) { dialog.Box(box)->setEditText(QString::fromUtf8(text)); }
    TTextBkColorEditF dialog{nullptr};
};

TEST_F(FrameDialogTest, TypedValuesAreHeldAndMarginsFollowTheLeftOne) {
    struct Case {
        const char* box;
        const char* typed;
        const char* shown;
    };
    // Rates are held to 0..255, so 300 becomes 255 and -5 becomes 0. For a margin, 20000% comes
    // back as the plain number 20000 while 50% keeps its sign. The order counts: 50% is the last
    // text typed into the left margin, and the checks after the loop rely on it.
    const Case cases[] = {
        {"BkTrRateComboBox", "300", "255"},           {"TextTrRateComboBox", "-5", "0"},
        {"FrameAddSizeLComboBox", "20000%", "20000"}, {"FrameAddSizeLComboBox", "50%", "50%"},
        {"FrameLineSizeComboBox", "7", "7"},
    };
    for (const Case& c : cases) {
        Type(c.box, c.typed);
        EXPECT_EQ(dialog.Box(c.box)->currentText().toStdString(), c.shown) << c.box << " " << c.typed;
    }
    TTextBkColorData& r = *dialog.CurrentRecord();
    // A percentage is stored as its number on top of 0x1000000, so 50% is 16777216 + 50 =
    // 16777266, which tells it from a margin of plain 50.
    EXPECT_EQ(r.FrameAddSizeL, 0x1000000 + 50);
    // Without "個別に設定" the other three margins are the left one.
    EXPECT_EQ(r.FrameAddSizeR, r.FrameAddSizeL);
    EXPECT_EQ(r.FrameAddSizeT, r.FrameAddSizeL);
    EXPECT_EQ(dialog.Box("FrameAddSizeBComboBox")->currentText(), "50%");
    EXPECT_FALSE(dialog.Box("FrameAddSizeBComboBox")->isEnabled());
    // The background rate sits in the top byte of the colour: the typed 300 arrives there as 255.
    EXPECT_EQ(static_cast<std::uint32_t>(r.BkColor) >> 24, 255u);
}

TEST_F(FrameDialogTest, AColourForSomethingSwitchedOffSwitchesItOn) {
    // The frame has to be off at the start, or the switch to 1 below would prove nothing about the
    // colour choice.
    ASSERT_EQ(dialog.Box("FrameTypeComboBox")->currentIndex(), 0);
    dialog.ColourBox("FrameColor1ComboBox")->Choose(1);
    EXPECT_EQ(dialog.Box("FrameTypeComboBox")->currentIndex(), 1);
    EXPECT_EQ(dialog.CurrentRecord()->FrameType, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(dialog.CurrentRecord()->FrameColor1), 0xFFFF0000u);
    dialog.ColourBox("BkColorComboBox")->Choose(3);
    EXPECT_EQ(dialog.Box("BkTypeComboBox")->currentIndex(), 1);
    // Only the low 16 bits hold the background type; the mask leaves out whatever the upper bits
    // carry.
    EXPECT_EQ(dialog.CurrentRecord()->BkType & 0xFFFF, 1);
    dialog.ColourBox("ShadowColorComboBox")->Choose(4);
    // The shadow has no type box here: choosing its colour turns it on by giving it a length of 5.
    EXPECT_EQ(dialog.CurrentRecord()->ShadowLength, 5);
}

TEST_F(FrameDialogTest, PagesCopyTheFirstSettingAndThePreviewToggles) {
    // The preview copy has a second page; the part keeps one until OK keeps an other-pages setting.
    EXPECT_EQ(dialog.PreviewPart()->PageCount(), 2);
    EXPECT_EQ(part->PageCount(), 1);
    // Chosen while one setting still serves all pages, so the record for the other pages can take
    // over this green when the pages are separated.
    dialog.ColourBox("BkColorComboBox")->Choose(2);
    dialog.Check("UseOther0PageConfigCheckBox")->click();
    // Separating the pages also ticks the click-to-next-page action, which OK later stores as
    // mouse mode 1.
    EXPECT_TRUE(dialog.Check("SetNextPageMouseActionCheckBox")->isChecked());
    QComboBox* pages = dialog.Box("PageSelectComboBox");
    pages->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand.
    pages->activated(1);
    EXPECT_EQ(static_cast<std::uint32_t>(dialog.CurrentRecord()->BkColor), 0xFF00FF00u);
    // Asked for directly, so the check does not depend on when the dialog would redraw by itself.
    dialog.UpdatePreview();
    EXPECT_FALSE(dialog.PreviewImage().isNull());
    dialog.OkClick();
    auto& data = Data();
    ASSERT_NE(data.OtherPageFrame, nullptr);
    ASSERT_NE(data.Page0Frame, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(data.OtherPageFrame->BkColor), 0xFF00FF00u);
    EXPECT_EQ(part->PageCount(), 2);
    EXPECT_EQ(part->GetMouseMode(), 1);
}

TEST_F(FrameDialogTest, OkWithDefaultsDropsTheRecordAndCancelKeepsThePart) {
    Data().Page0Frame = std::make_unique<TTextBkColorData>();
    Data().Page0Frame->FrameType = 2;
    // The fixture has already shown the dialog, before this record was put into the part. Hiding
    // and showing it makes the boxes load again, now with frame type 2.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.Box("FrameTypeComboBox")->currentIndex(), 2);
    dialog.Box("FrameTypeComboBox")->setCurrentIndex(0);
    // The box already stands at 0 when the dialog is cancelled, so the type 2 still found in the
    // part shows that edits stay in the dialog until OK.
    dialog.reject();
    ASSERT_NE(Data().Page0Frame, nullptr);
    EXPECT_EQ(Data().Page0Frame->FrameType, 2);
    dialog.show();
    // The reopened dialog starts from the kept type 2 again. The button returns the settings to
    // the defaults, and OK then removes the record instead of storing one full of defaults.
    dialog.findChild<QPushButton*>("SetDefaultBtn")->click();
    dialog.OkClick();
    EXPECT_EQ(Data().Page0Frame, nullptr);
    EXPECT_EQ(part->PageCount(), 1);
}

// Adds what loading a picture needs: the image kind, a folder on disk and scripted answers to the
// file question.
class FrameDialogBackgroundTest : public FrameDialogTest {
protected:
    FrameDialogBackgroundTest() {
        RegisterImageKind();
        std::filesystem::create_directories(folder);
    }
    ~FrameDialogBackgroundTest() override {
        // The dialog belongs to the base fixture and outlives this destructor, so it is closed
        // here while the image kind is still registered.
        dialog.hide();
        UnregisterKindData(KindImage);
        std::filesystem::remove_all(folder);
    }
    // Chooses the list's last row as the user does.
    void ChooseLoadRow() {
        QComboBox* box = dialog.Box("BkTypeComboBox");
        const int last = box->count() - 1;
        // The loading row is the last one however many children are listed. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(box->itemText(last), "(背景の読込み)");
        box->setCurrentIndex(last);
        box->activated(last);
    }
    // A folder of each test's own: tests run side by side, also those of other checkouts.
    const std::string folder = platform::SystemTempFolder() + "/tallisk-frame-dialog-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                               std::to_string(::getpid());
    platform::HeadlessFileDialogs files;
};

TEST_F(FrameDialogBackgroundTest, ALoadedPictureIsTheCopysBackgroundAndOkHandsItToThePart) {
    TImg red(50, 50);
    red.Fill(0xFFFF0000u);
    const std::string path = folder + "/Red.png";
    ASSERT_TRUE(red.SavePngFile(path, true));
    // The answer must be queued first, because the file question is asked and answered inside
    // ChooseLoadRow.
    files.answers.push_back({path});
    ChooseLoadRow();
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].Title, "背景ﾌｧｲﾙの読込み");

    // The list shows the copy's new child, selected, and the loading row after it.
    QComboBox* box = dialog.Box("BkTypeComboBox");
    // Before loading, the list has three rows with the loading row at index 2. The new child takes
    // index 2 and pushes the loading row to 3.
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentText(), "Red");
    EXPECT_EQ(box->itemText(3), "(背景の読込み)");
    EXPECT_TRUE(dialog.Box("BkDispTypeComboBox")->isEnabled());
    EXPECT_EQ(dialog.CurrentRecord()->BkType & 0xFFFF, 2);
    EXPECT_EQ(dialog.CurrentRecord()->BkName, u"Red");
    EXPECT_EQ(dialog.PreviewPart()->Children.size(), 1u);
    EXPECT_TRUE(part->Children.empty()) << "the part is untouched until OK";

    // The preview shows the picture stretched behind the text.
    dialog.UpdatePreview();
    const QImage& preview = dialog.PreviewImage();
    ASSERT_FALSE(preview.isNull());
    // Three pixels in from the bottom right corner: a 50 x 50 picture reaches there on a 200 x 80
    // part only when it is stretched.
    const QRgb corner = preview.pixel(preview.width() - 3, preview.height() - 3);
    EXPECT_GT(qRed(corner), 200);
    EXPECT_LT(qGreen(corner), 60);

    dialog.OkClick();
    ASSERT_EQ(part->Children.size(), 1u);
    EXPECT_EQ(part->Children[0]->Name, "Red");
    ASSERT_NE(Data().Page0Frame, nullptr);
    EXPECT_EQ(Data().Page0Frame->BkName, u"Red");
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

TEST_F(FrameDialogBackgroundTest, CancelOrAnUnreadableFileLeavesTheListAsItWas) {
    const std::string broken = folder + "/broken.png";
    std::ofstream(broken, std::ios::binary) << "not a picture";
    // An empty answer stands for a cancelled file question and serves the first attempt; the
    // second gets the unreadable file.
    files.answers.push_back({});
    files.answers.push_back({broken});
    for (int attempt = 0; attempt < 2; ++attempt) {
        ChooseLoadRow();
        QComboBox* box = dialog.Box("BkTypeComboBox");
        // The loading row was selected a moment ago, so index 0 means the dialog went back to the
        // earlier choice and did not merely stay put.
        EXPECT_EQ(box->currentIndex(), 0) << attempt;
        EXPECT_EQ(box->count(), 3) << attempt;
        EXPECT_EQ(dialog.CurrentRecord()->BkType & 0xFFFF, 0) << attempt;
        EXPECT_TRUE(dialog.PreviewPart()->Children.empty()) << attempt;
    }
    // One box for two attempts: cancelling is silent, and only the unreadable file is reported.
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui.boxes.Texts()[0], "PNGﾌｧｲﾙ\r" + broken + "\rの読み込みｴﾗｰが発生しました。");
}

class EffectDialogTest : public TextPartEnv {
protected:
    EffectDialogTest() {
        part->SetText("abc");
        part->SetSize(1000, 400, nullptr);
        dialog.SetPart(part);
        dialog.show();
    }
    // Opens the part's stored stream afresh on each call, so it tells what was written to the part
    // and not what the dialog holds. It gives 0 while no effect has been stored.
    std::int32_t EffectStreamSize() {
        TVFile stream(root->PFile.get(), KindFileName(*part, "Effect"));
        return stream.GetSize();
    }
    TEffectEditF dialog{nullptr};
};

TEST_F(EffectDialogTest, OpensWithTheDefaultsAndTakesTypedNumbers) {
    ASSERT_NE(dialog.Effect(), nullptr);
    const std::pair<const char*, const char*> shown[] = {
        {"ShadowAngleCBox", "45"},  {"ShadowLenCBox", "4"}, {"ShadowDrawRateCBox", "128"},
        {"FrameOutWidthCBox", "2"}, {"ShadeRCBox", "1"},    {"ShadeRateCBox", "10"},
    };
    for (const auto& [box, text] : shown) EXPECT_EQ(dialog.NumberBox(box)->currentText(), text) << box;
    EXPECT_FALSE(dialog.CheckBox("ShadowCBox")->isChecked());
    EXPECT_GT(dialog.Zoom(), 0.0);
    EXPECT_LE(dialog.Zoom(), 0.26);  // a 1000-pixel part in a box of about 250

    dialog.NumberBox("ShadowLenCBox")->setEditText("20");
    EXPECT_EQ(dialog.Effect()->ShadowLen, 20);
    // Text that is no number counts as 0 and replaces the 20; the earlier value is not kept.
    dialog.NumberBox("ShadowLenCBox")->setEditText("x");
    EXPECT_EQ(dialog.Effect()->ShadowLen, 0);
    dialog.CheckBox("ShadowCBox")->click();
    EXPECT_TRUE(dialog.Effect()->Shadow);
}

TEST_F(EffectDialogTest, AnotherColourKindHoldsThePositionsToItsRange) {
    dialog.Tabs()->setCurrentIndex(1);
    // The first colour kind allows negative positions, so -100 is taken as it is.
    dialog.ColorBar(0)->setValue(-100);
    EXPECT_EQ(dialog.Effect()->ColorParam1, -100);
    dialog.ColorTypeBox()->setCurrentIndex(1);
    dialog.ColorTypeBox()->activated(1);
    EXPECT_EQ(dialog.ColorBar(0)->minimum(), 0);
    // The new kind's range starts at 0, so -100 is raised to 0. The effect has to follow the
    // slider, or it would keep a position the new kind does not allow.
    EXPECT_EQ(dialog.ColorBar(0)->value(), 0);
    EXPECT_EQ(dialog.Effect()->ColorParam1, 0);
    EXPECT_EQ(dialog.Effect()->ColorType, 1);
}

TEST_F(EffectDialogTest, CancelLeavesThePartAndOkWritesTheEffect) {
    dialog.CheckBox("FrameCBox")->click();
    // The change asks for a build 100 ms later; the build the timer runs is the one that shows.
    dialog.findChild<QTimer*>()->stop();
    // Built by a direct call, with the timer stopped, so the test neither waits nor gets a second
    // build.
    dialog.RebuildPreview();
    EXPECT_FALSE(dialog.PreviewImage().isNull());
    dialog.Tabs()->setCurrentIndex(2);
    dialog.reject();
    // The frame was switched on in the dialog only; after the cancel the part still has no stored
    // effect.
    EXPECT_EQ(EffectStreamSize(), 0);

    // The tab of the last closing comes back; the cancelled change does not.
    dialog.SetPart(part);
    dialog.show();
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 2);
    EXPECT_FALSE(dialog.CheckBox("FrameCBox")->isChecked());
    dialog.CheckBox("FrameCBox")->click();
    dialog.OkClick();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_GT(EffectStreamSize(), 0);
    TVFile stream(root->PFile.get(), KindFileName(*part, "Effect"));
    // The effect is read from the start of the stream, where its stored data begins.
    stream.Seek(0);
    TEffect written(&stream);
    EXPECT_TRUE(written.Frame);
}

TEST_F(EffectDialogTest, EveryOpeningGivesTheOkButtonTheFocus) {
    auto* ok = dialog.findChild<QPushButton*>("OKBtn");
    auto* cancel = dialog.findChild<QPushButton*>("CancelBtn");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // focusWidget gives the dialog's own focus child even when its window is not the active one,
    // so the check does not need a real desktop.
    EXPECT_EQ(dialog.focusWidget(), ok);
    // Closed from its cancel button, the dialog still opens with OK under Enter the next time.
    dialog.NumberBox("ShadowLenCBox")->setFocus();
    cancel->setFocus();
    dialog.reject();
    dialog.SetPart(part);
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), ok);
}

}  // namespace
}  // namespace tallisk::test
