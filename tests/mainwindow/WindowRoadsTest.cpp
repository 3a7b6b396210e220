// What scripts, strokes and saves ask of the folders above them reaches the program's own
// implementations once it has started: part messages and tool presses go through the main window's
// command queue, tool words set a pen at once, a name a script meets among a part's children becomes a text part, a wire's ends
// give the parts under them a port, and a save puts the card exercises' layouts away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QThread>
#include <cstdlib>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "expr/Prog.h"
#include "kinds/StrokeFigures.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/CardData.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

class WindowRoads : public ::testing::Test {
protected:
    WindowRoads() {
        window_.resize(320, 240);
        window_.View().SetBoard(test::WindowTestEnv::NewBoard(320, 240));
        board_ = window_.BoardRoot();
    }
    ~WindowRoads() override { BoardRunning = 0; }

    // A part of the open board with `pages` pages and the script, compiled and run once.
    TObj& Scripted(const std::string& name, const std::string& script, std::int32_t pages = 1) {
        TObj& part = *new TObj(board_, name, KindControl, 0);
        while (part.PageCount() < pages) part.InsertPage(part.PageCount(), "", part.NewPageId());
        part.ExprSource = script;
        ProgF->CompileObject(part, true);
        return part;
    }
    // The window's update cycle while the board runs: its queued commands are carried out.
    void RunQueuedCommands() {
        BoardRunning = 1;
        MainWindowServices().UpdateBoardIfRunning();
        BoardRunning = 0;
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window_;
    TObj* board_ = nullptr;
};

TEST_F(WindowRoads, APartMessageTurnsThePartThroughTheWindowsCommandQueue) {
    ASSERT_TRUE(engines_.Ready());
    TObj& part = Scripted("p", "@Set(\"message\", \"2.0\");", 3);
    // Nothing happens while the script runs: the message waits in the window's queue.
    EXPECT_EQ(part.PagePos, 0.0);
    EXPECT_FALSE(window_.View().Commands.Empty());
    RunQueuedCommands();
    EXPECT_EQ(part.PagePos, 2.0);
    EXPECT_TRUE(window_.View().Commands.Empty());
}

TEST_F(WindowRoads, ToolWordsSetAPenAtOnceAndPressAButtonThroughTheCommandQueue) {
    ASSERT_TRUE(engines_.Ready());
    ASSERT_NE(QzExeDM, nullptr);
    const auto pen0 = [] { return QzExeDM->PenColour[ToolPenFirst - ToolEraser] & 0xFFFFFFu; };
    Scripted("red", "@Set(\"Tool\",\"pen0 color 24\");");
    EXPECT_EQ(pen0(), 0xFF0000u);
    // A code beyond six bits names no colour: the pen stays red.
    Scripted("beyond", "@Set(\"Tool\",\"PEN0 color 88\");");
    EXPECT_EQ(pen0(), 0xFF0000u);
    // A press waits in the window's queue until the update cycle.
    DrawingToolsOn = true;
    QzExeDM->SelectTool(ToolEraser);
    Scripted("press", "@Set(\"Tool\",\"Pointer\");");
    EXPECT_EQ(QzExeDM->ActiveTool, ToolEraser);
    RunQueuedCommands();
    EXPECT_EQ(QzExeDM->ActiveTool, ToolArrow);
    DrawingToolsOn = false;
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
}

TEST_F(WindowRoads, ASiblingAScriptNamesIsMadeAsATextPart) {
    ASSERT_TRUE(engines_.Ready());
    TObj& reader = Scripted("reader", "s = @pp@v;");
    EXPECT_FALSE(board_->MessageList.empty());
    EXPECT_EQ(board_->FindChildByPath("pp"), nullptr);
    RunQueuedCommands();
    TObj* made = board_->FindChildByPath("pp");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Kind, KindText);
    EXPECT_EQ(made->Parent, reader.Parent);
}

TEST_F(WindowRoads, SavingABoardPutsTheCardExercisesHomePlacesAway) {
    ASSERT_TRUE(engines_.Ready());
    auto& card = *SimMainF->Cards.emplace_back(std::make_unique<TCardData>(*SimMainF));
    card.HomeX = THomeList{{"box", 100}};
    card.HomeY = THomeList{{"box", 200}};
    ASSERT_EQ(board_->SaveAsImageBoard(env_.Folder() + "/cards.png"), 0);
    EXPECT_TRUE(card.HomeX->empty());
    EXPECT_TRUE(card.HomeY->empty());
}

