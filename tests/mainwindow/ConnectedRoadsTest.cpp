// Roads between the main window and its neighbours, as the program's own start-up connects them:
// a script's message turns a part's page, the board's error switches reach the scripts, the shape
// pen builds a real figure, memory runs short without losing ink, and what the program cannot do
// yet says so where a person asks for it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestEnv.h"
#include "board/BoardSettings.h"
#include "board/BoardWindow.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "files/forms/PrinterHost.h"
#include "imaging/Image.h"
#include "kinds/PenObjData.h"
#include "machine/ExecServices.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PointerRouter.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/QzExeLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Cursors.h"

namespace tallisk {
namespace {

// The program's engines and its window on a white board of 400 x 300 with `pages` pages, running.
class ConnectedRoadsTest : public ::testing::Test {
protected:
    explicit ConnectedRoadsTest(std::int32_t pages = 1) {
        EXPECT_TRUE(engines_.Ready());
        window.resize(400, 300);
        auto board = test::WindowTestEnv::NewBoard(400, 300);
        for (std::int32_t page = 1; page < pages; ++page) board->InsertPage(page, "", board->NewPageId());
        window.View().SetBoard(std::move(board));
        BoardRunning = 1;
        env_.ui.boxes.Clear();
    }
    ~ConnectedRoadsTest() override {
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    TObj& Board() { return *window.BoardRoot(); }
    void Post(std::uint8_t code, const std::string& text = {}) {
        const auto board = reinterpret_cast<std::intptr_t>(&Board());
        if (text.empty())
            window.PostCommand(0, 0, code);
        else
            window.View().PostTextCommand(board, board, text, code);
        window.RunUpdateCycle();
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

class ScriptMessageTest : public ConnectedRoadsTest {
protected:
    ScriptMessageTest() : ConnectedRoadsTest(4) {}
};

// "message" of a script reaches the window as command 84 with the text.
TEST_F(ScriptMessageTest, TurnsThePartsPageByOrToTheNumberItCarries) {
    constexpr std::uint8_t kCardText = 84;
    const struct {
        const char* text;
        double page;
    } steps[] = {
        {"+1", 1},
        {"+2", 3},
        {"-1", 2},
        {"0", 0},
        {"3", 3},
        // Beyond the pages the part has, the page stops at its first or last.
        {"+5", 3},
        {"-9", 0},
        // A fraction sets the page position itself.
        {"1.5", 1.5},
        // Words that are not page moves change no page; the sharing's own word opens the sharing
        // window's send panel; other words, in any case, do nothing.
        {"Send", 1.5},
        {"Send", 1.5},
        {"send", 1.5},
        {"next", 1.5},
    };
    // The window a word opens, as the person sees it, closed again at once.
    std::vector<std::string> opened;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* shown = QApplication::activeModalWidget()) {
            opened.push_back(shown->windowTitle().toStdString());
            shown->close();
        }
    });
    closer.start();
    for (const auto& step : steps) {
        Post(kCardText, step.text);
        EXPECT_DOUBLE_EQ(Board().PagePos, step.page) << "after \"" << step.text << "\"";
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"送受信", "送受信"}));
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
}

// A board that hides run errors and shows arithmetic ones hands both switches to the scripts.
TEST_F(ConnectedRoadsTest, TheBoardsErrorSwitchesReachTheScripts) {
    for (const bool hide : {true, false}) {
        QzExeDM->Settings.HideRunErrors = hide;
        QzExeDM->Settings.HideCalcErrors = !hide;
        QzExeDM->ApplySettingsToBoard();
        EXPECT_EQ(RunShared().HideExecErrMessages, hide);
        EXPECT_EQ(RunShared().ShowCalcErrors, hide);
    }
}

