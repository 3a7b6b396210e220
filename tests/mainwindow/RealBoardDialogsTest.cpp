// The real program under its own X server: the board's dialogs as a teacher uses them, on a small
// screen too.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_board_dialogs_test {

using test::ProgramWindow;
using test::RealWindowTest;

// From the command dialog's focused save button on to its "設定".
constexpr int kTabsToSettings = 5;
// From the new/add dialog's focused cancel button on to its "貼付け", enabled while the clipboard
// holds something.
constexpr int kNewAddTabsToPaste = 3;

class RealBoardDialogsTest : public RealWindowTest {};

TEST_F(RealBoardDialogsTest, PasteInTheNewAddDialogPutsTheClipboardTextOnTheBoard) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    // Another program copied a text.
    const QString copied = QString::fromStdString(env_.Folder() + "/copied.txt");
    {
        QFile file(copied);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pasted words");
    }
    ASSERT_TRUE(Run("xclip", {"-selection", "clipboard", "-i", copied}).has_value()) << "xclip is missing";

    ASSERT_NO_FATAL_FAILURE(PressNewAddButton(QString::fromStdString(shown.window), shown.width, shown.height,
                                              kNewAddTabsToPaste));
    ASSERT_TRUE(AwaitClosed("^新規・追加$")) << "貼付け left the new/add dialog open";
    // The paste lands once the board has run the posted command: black letters above the bar.
    TImg screen(1, 1);
    const auto lettered = [&] {
        if (!Screenshot(screen)) return false;
        for (int y = shown.y; y < shown.y + shown.height - test::kButtonSide; ++y)
            for (int x = shown.x; x < shown.x + shown.width; ++x)
                if ((screen.Row(y)[x] & 0xFFFFFFu) == 0) return true;
        return false;
    };
    const bool landed = test::WaitFor(lettered, 5000);
    KeepScreenshot("real-board-dialogs-paste.png");
    ASSERT_TRUE(landed) << "no pasted text shows on the board";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    int pasted = 0;
    for (const auto& child : saved.Children)
        pasted += child->Kind == KindText && child->Text == "pasted words";
    EXPECT_EQ(pasted, 1) << "the saved board does not hold the pasted text";
}

// A drawn stroke on the only page, deleted from the page list (削除 empties the last page) and
// brought back by the tool bar's undo: the saved board keeps the stroke.
TEST_F(RealBoardDialogsTest, UndoAfterDeletingTheOnlyPageBringsItsDrawingBack) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    const int width = shown.width, height = shown.height, strokeY = height / 4;
    TImg screen(1, 1);
    // Whether the screen shows ink in the middle of the stroke.
    const auto inked = [&] {
        if (!Screenshot(screen)) return false;
        for (int y = strokeY - 4; y <= strokeY + 4; ++y)
            if ((screen.Row(shown.y + y)[shown.x + width * 2 / 5] & 0xFFFFFFu) == 0) return true;
        return false;
    };
    ASSERT_TRUE(Drag(id, width / 5, width * 3 / 5, strokeY));
    ASSERT_TRUE(test::WaitFor(inked, 5000)) << "the stroke does not show";

    ASSERT_TRUE(Key(id, "ctrl+g"));
    const std::string list = AwaitWindow("^ページ一覧", 10000);
    ASSERT_FALSE(list.empty()) << "Ctrl+G showed no page list";
    int lx = 0, ly = 0, lw = 0, lh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(list, lx, ly, lw, lh));
    // The buttons along the list's bottom, 52 pixels apart: 削除 is the third, 閉じる the twelfth.
    const QString listId = QString::fromStdString(list);
    ASSERT_TRUE(Click(listId, 2 * 52 + 26, lh - 26));
    ASSERT_TRUE(test::WaitFor([&] { return !inked(); }, 5000)) << "削除 left the drawing on the page";
    ASSERT_TRUE(Click(listId, 11 * 52 + 26, lh - 26));
    ASSERT_TRUE(AwaitClosed("^ページ一覧")) << "閉じる did not close the page list";

    ASSERT_TRUE(Click(id, test::ButtonCentreX(width, test::kUndoButton), height - test::kButtonSide / 2));
    const bool back = test::WaitFor(inked, 5000);
    KeepScreenshot("real-board-dialogs-undo-delete.png");
    EXPECT_TRUE(back) << "undo did not bring the drawing back";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    test::SavedStroke stroke;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, stroke.layer, stroke.width, stroke.height));
    const std::int32_t row = strokeY * stroke.height / height;
    const std::int32_t x0 = (width / 5 + 10) * stroke.width / width,
                       x1 = (width * 3 / 5 - 10) * stroke.width / width;
    std::int32_t ink = 0;
    for (std::int32_t y = row - 3; y <= row + 3; ++y)
        ink = std::max(ink, test::InkAlong(stroke.layer, stroke.width, x0, x1, y));
    EXPECT_GT(ink, (x1 - x0) / 2) << "the saved page lost its drawing";
}

