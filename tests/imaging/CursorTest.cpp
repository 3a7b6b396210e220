// The program's cursors: ids, the handle-zone rules and the built-in icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/Cursor.h"
#include "imaging/CursorArt.h"
#include "platform/headless/HeadlessCursors.h"

namespace tallisk::test {
namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override { platform::InstallCursorService(&cursors_); }
    void TearDown() override {
        platform::InstallCursorService(nullptr);
        SetActiveToolSource(nullptr);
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
}

// Every cursor of the board is a picture of the program's own, its hot spot where it points: the
// tools at their point, the handles and hands at their middle, the eyedropper at its tip, the
// magnifier in its lens, the arrows at their tip.  Only the plain arrows and the pointing hands stay
// the desktop's.
TEST_F(CursorTest, CursorsAreDrawnPicturesWithTheirHotSpotWhereTheyPoint) {
    TCursorDM dm;
    const struct {
        const std::int16_t& id;
        int hotX, hotY;
    } cases[] = {
        {CURPN, 8, 8},       {CURMARKER, 8, 8},    {CURER, 8, 8},       {CURQzERA, 8, 8},
        {CURCUT, 8, 8},      {CURCPT, 8, 8},       {CURSIZEH, 16, 16},  {CURSIZEV, 16, 16},
        {CURSIZERT, 16, 16}, {CURSIZELT, 16, 16},  {CURSIZEC, 16, 16},  {CURDROFF, 16, 16},
        {CURDRON, 16, 16},   {CURGROFF, 16, 16},   {CURGRON, 16, 16},   {CURSPD, 3, 28},
        {CURZOOM, 12, 12},   {CURLINKDRAG, 16, 16}, {CURLINKON, 1, 1},   {CURLINKOFF, 1, 1},
        {CURCONNECT, 1, 1},  {CURPUTON, 1, 1},
    };
    for (const auto& c : cases) {
        const char* name = CursorResourceName(c.id - FirstCursorId);
        ASSERT_TRUE(cursors_.pictures.count(c.id)) << name;
        const platform::CursorPicture& picture = cursors_.pictures.at(c.id);
        EXPECT_EQ(picture.width, 32) << name;
        EXPECT_EQ(picture.hotX, c.hotX) << name;
        EXPECT_EQ(picture.hotY, c.hotY) << name;
        const auto opaque = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                          [](std::uint32_t p) { return (p >> 24) != 0; });
        EXPECT_GT(opaque, 20) << name << ": nothing drawn";
        EXPECT_LT(opaque, 32 * 32) << name << ": no transparent surround";
        // The point itself is part of the picture.
        EXPECT_NE(picture.pixels[static_cast<std::size_t>(c.hotY * 32 + c.hotX)] >> 24, 0u) << name;
    }
    // Different cursors look different; the same art shows the same.
    EXPECT_NE(cursors_.pictures.at(CURPN).pixels, cursors_.pictures.at(CURER).pixels);
    EXPECT_NE(cursors_.pictures.at(CURSIZEH).pixels, cursors_.pictures.at(CURSIZEV).pixels);
    EXPECT_NE(cursors_.pictures.at(CURSIZERT).pixels, cursors_.pictures.at(CURSIZELT).pixels);
    EXPECT_NE(cursors_.pictures.at(CURGROFF).pixels, cursors_.pictures.at(CURGRON).pixels);
    EXPECT_NE(cursors_.pictures.at(CURLINKON).pixels, cursors_.pictures.at(CURLINKOFF).pixels);
    EXPECT_EQ(cursors_.pictures.at(CURDRON).pixels, cursors_.pictures.at(CURGRON).pixels);
    // The hidden pointer is a picture with nothing in it.
    ASSERT_TRUE(cursors_.pictures.count(CURHIDE));
    const std::vector<std::uint32_t>& hidden = cursors_.pictures.at(CURHIDE).pixels;
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](std::uint32_t p) { return (p >> 24) == 0; }));
    for (const std::int16_t id : {CURPTOFF, CURPTON, CURDEF, CURDEFDLG, CURPOINT})
        EXPECT_FALSE(cursors_.pictures.count(id)) << CursorResourceName(id - FirstCursorId);
}

// Each picture keeps a black rim around its white shape, so that it shows on every page.
TEST_F(CursorTest, CursorPicturesAreWhiteWithABlackRim) {
    for (const CursorArt art : {CursorArt::SizeHorizontal, CursorArt::OpenHand, CursorArt::Dropper,
                                CursorArt::Magnifier, CursorArt::Link}) {
        platform::CursorPicture picture;
        ASSERT_TRUE(DrawCursorArt(art, picture));
        ASSERT_EQ(picture.pixels.size(), 32u * 32u);
        bool white = false;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * 32 + x)];
                if (p != 0xFFFFFFFFu) continue;
                white = true;
                // A white pixel never touches the transparent surround.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32) continue;
                        EXPECT_NE(picture.pixels[static_cast<std::size_t>(ny * 32 + nx)] >> 24, 0u)
                            << static_cast<int>(art) << " at " << x << "," << y;
                    }
            }
        EXPECT_TRUE(white) << static_cast<int>(art);
    }
    platform::CursorPicture none;
    EXPECT_FALSE(DrawCursorArt(CursorArt::None, none));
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

