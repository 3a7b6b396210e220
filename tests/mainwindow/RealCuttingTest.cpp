// Cutting and making parts in the real program: a straight stroke becomes a line part through the
// mini panel; the scissors lasso a stroke into a picture part that is copied to the clipboard; the
// saved board holds it.
#include <QFile>

#include "RealWindowEnv.h"
#include "parts/Connector.h"
#include "parts/ObjData.h"
#include "tables/TableObjData.h"

namespace tallisk::test {
namespace real_cutting_test {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;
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
    // The pointer through the points (client pixels) in steps of at most 10, pressing the left
    // button at the first and releasing it at the last when asked.
    bool Move(const std::vector<std::pair<int, int>>& points, bool press, bool release) {
        QStringList args = {"mousemove", "--window", id, QString::number(points[0].first),
                            QString::number(points[0].second)};
        if (press)
            args << "mousedown"
                 << "1";
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 10);
            for (int s = 1; s <= steps; ++s)
                args << "mousemove"
                     << "--window" << id << QString::number(x0 + (x1 - x0) * s / steps)
                     << QString::number(y0 + (y1 - y0) * s / steps);
        }
        if (release)
            args << "mouseup"
                 << "1";
        return Xdotool(args).has_value();
    }
    // A drag with the left button through the points.
    bool Stroke(const std::vector<std::pair<int, int>>& points) { return Move(points, true, true); }
    // Waits until a screen pixel within 2 of client (x, y) is not white.
    bool AwaitMarked(int windowX, int windowY, int x, int y) {
        const auto marked = [&] {
            for (int v = windowY + y - 2; v <= windowY + y + 2; ++v)
                for (int u = windowX + x - 2; u <= windowX + x + 2; ++u)
                    if ((screen.Row(v)[u] & 0xFFFFFFu) != 0xFFFFFFu) return true;
            return false;
        };
        return WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width > windowX + x + 2 &&
                       screen.Height > windowY + y + 2 && marked();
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

// A straight stroke out and back offers the line panel above its release; its first button makes
// the stroke a line part.
TEST_F(RealCuttingTest, AStraightStrokeOutAndBackBecomesALinePart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenBlankBoard(program));

    // Out to the right and back: a straight stroke released near its start offers the line panel
    // above the release point (its first button's centre 20 left of it and 63 up); that button
    // makes the stroke a line part.
    // The turn is reached before the way back starts: the window takes only the newest of the
    // moves waiting for it.
    ASSERT_TRUE(Move({{100, 200}, {300, 200}}, true, false));
    ASSERT_TRUE(AwaitMarked(wx, wy, 296, 200)) << "the stroke did not reach its turn";
    ASSERT_TRUE(Move({{300, 200}, {110, 212}}, false, true));
    // The line drawn on the button.
    ASSERT_TRUE(AwaitMarked(wx, wy, 89, 149)) << "the line panel did not show";
    QFile::copy(QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                    QString::number(QCoreApplication::applicationPid()) + ".png",
                QString(TALLISK_SHOT_FOLDER) + "/real-line-panel.png");
    ASSERT_TRUE(Click(id, 89, 149));
    // The panel closes and the stroke shows as a part.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Screenshot(screen) && (screen.Row(wy + 149)[wx + 70] & 0xFFFFFFu) == 0xFFFFFFu &&
                   (screen.Row(wy + 149)[wx + 89] & 0xFFFFFFu) == 0xFFFFFFu;
        },
        5000))
        << "the line panel stayed";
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

// A straight stroke out from one table to another and back, then the arrow button: the arrow is a
// wire between the two, and the value shown by the first reaches the second on the running board.
TEST_F(RealCuttingTest, ALineFromOnePartToAnotherWiresThem) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    RegisterTableKind();
    path = env_.Folder() + "/wires.jpeg";
    {
        auto board = WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "wires";
        // Shown values only, so that the pen draws over them; the first counts the run's steps.
        for (const auto& [name, x] : {std::pair<const char*, double>{"a", -150}, {"b", 150}}) {
            TObj* part = new TObj(board.get(), name, KindTable, 0);
            part->SetSize(120, 40, nullptr);
            part->SetX(x);
            part->Settings.DragByte() = 0;
            TTableObjData& table = *TableData(*part);
            table.SetSize(1, 1, false);
            table.Displays[0]->inputenablemode = 0;
        }
        board->Children[0]->ExprSource = "@d=@simtime;\r\n";
        CompileBoard(*board);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, wx, wy, width, height));
    id = QString::fromStdString(window);
    ASSERT_TRUE(AwaitButtons(screen, wx, wy, width, height));
    // From a (client x 170) to b (470) and back, as for a line on a blank board.
    ASSERT_TRUE(Move({{175, 240}, {465, 240}}, true, false));
    ASSERT_TRUE(AwaitMarked(wx, wy, 461, 240)) << "the stroke did not reach its turn";
    ASSERT_TRUE(Move({{465, 240}, {185, 252}}, false, true));
    ASSERT_TRUE(AwaitMarked(wx, wy, 164, 189)) << "the line panel did not show";
    KeepScreenshot("real-wire-panel.png");
    // The arrow: a wire that hands its start's value to its end.
    ASSERT_TRUE(Click(id, 206, 189));
    ASSERT_TRUE(WaitFor(
        [&] { return Screenshot(screen) && (screen.Row(wy + 189)[wx + 206] & 0xFFFFFFu) == 0xFFFFFFu; },
        5000))
        << "the line panel stayed";
    // The count shows in b, right-aligned in its cell beyond the arrow's tip.
    const auto countShown = [&] {
        if (!Screenshot(screen)) return false;
        for (int y = 230; y < 250; ++y)
            for (int x = 480; x < 524; ++x)
                if ((screen.Row(wy + y)[wx + x] & 0xFFFFFFu) != 0xFFFFFFu) return true;
        return false;
    };
    const bool carried = WaitFor(countShown, 5000);
    KeepScreenshot("real-wire.png");
    ASSERT_TRUE(carried) << "b shows nothing";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    TObj* wire = nullptr;
    TObj *a = nullptr, *b = nullptr;
    for (TObj* part : PlacedOn(saved)) {
        if (part->Kind == KindDraw) wire = part;
        if (part->Name == "a") a = part;
        if (part->Name == "b") b = part;
    }
    ASSERT_NE(wire, nullptr) << "no line part";
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(wire->Connectors.size(), 2u) << "the line is no wire";
    const auto linkedTo = [](const TConnector& end, const TObj& part) {
        for (const TConnector* other : end.Links)
            if (other && other->Owner == &part) return true;
        return false;
    };
    EXPECT_TRUE(linkedTo(*wire->Connectors[0], *a)) << "the wire's start is not linked to a";
    EXPECT_TRUE(linkedTo(*wire->Connectors[1], *b)) << "the wire's end is not linked to b";
    const std::string count = TableData(*b)->CellText(0, 0);
    EXPECT_FALSE(count.empty() || count == "0") << "b did not take a's value: " << count;
}

