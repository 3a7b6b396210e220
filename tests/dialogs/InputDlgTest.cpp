// The input dialog: a value given back by Enter or by OK, the board password checked against its
// stored digest with the saved-password file, the page-edit panel and the slide-show start.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "common/Password.h"
#include "dialogs/InputDlg.h"
#include "files/BoardLock.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/Machine.h"

namespace tallisk {
namespace {

// Enter typed into the control.
void PressEnter(QWidget* control) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
}

class InputDialog : public ::testing::Test {
protected:
    InputDialog() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-input-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
    }
    ~InputDialog() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

TEST_F(InputDialog, EnterGivesTheTextUnconfirmedOkConfirmsAndCancelGivesTheCallersValueBack) {
    const struct {
        const char* name;
        int how;  // 0 Enter, 1 OK, 2 Cancel
        std::string text;
        bool ok;
    } cases[] = {
        {"Enter", 0, "Seite 2", false},
        {"OK", 1, "Seite 2", true},
        {"Cancel", 2, "old", false},
    };
    for (const auto& c : cases) {
        TInputDlgF dialog;
        dialog.DialogMode = InputModeValue;
        dialog.ValueText = "old";
        dialog.show();
        EXPECT_EQ(dialog.NewValEdit->text().toStdString(), "old") << c.name;
        dialog.NewValEdit->setText("Seite 2");
        if (c.how == 0) PressEnter(dialog.NewValEdit);
        if (c.how == 1) dialog.OKBtn->click();
        if (c.how == 2) dialog.CancelBtn->click();
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(dialog.ValueText, c.text) << c.name;
        EXPECT_EQ(dialog.OkPressed, c.ok) << c.name;
    }
}

// The typed password is checked against the stored salted digest when OK (or Enter) is pressed: a
// wrong one empties the field and keeps the dialog open; the right one opens and, with the box
// ticked, leaves the three-line file for this computer, readable by the user alone.
TEST_F(InputDialog, PasswordIsCheckedOnOkAndTheSavedFileHoldsOnlyItsOneWayForm) {
    const std::string stored = HashBoardPassword("sakura");
    const std::string path = folder + "/lesson_Password.txt";
    TInputDlgF dialog;
    dialog.DialogMode = InputModePassword;
    dialog.ExpectedPassword = stored;
    dialog.PasswordFilePath = path;
    dialog.show();
    EXPECT_TRUE(dialog.SavePasswordTextCBox->isChecked());
    EXPECT_FALSE(dialog.PasswordOkBtn->isEnabled()) << "nothing typed yet";

    dialog.MaskEdit1->setText("sakra");
    EXPECT_TRUE(dialog.PasswordOkBtn->isEnabled());
    PressEnter(dialog.MaskEdit1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.MaskEdit1->text().isEmpty()) << "a wrong password stays in the field";
    EXPECT_FALSE(dialog.PasswordAccepted);
    EXPECT_FALSE(platform::FileExists(path));

    dialog.MaskEdit1->setText("sakura");
    dialog.PasswordOkBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.PasswordAccepted);
    bool read = false;
    const std::string saved = platform::ReadWholeFile(path, &read);
    ASSERT_TRUE(read);
    const std::string computer = platform::ComputerName();
    EXPECT_EQ(platform::Cp932ToUtf8(saved),
              "このファイルはパスワード保存で作成されたテキストファイルです。\r\n"
              "コンピュータ名：" +
                  computer + "\r\nパスワードデータ：" + ScramblePasswordForMachine(stored, computer) +
                  "\r\n");
    EXPECT_EQ(saved.find("sakura"), std::string::npos);
    // The first line, in the system code page, as bytes: "この" is 82 B1 82 CC.
    EXPECT_EQ(saved.substr(0, 4), "\x82\xB1\x82\xCC");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(SavedPasswordOpens(path, stored));
    EXPECT_FALSE(SavedPasswordOpens(path, HashBoardPassword("sakura")))
        << "the file opens the board whose digest it was made from, not another";
}

TEST_F(InputDialog, UntickedSaveBoxLeavesAnExistingFileAlone) {
    const std::string path = folder + "/lesson_Password.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "kept"));
    TInputDlgF dialog;
    dialog.DialogMode = InputModePassword;
    dialog.ExpectedPassword = HashBoardPassword("sakura");
    dialog.PasswordFilePath = path;
    dialog.show();
    dialog.SavePasswordTextCBox->setChecked(false);
    dialog.MaskEdit1->setText("sakura");
    PressEnter(dialog.MaskEdit1);
    EXPECT_TRUE(dialog.PasswordAccepted);
    EXPECT_EQ(platform::ReadWholeFile(path), "kept");
}

TEST_F(InputDialog, PagePanelOpensOnTheCurrentPageAndReadsTheNumbersOfEachButton) {
    TInputDlgF dialog;
    dialog.DialogMode = InputModePageEdit;
    dialog.BoardPage = 3;
    dialog.BoardPageCount = 8;
    dialog.show();
    for (QLineEdit* edit :
         {dialog.MoveSEdit, dialog.MoveEEdit, dialog.SfSEdit, dialog.DelPageSEdit, dialog.DelPageEEdit})
        EXPECT_EQ(edit->text().toStdString(), "3");
    EXPECT_EQ(dialog.MoveToEdit->text().toStdString(), "0");
    EXPECT_EQ(dialog.SfEEdit->text().toStdString(), "7");
    EXPECT_EQ(dialog.SfIntEdit->text().toStdString(), "1");

    dialog.SfSEdit->setText(" 2");
    dialog.SfEEdit->setText("6 pages");
    dialog.SfIntEdit->setText("x");
    dialog.ShufflePageBtn->click();
    EXPECT_EQ(dialog.PageOperation, 1);
    EXPECT_EQ(dialog.PageFirst, 2);
    EXPECT_EQ(dialog.PageLast, 6);
    EXPECT_EQ(dialog.PageThird, 0);
}

// "2秒でスライドショー" is item 5 of the list; a show in the window (full screen unticked) sets bit 16
// of the request word.
TEST(SlideShowPanel, TheRequestWordCarriesTheItemAndTheWindowBit) {
    test::TempBlockCache cache(platform::SystemTempFolder());
    TQzExeDM engine;
    for (const bool fullScreen : {false, true}) {
        TInputDlgF dialog;
        dialog.DialogMode = InputModeSlideShow;
        dialog.show();
        EXPECT_EQ(dialog.PageTimeCBox->currentIndex(), 0);
        EXPECT_FALSE(dialog.FullScreenCBox->isChecked());
        EXPECT_EQ(dialog.PageTimeCBox->itemText(5).toStdString(), "2秒でスライドショー");
        dialog.PageTimeCBox->setCurrentIndex(5);
        dialog.FullScreenCBox->setChecked(fullScreen);
        dialog.SlideShowOKBtn->click();
        EXPECT_EQ(engine.Settings.SlideShowOptions, fullScreen ? 5 : 0x10005);
    }
}

}  // namespace
}  // namespace tallisk
