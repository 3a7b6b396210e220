// The real program under its own X server: the page of one running window, with a part that has a
// child and a script, copied there and pasted in another window, arrives as parts, not as a
// picture; Ctrl+P opens the print dialog; the send window, like every dialog, opens at the pointer.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <functional>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_transfer_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr std::uint32_t kRed = 0xFFC02020u;

class RealTransferTest : public test::RealWindowTest {
protected:
    // A board named `name` at `file` in the test's folder; with `group` a green picture "Group" in the
    // middle carrying a red child and a script.
    std::string Board(const std::string& name, const std::string& file, bool group) {
        const std::string path = env_.Folder() + "/" + file;
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = name;
        if (group) {
            TObj* part =
                test::WindowTestEnv::AddPicture(*board, "Group", test::Solid(160, 120, kGreen), 0, 0);
            part->ExprSource = "count = 1;";
            test::WindowTestEnv::AddPicture(*part, "Inner", test::Solid(40, 30, kRed), 0, 0);
        }
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // Green under the client point of the window at (x, y) on the screen.
    bool GreenAt(int x, int y) {
        TImg screen(1, 1);
        if (!Screenshot(screen) || x >= screen.Width || y >= screen.Height) return false;
        const std::uint32_t p = screen.Row(y)[x];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return g > r + 40 && g > b + 40;
    }
};

TEST_F(RealTransferTest, APartCopiedInOneWindowIsPastedWholeInAnother) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string source = Board("source", "source.jpeg", true);
    const std::string target = Board("target", "target.jpeg", false);

    QProcess a;
    test::ProgramStop stopA{a};
    std::string windowA;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(a, source, test::kArrowButton, windowA, ax, ay, aw, ah));
    const QString idA = QString::fromStdString(windowA);
    // Nothing selected: Ctrl+C copies the page, the group with it.
    ASSERT_TRUE(Key(idA, "ctrl+c"));
    std::optional<std::string> targets;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            targets = Run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}, 2000);
            return targets && targets->find("application/x-tallisk-clip") != std::string::npos;
        },
        10000))
        << "nothing was copied: " << targets.value_or("(xclip failed)");

    QProcess b;
    test::ProgramStop stopB{b};
    std::string windowB;
    int bx = 0, by = 0, bw = 0, bh = 0;
    // Started on its board alone: the first window's title names the other board.
    ASSERT_NO_FATAL_FAILURE(StartProgram(b, {QString::fromStdString(target)}));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(windowB, bx, by, bw, bh, "^target \\("));
    ASSERT_NE(windowB, windowA);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, bx, by, bw, bh)) << "the second board does not show";
    const QString idB = QString::fromStdString(windowB);
    // The second window lies over the right part of the first; the first keeps showing the group.
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", idB, QString::number(ax + aw / 3), QString::number(ay)}));
    ASSERT_TRUE(Xdotool({"windowraise", idB}));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", idB});
    ASSERT_TRUE(geometry.has_value());
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &bx, &by);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", idB, "250", "200"}));
    ASSERT_TRUE(Key(idB, "ctrl+v"));
    // The part keeps its place on the board: the middle, where the second board showed nothing.
    const bool shown =
        test::WaitFor([&] { return GreenAt(bx + kBoardWidth / 2 - 70, by + kBoardHeight / 2); }, 10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-transfer.png"));
    ASSERT_TRUE(shown) << "the pasted part does not show in the second window";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(b, windowB));

    TObj saved(target);
    ASSERT_NE(saved.Kind, KindBare);
    // The copy arrived as parts, not as a picture: the group with its child and script is there.
    const TObj* pasted = nullptr;
    std::string names;
    const std::function<void(const TObj&)> find = [&](const TObj& part) {
        for (const auto& child : part.Children) {
            names += child->Name + ":" + std::to_string(child->Children.size()) + " ";
            if (child->ExprSource == "count = 1;") pasted = child.get();
            find(*child);
        }
    };
    find(saved);
    ASSERT_NE(pasted, nullptr) << "no part with the script on the board: " << names;
    EXPECT_TRUE(IsImageKind(pasted->Kind)) << int(pasted->Kind);
    ASSERT_EQ(pasted->Children.size(), 1u) << "the child did not come along";
    EXPECT_EQ(pasted->Children[0]->Name, "Inner");
    EXPECT_EQ(pasted->Width, 160);
}

