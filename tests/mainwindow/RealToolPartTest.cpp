// The real program under its own X server runs a board with a tool part: a pupil grips it where
// its handle map turns it and drags round its centre, and the saved board holds it turned in place.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cmath>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/ToolObjData.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_tool_part_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealToolPartTest : public test::RealWindowTest {
protected:
    RealToolPartTest() { RegisterToolKind(); }
    ~RealToolPartTest() override { UnregisterKindData(KindTool); }
};

TEST_F(RealToolPartTest, GrippingATurnHandleAndDraggingRoundTheCentreTurnsTheToolInPlace) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/protractor.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "protractor";
        TObj* part = new TObj(board.get(), "Ruler", KindTool, 0);
        part->SetSize(200, 60, nullptr);
        // A grey ruler whose left quarter turns it round its centre and whose rest moves it.
        TImg picture(200, 60);
        picture.Fill(0xFF808080u);
        TImg map(200, 60);
        for (std::int32_t y = 0; y < 60; ++y)
            for (std::int32_t x = 0; x < 200; ++x) map.Row(y)[x] = x < 50 ? 0xFF000000u : 0x80000000u;
        auto& tool = dynamic_cast<TToolObjData&>(*part->KindData);
        tool.Picture.WriteRaw(picture);
        tool.HandleMap.WriteRaw(map);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);
    const QString id = QString::fromStdString(window);
    // From the left end of the ruler, 80 pixels left of its centre, a quarter circle down round it.
    const int cx = kBoardWidth / 2, cy = kBoardHeight / 2;
    QStringList drag = {"mousemove",         "--window",  id, QString::number(cx - 80),
                        QString::number(cy), "mousedown", "1"};
    for (int step = 1; step <= 9; ++step) {
        const double a = step * M_PI / 18;
        drag << "sleep"
             << "0.05"
             << "mousemove"
             << "--window" << id << QString::number(cx - static_cast<int>(std::lround(80 * std::cos(a))))
             << QString::number(cy + static_cast<int>(std::lround(80 * std::sin(a))));
    }
    drag << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    // The ruler stands upright once the window has drawn the turn: grey above its centre where the
    // board was white before, and white where its left end lay.
    TImg screen(1, 1);
    const auto pixel = [&](int x, int y) { return screen.Row(top + y)[left + x] & 0xFFFFFFu; };
    const bool upright = test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= left + kBoardWidth &&
                   screen.Height >= top + kBoardHeight && pixel(cx, cy - 70) == 0x808080u &&
                   pixel(cx - 80, cy) == 0xFFFFFFu;
        },
        10000);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-tool-part.png";
    screen.SavePngFile(shot.toStdString(), false);
    EXPECT_TRUE(upright) << "the ruler does not stand upright; see " << shot.toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = saved.FindChildByPath("Ruler");
    ASSERT_NE(part, nullptr);
    // A quarter turn, whichever way the angle counts.
    EXPECT_NEAR(std::fabs(std::remainder(part->Angle, 2 * M_PI)), M_PI / 2, 0.1) << part->Angle;
    EXPECT_NEAR(part->X, 0, 1) << "turned round its centre";
    EXPECT_NEAR(part->Y, 0, 1);
}

}  // namespace real_tool_part_test
}  // namespace tallisk
