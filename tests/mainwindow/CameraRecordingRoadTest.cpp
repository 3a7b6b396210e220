// A camera part's recording ends as pictures: the execution part asks the main window (command 39),
// which puts an image part with one page per recorded frame in its place, keeping its look on the
// board, without the part's buttons.
#include <gtest/gtest.h>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "kinds/ImageObjData.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

TEST(CameraRecordingRoad, TheRecordedFramesBecomeThePagesOfAnImagePartInItsPlace) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TMainForRunF window;
    {
        auto start = test::WindowTestEnv::NewBoard(640, 480);
        start->Name = "lesson";
        ASSERT_EQ(start->SaveAsImageBoard(env.Folder() + "/lesson.jpeg"), 0);
    }
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/lesson.jpeg";
    window.OpenStartBoard();
    TObj* board = window.BoardRoot();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->PFile, nullptr);

    // A 320 x 240 camera part shown at half size with its record button, and two 160 x 120 frames
    // it recorded 0.3 s apart.
    auto* camera = new TObj(board, "Camera", KindExe, board->CurPage);
    camera->SetSize(320, 240, nullptr);
    camera->ScaleX = camera->ScaleY = 0.5;
    new TObj(camera, "$Rec", KindImage, 0);
    auto* data = dynamic_cast<TExeObjData*>(camera->KindData.get());
    ASSERT_NE(data, nullptr);
    const std::uint32_t colours[2] = {0xFFFF0000u, 0xFF0000FFu};
    for (int i = 0; i < 2; ++i) {
        TVFile frame(board->PFile.get(), data->FrameFileName(i));
        test::Solid(160, 120, colours[i]).SaveStored(frame, 100);
    }
    data->FrameTicks = std::make_unique<std::vector<std::int32_t>>(std::vector<std::int32_t>{100, 130});
    data->FrameSizes = std::make_unique<std::vector<std::int32_t>>(2, 120 * 65536 + 160);

    ExeMainWindow().EndCameraRecording(*camera);
    window.RunUpdateCycle();

    TObj* made = nullptr;
    for (const auto& child : board->Children) {
        EXPECT_NE(child->Kind, KindExe) << "the camera part stayed";
        if (child->Kind == KindImage) made = child.get();
    }
    ASSERT_NE(made, nullptr) << "no image part took the camera part's place";
    EXPECT_EQ(made->FindChildByPath("$Rec"), nullptr) << "the camera's buttons came along";
    ASSERT_EQ(made->PageCount(), 2);
    EXPECT_EQ(made->Width, 160);
    EXPECT_EQ(made->Height, 120);
    // Twice the scale at half the size: the same 160 x 120 on the board.
    EXPECT_DOUBLE_EQ(made->ScaleX, 1.0);
    EXPECT_DOUBLE_EQ(made->ScaleY, 1.0);
    EXPECT_EQ(made->GetPageTime(0), 300);
    auto* image = dynamic_cast<TImageObjData*>(made->KindData.get());
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 2; ++i) {
        made->SetPagePos(i);
        EXPECT_EQ(image->GetPixel(80, 60), colours[i]) << "page " << i;
    }
    window.View().Closing = true;
    BoardRunning = 0;
    DocumentPath.clear();
}

}  // namespace
}  // namespace tallisk
