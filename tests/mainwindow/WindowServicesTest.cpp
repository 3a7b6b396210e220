// The program's start-up installs the main window's side of the lower folders' interfaces, and
// they reach the window while it exists.
#include <gtest/gtest.h>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/ObjSave.h"
#include "parts/Services.h"

namespace tallisk {
namespace {

TEST(WindowServices, StartUpInstallsThemAndTheyReachTheWindow) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    EXPECT_EQ(MainWindowServices().OpenBoard(), nullptr);
    {
        TMainForRunF window;
        window.resize(300, 200);
        window.View().SetBoard(test::WindowTestEnv::NewBoard(300, 200));
        TObj* board = window.BoardRoot();
        EXPECT_EQ(MainWindowServices().OpenBoard(), board);
        EXPECT_EQ(ProgramWriterServices().MainBoardContainer(), board->PFile.get());

        // The script command that ends a held pointer action reaches the window's pointer road.
        BoardRunning = 1;
        window.Pointer().PressedButtons = 1;
        CommandMainWindow().ReleaseLeftButton();
        EXPECT_EQ(window.Pointer().PressedButtons, 0);

        // Saving asks the window for an update cycle: the queued command runs.
        window.PostCommand(0, 0, 40);
        MainWindowServices().UpdateBoardIfRunning();
        EXPECT_TRUE(window.View().Commands.Empty());
        BoardRunning = 0;
    }
    EXPECT_EQ(MainWindowServices().OpenBoard(), nullptr);
}

}  // namespace
}  // namespace tallisk