std::vector<std::uint32_t> PixelsOf(const TImg& image) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) pixels.push_back(image.Row(y)[x]);
    return pixels;
}

TEST_F(CursorTest, EveryShareIconIsAPictureOfItsOwn) {
    TCursorDM dm;
    std::vector<std::vector<std::uint32_t>> seen;
    for (int i = 0; i < TCursorDM::ShareIconCount; ++i) {
        TImg icon(32, 32);
        ASSERT_TRUE(dm.CopyShareIcon(i, icon)) << i;
        const std::vector<std::uint32_t> pixels = PixelsOf(icon);
        const auto inked =
            std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0xFFFFFFFFu; });
        EXPECT_GE(inked, 40) << "icon " << i;
        EXPECT_LT(inked, 32 * 32) << "icon " << i;  // drawn on a white sheet
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) {
            return p >> 24 == 0xFF;
        })) << i;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), pixels), seen.end()) << "icon " << i << " repeats";
        seen.push_back(pixels);
    }
    TImg icon(32, 32);
    EXPECT_FALSE(dm.CopyShareIcon(-1, icon));
    EXPECT_FALSE(dm.CopyShareIcon(TCursorDM::ShareIconCount, icon));
    // The sound and MIDI parts recolour the pure grey of their icons while they animate.
    for (const int i : {11, 12}) {
        ASSERT_TRUE(dm.CopyShareIcon(i, icon));
        const std::vector<std::uint32_t> pixels = PixelsOf(icon);
        EXPECT_NE(std::find(pixels.begin(), pixels.end(), 0xFFC6C6C6u), pixels.end()) << i;
    }
    dm.DataModuleDestroy();
    EXPECT_FALSE(dm.HasShareIcon(0));
    EXPECT_FALSE(dm.CopyShareIcon(0, icon));
}

TEST_F(CursorTest, ShareIconCopies) {
    TCursorDM dm;
    TImg small(32, 32);
    TImg large(64, 64);
    EXPECT_FALSE(dm.CopyShareIcon(0, large));
    EXPECT_FALSE(dm.DrawShareIcon2x(0, small));

    for (const int i : {6, 25, 33}) {
        ASSERT_TRUE(dm.CopyShareIcon(i, small));
        const std::vector<std::uint32_t> plain = PixelsOf(small);
        ASSERT_TRUE(dm.DrawShareIcon2x(i, large));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(large.Row(y)[x], plain[static_cast<std::size_t>(y / 2 * 32 + x / 2)])
                    << x << "," << y;

        // Keyed by the bottom-right pixel: that colour becomes transparent white, the rest stays.
        ASSERT_TRUE(dm.CopyShareIconKeyed(i, small));
        const std::uint32_t key = plain.back();
        for (std::size_t k = 0; k < plain.size(); ++k)
            ASSERT_EQ(small.Row(static_cast<int>(k / 32))[static_cast<int>(k % 32)],
                      plain[k] == key ? 0x00FFFFFFu : plain[k])
                << i << " " << k;

        // Keyed by a colour: white for -1, else the colour's red, green and blue.
        for (const std::int32_t colour : {-1, 0xE03030, 0x808080}) {
            ASSERT_TRUE(dm.DrawShareIcon2xKeyed(i, large, colour));
            const std::uint32_t rgb = colour == -1 ? 0xFFFFFFu : static_cast<std::uint32_t>(colour);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const std::uint32_t p = plain[static_cast<std::size_t>(y / 2 * 32 + x / 2)];
                    ASSERT_EQ(large.Row(y)[x], (p & 0xFFFFFFu) == rgb ? 0u : p) << i << " " << x << "," << y;
                }
        }
    }
}

// The pointer pictures and the open-file and settings buttons are shown keyed: their white sheet
// goes, their drawing stays; the pointer pictures have their point where the pointer is.
TEST_F(CursorTest, KeyedIconsLoseOnlyTheirSheet) {
    TCursorDM dm;
    TImg small(32, 32);
    for (const int i : {25, 26, 27, 28}) {
        ASSERT_TRUE(dm.CopyShareIconKeyed(i, small));
        EXPECT_EQ(small.Row(0)[0], 0x00FFFFFFu) << i;
        EXPECT_EQ(small.Row(31)[31], 0x00FFFFFFu) << i;
        EXPECT_EQ(small.Row(8)[8] >> 24, 0xFFu) << i;
    }
    TImg large(64, 64);
    for (const int i : {32, 33}) {
        ASSERT_TRUE(dm.DrawShareIcon2xKeyed(i, large, -1));
        EXPECT_EQ(large.Row(0)[0], 0u) << i;
        EXPECT_EQ(large.Row(63)[63], 0u) << i;
        const std::vector<std::uint32_t> pixels = PixelsOf(large);
        EXPECT_GE(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; }), 4 * 40)
            << i;
    }
}

}  // namespace
}  // namespace tallisk::test
