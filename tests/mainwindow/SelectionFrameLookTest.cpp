// Selection frames in the program as its start-up connects them: the frame of a captured
// background (grid slot 11) takes the board tools' display style 11, and the frame's inside keys
// the overlay only while the board lies over the desktop.
#include <gtest/gtest.h>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "parts/ObjHitTest.h"
#include "parts/ObjMatrix.h"

namespace tallisk {
namespace selection_frame_look_test {

constexpr std::int32_t kCaptureSlot = 11;

TEST(SelectionFrameLookTest, TheCapturedBackgroundsFrameTakesTheBoardToolsStyleEleven) {
    test::WindowTestEnv env{test::TBlockCache::FromStartUp};
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    {
        auto board = test::WindowTestEnv::NewBoard(320, 240);
        ASSERT_EQ(board->SaveAsImageBoard(env.Folder() + "/frame.jpeg"), 0);
    }
    TMainForRunF window;
    window.resize(320, 240);
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/frame.jpeg";
    window.OpenStartBoard();
    ASSERT_NE(window.BoardRoot(), nullptr);
    ASSERT_NE(QzExeDM, nullptr);
    QzExeDM->StyleColour[kCaptureSlot] = 0x00C01020;
    QzExeDM->StyleColour2[kCaptureSlot] = 0x0020C010;
    QzExeDM->StyleAlpha[kCaptureSlot] = 255;

    const TFrameLook look = SelectionFrameServices().GridFrameLook(kCaptureSlot);
    EXPECT_EQ(look.Edge, 0x00C01020u);
    EXPECT_EQ(look.Inside, 0x0020C010u);
    EXPECT_EQ(look.Opacity, 255);
    EXPECT_FALSE(SelectionFrameServices().OverlayMode()) << "a framed board is not over the desktop";

    // Drawn: a 12-pixel band along the inside of a 100 x 100 part, its outer half in colour 1.
    TObj& part = *new TObj(window.BoardRoot(), "capture", KindControl, 0);  // the board owns it
    part.Width = part.Height = 100;
    TObjMatrix m;
    part.GetTransformedBounds(window.BoardRoot(), 1, 1, &m);
    TImg image(IntRect{-60, -60, 60, 60});
    image.Fill(0);
    part.DrawSelectionRect(image, IntRect{-50, -50, 50, 50}, m, kCaptureSlot, -12, 0, 0);
    EXPECT_EQ(image.Row(11)[60], 0xFFC01020u) << "the band's outer half";
    EXPECT_EQ(image.Row(60)[60], 0u) << "the part's middle";

    window.View().Closing = true;
    BoardRunning = 0;
    DocumentPath.clear();
}

}  // namespace selection_frame_look_test
}  // namespace tallisk
