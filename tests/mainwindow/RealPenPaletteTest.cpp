// The real program under its own X server: the active pen pressed again opens the pen palette, a
// click on its red square closes it and the pen draws red; the command dialog's "全画面" makes the
// window borderless over the whole screen and keeps the page's background, and undo does not take
// the new size back.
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
namespace real_pen_palette_test {

using test::kDialogButton;
using test::kPenButton;
using test::ProgramWindow;
using test::RealWindowTest;
using test::SavedStroke;

// The first pen slot: the pen the board starts with, the bar's ninth button.
constexpr std::size_t kFirstPenSlot = static_cast<std::size_t>(ToolPenFirst - ToolEraser);

// Where a control of a dialog lies in the dialog's client area: the same dialog laid out here, in
// the test's own process, with the same fonts.
QPoint CentreIn(QWidget& dialog, QWidget& control, QPoint at) { return control.mapTo(&dialog, at); }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class RealPenPaletteTest : public RealWindowTest {};

TEST_F(RealPenPaletteTest, TheRedSquareOfThePaletteMakesThePenDrawRed) {
    const std::string path = MakeBoard(960, 640);
    ProgramWindow shown;
    // The pen is the active tool: pressing its button again opens its palette.
    std::string palette;
    ASSERT_NO_FATAL_FAILURE(OpenToolPanel(shown, path, kPenButton, "^ペン・バケツ$", palette));
    QThread::msleep(300);
    Geometry g;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(palette, g.x, g.y, g.width, g.height));
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    TQzExePanelF layout;
    layout.State.PaletteMode = PalettePenMode;
    const QPoint red = CentreIn(layout, *layout.Colors, layout.Colors->SquareCentre(24));
    ASSERT_LT(g.y + red.y(), screen.Height);
    EXPECT_EQ(screen.Row(g.y + red.y())[g.x + red.x()] & 0xFFFFFFu, 0xFF0000u)
        << "the palette's fourth square of the first column is not red on the screen";

    ASSERT_TRUE(Click(QString::fromStdString(palette), red.x(), red.y()));
    ASSERT_TRUE(AwaitClosed("^ペン・バケツ$")) << "the palette did not close on a colour";

    SavedStroke stroke;
    ASSERT_NO_FATAL_FAILURE(StrokeAndSave(shown, path, stroke));
    std::int32_t redInk = 0, otherInk = 0;
    for (std::int32_t px = stroke.x0; px < stroke.x1; ++px)
        for (std::int32_t py = std::max(stroke.row - 3, 0); py <= std::min(stroke.row + 3, stroke.height - 1);
             ++py) {
            const std::uint8_t b = stroke.layer[std::size_t(py) * stroke.width + px];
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
    const std::string path = MakeBoard(800, 600);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, kPenButton));
    ASSERT_LT(shown.width, 1024) << "the window should start framed, smaller than the screen";

    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, shown.width, shown.height, kDialogButton, "^Tallisk 1", dialog));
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
            return ReadWindowGeometry(shown.window, g.x, g.y, g.width, g.height) && g.width == 1024 &&
                   g.height == 768;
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

    // The new window size is no step of the history: undo leaves the view as it is, unzoomed.
    ASSERT_TRUE(PressBarButton(shown.window, g.width, g.height, test::kUndoButton));
    QThread::msleep(500);
    const std::optional<std::string> caption =
        Xdotool({"getwindowname", QString::fromStdString(shown.window)});
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->find("拡大"), std::string::npos) << "undo zoomed the board: " << *caption;
    ASSERT_TRUE(Screenshot(screen));
    EXPECT_EQ(screen.Row(768 / 2)[1024 / 2] & 0xFFFFFFu, 0x20A040u) << "undo moved the green picture";
}

}  // namespace real_pen_palette_test
}  // namespace tallisk
