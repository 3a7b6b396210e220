// The export dialogs' controls: the format a file name chooses, the caption, the size lists shared by
// both panels, remembered sizes taken at another board size, and the clip dialog's area and size
// rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "MediaEnv.h"
#include "container/PFile.h"
#include "kinds/Kinds.h"
#include "media/SaveClipCore.h"
#include "media/SaveImageCore.h"
#include "media/forms/SaveClip.h"
#include "media/forms/SaveImage.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

class ExportDialogTest : public ::testing::Test {
protected:
    ExportDialogTest() {
        RegisterImageKind();
        board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(1280, 720, nullptr);
    }
    ~ExportDialogTest() override {
        board.reset();
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }
    MediaEnv env;
    std::unique_ptr<TObj> board;
};

TEST_F(ExportDialogTest, TheFileNameChoosesTheFormatAndTheCaptionShowsItsExtension) {
    struct Case {
        const char* path;
        bool movie;
        const char* checked;
        const char* caption;
    } cases[] = {
        {"/d/a.JPEG", false, "JPEGRBtn", "保存 a.jpg"}, {"/d/a.bmp", false, "BmpRBtn", "保存 a.bmp"},
        {"/d/a.ico", false, "IconRBtn", "保存 a.ico"},  {"/d/a.png", false, "PNGRBtn", "保存 a.png"},
        {"/d/a.txt", false, "BmpRBtn", "保存 a.bmp"},   {"/d/a.gif", true, "GIFRBtn", "保存 a.gif"},
        {"/d/a.qzr", true, "RecRBtn", "保存 a.qzr"},    {"/d/a.avi", true, "WMVRBtn", "保存 a.wmv"},
    };
    for (const Case& c : cases) {
        TSaveImageF dialog;
        dialog.Path = c.path;
        dialog.Board = board.get();
        dialog.MoviePanel = c.movie;
        dialog.FormShow();
        auto* radio = dialog.findChild<QRadioButton*>(c.checked);
        ASSERT_NE(radio, nullptr) << c.checked;
        EXPECT_TRUE(radio->isChecked()) << c.path;
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption) << c.path;
        EXPECT_EQ(dialog.SaveImagePanel->isHidden(), c.movie);
    }
}

// The dialog is as large as the panel it shows: no stretched boxes with the other panel's room.
TEST_F(ExportDialogTest, TheDialogFitsThePanelItShows) {
    for (const bool movie : {false, true}) {
        TSaveImageF dialog;
        dialog.Path = movie ? "/d/a.avi" : "/d/a.png";
        dialog.Board = board.get();
        dialog.MoviePanel = movie;
        dialog.show();
        QApplication::processEvents();
        QWidget* shown = movie ? dialog.SaveMoivePanel : dialog.SaveImagePanel;
        EXPECT_TRUE(shown->isVisible());
        EXPECT_LE(dialog.height(), shown->sizeHint().height() + 40) << "movie panel " << movie;
        dialog.hide();
    }
}

TEST_F(ExportDialogTest, SizesComeFromTheBoardTheStoreOrTheListIntoBothPanels) {
    TImageExportChoices stored;
    stored.Width = 320;
    stored.Height = 200;
    stored.BoardWidth = 1024;  // taken at another board size
    stored.BoardHeight = 768;
    stored.Write(*board);
    TSaveImageF dialog;
    dialog.Path = "/d/a.gif";
    dialog.Board = board.get();
    dialog.MoviePanel = true;
    dialog.FormShow();
    EXPECT_EQ(dialog.SaveSizeWEdit->text(), "1280");
    EXPECT_EQ(dialog.SaveSizeHEdit->text(), "720");
    EXPECT_EQ(dialog.SaveSizeWEdit2->text(), "853") << "a movie is brought down to 480 rows";
    EXPECT_EQ(dialog.SaveSizeHEdit2->text(), "480");
    EXPECT_EQ(dialog.SizeSelectCBox2->currentIndex(), -1);
    dialog.SizeSelectCBox2->setCurrentIndex(1);  // "２倍ｻｲｽﾞ" doubles the image panel's fields
    dialog.SizeSelectCBoxClick(dialog.SizeSelectCBox2);
    EXPECT_EQ(dialog.SaveSizeWEdit->text(), "2560");
    EXPECT_EQ(dialog.SaveSizeWEdit2->text(), "2560");
    EXPECT_EQ(dialog.SaveSizeHEdit2->text(), "1440");
    // The same size taken at this board's size is offered again.
    stored.BoardWidth = 1280;
    stored.BoardHeight = 720;
    stored.Write(*board);
    dialog.FormShow();
    EXPECT_EQ(dialog.SaveSizeWEdit->text(), "320");
    // The GIF controls of the movie panel work only for an animated GIF.
    EXPECT_TRUE(dialog.FPSUpDown->isEnabled());
    dialog.RecRBtn->setChecked(true);
    EXPECT_FALSE(dialog.FPSUpDown->isEnabled());
    EXPECT_FALSE(dialog.SaveSizeWEdit2->isEnabled());
}

