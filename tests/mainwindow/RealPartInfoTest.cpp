// The real program under its own X server: a person selects a part with F2, types a new X into the
// part information window and a script into its expression memo, builds it with Ctrl+Enter, and
// saves; or takes both edits back with the tool bar's undo before saving.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_part_info_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kUndoButton;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealPartInfoTest : public test::RealWindowTest {
protected:
    // Opens the board, edits the green picture through the information window and leaves the
    // window's id in `id`; the screenshot after the build in `screen`.
    void EditThroughInfoWindow(QProcess& program, std::string& window, QString& id, TImg& screen) {
        path_ = MakeBoard(kBoardWidth, kBoardHeight);
        int x = 0, y = 0, width = 0, height = 0;
        // The arrow: under a pen the pointer draws, so that a part without a mouse mode is not the
        // part under it.
        ASSERT_NO_FATAL_FAILURE(
            OpenBoardWithTool(program, path_, test::kArrowButton, window, x, y, width, height));
        id = QString::fromStdString(window);
        clientX_ = x;
        clientY_ = y;
        // F2 with nothing selected takes the part under the pointer: the picture in the middle.
        ASSERT_TRUE(
            Xdotool({"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 2)}));
        ASSERT_TRUE(Key(id, "F2"));
        const std::string info = AwaitWindow("^部品情報", 10000);
        ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
        const QString infoId = QString::fromStdString(info);
        // Below the board, so that the screenshot shows the picture.
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", infoId, "0", QString::number(y + height + 20)}));
        // The window opens with the name box focused; the X field follows the page box and the
        // three flags.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(Key(infoId, "Tab"));
        ASSERT_TRUE(Key(infoId, "ctrl+a"));
        ASSERT_TRUE(Xdotool({"type", "--window", infoId, "200"}));
        ASSERT_TRUE(Key(infoId, "Return"));
        // The expression memo fills the upper right of the window.
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", infoId});
        ASSERT_TRUE(geometry.has_value());
        int ix = 0, iy = 0, iw = 0, ih = 0;
        std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &ix, &iy, &iw, &ih);
        ASSERT_TRUE(Click(infoId, iw * 3 / 4, ih / 5));
        ASSERT_TRUE(Xdotool({"type", "--window", infoId, "@mx = 2;"}));
        ASSERT_TRUE(Key(infoId, "ctrl+Return"));
        // The picture moves right by 200 and doubles its width: 160 green pixels centred at 600.
        ASSERT_TRUE(test::WaitFor(
            [&] {
                if (!Screenshot(screen)) return false;
                return GreenRun(screen, clientY_ + height / 2 - 10) > 150;
            },
            10000))
            << "the picture did not take the new position and scale";
    }
    // The longest run of green pixels (the stored picture is a JPEG's, so no exact colour; the selection
    // frame tints its handle zones blue) on the screen row, read clear of the frame's middle line; its
    // centre in client pixels in `centre_`.  Gaps of a few pixels do not end a run.
    int GreenRun(const TImg& screen, int row) {
        int best = 0, run = 0, gap = 0;
        for (int x = 0; x < screen.Width; ++x) {
            const std::uint32_t p = screen.Row(row)[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
            if (g > r + 40) {
                run += gap + 1;
                gap = 0;
            } else if (run > 0 && gap < 4) {
                ++gap;
                continue;
            } else {
                run = gap = 0;
            }
            if (run > best) {
                best = run;
                centre_ = x - clientX_ - run / 2;
            }
        }
        return best;
    }
    const TObj* Green(const TObj& board) {
        for (const auto& child : board.Children)
            if (child && child->Name == "green") return child.get();
        return nullptr;
    }

    std::string path_;
    std::string info_;
    int clientX_ = 0, clientY_ = 0, centre_ = 0;
};

TEST_F(RealPartInfoTest, TypedPositionAndBuiltScriptReachTheBoardAndTheSavedFile) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    QString id;
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(EditThroughInfoWindow(program, window, id, screen));
    EXPECT_NEAR(centre_, kBoardWidth / 2 + 200, 3);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path_);
    const TObj* green = Green(saved);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->X, 200);
    EXPECT_EQ(green->ExprSource, "@mx = 2;");
}

TEST_F(RealPartInfoTest, TwoUndosTakeBackTheScriptAndThePosition) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    QString id;
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(EditThroughInfoWindow(program, window, id, screen));
    const int barY = kBoardHeight - kButtonSide / 2;
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(300);
        ASSERT_TRUE(Click(id, ButtonCentreX(kBoardWidth, kUndoButton), barY));
    }
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path_);
    const TObj* green = Green(saved);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->X, 0);
    EXPECT_EQ(green->ExprSource, "");
}