// A drag of the shape pen in rectangle mode makes a figure part with the rectangle's points, its
// pen in the slot's colour, saved into the board.
TEST_F(ConnectedRoadsTest, AShapePenDragMakesARectangleFigure) {
    DrawingToolsOn = true;
    TQzExeLink link(*QzExeDM);
    window.SetEngine(&link);
    link.AttachBoard(&Board());
    window.View().FormResize(400, 300);
    const std::size_t slot = static_cast<std::size_t>(ToolPenFirst - ToolEraser);
    QzExeDM->PenKind[slot] = static_cast<std::int8_t>(PenKindShape);
    QzExeDM->PenSize[slot] = 2;  // rectangle
    QzExeDM->PenColour[slot] = 0x3366CC;
    QzExeDM->SetTool(ToolPenFirst);
    TPointerRouter& pointer = window.Pointer();
    pointer.FormMouseMove(TPointerSender::Window, 0, 100, 100);
    pointer.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    for (std::int32_t d = 5; d <= 60; d += 5)
        pointer.FormMouseMove(TPointerSender::Window, ssLeft, 100 + d, 100 + d / 2);
    pointer.FormMouseUp(TPointerSender::Window, mbLeft, 0, 160, 130);
    window.RunUpdateCycle();

    TObj* figure = nullptr;
    for (const auto& child : Board().Children)
        if (child->Kind == KindDraw) figure = child.get();
    window.SetEngine(nullptr);
    ASSERT_NE(figure, nullptr) << "the drag made no figure";
    ASSERT_NE(figure->KindData, nullptr);
    ASSERT_EQ(figure->KindData->PointCount(), 5);
    // From the first corner, y down: the release lies 60 right and 30 down of the press.
    const double corners[5][2] = {{0, 0}, {60, 0}, {60, 30}, {0, 30}, {0, 0}};
    std::uint8_t kind = 0;
    double x0 = 0, y0 = 0;
    ASSERT_TRUE(figure->KindData->GetPoint(0, kind, x0, y0));
    for (std::int32_t i = 1; i < 5; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(figure->KindData->GetPoint(i, kind, x, y));
        EXPECT_NEAR(x - x0, corners[i][0], 1) << "point " << i;
        EXPECT_NEAR(y - y0, corners[i][1], 1) << "point " << i;
    }
    TObj* pen = figure->KindData->FindPenChild();
    ASSERT_NE(pen, nullptr);
    const auto* style = dynamic_cast<const TPenObjData*>(pen->KindData.get());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Color, 0xFF3366CCu) << "the pen does not carry the slot's colour";
    EXPECT_TRUE(Board().PFile->HasFile(figure->GetStreamName("!0")))
        << "the figure's points were not saved into the board";
}

// The run engine's requests reach the tool bar: the page-number button lights while the board's
// pages animate, and the board settings are written into the board.
TEST_F(ConnectedRoadsTest, TheRunEnginesRequestsReachTheDrawingEngine) {
    DrawingToolsOn = true;
    QzExeDM->AttachBoard(&Board());
    BoardToolServices().SetPageButtonHighlight(true);
    EXPECT_TRUE(QzExeDM->PageButtonHighlight);
    BoardToolServices().SetPageButtonHighlight(false);
    EXPECT_FALSE(QzExeDM->PageButtonHighlight);
    Board().PFile->DeleteFile(TBoardSettings::StreamName);
    DrawingModuleServices().WriteExeConfig(nullptr);
    TVFile settings(Board().PFile.get(), TBoardSettings::StreamName);
    EXPECT_GT(settings.GetSize(), 0) << "the board settings were not written into the board";
}

// The drawing engine reads the window's pointer state: a held button, the press's time, the open
// menu board, and whether the window takes input while a modal dialog is up.
TEST_F(ConnectedRoadsTest, TheEngineReadsTheWindowsPointerState) {
    TBoardWindowServices& windowSide = BoardWindowServices();
    EXPECT_FALSE(windowSide.MouseButtonHeld());
    EXPECT_EQ(windowSide.LastPressTime(), -1);
    env_.ui.clock.SetMsOfDay(5000);
    window.Pointer().FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 50, 50);
    EXPECT_TRUE(windowSide.MouseButtonHeld());
    EXPECT_EQ(windowSide.LastPressTime(), 5000);
    window.Pointer().FormMouseUp(TPointerSender::Window, mbLeft, 0, 50, 50);
    EXPECT_FALSE(windowSide.MouseButtonHeld());
    window.View().OpenMenuShown = true;
    EXPECT_TRUE(windowSide.OpenMenuShown());
    window.View().OpenMenuShown = false;
    EXPECT_EQ(windowSide.WindowMode(), 0);
    EXPECT_FALSE(windowSide.Borderless());
}

