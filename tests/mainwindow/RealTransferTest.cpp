// The real program under its own X server: a part with a child and a script, copied in one running
// window and pasted in another, arrives as the part itself; Ctrl+P opens the print dialog.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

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
    void KeepScreenshot(const QString& name) {
        TImg screen(1, 1);
        ASSERT_TRUE(Screenshot(screen));
        const QString kept = QString(TALLISK_SHOT_FOLDER) + "/" + name;
        QFile::remove(kept);
        QFile::copy(QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                        QString::number(QCoreApplication::applicationPid()) + ".png",
                    kept);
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
    const std::string source = Board("source", "a.jpeg", true);
    const std::string target = Board("target", "b.jpeg", false);

    QProcess a;
    test::ProgramStop stopA{a};
    std::string windowA;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(a, source, test::kArrowButton, windowA, ax, ay, aw, ah));
    const QString idA = QString::fromStdString(windowA);
    // The arrow selects the group by its green edge (the red child lies in its middle); Ctrl+C copies
    // it once it is the selection.
    ASSERT_TRUE(Click(idA, aw / 2 - 60, ah / 2 - 45));
    std::optional<std::string> targets;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Key(idA, "ctrl+c")) return false;
            targets = Run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}, 2000);
            return targets && targets->find("application/x-tallisk-clip") != std::string::npos;
        },
        10000))
        << "nothing was copied: " << targets.value_or("(xclip failed)");

    QProcess b;
    test::ProgramStop stopB{b};
    std::string windowB;
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(b, target, test::kArrowButton, windowB, bx, by, bw, bh));
    const QString idB = QString::fromStdString(windowB);
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", idB, QString::number(ax + aw / 3), QString::number(ay)}));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", idB});
    ASSERT_TRUE(geometry.has_value());
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &bx, &by);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", idB, "250", "200"}));
    ASSERT_TRUE(Key(idB, "ctrl+v"));
    ASSERT_TRUE(test::WaitFor([&] { return GreenAt(bx + 250 - 70, by + 200); }, 10000))
        << "the pasted part does not show in the second window";
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-transfer.png"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(b, windowB));

    TObj saved(target);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* pasted = nullptr;
    std::string names;
    for (const auto& child : saved.Children) {
        names += child->Name + ":" + std::to_string(child->Children.size()) + " ";
        if (child->ExprSource == "count = 1;") pasted = child.get();
    }
    ASSERT_NE(pasted, nullptr) << "no part with the script on the board: " << names;
    EXPECT_EQ(pasted->Kind, KindImage);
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
    ASSERT_TRUE(Key(QString::fromStdString(window), "ctrl+p"));
    const std::string dialog = AwaitWindow("^印刷 - lesson", 10000);
    ASSERT_FALSE(dialog.empty()) << "Ctrl+P did not open the print dialog";
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(dialog)});
    ASSERT_TRUE(geometry.has_value());
    int dx = 0, dy = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &dx, &dy);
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
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^印刷 - lesson", 300).empty(); }, 10000))
        << "the dialog did not close";
}

}  // namespace
}  // namespace tallisk
