// The program's cursors: ids, the handle-zone rules and the built-in icons.
#include <gtest/gtest.h>

#include "imaging/Cursor.h"
#include "platform/headless/HeadlessCursors.h"

namespace tallisk::test {
namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override { platform::InstallCursorService(&cursors_); }
    void TearDown() override {
        platform::InstallCursorService(nullptr);
        SetActiveToolSource(nullptr);
        TCursorDM::SetShareIconArt(nullptr);
    }
    platform::HeadlessCursors cursors_;
};

TEST_F(CursorTest, CursorsAreRegisteredInResourceOrder) {
    TCursorDM dm;
    EXPECT_EQ(CursorDM, &dm);
    struct Case {
        const std::int16_t& variable;
        std::int16_t id;
        const char* name;
    };
    for (const Case& c : {Case{CURPTOFF, 1000, "CURPTOFF"}, Case{CURDROFF, 1002, "CURDROFF"},
                          Case{CURGROFF, 1004, "CURGROFF"}, Case{CURSIZEH, 1018, "CURSIZEH"},
                          Case{CURSIZEV, 1019, "CURSIZEV"}, Case{CURSIZERT, 1020, "CURSIZERT"},
                          Case{CURSIZELT, 1021, "CURSIZELT"}, Case{CURSIZEC, 1022, "CURSIZEC"},
                          Case{CURQzERA, 1032, "CURQzERA"}, Case{CURPOINT, 1045, "CURPOINT"},
                          Case{CURHIDE, 1046, "CURHIDE"}}) {
        EXPECT_EQ(c.variable, c.id) << c.name;
        EXPECT_STREQ(CursorResourceName(c.id - FirstCursorId), c.name);
    }
    for (std::int16_t id = FirstCursorId; id < EndCursorId; ++id) EXPECT_TRUE(cursors_.HasCursor(id)) << id;
    EXPECT_FALSE(cursors_.HasCursor(EndCursorId));
    EXPECT_EQ(dm.ResizeTable(), (std::array<std::int16_t, 4>{1018, 1020, 1019, 1021}));
    EXPECT_EQ(cursors_.shapes[CURHIDE], platform::CursorShape::Blank);
}

TEST_F(CursorTest, CursorsThatCannotBeMadeFallBackToTheDefaultUpToCURQzERA) {
    cursors_.refused = {1010, 1032, 1033, 1040};
    TCursorDM dm;
    EXPECT_EQ(cursors_.shapes.at(1010), platform::CursorShape::Arrow);
    EXPECT_EQ(cursors_.shapes.at(1032), platform::CursorShape::Arrow);
    EXPECT_FALSE(cursors_.HasCursor(1033));
    EXPECT_FALSE(cursors_.HasCursor(1040));
    EXPECT_EQ(CURLINKDRAG, 1033);
}

// Corners of a 100 × 60 box (top-left, top-right, bottom-right, bottom-left) in the view's frame.
TZonePart Box(std::array<double, 4> x, std::array<double, 4> y, bool mirrored = false,
              bool reference = false) {
    return TZonePart{x, y, mirrored, reference};
}

TEST_F(CursorTest, CursorForZone) {
    TCursorDM dm;
    const TZonePart plain = Box({-50, 50, 50, -50}, {-30, -30, 30, 30});
    // Turned 45 degrees counter-clockwise on the screen: the top edge rises to the right.
    const TZonePart turned45 = Box({0, 10, 20, 10}, {0, -10, 0, 10});
    // Turned 90 degrees: the top edge points straight up.
    const TZonePart turned90 = Box({-30, -30, 30, 30}, {50, -50, -50, 50});
    // Mirrored left to right (scale X negative).
    const TZonePart mirrored = Box({50, -50, -50, 50}, {-30, -30, 30, 30}, true);
    const TZonePart mirroredReference = Box({50, -50, -50, 50}, {-30, -30, 30, 30}, true, true);
    const TZonePart mirrored90 = Box({-30, -30, 30, 30}, {50, -50, -50, 50}, true);

    struct Case {
        const TZonePart* part;
        int zone;
        int step;
        std::int16_t expected;
    };
    const Case cases[] = {
        {nullptr, 3, -1, 0},
        {&plain, 0, -1, 0},
        {&plain, 10, -1, 0},
        {&plain, -3, -1, 0},
        {&plain, 1, -1, CURDROFF},
        {&plain, 11, 2, CURDROFF},
        {&plain, 12, -1, CURGROFF},
        {&plain, 40, 0, CURGROFF},
        {&plain, 3, -1, CURSIZEH},
        {&plain, 6, -1, CURSIZEH},
        {&plain, 8, -1, CURSIZEV},
        {&plain, 9, -1, CURSIZEV},
        {&plain, 2, -1, CURSIZELT},
        {&plain, 7, -1, CURSIZELT},
        {&plain, 4, -1, CURSIZERT},
        {&plain, 5, -1, CURSIZERT},
        // Turned by 90 degrees.
        {&plain, 3, -2, CURSIZEV},
        {&plain, 8, -5, CURSIZEH},
        {&plain, 2, -2, CURSIZERT},
        {&plain, 4, -2, CURSIZELT},
        // Extra 45-degree steps; sides, top and bottom show CURSIZEC.
        {&plain, 3, 0, CURSIZEC},
        {&plain, 8, 1, CURSIZEC},
        {&plain, 2, 0, CURSIZELT},
        {&plain, 2, 1, CURSIZEH},
        {&plain, 4, 2, CURSIZELT},
        {&turned45, 3, -1, CURSIZERT},
        {&turned45, 8, -1, CURSIZELT},
        {&turned45, 2, -1, CURSIZEH},
        {&turned45, 4, -1, CURSIZEV},
        {&turned90, 3, -1, CURSIZEV},
        {&turned90, 8, -1, CURSIZEH},
        {&mirrored, 3, -1, CURSIZEH},
        {&mirrored, 8, -1, CURSIZEV},
        {&mirrored, 2, -1, CURSIZERT},
        {&mirrored, 4, -1, CURSIZELT},
        {&mirroredReference, 2, -1, CURSIZELT},
        // A vertical top edge of a mirrored part turns a further 90 degrees.
        {&mirrored90, 3, -1, CURSIZEH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm.CursorForZone(c.part, c.zone, c.step), c.expected)
            << "case " << (&c - cases) << " zone " << c.zone << " step " << c.step;
    }
}