// An image that cannot get its memory first makes the window give back what it can rebuild: a
// pen layer drawn on but not written yet goes into the board, so the retry loses no ink.
TEST_F(ConnectedRoadsTest, MemoryRunningShortWritesTheUnsavedInkFirst) {
    DrawingToolsOn = true;
    QzExeDM->AttachBoard(&Board());
    QzExeDM->SelectPageLayer();
    QzExeDM->DrawScriptLine(10, 10, 200, 10, 0x000000, 5);
    ASSERT_TRUE(QzExeDM->LayerDirty);
    static int failures = 0;
    failures = 1;
    const PixelAllocFn previous = SetPixelAllocatorForTest([](std::size_t bytes) -> void* {
        if (failures-- > 0) return nullptr;
        return std::calloc(bytes, 1);
    });
    TImg image(64, 64);
    SetPixelAllocatorForTest(previous);
    EXPECT_TRUE(image.HasBuffer()) << "the retry after the release failed";
    EXPECT_FALSE(QzExeDM->LayerDirty) << "the drawn layer was not written before the retry";
    std::int32_t width = 0, height = 0;
    EXPECT_TRUE(ReadDrawData(Board(), 0, width, height)) << "the board holds no ink";
}

// The start-up makes the working folders of the documents folder; one that cannot be made is
// reported, and the board opens all the same.
TEST(StartUpFolders, AreMadeAndAFolderThatCannotBeIsReported) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    const std::string documents = env.Folder() + "/documents";
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    const auto openLesson = [&] {
        TProgramStartup engines;
        if (!QFile::exists(QString::fromStdString(env.Folder() + "/lesson.jpeg"))) {
            ASSERT_EQ(
                test::WindowTestEnv::NewBoard(320, 240)->SaveAsImageBoard(env.Folder() + "/lesson.jpeg"), 0);
        }
        TMainForRunF window;
        window.resize(320, 240);
        window.ProgramFile = env.Folder() + "/tallisk";
        DocumentPath = env.Folder() + "/lesson.jpeg";
        window.OpenStartBoard();
        EXPECT_NE(window.BoardRoot(), nullptr) << "the board did not open";
        window.View().Closing = true;
        BoardRunning = 0;
        DocumentPath.clear();
    };
    openLesson();
    for (const char* sub : {"", "/設定", "/記録", "/メール送信用"})
        EXPECT_TRUE(QDir(QString::fromStdString(documents + "/Tallisk" + sub)).exists()) << sub;
    EXPECT_TRUE(env.ui.boxes.Shown().empty());

    // A file stands where the recordings folder goes.
    QDir(QString::fromStdString(documents + "/Tallisk/記録")).removeRecursively();
    QFile blocker(QString::fromStdString(documents + "/Tallisk/記録"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    openLesson();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ASSERT_EQ(env.ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(env.ui.boxes.Texts()[0], documents + "/Tallisk/記録 の作成に失敗しました。");
}

// Printing on a machine without any printer says so instead of opening the print dialog.
TEST_F(ConnectedRoadsTest, PrintingWithoutAPrinterSaysThatNoneWasFound) {
    TPrinterHostNone noPrinters;
    TPrinterHost* installed = std::exchange(platform::SlotOf<TPrinterHost>().installed, &noPrinters);
    env_.ui.boxes.Clear();
    Post(19);
    platform::SlotOf<TPrinterHost>().installed = installed;
    EXPECT_EQ(env_.ui.boxes.Texts(), std::vector<std::string>{"プリンタが見つかりません。"});
}

// Long work shows the busy cursor over the program and gives the window its own cursor back after;
// no pointer grab outlives it.
TEST_F(ConnectedRoadsTest, AWaitShowsTheBusyCursorAndLeavesNoGrab) {
    platform::CursorService& cursors = platform::Cursors();
    cursors.ShowCursor(crDefault);
    SetWaitCursor(nullptr, true);
    EXPECT_EQ(cursors.ShownCursor(), crHourGlass);
    EXPECT_TRUE(Forms().MouseCaptured());
    SetWaitCursor(nullptr, false);
    EXPECT_EQ(cursors.ShownCursor(), crDefault);
    EXPECT_FALSE(Forms().MouseCaptured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(Forms().MainForm(), static_cast<FormHandle>(static_cast<QWidget*>(&window)));
}

// A hint shows line breaks as the window can draw them; no other control character reaches it.
TEST(HintForDisplay, LineEndsBecomeBreaksAndOtherControlsGo) {
    const struct {
        std::string given, shown;
    } cases[] = {
        {"虫眼鏡ボタン(F4)\nドラッグ", "虫眼鏡ボタン(F4)\nドラッグ"},
        {"一行目\r\n二行目\r三行目", "一行目\n二行目\n三行目"},
        {std::string("a\0b", 3) + "\x01\x1b\x7f" + "c\td", "abc\td"},
        {"", ""},
        {"\x08board (1/1)\n説明", "\x08board (1/1)\n説明"},
    };
    for (const auto& c : cases) EXPECT_EQ(HintForDisplay(c.given), c.shown);
}

}  // namespace
}  // namespace tallisk
