// The settings dialog and the multi-panel dialog in their widgets (offscreen): Cancel after many
// edits, the window-mode request, OK with a cancelled size question, the settings-file buttons and
// the panels' states.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "StreamBytes.h"
#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/ColorPick.h"
#include "common/Password.h"
#include "container/PFile.h"
#include "container/PFileHeader.h"
#include "dialogs/QzExeDialog.h"
#include "files/Folders.h"
#include "files/Open.h"
#include "dialogs/QzExePanel2.h"
#include "dialogs/SettingsFileFlows.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

// Drives the settings dialog and the multi-panel dialog against a real engine and a small board,
// without a person at the screen. The fixture attaches an 800 by 600 board to the engine and hands
// the same board to the dialog through this host, which also counts the calls the dialog makes
// back. Edits reach the engine while the dialog is open, so the tests compare engine state before
// and after reject(), or after OKBtnClick() followed by accept(). Message boxes are answered in
// advance through the headless UI, and the colour dialog by a fixed colour. The panel tests reuse
// this fixture and add a panel of their own.
class TestHost final : public TQzExeDialogHostNone {
public:
    TObj* BoardRoot() override { return root; }
    std::int32_t WindowMode() override { return mode; }
    std::vector<TMonitorSize> Monitors() override { return {{1920, 1080}}; }
    void FitWindowToBoard() override { ++fits; }
    void EditDefaultTextStyle() override { ++textStyle; }

    TObj* root = nullptr;
    std::int32_t mode = 0;
    int fits = 0;
    int textStyle = 0;
};

// The colour dialog answers with one colour.
class FixedColour final : public TColorPick {
public:
    // Returning true stands for a person who confirmed the choice, so the caller takes the colour.
    bool PickColor(std::uint32_t& colour, const std::string&) override {
        colour = picked;
        return true;
    }
    std::uint32_t picked = 0x112233;
};

