// The real program under openbox: while the save dialogs are open over it, the board behind keeps
// showing every part it holds (a table, a sound part and a picture), and shows them the same once
// the dialogs are gone.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_dialog_over_board_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

// Where a window lies on the screen, frame and all.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class RealDialogOverBoardTest : public test::RealWindowTest {
protected:
    RealDialogOverBoardTest() {
        RegisterTableKind();
        RegisterSoundKind();
    }
    ~RealDialogOverBoardTest() override {
        UnregisterKindData(KindSound);
        UnregisterKindData(KindTable);
    }
    // A board with its parts where the file dialog leaves the board in sight: a table at the
    // lower left, a sound part at the lower right and a picture along the top.
    std::string PartsBoard() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        TObj* table = new TObj(board.get(), "scores", KindTable, 0);
        table->SetSize(150, 40, nullptr);
        table->SetX(-300);
        table->SetY(-215);
        TableData(*table)->SetSize(2, 3, false);
        TObj* sound = new TObj(board.get(), "tone", KindSound, 0);
        sound->SetX(300);
        sound->SetY(-215);
        test::WindowTestEnv::AddPicture(*board, "blue", test::Solid(120, 40, 0xFF2040C0u), 0, 270);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // The screen rectangle of the window with the id, its frame included.
    void Frame(const std::string& id, ScreenRect& r) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(id, x, y, width, height));
        // Openbox's frame: a title bar above, a border around.
        r = {x - 8, y - 30, x + width + 8, y + height + 8};
    }
    // The pixels of the board's client area that differ between two screens, outside `covered`.
    static int Differences(const TImg& before, const TImg& after, int x, int y, int width, int height,
                           const ScreenRect& covered) {
        int differ = 0;
        for (int v = y; v < y + height; ++v)
            for (int u = x; u < x + width; ++u)
                if (!covered.Holds(u, v) && (before.Row(v)[u] & 0xFFFFFFu) != (after.Row(v)[u] & 0xFFFFFFu))
                    ++differ;
        return differ;
    }
};

TEST_F(RealDialogOverBoardTest, ThePartsStayOnTheBoardBehindTheSaveDialogs) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = PartsBoard();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    TImg before(1, 1), during(1, 1), after(1, 1);
    ASSERT_TRUE(AwaitButtons(before, x, y, width, height)) << "the board does not show";
    // Drawn whole: the screen stands still.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Screenshot(during)) return false;
            const bool still =
                Differences(before, during, x, y, width, height - 2 * test::kButtonSide, {}) == 0;
            if (!still) Screenshot(before);
            return still;
        },
        5000));
    const QString id = QString::fromStdString(window);

    // 別名保存 from the command dialog, then a format: the standard one and 画像保存, each with
    // the file dialog it opens.
    const struct Road {
        int tabs;
        const char* dialog;
    } roads[] = {{0, "^別名保存 - "}, {1, "^画像保存 - "}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.dialog);
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToSaveAs));
        const std::string formats = AwaitWindow("^別名保存$", 10000);
        ASSERT_FALSE(formats.empty()) << "save as offered no save formats";
        for (int i = 0; i < road.tabs; ++i) ASSERT_TRUE(Key(QString::fromStdString(formats), "Tab"));
        ASSERT_TRUE(Key(QString::fromStdString(formats), "space"));
        const std::string dialog = AwaitWindow(road.dialog, 10000);
        ASSERT_FALSE(dialog.empty()) << "no file dialog";
        ScreenRect covered;
        ASSERT_NO_FATAL_FAILURE(Frame(dialog, covered));
        // The board behind shows what it showed, for a while: a board that drops its parts behind
        // the dialog does so at its next update.
        int differ = 0;
        const bool changed = test::WaitFor(
            [&] {
                if (!Screenshot(during)) return false;
                differ = Differences(before, during, x, y, width, height, covered);
                return differ > 0;
            },
            2000);
        if (changed) {
            ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-dialog-over-board.png"));
        }
        EXPECT_FALSE(changed) << differ << " pixels of the board changed behind the file dialog";
        ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape"));
        ASSERT_TRUE(AwaitClosed(road.dialog));
        ASSERT_TRUE(test::WaitFor(
            [&] {
                return Screenshot(after) &&
                       Differences(before, after, x, y, width, height - 2 * test::kButtonSide, {}) == 0;
            },
            5000))
            << "the board does not show its parts as before once the dialog is gone";
    }
}

}  // namespace real_dialog_over_board_test
}  // namespace tallisk