TEST_F(ExportDialogTest, ChoicesAreStoredFromThePanelInUse) {
    TSaveImageF dialog;
    dialog.Path = "/d/a.png";
    dialog.Board = board.get();
    dialog.FormShow();
    dialog.AllPageCBox->setChecked(true);
    dialog.OpenAfterSaveCBox->setChecked(false);
    dialog.PNGTrColorCBox->setChecked(false);
    dialog.CompTrackBar->setValue(3);
    dialog.SaveSizeWEdit->setText("abc");
    dialog.StoreSettings();
    const TImageExportChoices c = TImageExportChoices::Read(*board);
    EXPECT_EQ(c.Format(), 6);
    EXPECT_EQ(c.JpegSlider(), 3);
    EXPECT_TRUE(c.Bit(ChoicePerPage));
    EXPECT_TRUE(c.Bit(ChoiceNoFolder));
    EXPECT_TRUE(c.Bit(ChoicePngOpaque));
    EXPECT_FALSE(c.Bit(ChoiceMediaShown));
    EXPECT_EQ(c.Width, 0) << "letters are stored as 0";
    EXPECT_EQ(c.BoardWidth, 1280);
}

// A movie opens its folder once when the dialog's box asks for it, and not at all when the box is
// cleared.
TEST_F(ExportDialogTest, AMovieOpensItsFolderOnlyWhenTheBoxAsksForIt) {
    board->SetSize(64, 48, nullptr);
    const std::string folder = std::string(::testing::TempDir()) + "movie-folder";
    ::mkdir(folder.c_str(), 0700);
    // The cleared box first: until it is served, the launch queue holds one entry per program.
    for (const bool open : {false, true}) {
        TSaveImageF dialog;
        dialog.Path = folder + "/a.wmv";
        dialog.Board = board.get();
        dialog.MoviePanel = true;
        dialog.FormShow();
        auto* box = dialog.findChild<QCheckBox*>("OpenAfterSaveCBox2");
        ASSERT_NE(box, nullptr);
        box->setChecked(open);
        // The movie this run writes, not one an earlier run left there.
        QFile::remove(QString::fromStdString(folder + "/a.wmv"));
        const std::size_t before = FileM->LaunchQueue().Entries().size();
        dialog.OKBtn2Click();
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/a.wmv")));
        // Each launch queues a file and its parameters.
        EXPECT_EQ(FileM->LaunchQueue().Entries().size() - before, open ? 2u : 0u) << open;
    }
}

// The export dialogs' own words where a person meets them: the record file's choice and the clip
// dialog's hint on the size limit.
TEST_F(ExportDialogTest, TheDialogsShowTheirOwnWords) {
    TSaveImageF image;
    TSaveClipF clip;
    const struct {
        QWidget& dialog;
        const char* control;
        const char* property;
        const char* text;
    } cases[] = {
        {image, "RecRBtn", "text", "記録ﾌｧｲﾙ (*.qzr) [専用ﾌﾟﾚｰﾔｰで再生]"},
        {clip, "MovieSizeAutoAddjustCBox", "toolTip",
         "動画のサイズを縦480以下に調整します。記録の動画保存とアニメGIFでの保存時に画面サイズを小さくします。画面と"
         "同じサイズで保存したい場合はチェックをはずして下さい。動画読込のサイズも調整します。"},
    };
    for (const auto& c : cases) {
        const QWidget* control = c.dialog.findChild<QWidget*>(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->property(c.property).toString().toStdString(), c.text) << c.control;
    }
}