// The settings dialog's 録音設定 edits the recording format on a sample sound part that it takes
// away again; undo afterwards does not bring that part onto the board.
TEST_F(RealBoardDialogsTest, UndoAfterTheRecordingSettingsAddsNoSoundPart) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, shown.width, shown.height, kTabsToSettings));
    const std::string settings = AwaitWindow("^設定 - ", 10000);
    ASSERT_FALSE(settings.empty()) << "\"設定\" opened no settings dialog";
    // 録音設定 is the first of the second row of buttons under the first tab's lists (whose rows
    // start at the tab's top).
    ASSERT_TRUE(Click(QString::fromStdString(settings), 126, 362));
    const std::string editor = AwaitWindow("^ｻｳﾝﾄﾞ編集", 10000);
    ASSERT_FALSE(editor.empty()) << "録音設定 opened no sound editor";
    ASSERT_TRUE(Key(QString::fromStdString(editor), "Escape"));
    ASSERT_TRUE(AwaitClosed("^ｻｳﾝﾄﾞ編集")) << "Escape did not close the sound editor";
    ASSERT_TRUE(Key(QString::fromStdString(settings), "Escape"));
    ASSERT_TRUE(AwaitClosed("^設定 - ")) << "Escape did not close the settings dialog";

    // The sample part would show as a black loudspeaker in the middle of the board.
    ASSERT_TRUE(
        Click(id, test::ButtonCentreX(shown.width, test::kUndoButton), shown.height - test::kButtonSide / 2));
    TImg screen(1, 1);
    const bool appeared = test::WaitFor(
        [&] {
            if (!Screenshot(screen)) return false;
            for (int y = shown.y + shown.height / 2 - 60; y < shown.y + shown.height / 2 + 60; ++y)
                for (int x = shown.x + shown.width / 2 - 80; x < shown.x + shown.width / 2 + 80; ++x)
                    if ((screen.Row(y)[x] & 0xFFFFFFu) == 0) return true;
            return false;
        },
        2000);
    KeepScreenshot("real-board-dialogs-recording-settings-undo.png");
    EXPECT_FALSE(appeared) << "undo put the recording settings' sample sound part on the board";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    TObj saved(path);
    for (const auto& child : saved.Children) EXPECT_NE(child->Kind, KindSound) << child->Name;
}

// While the command dialog has the keyboard, the board's shortcut Shift+F1 (which the dialog's
// ｸﾞﾘｯﾄﾞ hint names) still shows the grid.
TEST_F(RealBoardDialogsTest, TheGridShortcutWorksWhileTheCommandDialogHasTheKeyboard) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    TImg screen(1, 1);
    // The grid's lines in the board's upper right corner, away from the dialog and the picture.
    const auto gridded = [&] {
        if (!Screenshot(screen)) return false;
        int marked = 0;
        for (int y = shown.y + 10; y < shown.y + 150; ++y)
            for (int x = shown.x + shown.width - 200; x < shown.x + shown.width - 10; ++x)
                marked += (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
        return marked > 100;
    };
    ASSERT_FALSE(gridded()) << "the corner is not plain white to begin with";
    ASSERT_TRUE(Click(id, test::ButtonCentreX(shown.width, test::kDialogButton),
                      shown.height - test::kButtonSide / 2));
    const std::string dialog = AwaitWindow("^Tallisk 13\\.2\\.8$", 5000);
    ASSERT_FALSE(dialog.empty()) << "the main command dialog did not show";
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "shift+F1"));
    const bool shownGrid = test::WaitFor(gridded, 5000);
    KeepScreenshot("real-board-dialogs-grid-key.png");
    EXPECT_TRUE(shownGrid) << "Shift+F1 in the command dialog showed no grid";
}

// Whether the screen shows bar button `button` as the active tool: its light cyan face.
bool ToolActive(const TImg& screen, const ProgramWindow& shown, int button) {
    const int x = shown.x + test::ButtonCentreX(shown.width, button) - 14;
    const int y = shown.y + shown.height - test::kButtonSide + 10;
    return (screen.Row(y)[x] & 0xFFFFFFu) == 0xAAFFFFu;
}