TEST_F(RealTransferTest, CtrlPOpensThePrintDialogWithThePreview) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = Board("lesson", "lesson.jpeg", true);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    // The pointer in the board's top left corner: the dialog opens centred on it, kept 8 pixels
    // inside the screen.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", QString::fromStdString(window), "10", "10"}));
    ASSERT_TRUE(Key(QString::fromStdString(window), "ctrl+p"));
    const std::string dialog = AwaitWindow("^印刷 - lesson", 10000);
    ASSERT_FALSE(dialog.empty()) << "Ctrl+P did not open the print dialog";
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(dialog)});
    ASSERT_TRUE(geometry.has_value());
    int dx = 0, dy = 0, dw = 0, dh = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &dx, &dy, &dw, &dh);
    const int px = x + 10, py = y + 10;
    EXPECT_LE(std::abs(dx - std::max(8, px - dw / 2)), 20)
        << "dialog at " << dx << "," << dy << ", " << dw << " wide";
    EXPECT_LE(std::abs(dy - std::max(8, py - dh / 2)), 20)
        << "dialog at " << dx << "," << dy << ", " << dh << " high";
    // The preview shows the green picture on the sheet at the left of the dialog.
    bool green = false;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            TImg screen(1, 1);
            if (!Screenshot(screen)) return false;
            for (int row = dy; row < std::min(screen.Height, dy + 420) && !green; row += 3)
                for (int col = dx; col < std::min(screen.Width, dx + 400) && !green; col += 3) {
                    const std::uint32_t p = screen.Row(row)[col];
                    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    green = g > r + 40 && g > b + 40;
                }
            return green;
        },
        10000))
        << "the preview shows no page";
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-print-dialog.png"));
    // The board's shortcuts work while the dialog has the keyboard: F3 there hides the tool
    // buttons along the board's bottom edge, which the board shows once the dialog is closed.
    const auto barInk = [&] {
        TImg screen(1, 1);
        if (!Screenshot(screen)) return -1;
        int ink = 0;
        for (int row = std::max(dy + dh + 4, y + height - 70); row < std::min(screen.Height, y + height);
             ++row)
            for (int col = x; col < std::min(screen.Width, x + width); col += 2)
                if ((screen.Row(row)[col] & 0xFFFFFFu) != 0xFFFFFFu) ++ink;
        return ink;
    };
    const int before = barInk();
    ASSERT_GT(before, 100) << "no tool buttons below the dialog";
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "F3"));
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^印刷 - lesson", 300).empty(); }, 10000))
        << "the dialog did not close";
    EXPECT_TRUE(test::WaitFor([&] { return barInk() >= 0 && barInk() < before / 10; }, 5000))
        << "F3 in the print dialog did not reach the board";
}

TEST_F(RealTransferTest, TheSendWindowOpensAtThePointer) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = Board("lesson", "lesson.jpeg", true);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    std::string command;
    ASSERT_NO_FATAL_FAILURE(OpenCommandDialog(QString::fromStdString(window), width, height, command));
    // The pointer near the screen's top right corner, far from its middle: the window opens
    // there, kept 8 pixels inside the screen.
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    const int px = screen.Width - 60, py = 60;
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(px), QString::number(py)}).has_value());
    ASSERT_NO_FATAL_FAILURE(PressCommandButton(command, test::kTabsToSend));
    const std::string send = AwaitWindow("^送受信$", 10000);
    ASSERT_FALSE(send.empty()) << "送受信 opened no send window";
    int sx = 0, sy = 0, sw = 0, sh = 0;
    ASSERT_TRUE(ReadWindowGeometry(send, sx, sy, sw, sh));
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-send-window.png"));
    EXPECT_LE(std::abs(sx - std::min(screen.Width - 8 - sw, px - sw / 2)), 20)
        << "send window at " << sx << "," << sy << ", " << sw << " wide, pointer at " << px;
    EXPECT_LE(std::abs(sy - std::max(8, py - sh / 2)), 20)
        << "send window at " << sx << "," << sy << ", " << sh << " high, pointer at " << py;
    ASSERT_TRUE(Key(QString::fromStdString(send), "Escape"));
    EXPECT_TRUE(AwaitClosed("^送受信$", 10000)) << "the send window did not close";
}

}  // namespace real_transfer_test
}  // namespace tallisk