TEST_F(ExportDialogTest, ClipAreasAndSizesFollowTheirRules) {
    TClipSettings s;
    s.AreaMode = 1;
    s.Update(641, 481);
    EXPECT_EQ(s.Area, (IntRect{160, 120, 480, 360}));
    EXPECT_EQ(s.Fps(), 10) << "a stored 0 shows 10";
    struct Case {
        const char* what;
        IntRect area;
        std::int32_t choice;
        bool limit;
        std::int32_t w, h;
    } cases[] = {
        {"x 2 of 400 rows with the 480 rule", {0, 0, 600, 400}, 1, true, 720, 480},
        {"x 2 without the rule", {0, 0, 600, 400}, 1, false, 1200, 800},
        {"640x480 is never adjusted", {0, 0, 10, 10}, 5, true, 640, 480},
        {"1920x1080 is never adjusted", {0, 0, 10, 10}, 9, true, 1920, 1080},
        {"x 1/2", {0, 0, 301, 201}, 2, true, 150, 100},
    };
    for (const Case& c : cases) {
        TClipSettings clip;
        clip.AreaMode = 2;
        clip.Area = c.area;
        clip.SizeChoice = c.choice;
        clip.Options = c.limit ? 0u : 2u;
        clip.Update(1000, 1000);
        EXPECT_EQ(clip.Width, c.w) << c.what;
        EXPECT_EQ(clip.Height, c.h) << c.what;
    }
}

TEST_F(ExportDialogTest, ClipClicksPickAChildThenTheWholeBoardAndOkStoresAtLeastOnePixel) {
    auto* child = new TObj(board.get(), "child", KindImage, 0);
    child->SetSize(200, 100, nullptr);
    TSaveClipF dialog;
    dialog.Part = board.get();
    dialog.FormShow();
    dialog.PickAt(640, 360);  // the board's centre, where the child lies
    EXPECT_EQ(dialog.Settings.AreaMode, 2);
    EXPECT_EQ(dialog.Settings.Area, (IntRect{540, 310, 740, 410}));
    dialog.PickAt(640, 360);
    EXPECT_EQ(dialog.Settings.AreaMode, 0) << "the second click passes the child by";
    dialog.PickAt(640, 360);
    EXPECT_EQ(dialog.Settings.AreaMode, 2) << "and the third picks it again";
    dialog.SaveSizeWEdit->setText("0");
    dialog.SaveSizeHEdit->setText("x");
    dialog.OKBtnClick();
    EXPECT_TRUE(dialog.OK);
    const TClipSettings stored = TClipSettings::Read(*board);
    EXPECT_EQ(stored.Width, 1);
    EXPECT_EQ(stored.Height, 1);
    EXPECT_EQ(stored.AreaMode, 2);
    EXPECT_EQ(board->PFile->Header.I32(2612), 2) << "the mode sits at 2612";
    EXPECT_EQ(board->PFile->Header.I32(2640), 1) << "the width at 2640";
}

// The framed area carries its own OK at its lower right corner, hidden while the preview is
// pressed; it stores the choice like the dialog's OK.
TEST_F(ExportDialogTest, TheClipAreaHasItsOwnOkInsideItsCorner) {
    auto* child = new TObj(board.get(), "child", KindImage, 0);
    child->SetSize(200, 100, nullptr);
    TSaveClipF dialog;
    dialog.Part = board.get();
    dialog.show();
    auto* preview = dialog.findChild<QWidget*>("Panel1");
    auto* ok = dialog.findChild<QPushButton*>("OKBtn2");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible()) << "no OK at the whole board's area";
    dialog.PickAt(640, 360);
    ASSERT_EQ(dialog.Settings.Area, (IntRect{540, 310, 740, 410}));
    EXPECT_TRUE(ok->isVisible());
    // The preview shows the board scaled into itself; the child's area ends at 740 x 410 of 1280 x 720.
    const double scale = 1280.0 / (preview->width() - 4);
    const int top = (preview->height() - static_cast<int>((preview->width() - 4) * 720.0 / 1280)) / 2;
    const int right = 2 + static_cast<int>(540 / scale) + static_cast<int>(200 / scale);
    const int bottom = top + static_cast<int>(310 / scale) + static_cast<int>(100 / scale);
    EXPECT_EQ(ok->geometry().right(), right - 2);
    EXPECT_EQ(ok->geometry().bottom(), bottom - 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
    EXPECT_FALSE(ok->isVisible()) << "the OK stays while the preview is pressed";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &release);
    ok->click();
    EXPECT_TRUE(dialog.OK);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace tallisk::test
