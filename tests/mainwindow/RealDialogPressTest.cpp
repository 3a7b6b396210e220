// The real program under its own X server, without a window manager: the main panel opened from
// the tool bar and closed again, then at once a stroke on the board.  The stroke must be saved
// with the board: the first press after a dialog is never swallowed.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>

#include "RealWindowEnv.h"

namespace tallisk {
namespace real_dialog_press_test {

using test::InkAlong;
using test::kDialogButton;
using test::ProgramWindow;
using test::RealWindowTest;
using test::SavedStroke;

TEST_F(RealWindowTest, TheFirstStrokeAfterThePanelClosedIsDrawn) {
    const std::string path = MakeBoard(960, 640);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));

    std::string panel;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, shown.width, shown.height, kDialogButton, "^Tallisk 1", panel));
    ASSERT_TRUE(Key(QString::fromStdString(panel), "Escape"));
    ASSERT_TRUE(AwaitClosed("^Tallisk 1")) << "the panel did not close";

    SavedStroke stroke;
    ASSERT_NO_FATAL_FAILURE(StrokeAndSave(shown, path, stroke));
    EXPECT_GT(InkAlong(stroke.layer, stroke.width, stroke.x0, stroke.x1, stroke.row), 0)
        << "the stroke drawn right after the panel closed is not on the board";
}

}  // namespace real_dialog_press_test
}  // namespace tallisk