TEST(WindowRoadsWithTools, AWiresEndsGiveThePartsUnderThemAPortEach) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TMainForRunF window;
    // A blank 320 x 240 board opened with the drawing tools, as from the command line.
    ASSERT_EQ(test::WindowTestEnv::NewBoard(320, 240)->SaveAsImageBoard(env.Folder() + "/wires.jpeg"), 0);
    window.resize(320, 240);
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/wires.jpeg";
    window.OpenStartBoard();
    TObj* board = window.BoardRoot();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(QzExeDM, nullptr);
    TObj* left = test::WindowTestEnv::AddPicture(*board, "left", test::Solid(40, 40, 0xFFFF0000u), -100, 0);
    TObj* right = test::WindowTestEnv::AddPicture(*board, "right", test::Solid(40, 40, 0xFF0000FFu), 100, 0);
    TObj* apart = test::WindowTestEnv::AddPicture(*board, "apart", test::Solid(40, 40, 0xFF00FF00u), 0, 80);
    window.View().RunUpdateCycle();
    QzExeDM->SelectPageLayer();
    const std::int32_t a = QzExeDM->LayerWidth, b = QzExeDM->LayerHeight;
    ASSERT_GT(a, 0);
    // From the left part's centre to the right part's, in tenths of a layer pixel.
    const auto tenths = [](double boardPixel, std::int32_t layer, std::int32_t size) {
        return static_cast<std::int32_t>(boardPixel * layer / size * 10);
    };
    const std::vector<std::int32_t> stroke = {tenths(60, a, 320), tenths(120, b, 240), tenths(260, a, 320),
                                              tenths(120, b, 240)};
    TObj* wire = MakeLinePartFromStroke(*board, stroke, a, b, 1, 4.0, 0xFF000000u);
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(left->Connectors.size(), 1u);
    EXPECT_EQ(right->Connectors.size(), 1u);
    EXPECT_TRUE(apart->Connectors.empty());
}

// A presentation named on the command line is shown by the presentation program behind a new
// board, linked to it, and is not brought onto the board as a file.
TEST(WindowRoadsWithTools, APresentationNamedAsTheDocumentIsLinkedNotImported) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    // The presentation program writes down the arguments it got, one a line, and stays.
    const std::string bin = env.Folder() + "/bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    std::ofstream(bin + "/soffice") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << env.Folder()
                                    << "/args'\nexec sleep 30\n";
    ::chmod((bin + "/soffice").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    const std::string talk = env.Folder() + "/talk 1.pptx";
    std::ofstream(talk) << "slides";
    {
        TMainForRunF window;
        window.resize(320, 240);
        window.ProgramFile = env.Folder() + "/tallisk";
        DocumentPath = talk;
        window.OpenStartBoard();
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_TRUE(window.PresentationOpened());
        EXPECT_EQ(window.Link().LinkMode, 1);
        const std::int32_t started = window.Link().StartedProcess;
        std::vector<std::string> lines;
        for (int i = 0; i < 250 && lines.size() < 4; ++i) {
            lines.clear();
            std::ifstream in(env.Folder() + "/args");
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() < 4) QThread::msleep(20);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"--nologo", "--norestore", "--show", talk}));
        // No compositor here: the board cannot go translucent over the slides, and says why.
        ASSERT_FALSE(env.ui.boxes.Texts().empty());
        EXPECT_NE(env.ui.boxes.Texts().back().find("ｺﾝﾎﾟｼﾞｯﾄ"), std::string::npos);
        window.View().RunUpdateCycle();
        TObj* board = window.BoardRoot();
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(board->PageList[0].Placements.empty()) << "the presentation was brought onto the board";
        // Another board is not the one the presentation was opened with.
        window.SetCurrentBoard(test::WindowTestEnv::NewBoard(320, 240), false);
        EXPECT_FALSE(window.PresentationOpened());
        if (started > 0) ::kill(started, SIGTERM);
        window.View().Closing = true;
    }
}

}  // namespace
}  // namespace tallisk