// A lasso around a stroke cuts it into a selected picture part, which Ctrl+C copies.
TEST_F(RealCuttingTest, ALassoedStrokeBecomesAPictureThatIsCopiedToTheClipboard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenBlankBoard(program));

    // A stroke, then the scissors around it: a loop whose end comes back near its start.
    ASSERT_TRUE(Stroke({{400, 150}, {500, 160}}));
    ASSERT_TRUE(AwaitMarked(wx, wy, 450, 155));
    ASSERT_TRUE(Click(id, BarButtonX(width, test::kScissorsButton), BarButtonY(height)));
    // The lasso goes on from each corner once the window has drawn its trace there: the window
    // takes only the newest of the moves waiting for it, and a lost corner would change the loop.
    const std::vector<std::pair<int, int>> corners = {
        {370, 120}, {530, 120}, {530, 190}, {370, 190}, {370, 135}};
    ASSERT_TRUE(Move({corners[0]}, true, false));
    for (std::size_t i = 1; i < corners.size(); ++i) {
        ASSERT_TRUE(Move({corners[i - 1], corners[i]}, false, false));
        ASSERT_TRUE(AwaitMarked(wx, wy, corners[i].first, corners[i].second)) << "no trace at corner " << i;
    }
    ASSERT_TRUE(Move({corners.back()}, false, true));
    // Copied at once: the key comes after the release that made and selected the cut piece, and
    // the clipboard offers the picture and the program's own type.
    std::optional<std::string> targets;
    ASSERT_TRUE(Key(id, "ctrl+c"));
    ASSERT_TRUE(WaitFor(
        [&] {
            targets = Run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}, 2000);
            return targets && targets->find("application/x-tallisk-clip") != std::string::npos;
        },
        5000))
        << "nothing was copied: " << targets.value_or("(xclip failed)");
    EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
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

// With nothing chosen, Delete opens the action panel on the page; its copy button (the next after
// the delete button that holds the focus) adds a copy of the page after it and shows it.
TEST_F(RealCuttingTest, TheActionPanelOnThePageCopiesThePage) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    path = MakeBoard(kBoardWidth, kBoardHeight);
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, wx, wy, width, height));
    id = QString::fromStdString(window);
    ASSERT_TRUE(AwaitButtons(screen, wx, wy, width, height));

    ASSERT_TRUE(Key(id, "Delete"));
    const std::string panel = AwaitWindow("^編集 - \\(ボード\\)$", 5000);
    ASSERT_FALSE(panel.empty()) << "the action panel did not open on the page";
    ASSERT_TRUE(Screenshot(screen));
    QFile::copy(QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                    QString::number(QCoreApplication::applicationPid()) + ".png",
                QString(TALLISK_SHOT_FOLDER) + "/real-action-panel.png");
    const QString panelId = QString::fromStdString(panel);
    ASSERT_TRUE(Key(panelId, "Tab"));
    ASSERT_TRUE(Key(panelId, "space"));
    ASSERT_TRUE(WaitFor([&] { return AwaitWindow("^編集 - ", 200).empty(); }, 5000)) << "the panel stayed";
    // The window's caption names the shown page of two.
    ASSERT_FALSE(AwaitWindow("\\(1/2\\)", 5000).empty()) << "the copied page is not shown";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    ASSERT_EQ(saved.PageCount(), 2);
    for (std::int32_t page = 0; page < 2; ++page) {
        const auto& placements = saved.PageList[static_cast<std::size_t>(page)].Placements;
        ASSERT_EQ(placements.size(), 1u) << "page " << page;
        EXPECT_EQ(placements[0]->Child->Name, "green") << "page " << page;
    }
}

}  // namespace real_cutting_test
}  // namespace tallisk::test