// From the information window's list Ctrl+F opens the part search; a keyword typed there and
// Enter search the board.
TEST_F(RealPartInfoTest, EnterInThePartSearchSearches) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    path_ = MakeBoard(kBoardWidth, kBoardHeight);
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path_, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 2)}));
    ASSERT_TRUE(Key(id, "F2"));
    const std::string info = AwaitWindow("^部品情報", 10000);
    ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
    const QString infoId = QString::fromStdString(info);
    int ix = 0, iy = 0, iw = 0, ih = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(info, ix, iy, iw, ih));
    // The message and variable list lies below the expression memo.
    ASSERT_TRUE(Click(infoId, iw * 3 / 4, ih - 30));
    ASSERT_TRUE(Key(infoId, "ctrl+f"));
    const std::string search = AwaitWindow("^部品検索", 10000);
    ASSERT_FALSE(search.empty()) << "Ctrl+F did not open the part search";
    const QString searchId = QString::fromStdString(search);
    ASSERT_TRUE(Key(searchId, "ctrl+a"));
    ASSERT_TRUE(Xdotool({"type", "--window", searchId, "green"}));
    ASSERT_TRUE(Key(searchId, "Return"));
    EXPECT_FALSE(AwaitWindow("^部品検索 - \"green\"$", 5000).empty()) << "Enter did not search";
}

// F2 hides the part information window again whichever of its places has the keyboard: the name
// box it opens with, the X field, the expression memo.
TEST_F(RealPartInfoTest, F2HidesTheWindowFromEachOfItsFields) {
    path_ = MakeBoard(kBoardWidth, kBoardHeight);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path_, test::kArrowButton));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Xdotool(
        {"mousemove", "--window", id, QString::number(shown.width / 2), QString::number(shown.height / 2)}));
    const char* places[] = {"name box", "X field", "expression memo"};
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(places[place]);
        ASSERT_TRUE(Key(id, "F2"));
        const std::string info = AwaitWindow("^部品情報", 10000);
        ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
        const QString infoId = QString::fromStdString(info);
        int ix = 0, iy = 0, iw = 0, ih = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(info, ix, iy, iw, ih));
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", infoId}).has_value());
        if (place == 1) {
            for (int i = 0; i < 5; ++i) ASSERT_TRUE(Key(infoId, "Tab"));
        }
        if (place == 2) {
            ASSERT_TRUE(Click(infoId, iw * 3 / 4, ih / 5));
        }
        ASSERT_TRUE(Key(infoId, "F2"));
        EXPECT_TRUE(AwaitClosed("^部品情報")) << "F2 left the part information window shown";
        // The board has the keyboard for the next round.
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id}).has_value());
    }
}

// The information window keeps the size a person gives it with the board: shown again, and in the
// next run of the program on the saved board, it opens at that size.
TEST_F(RealPartInfoTest, TheWindowOpensAtTheSizeTheBoardKeeps) {
    path_ = MakeBoard(kBoardWidth, kBoardHeight);
    auto openInfo = [this](test::ProgramWindow& shown, int& iw, int& ih) {
        ASSERT_NO_FATAL_FAILURE(
            OpenBoard(shown.program, path_, shown.window, shown.x, shown.y, shown.width, shown.height));
        const QString id = QString::fromStdString(shown.window);
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(shown.width / 2),
                             QString::number(shown.height / 2)}));
        ASSERT_TRUE(Key(id, "F2"));
        const std::string info = AwaitWindow("^部品情報", 10000);
        ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
        int ix = 0, iy = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(info, ix, iy, iw, ih));
        info_ = info;
    };
    {
        test::ProgramWindow shown;
        int iw = 0, ih = 0;
        ASSERT_NO_FATAL_FAILURE(openInfo(shown, iw, ih));
        ASSERT_NE(iw, 640);
        ASSERT_TRUE(Xdotool({"windowsize", "--sync", QString::fromStdString(info_), "640", "380"}));
        ASSERT_TRUE(test::WaitFor(
            [&] {
                int x = 0, y = 0;
                WindowGeometry(info_, x, y, iw, ih);
                return iw == 640 && ih == 380;
            },
            5000));
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    }
    test::ProgramWindow again;
    int iw = 0, ih = 0;
    ASSERT_NO_FATAL_FAILURE(openInfo(again, iw, ih));
    EXPECT_EQ(iw, 640);
    EXPECT_EQ(ih, 380);
}

}  // namespace real_part_info_test
}  // namespace tallisk
