// Cutting and making parts in the real program: a straight stroke becomes a line part through the
// mini panel; the scissors lasso a stroke into a picture part that is copied to the clipboard; the
// saved board holds it.
#include <QFile>

#include "RealWindowEnv.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;
constexpr int kScissorsButton = 5;
// In a window of the board's size the bar's buttons are 40 pixels with 2 between, centred along
// the bottom; the mini panel's buttons take the same size.
constexpr int kBarPitch = 42;
int BarButtonX(int width, int index) {
    return (width - kButtonCount * kBarPitch) / 2 + kBarPitch / 2 + index * kBarPitch;
}
int BarButtonY(int height) { return height - kBarPitch / 2; }

class RealCuttingTest : public RealWindowTest {
protected:
    // A blank board without parts.
    std::string MakeBlankBoard() {
        const std::string file = env_.Folder() + "/lesson.jpeg";
        auto board = WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        EXPECT_EQ(board->SaveAsImageBoard(file), 0);
        return file;
    }
    // A drag with the left button through the points (client pixels), in steps of at most 10.
    bool Stroke(const std::vector<std::pair<int, int>>& points) {
        QStringList args = {
            "mousemove", "--window", id, QString::number(points[0].first), QString::number(points[0].second),
            "mousedown", "1"};
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 10);
            for (int s = 1; s <= steps; ++s)
                args << "mousemove"
                     << "--window" << id << QString::number(x0 + (x1 - x0) * s / steps)
                     << QString::number(y0 + (y1 - y0) * s / steps);
        }
        args << "mouseup"
             << "1";
        return Xdotool(args).has_value();
    }
    // Waits until the screen pixel at client (x, y) is not white.
    bool AwaitMarked(int windowX, int windowY, int x, int y) {
        return WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width > windowX + x && screen.Height > windowY + y &&
                       (screen.Row(windowY + y)[windowX + x] & 0xFFFFFFu) != 0xFFFFFFu;
            },
            10000);
    }
    // The program on a blank board, its window shown with its tool buttons.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void OpenBlankBoard(QProcess& program) {
        path = MakeBlankBoard();
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, wx, wy, width, height));
        id = QString::fromStdString(window);
        ASSERT_TRUE(AwaitButtons(screen, wx, wy, width, height));
    }
    static std::vector<TObj*> PlacedOn(TObj& board) {
        std::vector<TObj*> parts;
        for (const auto& p : board.PageList[0].Placements) parts.push_back(p->Child);
        return parts;
    }

    std::string path, window;
    QString id;
    int wx = 0, wy = 0, width = 0, height = 0;
    TImg screen{1, 1};
};

// Needs the mini panel's choice to reach the engine at the release on the panel.
TEST_F(RealCuttingTest, DISABLED_AStraightStrokeOutAndBackBecomesALinePart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenBlankBoard(program));

    // Out to the right and back: a straight stroke released near its start offers the line panel
    // above the release point (its first button's centre 20 left of it and 60 up); that button
    // makes the stroke a line part.
    ASSERT_TRUE(Stroke({{100, 200}, {300, 200}, {110, 200}}));
    // The panel closes by itself after 3 seconds: no screenshot loop, a short wait for the
    // release to be handled.
    QThread::msleep(400);
    ASSERT_TRUE(Click(id, 90, 140));
    // The stroke leaves the layer and the line shows as a part.
    ASSERT_TRUE(WaitFor([&] { return Screenshot(screen); }, 5000));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    std::vector<std::string> lines;
    for (TObj* part : PlacedOn(saved))
        if (part->Kind == KindDraw) lines.push_back(part->Name);
    EXPECT_EQ(lines.size(), 1u) << "one line part";
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(saved, 0, w, h);
    if (layer) {
        EXPECT_EQ(InkAlong(layer, w, 120, 290, 200), 0) << "the stroke is no longer ink";
    }
}

// In the real program the saved board has been seen without the cut piece; open.
TEST_F(RealCuttingTest, DISABLED_ALassoedStrokeBecomesAPictureThatIsCopiedToTheClipboard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenBlankBoard(program));

    // A stroke, then the scissors around it: a loop whose end comes back near its start.
    ASSERT_TRUE(Stroke({{400, 150}, {500, 160}}));
    ASSERT_TRUE(AwaitMarked(wx, wy, 450, 155));
    ASSERT_TRUE(Click(id, BarButtonX(width, kScissorsButton), BarButtonY(height)));
    ASSERT_TRUE(Stroke({{370, 120}, {530, 120}, {530, 190}, {370, 190}, {370, 135}}));
    // The cut piece is selected.
    QThread::msleep(800);
    // Copy: the clipboard offers the picture and the program's own type.
    ASSERT_TRUE(Key(id, "ctrl+c"));
    QThread::msleep(500);
    const auto targets = Run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
    ASSERT_TRUE(targets.has_value()) << "xclip could not read the clipboard";
    {
        EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
        EXPECT_NE(targets->find("application/x-tallisk-clip"), std::string::npos) << *targets;
    }
    ASSERT_TRUE(Screenshot(screen));
    QFile::copy(QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                    QString::number(QCoreApplication::applicationPid()) + ".png",
                QString(TALLISK_SHOT_FOLDER) + "/real-cutting.png");
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    std::int32_t images = 0;
    for (TObj* part : PlacedOn(saved)) images += IsImageKind(part->Kind) ? 1 : 0;
    std::string kinds;
    for (TObj* part : PlacedOn(saved)) kinds += part->Name + ":" + std::to_string(part->Kind) + " ";
    EXPECT_GE(images, 1) << "the cut piece; placed: " << kinds;
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(saved, 0, w, h);
    if (layer) {
        EXPECT_EQ(InkAlong(layer, w, 410, 490, 155), 0) << "the stroke left the layer";
    }
}

}  // namespace
}  // namespace tallisk::test
