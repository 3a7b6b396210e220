// A part painted in front in the program as its start-up connects it: the drawing engine's shown
// layer takes it, behind the ink already there, and the page leaves the part.
#include <gtest/gtest.h>

#include "WindowTestEnv.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "files/AddOrReplace.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"

namespace tallisk {
namespace burn_into_layer_test {

TEST(BurnIntoLayerTest, APartPaintedInFrontLandsInTheShownLayerBehindItsInk) {
    test::WindowTestEnv env{test::TBlockCache::FromStartUp};
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    {
        // The board lives only long enough to write the file, so the window below works on parts
        // it has loaded itself. The 20 x 20 picture at 0, 0 has to cover the middle of the board,
        // where the pixels are checked.
        auto board = test::WindowTestEnv::NewBoard(320, 240);
        test::WindowTestEnv::AddPicture(*board, "dot", test::Solid(20, 20, 0xFF0000FFu), 0, 0);
        ASSERT_EQ(board->SaveAsImageBoard(env.Folder() + "/paint.jpeg"), 0);
    }
    TMainForRunF window;
    window.resize(320, 240);
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/paint.jpeg";
    window.OpenStartBoard();
    window.View().RunUpdateCycle();
    TObj* board = window.BoardRoot();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(QzExeDM, nullptr);
    TQzExeDM& engine = *QzExeDM;
    ASSERT_NE(engine.LayerPixels, nullptr);
    TObj* dot = board->FindChildByPath("dot");
    ASSERT_NE(dot, nullptr);
    const std::int32_t cx = engine.LayerWidth / 2, cy = engine.LayerHeight / 2;
    const std::uint8_t ink = ColorToLayerPixel(0x00FF0000);
    // Rows lie one after another, so a pixel is at y * width + x, and the 64-bit factor keeps that
    // product from overflowing. One inked pixel inside the part's area is enough to tell which of
    // the two ends up on top.
    engine.LayerPixels[std::int64_t{cy} * engine.LayerWidth + cx] = ink;

    const TAddOrReplaceRequest request = window.PlacementRequest();
    AddOrReplaceParts(request, dot, nullptr, 102, 0, 0);
    // The pixel pointer is checked and read again after the layer is selected. From here on dot
    // must not be used, because the part has left the page.
    engine.SelectPageLayer();
    ASSERT_NE(engine.LayerPixels, nullptr);

    EXPECT_EQ(engine.LayerPixels[std::int64_t{cy} * engine.LayerWidth + cx], ink) << "the ink went behind";
    EXPECT_EQ(engine.LayerPixels[std::int64_t{cy} * engine.LayerWidth + cx + 3], ColorToLayerPixel(0x000000FF))
        << "the part is not in the shown layer";
    EXPECT_EQ(board->FindChildByPath("dot"), nullptr) << "the part stayed on the page";
    window.View().Closing = true;
    // These globals outlive the window, so they are reset for whichever test runs next in the same
    // process.
    BoardRunning = 0;
    DocumentPath.clear();
}

}  // namespace burn_into_layer_test
}  // namespace tallisk