// Members are built in declaration order and destroyed in reverse: dialog_ comes last because it
// holds on to host_, and it goes first, while the engine, board and cache still exist. Keep that
// order when adding members.
class SettingsDialogTest : public ::testing::Test {
protected:
    SettingsDialogTest() : cache_(Folder()) {
        root_ = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        root_->Width = 800;
        root_->Height = 600;
        root_->InsertPage(0, "", -1);
        engine_.AttachMainBoard(root_.get());
        host_.root = root_.get();
        // Installed in a slot that outlives the fixture, so the destructor must clear it before
        // colour_ is gone.
        platform::SlotOf<TColorPick>().installed = &colour_;
    }
    ~SettingsDialogTest() override { platform::SlotOf<TColorPick>().installed = nullptr; }
    // Makes a new folder on each call, which keeps one test's block cache apart from the next; an
    // empty string means that mkdtemp failed.
    static std::string Folder() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-settings-XXXXXX";
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // The settings record as the engine writes it now.
    std::string Record() {
        // The record goes to a stream in the board's own file store and is cleared first, so bytes
        // from an earlier, longer record cannot spoil a comparison.
        TVFile out(root_->PFile.get(), "record");
        out.Clear();
        engine_.WriteExeConfig(&out);
        return test::ReadStream(*root_->PFile, "record");
    }
    template <class W>
    W* Find(const char* name) {
        // The cast gives null both for an unknown name and for a control of another type; either
        // one fails the test with the name in the message.
        auto* w = qobject_cast<W*>(dialog_.Control(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Pick(const char* list, int entry) {
        QComboBox* box = Find<QComboBox>(list);
        // Setting the index from code does not emit Qt's activated signal, which is kept for a
        // person's choice. For the four lists that depend on it the handler is therefore called by
        // hand; another such list has to be added to the conditions below.
        box->setCurrentIndex(entry);
        // The lists the dialog encodes itself answer to the person's choice only.
        if (box == dialog_.SizeList())
            dialog_.QzSizeCBoxSelect();
        else if (box->objectName() == "PageBackModeCBox" || box->objectName() == "WindowModeCBox" ||
                 box->objectName() == "MonitorCBox")
            dialog_.UpdateData(box);
    }

    platform::HeadlessUi ui_;
    test::TempBlockCache cache_;
    std::unique_ptr<TObj> root_;
    TQzExeDM engine_;
    TestHost host_;
    FixedColour colour_;
    TQzExeDialogF dialog_{host_};
};

// The mail text's box says what it holds until the mail text of the settings fills it.
TEST_F(SettingsDialogTest, TheMailTextBoxNamesItsContentUntilFilled) {
    // This dialog is never shown, so the box still has the text it got at construction.
    TQzExeDialogF fresh{host_};
    const auto* memo = fresh.findChild<QPlainTextEdit*>("MailTextMemo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText().toStdString(), "【 添付ファイルの説明 】");
}

TEST_F(SettingsDialogTest, CancelAfterManyEditsPutsEverythingBack) {
    // The record covers the settings; the background colour is read from the file header
    // separately, so both are noted before the edits.
    const std::string before = Record();
    const std::uint32_t colour = root_->PFile->Header.BackgroundColor();
    dialog_.show();
    Pick("ToolPosComboBox", 3);
    Pick("HintDispComboBox", 4);
    Pick("WindowModeCBox", 2);
    Pick("PageBackModeCBox", 1);
    Pick("QzSizeCBox", 2);
    Find<QCheckBox>("UseSelectToolClcikCBox")->setChecked(false);
    Find<QCheckBox>("SkipFileDragDialogCBox")->setChecked(false);
    Find<QLineEdit>("LinkNameEdit")->setText("class 3");
    // setText does not count as typing for Qt's textEdited signal, so the change is passed on by
    // hand.
    dialog_.UpdateData(Find<QLineEdit>("LinkNameEdit"));
    // Asks the installed colour picker, which answers 0x112233 at once.
    dialog_.BkColorShapeMouseDown();
    // Live: the board already has them.
    EXPECT_EQ(engine_.BarPosition, 3);
    // The mask drops the top byte and leaves the three colour bytes to compare.
    EXPECT_EQ(root_->PFile->Header.BackgroundColor() & 0xFFFFFFu, 0x112233u);
    EXPECT_TRUE(dialog_.windowTitle().endsWith(" *"));
    dialog_.reject();
    EXPECT_EQ(Record(), before);
    EXPECT_EQ(root_->PFile->Header.BackgroundColor(), colour);
    // -1 means that no request is waiting. The window mode picked above was such a request, and
    // Cancel withdraws it.
    EXPECT_EQ(dialog_.PendingWindowMode(), -1);
    EXPECT_EQ(dialog_.PendingPageBackMode(), -1);
    EXPECT_EQ(engine_.Settings.WindowMode, 0);
}

TEST_F(SettingsDialogTest, OkSendsTheFileOpenDialogBackToTheFileLoadingFolder) {
    // A global left over from earlier browsing; after OK the start folder must come from
    // LoadFolder instead. It is cleared at the end so that later tests do not inherit it.
    FileOpenDialogFolder = "/somewhere/else";
    engine_.Settings.LoadFolder = "/boards/in";
    dialog_.show();
    // OKBtnClick() tells whether the dialog may close and does not stand in for closing it, so
    // accept() follows as a separate step.
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_EQ(FileOpenDialogStart(), ResolveFolderPath("/boards/in"));
    FileOpenDialogFolder.clear();
}

TEST_F(SettingsDialogTest, OnlyAChangedWindowModeLeavesARequest) {
    // Each row is the host's mode, the list entry picked and the request expected. Entry numbers
    // are not mode numbers: from mode 4, entry 1 counts as unchanged and gives -1, while from mode
    // 0, entry 2 asks for mode 2.
    for (const auto& [from, entry, request] :
         {std::tuple{0, 2, 2}, std::tuple{4, 1, -1}, std::tuple{0, 0, -1}}) {
        host_.mode = from;
        dialog_.show();
        Pick("WindowModeCBox", entry);
        ASSERT_TRUE(dialog_.OKBtnClick());
        dialog_.accept();
        EXPECT_EQ(dialog_.PendingWindowMode(), request) << "from " << from << " entry " << entry;
        EXPECT_EQ(dialog_.PendingPageBackMode(), -1);
    }
}

TEST_F(SettingsDialogTest, OkKeepsTheEditsAndStoresANewPasswordOnlyAsItsDigest) {
    // The list has no entry for 9 and shows entry 0 instead. Since nobody touches the list, OK
    // must leave the 9 alone and not write back what is displayed.
    engine_.Settings.HintLevel = 9;
    dialog_.show();
    EXPECT_EQ(Find<QComboBox>("HintDispComboBox")->currentIndex(), 0);
    EXPECT_TRUE(Find<QLineEdit>("PassWordEdit")->text().isEmpty());
    Pick("ToolPosComboBox", 3);
    Find<QLineEdit>("PassWordEdit")->setText("secret");
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_EQ(engine_.BarPosition, 3);
    EXPECT_EQ(engine_.Settings.HintLevel, 9);
    EXPECT_TRUE(IsBoardPasswordDigest(engine_.Settings.Password));
    EXPECT_TRUE(CheckBoardPassword("secret", engine_.Settings.Password));
    // Searches the serialized bytes, so the plain password would be found wherever in the record
    // it had been written.
    EXPECT_EQ(Record().find("secret"), std::string::npos);
    // Shown again, the stored password is not.
    dialog_.show();
    EXPECT_TRUE(Find<QLineEdit>("PassWordEdit")->text().isEmpty());
    dialog_.reject();
    EXPECT_TRUE(CheckBoardPassword("secret", engine_.Settings.Password));
}

// A cancelled size question keeps the dialog open with every edit; the board keeps its size.
TEST_F(SettingsDialogTest, CancellingTheSizeQuestionKeepsTheDialogAndItsEdits) {
    dialog_.show();
    Pick("ToolPosComboBox", 3);
    Pick("QzSizeCBox", 7);  // 1280x720 (ワイド): other proportions
    ASSERT_EQ(engine_.Settings.BoardSizeW, 1280);
    // The answer is set before the click because the question is asked inside OKBtnClick(). The
    // board is 4:3 and the new size 16:9, which is what brings the question up.
    ui_.boxes.Answer(platform::mrCancel);
    EXPECT_FALSE(dialog_.OKBtnClick());
    ASSERT_EQ(ui_.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui_.boxes.Texts()[0], ResizeQuestion);
    EXPECT_TRUE(dialog_.isVisible());
    // The chosen size is already in the settings (1280), but the board itself stays at 800 until
    // the question is answered with something other than Cancel.
    EXPECT_EQ(root_->Width, 800);
    EXPECT_EQ(engine_.BarPosition, 3);
    EXPECT_EQ(Find<QComboBox>("ToolPosComboBox")->currentIndex(), 3);
    // Asked again, No scales the board to the new size.
    ui_.boxes.Answer(platform::mrNo);
    EXPECT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_EQ(root_->Width, 1280);
    EXPECT_EQ(root_->Height, 720);
    // One fit over both attempts: the cancelled one did not touch the window.
    EXPECT_EQ(host_.fits, 1);
    EXPECT_EQ(engine_.BarPosition, 3);
}

TEST_F(SettingsDialogTest, StandardSettingsWithoutAFileAreTheBuiltInOnesOnAWhiteBoard) {
    ASSERT_FALSE(platform::FileExists(StandardSettingsPath()));
    // Starts from a colour that is not white, so the white found after the reset can only come
    // from the reset.
    root_->PFile->Header.SetBackgroundColor(0x0000FF);
    dialog_.show();
    Pick("ToolPosComboBox", 3);
    Find<QCheckBox>("UsePinchZoomCBox")->setChecked(true);
    dialog_.ResetConfigBtnClick();
    EXPECT_EQ(engine_.BarPosition, 11);
    EXPECT_FALSE(engine_.Settings.PinchZoom);
    EXPECT_EQ(root_->PFile->Header.BackgroundColor() & 0xFFFFFFu, 0xFFFFFFu);
    // The reset keeps the size of the board in use, 800 by 600.
    EXPECT_EQ(engine_.Settings.BoardSizeW, 800);
    EXPECT_EQ(engine_.Settings.BoardSizeH, 600);
    EXPECT_EQ(Find<QComboBox>("ToolPosComboBox")->currentIndex(), 11);
    // The star shows that the reset counts as an edit not yet confirmed.
    EXPECT_EQ(dialog_.windowTitle().toStdString(), "設定 - 標準設定 *");
    dialog_.reject();
}

// Where no settings file exists yet, OK keeps the chosen start in a new standard settings file.
TEST_F(SettingsDialogTest, TheStartChosenWithoutASettingsFileIsKeptInANewOne) {
    ASSERT_FALSE(platform::FileExists(StandardSettingsPath()));
    // The other tests find no settings file.
    struct Remove {
        // A failed ASSERT returns from the test body early; a destructor still runs then, which a
        // removal on the last line would not.
        ~Remove() { platform::RemoveFile(StandardSettingsPath()); }
    } remove;
    // The program's folder under the documents, which the program makes at start.
    ASSERT_TRUE(platform::MakeDirectories(platform::DocumentsFolder()));
    dialog_.show();
    Pick("StartModeCBox", 1);
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    ASSERT_TRUE(platform::FileExists(StandardSettingsPath())) << "the start choice was kept nowhere";
    EXPECT_EQ(ReadSettingsStartMode(StandardSettingsPath()), 1);
    // The second round starts with the file already there and checks that its 1 is replaced by 0.
    dialog_.show();
    Pick("StartModeCBox", 0);
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_EQ(ReadSettingsStartMode(StandardSettingsPath()), 0);
}

TEST_F(SettingsDialogTest, SharingStartsOnlyAfterThePersonsOwnTick) {
    // The box comes up ticked from this value, yet pressing OK with an untouched tick must not
    // start sharing, because SharingConsented is still false.
    engine_.Settings.NetAutoServe = true;  // as a board's record may ask
    engine_.Settings.SharingConsented = false;
    dialog_.show();
    EXPECT_TRUE(Find<QCheckBox>("AutoStartNetServerCBox")->isChecked());
    Pick("ToolPosComboBox", 2);
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_FALSE(engine_.Settings.StartsServing());
    dialog_.show();
    QCheckBox* serve = Find<QCheckBox>("AutoStartNetServerCBox");
    // Two clicks leave the box looking as it did before. What changes is that a person has now
    // ticked it, and that is what lets StartsServing() become true.
    serve->click();  // off
    serve->click();  // on: the person's tick
    ASSERT_TRUE(dialog_.OKBtnClick());
    dialog_.accept();
    EXPECT_TRUE(engine_.Settings.StartsServing());
    // A board's own record never consents.
    engine_.ResetSettings(false, 0);
    EXPECT_FALSE(engine_.Settings.NetAutoServe);
}

TEST_F(SettingsDialogTest, TheTextSettingsButtonOpensTheDefaultStyleEditor) {
    dialog_.show();
    qobject_cast<QAbstractButton*>(dialog_.Control("SetDefaultTextAttrBtn"))->click();
    EXPECT_EQ(host_.textStyle, 1);
    EXPECT_FALSE(dialog_.Control("UseTabletCBox")->isEnabled());
    EXPECT_FALSE(dialog_.Control("ChangeDisplayCBox")->isEnabled());
    dialog_.reject();
}

// Adds the multi-panel dialog to the settings fixture. The panel is built after the inherited
// engine and board and destroyed before them. Show() uses show() and not exec(), so the test goes
// on running and can click buttons and read ResultCode directly.
class Panel2Test : public SettingsDialogTest {
protected:
    // Shows the panel of a kind as a caller would, without waiting on it.
    void Show(std::int32_t kind) {
        panel_.Kind = kind;
        panel_.show();
    }
    bool Enabled(const char* button) { return panel_.Button(button)->isEnabled(); }
    TQzExePanel2F panel_;
};

TEST_F(Panel2Test, TheScissorsOnAnEmptyPageOfferOnlyTheScreenCapture) {
    Show(Panel2Scissors);
    EXPECT_EQ(panel_.windowTitle().toStdString(), "はさみ");
    EXPECT_TRUE(Enabled("AddRecImgBtn2"));
    EXPECT_FALSE(Enabled("DrawToObjBtn"));
    EXPECT_FALSE(Enabled("BkToObjBtn"));
    EXPECT_FALSE(Enabled("PageToObjBtn"));
    EXPECT_TRUE(Enabled("CancelBtn10"));
    // The button's number is left in ResultCode for the caller to act on.
    panel_.Button("AddRecImgBtn2")->click();
    EXPECT_EQ(panel_.ResultCode, 1);
}

TEST_F(Panel2Test, SaveFormatsAndExitFollowTheOpenDocument) {
    // The extension is in capitals on purpose: it must still be recognised as a record file and
    // change the first button's text.
    panel_.DocumentPath = "/boards/lesson.QZR";
    Show(Panel2SaveType);
    EXPECT_EQ(panel_.Button("SaveType1Btn")->text().toStdString(), "記録ファイル保存");
    panel_.Button("SaveType3Btn")->click();
    EXPECT_EQ(panel_.ResultCode, 3);
    panel_.DocumentPath = "/boards/lesson.jpeg";
    Show(Panel2SaveType);
    EXPECT_EQ(panel_.Button("SaveType1Btn")->text().toStdString(), "別名保存 (標準形式)");
    // Showing the panel again clears the 3 left by the previous click back to -1, so an old choice
    // is not taken for a new one.
    EXPECT_EQ(panel_.ResultCode, -1);
    panel_.reject();
    // For a standalone program, saving on exit depends on the open document: it is off for the
    // .jpeg path still set here and on for the .exe path set below.
    panel_.StandaloneProgram = true;
    Show(Panel2Exit);
    EXPECT_FALSE(Enabled("SaveAndExitBtn"));
    panel_.reject();
    panel_.DocumentPath = "/boards/lesson.exe";
    Show(Panel2Exit);
    EXPECT_TRUE(Enabled("SaveAndExitBtn"));
    panel_.Button("ExitBtn")->click();
    EXPECT_EQ(panel_.ResultCode, 0);
}

TEST_F(Panel2Test, GridStylesAreStoredOnOkAndResetAtOnce) {
    Show(Panel2Grid);
    panel_.StepBox(0)->setCurrentText("15");
    // Panel rows and style numbers differ: row 1 of the panel is stored as style 3, while row 0 is
    // style 0. GridPanelStyles gives the style for each row.
    panel_.OpacityBox(1)->setCurrentText("32");
    panel_.GridOKBtnClick();
    EXPECT_EQ(engine_.StyleSize[0], 15);
    EXPECT_EQ(engine_.StyleAlpha[3], 32);
    // No OK follows this call, yet the engine's steps are read as reset below: the defaults are
    // written at once.
    panel_.SetDefaultGridBtnClick();
    EXPECT_EQ(panel_.StepBox(0)->currentText().toStdString(), "10");
    EXPECT_EQ(panel_.StepBox(1)->currentText().toStdString(), "10");
    std::int32_t steps[4];
    // Reads the steps in panel order; the first two rows return to 10 and the last two to 0.
    for (std::size_t r = 0; r < 4; ++r)
        steps[r] = engine_.StyleSize[static_cast<std::size_t>(GridPanelStyles[r])];
    EXPECT_EQ(steps[0], 10);
    EXPECT_EQ(steps[1], 10);
    EXPECT_EQ(steps[2], 0);
    EXPECT_EQ(steps[3], 0);
    panel_.reject();
}

TEST_F(Panel2Test, SettingsFilesPanels) {
    // With no settings file in use, the panel offers the standard file name, and saving then
    // records that path as the one in use.
    engine_.Settings.SettingsPath.clear();
    platform::MakeDirectories(SettingsFolder());
    Show(Panel2SaveSettings);
    EXPECT_EQ(panel_.windowTitle().toStdString(), "設定保存 - 標準設定.qzs");
    panel_.SaveConfigOKBtnClick();
    ASSERT_TRUE(platform::FileExists(StandardSettingsPath())) << StandardSettingsPath();
    // No message box means that the save went through without a question or an error notice.
    EXPECT_TRUE(ui_.boxes.Texts().empty());
    EXPECT_EQ(engine_.Settings.SettingsPath, StandardSettingsPath());
    // The mail text changes only through its own editor.
    Show(Panel2MailText);
    panel_.Memo()->setPlainText("本文");
    panel_.MailTextOKBtnClick();
    EXPECT_EQ(engine_.Settings.MailText, "本文");
    panel_.reject();
    // Other tests assert that no standard settings file exists, so this one is removed.
    std::remove(StandardSettingsPath().c_str());
}

}  // namespace
}  // namespace tallisk
