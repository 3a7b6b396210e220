// The pen-tablet module: pressure scaling, the sub-pixel point, and the pen's two ends picking the
// pen and the eraser.
#include <gtest/gtest.h>

#include <vector>

#include "mainwindow/Stylus.h"

namespace tallisk {
namespace {

class FakeTools final : public TStylusHost {
public:
    std::int32_t CurrentTool() override { return tool; }
    std::int32_t RememberedPenSlot() override { return remembered; }
    void SelectTool(std::int32_t t) override {
        tool = t;
        selected.push_back(t);
    }
    void RefreshCursor() override { ++refreshes; }
    std::int32_t tool = 7;
    std::int32_t remembered = 7;
    std::int32_t refreshes = 0;
    std::vector<std::int32_t> selected;
};

struct PressureCase {
    std::int64_t value, range;
    std::int32_t pressure;
};

TEST(Stylus, PressureIsTheValueShiftedBy12OverTheRange) {
    const PressureCase cases[] = {
        {0, 1023, 0},         {1023, 1023, 4096}, {512, 1023, 2050}, {100, 1024, 400},
        {65535, 65535, 4096}, {2000, 1023, 4096}, {-5, 1023, 0},     {10, 0, -1},
    };
    for (const PressureCase& c : cases)
        EXPECT_EQ(TStylusDM::PressureOf(c.value, c.range), c.pressure) << c.value << " / " << c.range;
}

TEST(Stylus, ASampleKeepsItsFractionOfAPixel) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.TakeSample(10.25, 7.75, 2048);
    EXPECT_DOUBLE_EQ(stylus.SubPixelX, 0.25);
    EXPECT_DOUBLE_EQ(stylus.SubPixelY, 0.75);
    EXPECT_EQ(stylus.Pressure, 2048);
}

TEST(Stylus, TheEraserEndPicksTheEraserAndTheTipTheRememberedPen) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_TRUE(tools.selected.empty()) << "the first end seen is only recorded";
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    EXPECT_EQ(tools.tool, 5);
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    EXPECT_EQ(tools.selected.size(), 1u) << "the same end again switches nothing";
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_EQ(tools.tool, 7);

    tools.remembered = 5;  // no pen slot remembered
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_EQ(tools.tool, 6);
    EXPECT_EQ(tools.refreshes, 4);
}

TEST(Stylus, WintabIsNotAvailable) {
    FakeTools tools;
    TStylusDM stylus(tools);
    EXPECT_FALSE(stylus.OpenWintab(true));
    EXPECT_FALSE(stylus.WintabOpen());
    EXPECT_FALSE(stylus.WintabProblem().empty());
}

}  // namespace
}  // namespace tallisk
