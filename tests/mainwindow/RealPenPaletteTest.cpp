// The real program under its own X server: the active pen pressed again opens the pen palette, a
// click on its red square closes it and the pen draws red; the command dialog's "全画面" makes the
// window borderless over the whole screen and keeps the page's background.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProcess>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "board/QzExe.h"
#include "dialogs/QzDialog.h"
#include "dialogs/QzExePanel.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kPenButton;
using test::ProgramStop;
using test::RealWindowTest;

constexpr int kDialogButton = 0;
// The first pen slot: the pen the board starts with, the bar's ninth button.
constexpr std::size_t kFirstPenSlot = static_cast<std::size_t>(ToolPenFirst - ToolEraser);

// Where a control of a dialog lies in the dialog's client area: the same dialog laid out here, in
// the test's own process, with the same fonts.
QPoint CentreIn(QWidget& dialog, QWidget& control, QPoint at) { return control.mapTo(&dialog, at); }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class RealPenPaletteTest : public RealWindowTest {
protected:
    // The geometry of window `id`; use under ASSERT_NO_FATAL_FAILURE.
    void WindowGeometry(const std::string& id, Geometry& g) {
        const auto shell = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(id)});
        ASSERT_TRUE(shell.has_value());
        std::sscanf(shell->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.width,
                    &g.height);
    }
};

TEST_F(RealPenPaletteTest, TheRedSquareOfThePaletteMakesThePenDrawRed) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, kPenButton, window, x, y, width, height));
    ProgramStop stop{program};
    const QString id = QString::fromStdString(window);

    // The pen is the active tool: pressing its button again opens its palette.
    ASSERT_TRUE(Click(id, ButtonCentreX(width, kPenButton), height - kButtonSide / 2));
    const std::string palette = AwaitWindow("^ペン・バケツ$", 10000);
    ASSERT_FALSE(palette.empty()) << "the second press on the pen opened no palette";
    QThread::msleep(300);
    Geometry g;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(palette, g));
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    TQzExePanelF layout;
    layout.State.PaletteMode = PalettePenMode;
    const QPoint red = CentreIn(layout, *layout.Colors, layout.Colors->SquareCentre(24));
    ASSERT_LT(g.y + red.y(), screen.Height);
    EXPECT_EQ(screen.Row(g.y + red.y())[g.x + red.x()] & 0xFFFFFFu, 0xFF0000u)
        << "the palette's fourth square of the first column is not red on the screen";

    ASSERT_TRUE(Click(QString::fromStdString(palette), red.x(), red.y()));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ペン・バケツ$", 200).empty(); }, 5000))
        << "the palette did not close on a colour";

    const int strokeY = height / 4;
    ASSERT_TRUE(Drag(id, width / 5, width * 3 / 5, strokeY));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    LayerBuffer layer;
    std::int32_t w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, w, h));
    const std::int32_t row = strokeY * h / height;
    std::int32_t redInk = 0, otherInk = 0;
    for (std::int32_t px = (width / 5 + 10) * w / width; px < (width * 3 / 5 - 10) * w / width; ++px)
        for (std::int32_t py = std::max(row - 3, 0); py <= std::min(row + 3, h - 1); ++py) {
            const std::uint8_t b = layer[std::size_t(py) * w + px];
            if (!IsDrawn(b)) continue;
            (RedLevel(b) == 3 && GreenLevel(b) == 0 && BlueLevel(b) == 0 ? redInk : otherInk) += 1;
        }
    EXPECT_GT(redInk, 0) << "the stroke is not red";
    EXPECT_EQ(otherInk, 0);

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    TQzExeDM engine;
    engine.Board = &saved;
    engine.ReadExeConfig(nullptr);
    engine.Board = nullptr;
    EXPECT_EQ(engine.PenColour[kFirstPenSlot] & 0xFFFFFFu, 0xFF0000u) << "the pen's slot is not red";
}

TEST_F(RealPenPaletteTest, FullScreenFromTheCommandDialogKeepsTheBackground) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(800, 600);
    QProcess program;
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, kPenButton, window, x, y, width, height));
    ProgramStop stop{program};
    const QString id = QString::fromStdString(window);
    ASSERT_LT(width, 1024) << "the window should start framed, smaller than the screen";

    ASSERT_TRUE(Click(id, ButtonCentreX(width, kDialogButton), height - kButtonSide / 2));
    const std::string dialog = AwaitWindow("^Tallisk 1", 10000);
    ASSERT_FALSE(dialog.empty()) << "the dialog button opened no command dialog";
    QThread::msleep(300);
    TQzDialogHostNone host;
    TQzDialogF layout(host);
    layout.show();
    QAbstractButton& full = *layout.Button(FullScreenBtn);
    const QPoint at = CentreIn(layout, full, full.rect().center());
    layout.hide();
    ASSERT_TRUE(Click(QString::fromStdString(dialog), at.x(), at.y()));

    Geometry g;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!AwaitWindow("^Tallisk 1", 200).empty()) return false;
            WindowGeometry(window, g);
            return g.width == 1024 && g.height == 768;
        },
        10000))
        << "the window did not go full screen (now " << g.width << " x " << g.height << ")";
    QThread::msleep(500);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    // Borderless over the whole screen, the white page and its green picture still shown.
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(screen.Row(768 / 4)[1024 / 4] & 0xFFFFFFu, 0xFFFFFFu) << "the page lost its white background";
    EXPECT_EQ(screen.Row(768 / 2)[1024 / 2] & 0xFFFFFFu, 0x20A040u)
        << "the green picture is not in the middle";
}

}  // namespace
}  // namespace tallisk