std::int32_t toolForTest = -1;

TEST_F(CursorTest, CurrentCursorKind) {
    TCursorDM dm;
    SetActiveToolSource([] { return toolForTest; });
    struct Case {
        std::int16_t shown;
        std::int32_t tool;
        int kind;
    };
    for (const Case& c : {Case{CURPOINT, 6, 4}, Case{CURHIDE, -1, 4}, Case{0, 6, 1}, Case{CURPN, 10, 1},
                          Case{0, 5, 2}, Case{0, 3, 3}, Case{0, 4, 0}, Case{0, 11, 0}, Case{0, -1, 0}}) {
        cursors_.ShowCursor(c.shown);
        toolForTest = c.tool;
        EXPECT_EQ(dm.CurrentCursorKind(), c.kind) << c.shown << " " << c.tool;
    }
}

// Icon i: white background with a dark diagonal, and a red bottom-right pixel for icon 1.
bool TestArt(int index, std::uint32_t* pixels) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = x == y ? 0x102030u + index : 0xFFFFFFu;
    if (index == 1) pixels[32 * 32 - 1] = 0xFF0000u;
    return index < 2;
}

TEST_F(CursorTest, ShareIcons) {
    TImg small(32, 32);
    TImg large(64, 64);
    {
        TCursorDM bare;
        EXPECT_FALSE(bare.CopyShareIcon(0, small));
        EXPECT_EQ(small.PixelAt(0, 0), 0u);
    }
    TCursorDM::SetShareIconArt(TestArt);
    TCursorDM dm;
    EXPECT_TRUE(dm.HasShareIcon(1));
    EXPECT_FALSE(dm.HasShareIcon(2));
    EXPECT_FALSE(dm.CopyShareIcon(34, small));

    ASSERT_TRUE(dm.CopyShareIcon(0, small));
    EXPECT_EQ(small.Row(5)[5], 0xFF102030u);
    EXPECT_EQ(small.Row(5)[6], 0xFFFFFFFFu);
    EXPECT_FALSE(dm.CopyShareIcon(0, large));

    ASSERT_TRUE(dm.CopyShareIconKeyed(1, small));
    EXPECT_EQ(small.Row(31)[31], 0x00FFFFFFu);
    EXPECT_EQ(small.Row(5)[6], 0xFFFFFFFFu);
    ASSERT_TRUE(dm.CopyShareIconKeyed(0, small));  // bottom-right is on the diagonal
    EXPECT_EQ(small.Row(7)[7], 0x00FFFFFFu);
    EXPECT_EQ(small.Row(7)[8], 0xFFFFFFFFu);

    ASSERT_TRUE(dm.DrawShareIcon2x(0, large));
    EXPECT_EQ(large.Row(10)[11], 0xFF102030u);
    EXPECT_EQ(large.Row(11)[10], 0xFF102030u);
    EXPECT_EQ(large.Row(10)[12], 0xFFFFFFFFu);

    ASSERT_TRUE(dm.DrawShareIcon2xKeyed(1, large, -1));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = large.Row(y)[x];
            if (x / 2 == y / 2 || (x >= 62 && y >= 62))
                EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
            else
                EXPECT_EQ(p, 0u) << x << "," << y;
        }
    ASSERT_TRUE(dm.DrawShareIcon2xKeyed(1, large, 0xFF0000));
    EXPECT_EQ(large.Row(63)[63], 0u);
    EXPECT_EQ(large.Row(0)[4], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tallisk::test
