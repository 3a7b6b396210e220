// The real program under its own X server: a teacher opens the information window on a picture whose
// script holds a variable, drags the variable's line out of the window's list onto the board and
// saves; the saved board holds a table bound to the picture's variable.
#include <gtest/gtest.h>

#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_variable_drop_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealVariableDropTest : public test::RealWindowTest {
protected:
    // The lesson board whose green picture has the script "x = 5;".
    std::string MakeBoardWithVariable() {
        const std::string path = env_.Folder() + "/variable.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        for (const auto& child : board->Children)
            if (child->Name == "green") child->ExprSource = "x = 5;\r\n";
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // The list's header line is drawn in green: its leftmost pixel and its row on the screen, inside
    // the window's rectangle.
    static bool FindHeader(const TImg& screen, int left, int top, int width, int height, int& x, int& y) {
        x = -1;
        for (int py = std::max(top, 0); py < std::min(top + height, screen.Height); ++py)
            for (int px = std::max(left + width / 2, 0); px < std::min(left + width, screen.Width); ++px) {
                const std::uint32_t p = screen.Row(py)[px];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (g >= 100 && r < 40 && b < 40 && (x < 0 || px < x)) {
                    x = px;
                    y = py;
                }
            }
        return x >= 0;
    }
};

TEST_F(RealVariableDropTest, AVariableDraggedFromTheInformationWindowBecomesABoundTable) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    const std::string path = MakeBoardWithVariable();
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    const QString id = QString::fromStdString(window);
    // F2 over the picture shows it.
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 2)}));
    ASSERT_TRUE(Key(id, "F2"));
    const std::string info = AwaitWindow("^部品情報", 10000);
    ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
    const QString infoId = QString::fromStdString(info);
    // Over the lower half of the board, clear of the drop point near its top left.
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", infoId, "760", "420"}));
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", infoId, "20", QString::number(top + 260)}));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", infoId});
    ASSERT_TRUE(geometry.has_value());
    int ix = 0, iy = 0, iw = 0, ih = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &ix, &iy, &iw, &ih);

    // The script is built as a person builds it: Ctrl+Enter in the expression memo.
    ASSERT_TRUE(Click(infoId, iw * 3 / 4, ih / 5));
    ASSERT_TRUE(Key(infoId, "ctrl+Return"));

    TImg screen(1, 1);
    int headerX = 0, headerY = 0;
    ASSERT_TRUE(test::WaitFor(
        [&] { return Screenshot(screen) && FindHeader(screen, ix, iy, iw, ih, headerX, headerY); }, 10000))
        << "the information window shows no message list";
    // The line below the header is the picture's variable x; the press stays clear of the watch column.
    const int lineX = headerX - ix + 40, lineY = headerY - iy + 17;
    const QString boardX = QString::number(150), boardY = QString::number(120);
    QStringList drag = {"mousemove", "--window", infoId, QString::number(lineX), QString::number(lineY),
                        "mousedown", "1"};
    for (int step = 1; step <= 4; ++step)
        drag << "sleep"
             << "0.1"
             << "mousemove"
             << "--window" << infoId << QString::number(lineX + step * 5) << QString::number(lineY);
    for (int step = 1; step <= 5; ++step)
        drag << "sleep"
             << "0.1"
             << "mousemove"
             << "--window" << id << boardX << QString::number(120 + 5 * (5 - step));
    drag << "sleep"
         << "0.3"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag, 20000));

    // A table with the variable's value shows where the variable was dropped: its frame and digit
    // darken the board's top left.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Screenshot(screen)) return false;
            int marked = 0;
            for (int y = top + 40; y < top + 200; ++y)
                for (int x = left; x < left + 340; ++x) marked += (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
            return marked > 400;
        },
        10000))
        << "no table appeared at the drop point";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    const TObj* table = nullptr;
    for (const auto& child : saved.Children)
        if (child && child->Name == "x") table = child.get();
    ASSERT_NE(table, nullptr) << "the saved board holds no value part";
    EXPECT_EQ(table->Kind, KindTable);
    EXPECT_EQ(table->ExprSource, "@d = @green@x;\r\n@green@x = @d;\r\n");
    EXPECT_NEAR(table->X, 150 - kBoardWidth / 2, 2);
    EXPECT_NEAR(table->Y, kBoardHeight / 2 - 120, 2);
}

}  // namespace real_variable_drop_test
}  // namespace tallisk