// A function key pressed while the command dialog has the keyboard, the dialog then closed with the
// mouse: the board's own function keys still choose their tools.
TEST_F(RealBoardDialogsTest, AFunctionKeyInTheCommandDialogLeavesTheBoardsFunctionKeysWorking) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Click(id, test::ButtonCentreX(shown.width, test::kDialogButton),
                      shown.height - test::kButtonSide / 2));
    const std::string dialog = AwaitWindow("^Tallisk 13\\.2\\.8$", 5000);
    ASSERT_FALSE(dialog.empty()) << "the main command dialog did not show";
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "F8"));
    QThread::msleep(300);
    // ｷｬﾝｾﾙ, at the dialog's bottom right.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(dialog, x, y, width, height));
    ASSERT_TRUE(Click(QString::fromStdString(dialog), width * 3 / 4, height - 20));
    ASSERT_TRUE(AwaitClosed("^Tallisk 13\\.2\\.8$")) << "ｷｬﾝｾﾙ left the command dialog open";

    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "400", "200"}).has_value());
    ASSERT_TRUE(Key(id, "F7"));
    TImg screen(1, 1);
    const bool arrow = test::WaitFor(
        [&] { return Screenshot(screen) && ToolActive(screen, shown, test::kArrowButton); }, 5000);
    KeepScreenshot("real-board-dialogs-function-key.png");
    EXPECT_TRUE(arrow) << "F7 on the board did not choose the arrow after F8 in the command dialog";
}

// The board's shortcut F2 (the part information window, shown or hidden) while each of the board's
// panels has the keyboard.
TEST_F(RealBoardDialogsTest, TheBoardsShortcutsWorkWhileAPanelHasTheKeyboard) {
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    const std::function<void()> openers[] = {
        // The part action panel of a text part typed on the board: Delete.
        [&] {
            ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "200", "150"}).has_value());
            ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "abc"}).has_value());
            QThread::msleep(300);
            ASSERT_TRUE(Key(id, "Delete"));
        },
        // The pen palette: a click on the active pen.
        [&] { ASSERT_TRUE(PressBarButton(shown.window, shown.width, shown.height, test::kPenButton)); },
        // The settings dialog, from the command dialog.
        [&] { ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, shown.width, shown.height, kTabsToSettings)); },
        // The colour dialog: Tab on the board.
        [&] { ASSERT_TRUE(Key(id, "Tab")); },
    };
    const char* panels[] = {"^編集 - ", "^ペン・バケツ$", "^設定 - ", "^色 - "};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(panels[i]);
        ASSERT_NO_FATAL_FAILURE(openers[i]());
        const std::string panel = AwaitWindow(QString::fromUtf8(panels[i]), 10000);
        ASSERT_FALSE(panel.empty()) << "the panel did not show";
        const QString panelId = QString::fromStdString(panel);
        ASSERT_TRUE(Key(panelId, "F2"));
        EXPECT_FALSE(AwaitWindow("^部品情報", 5000).empty()) << "F2 in the panel showed no part information";
        ASSERT_TRUE(Key(panelId, "F2"));
        EXPECT_TRUE(AwaitClosed("^部品情報")) << "F2 again in the panel left the part information shown";
        ASSERT_TRUE(Key(panelId, "Escape"));
        ASSERT_TRUE(AwaitClosed(QString::fromUtf8(panels[i]))) << "Escape left the panel open";
    }
}

// The program on an 800 × 600 screen, the smallest a classroom projector shows.
class RealBoardDialogsSmallScreenTest : public RealWindowTest {
protected:
    static constexpr int kScreenWidth = 800, kScreenHeight = 600;
    // Dialogs keep this far inside the screen.
    static constexpr int kMargin = 8;
    RealBoardDialogsSmallScreenTest() : RealWindowTest("800x600x24") {}
};

TEST_F(RealBoardDialogsSmallScreenTest, TheSettingsDialogFitsTheScreenWithItsButtons) {
    const std::string path = MakeBoard(780, 540);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_NO_FATAL_FAILURE(
        PressDialogButton(QString::fromStdString(shown.window), shown.width, shown.height, kTabsToSettings));
    const std::string settings = AwaitWindow("^設定 - ", 10000);
    ASSERT_FALSE(settings.empty()) << "\"設定\" opened no settings dialog";
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(settings, x, y, width, height));
    KeepScreenshot("real-board-dialogs-settings-small-screen.png");
    EXPECT_GE(x, kMargin);
    EXPECT_GE(y, kMargin);
    EXPECT_LE(x + width, kScreenWidth - kMargin) << "the dialog runs off the right of the screen";
    EXPECT_LE(y + height, kScreenHeight - kMargin) << "OK and ｷｬﾝｾﾙ run off the bottom of the screen";

    ASSERT_TRUE(Key(QString::fromStdString(settings), "Escape"));
    EXPECT_TRUE(AwaitClosed("^設定 - ")) << "Escape did not close the settings dialog";
}

}  // namespace real_board_dialogs_test
}  // namespace tallisk
