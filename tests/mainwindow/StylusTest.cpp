// The pen-tablet module: pressure scaling, the sub-pixel point, and the pen's two ends picking the
// pen and the eraser.
#include <gtest/gtest.h>

#include <vector>

#include "mainwindow/Stylus.h"

namespace tallisk {
namespace {

class FakeTools final : public TStylusHost {
public:
    void SelectToolForPenEnd(bool eraserEnd) override { ends.push_back(eraserEnd); }
    std::vector<bool> ends;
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

TEST(Stylus, TurningThePenAsksForTheToolOfItsEnd) {
    FakeTools tools;
    TStylusDM stylus(tools);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_TRUE(tools.ends.empty()) << "the first end seen is only recorded";
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    stylus.SetCursorKind(TStylusDM::CursorEraser);
    stylus.SetCursorKind(TStylusDM::CursorTip);
    EXPECT_EQ(tools.ends, (std::vector<bool>{true, false})) << "the same end again switches nothing";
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
