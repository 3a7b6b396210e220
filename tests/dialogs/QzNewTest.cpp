// The new/add dialog: opened by the main command dialog's "新規追加", its folder button shows the
// folder-button folder in the desktop's file browser.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <string>
#include <vector>

#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "dialogs/QzDialog.h"
#include "dialogs/QzNew.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

// Opens the add dialog directly and through the command dialog's button. The fixture gives each
// test a fresh temporary folder, with the block cache inside it, and points the global BaseFolder
// there so that relative folders in the settings resolve within it. Its destructor puts the old
// BaseFolder back before the folder is deleted.
class NewAddDialog : public ::testing::Test {
protected:
    NewAddDialog() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-new-XXXXXX";
        // mkdtemp writes the chosen name into the string itself, so pattern names a real folder
        // only after the call succeeds.
        if (::mkdtemp(pattern.data())) folder = pattern;
        cache_ = std::make_unique<test::TempBlockCache>(folder + "/temp");
        previousBase_ = BaseFolder;
        BaseFolder = folder;
    }
    ~NewAddDialog() override {
        BaseFolder = previousBase_;
        // The cache sits in folder/temp, so it is released before that folder is deleted.
        cache_.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string folder;

private:
    std::unique_ptr<test::TempBlockCache> cache_;
    std::string previousBase_;
};

TEST_F(NewAddDialog, TheFolderButtonOpensTheFolderButtonFolder) {
    TQzExeDM engine;
    // Relative and with a backslash: the launch queue must show it as folder + "/lessons".
    engine.Settings.SaveFolder = ".\\lessons";
    TQzNewF dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "新規・追加");
    EXPECT_TRUE(dialog.Button(OpenQzBitBtn)->isEnabled());
    EXPECT_FALSE(dialog.AtSelectObjCBox->isEnabled());  // no part is selected
    EXPECT_FALSE(dialog.Button(AddObjFromCBBtn)->isEnabled());
    EXPECT_EQ(dialog.Button(AddSoundObjBtn)->text().toStdString(), "ｻｳﾝﾄﾞ  ");

    dialog.Button(OpenQzBitBtn)->click();
    ASSERT_NE(FileM, nullptr);
    EXPECT_EQ(FileM->LaunchQueue().Entries(), (std::vector<std::string>{"*", folder + "/lessons"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(NewAddDialog, TheCommandDialogsNewButtonShowsItModally) {
    TQzDialogHostNone host;
    TQzDialogF command(host);
    ASSERT_TRUE(command.Button(NewBtn)->isEnabled());
    std::string shown;
    // Queued before the click because click() blocks in the modal loop; the timer fires inside
    // that loop and closes the dialog, which lets click() return.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->windowTitle().toStdString();
            modal->close();
        }
    });
    command.show();
    command.Button(NewBtn)->click();
    EXPECT_EQ(shown, "新規・追加");
    EXPECT_FALSE(command.isVisible());
}

}  // namespace
}  // namespace tallisk
