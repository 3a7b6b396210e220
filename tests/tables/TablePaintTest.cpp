// The drawing primitives of the displays: styled and anti-aliased lines, rings, walls, colour
// steps and the text mask with real Japanese glyphs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Gathers the coordinates of all pixels that are not 0. Opaque black is 0xFF000000 and so counts
// as ink, while a fully transparent zero pixel does not. As a set, the result compares equal
// whatever the order of drawing, which lets two ways of drawing a line be held against each other.
Pixels Inked(const TImg& image) {
    Pixels out;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            if (image.Row(y)[x] != 0) out.insert({x, y});
        }
    }
    return out;
}

// Each call draws on a fresh 40 by 30 picture, so the result holds the ink of this one line. The
// colour is opaque black; its alpha byte is what makes it visible to Inked.
Pixels StyledLine(int x1, int y1, int x2, int y2, int width, int type) {
    TImg image(40, 30);
    TTableObjData::DrawStyledLine(image, x1, y1, x2, y2, width, type, 0xFF000000u);
    return Inked(image);
}

// With y growing downwards, the line from (10, 20) to (30, 0) goes up to the right. It takes 21
// pixels, one for each x from 10 to 30 with both ends included. The pixel (10, 0) belongs to the
// mirrored, falling line and must stay empty.
TEST(TableStyledLine, ARisingDiagonalRisesAndEitherEndMayComeFirst) {
    const Pixels rising = StyledLine(10, 20, 30, 0, 1, 1);
    ASSERT_EQ(rising.size(), 21u);
    EXPECT_TRUE(rising.count({10, 20}));
    EXPECT_TRUE(rising.count({30, 0}));
    EXPECT_TRUE(rising.count({20, 10}));
    EXPECT_FALSE(rising.count({10, 0}));
    EXPECT_EQ(StyledLine(30, 0, 10, 20, 1, 1), rising);
    EXPECT_NE(StyledLine(10, 0, 30, 20, 1, 1), rising);
}

// A level or upright line is a band of its width about the line, broken where its pattern is off
// counting from the end it starts at: every such line, also partly or wholly off the picture.
TEST(TableStyledLine, LevelAndUprightLinesAreTheirBandLessThePatternsGaps) {
    struct Line {
        int x1, y1, x2, y2;
    };
    // The lines run in both directions, along the picture's edges, and past them. Some have their
    // centre outside and reach in only when wide: at y = 31 a width of 5 covers rows 29 to 33, so
    // just row 29 is seen.
    const Line lines[] = {{0, 10, 39, 10}, {39, 10, 0, 10},  {-70, 3, 90, 3}, {5, -2, 33, -2},
                          {7, 29, 8, 29},  {-9, 31, 50, 31}, {12, 0, 12, 29}, {12, 29, 12, 0},
                          {0, -60, 0, 80}, {39, 4, 39, 25},  {-3, 2, -3, 20}, {45, 2, 45, 20}};
    // Twelve lines, seven types and six widths give 504 drawings, hence the trace naming the
    // combination. A width of -3 must act like 1, and 255 is wider than the picture.
    for (const Line& line : lines)
        for (int type = 0; type <= 6; ++type)
            for (int width : {-3, 1, 2, 5, 8, 255}) {
                SCOPED_TRACE(::testing::Message() << line.x1 << "," << line.y1 << " to " << line.x2 << ","
                                                  << line.y2 << " type " << type << " width " << width);
                const bool level = line.y1 == line.y2;
                const int w = std::max(width, 1);
                const int start = level ? line.x1 : line.y1;
                const int end = level ? line.x2 : line.y2;
                const int centre = level ? line.y1 : line.x1;
                Pixels band;
                for (int a = std::min(start, end); a <= std::max(start, end); ++a) {
                    // The pattern counts from the lower coordinate, whichever end is given first,
                    // and also over the part off the picture: for the line from x = -70, the pixel
                    // at x = 0 has position 70. Starting the count at the picture's edge would
                    // shift the gaps.
                    if (!TTableObjData::LinePatternOn(type, a - std::min(start, end))) continue;
                    // Integer halves put the odd pixel of an even width on the lower side: width 2
                    // covers centre - 1 and centre, width 5 covers centre - 2 to centre + 2.
                    for (int b = centre - w / 2; b <= centre + (w - 1) / 2; ++b) {
                        const int x = level ? a : b;
                        const int y = level ? b : a;
                        // Clips to the size of the picture that StyledLine makes; the two must be
                        // changed together.
                        if (x >= 0 && x < 40 && y >= 0 && y < 30) band.insert({x, y});
                    }
                }
                EXPECT_EQ(StyledLine(line.x1, line.y1, line.x2, line.y2, width, type), band);
            }
}

TEST(TableStyledLine, WidthAddsRowsAroundTheCentreAndPatternsLeaveGaps) {
    // Ten pixels long and two rows high, 9 and 10, which makes 20.
    const Pixels wide = StyledLine(0, 10, 9, 10, 2, 1);
    EXPECT_EQ(wide.size(), 20u);
    EXPECT_TRUE(wide.count({0, 9}));
    EXPECT_TRUE(wide.count({0, 10}));
    EXPECT_FALSE(wide.count({0, 11}));
    EXPECT_EQ(StyledLine(0, 10, 9, 10, 4, 1).count({0, 8}), 1u);
    // Type 2 has its gap at positions 8 and 9 and is on again at 10. The line starts at x = 0, so
    // position and x are the same.
    const Pixels dashed = StyledLine(0, 5, 19, 5, 1, 2);
    EXPECT_FALSE(dashed.count({8, 5}));
    EXPECT_FALSE(dashed.count({9, 5}));
    EXPECT_TRUE(dashed.count({10, 5}));
    // Type 0 draws nothing at all, and neither does a line whose ends coincide, even at width 5.
    EXPECT_TRUE(StyledLine(0, 5, 19, 5, 1, 0).empty());
    EXPECT_TRUE(StyledLine(3, 3, 3, 3, 5, 1).empty());
    // Off the picture nothing is written; a wide band from beside it reaches in with its edge.
    EXPECT_TRUE(StyledLine(-50, -5, 100, -5, 3, 1).empty());
    // Around row -3 a width of 8 covers rows -7 to 0, so one row of 20 pixels is left. The next
    // two cases do the same at the bottom, rows 29 to 34, and at the right, columns 39 to 45.
    EXPECT_EQ(StyledLine(0, -3, 19, -3, 8, 1).size(), 20u);
    EXPECT_EQ(StyledLine(0, 32, 19, 32, 6, 1).size(), 20u);
    EXPECT_EQ(StyledLine(42, 0, 42, 9, 7, 1).size(), 10u);
    // A slanted wide line with both ends outside must also come out the same from either end.
    EXPECT_EQ(StyledLine(-20, 0, 60, 29, 9, 1), StyledLine(60, 29, -20, 0, 9, 1));
}

TEST(TableLinePattern, EachDashedTypeLeavesItsGaps) {
    // Positions that must be off, by type. They are samples and not whole patterns, so the on
    // positions are checked apart.
    const std::pair<int, std::vector<int>> offs[] = {
        {3, {2, 3, 6, 7}}, {4, {16, 17, 18, 22, 23, 24}}, {5, {16, 18, 22, 24, 28, 30}}};
    for (const auto& [type, positions] : offs) {
        for (int p : positions) EXPECT_FALSE(TTableObjData::LinePatternOn(type, p)) << type << " at " << p;
    }
    // Position 19 follows directly on the gap 16 to 18, so a gap one step too long would fail
    // here.
    EXPECT_TRUE(TTableObjData::LinePatternOn(4, 19));
    EXPECT_TRUE(TTableObjData::LinePatternOn(6, 9));
}

// The last two arguments are a step and the number of steps, with steps running from 0 to count -
// 1. Step 2 of 3 is therefore exactly the second colour. The result is opaque even though the
// inputs have no alpha.
TEST(TableBlendColors, IndexZeroIsTheFirstColourAndTheHueRunsTheLongWay) {
    EXPECT_EQ(TTableObjData::BlendColors(0x123456, 0xFF0000, 0, 5), 0xFF123456u);
    // With a single step there is no distance to divide, and the first colour is the answer even
    // for index 1.
    EXPECT_EQ(TTableObjData::BlendColors(0x0000FF, 0xFF0000, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(TTableObjData::BlendColors(0x0000FF, 0xFF0000, 2, 3), 0xFFFF0000u);
    // Half way from blue to red passes green, not magenta.
    const std::uint32_t middle = TTableObjData::BlendColors(0x0000FF, 0xFF0000, 1, 3);
    // Blue has hue 240 and red hue 0. Half way down is 120, green; the short way round would pass
    // 300, magenta, with a high red channel and no green.
    EXPECT_GT((middle >> 8) & 0xFF, 200u);
    EXPECT_LT((middle >> 16) & 0xFF, 60u);
}

class TablePaint : public TableEnv {
protected:
    TablePaint() { AddTable(60, 40); }
};

TEST_F(TablePaint, AOnePointPolylineIsItsDotAndDashesRunOnAcrossVertices) {
    TTableObjData& d = Data();
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.linetype = 1;
    disp.linewidth = 4;
    TImg dot(60, 40);
    // A single point has no segment to walk, yet must leave a dot. With width 4, no ink may lie
    // farther than 3 pixels from the point, 9 being 3 squared.
    d.DrawPolyline(dot, {{20, 20}}, disp, 0);
    const Pixels inked = Inked(dot);
    EXPECT_FALSE(inked.empty());
    for (const auto& [x, y] : inked) EXPECT_LE((x - 20) * (x - 20) + (y - 20) * (y - 20), 9);

    disp.linetype = 2;
    disp.linewidth = 1;
    TImg bent(60, 40);
    d.DrawPolyline(bent, {{0, 5}, {5, 5}, {15, 5}}, disp, 0);
    // Both segments walk the shared vertex, so the second starts at position 6 and the gap of
    // positions 8 and 9 falls on pixels 7 and 8.
    EXPECT_NE(bent.Row(5)[6], 0u);
    EXPECT_EQ(bent.Row(5)[7], 0u);
    EXPECT_EQ(bent.Row(5)[8], 0u);
    // Pixel 9 has position 10, the first one after the gap.
    EXPECT_NE(bent.Row(5)[9], 0u);
}

// The anti-aliased band exactly as the drawing rule states it, one pixel at a time: every step
// along the major axis between the ends kept on the picture (a band wholly beyond one edge draws
// nothing), every pixel across within (T + 1) / 2 of the centre, its cover by the distance in
// quarter pixels, each channel mixed on its own.
void PlainBand(TImg& image, int x1, int y1, int x2, int y2, int w, std::uint32_t colour, int type,
               std::int64_t& counter) {
    // Leaves before the counter moves, so a segment without length takes no pattern position, and
    // the divisions by major below never meet a zero.
    if (x1 == x2 && y1 == y2) return;
    const std::int64_t dx = x2 - x1, dy = y2 - y1;
    // The walk follows the longer axis, x when both are equal, so each step moves the centre
    // across by at most one pixel.
    const bool steep = std::llabs(dx) < std::llabs(dy);
    const std::int64_t major = steep ? dy : dx, minor = steep ? dx : dy;
    // The solid half width in quarter pixels, less one. The factor length / |major| widens a
    // slanted line, since its cover is measured along an axis and not at right angles: width 3
    // gives 5 when level and 7 at 45 degrees.
    const auto t = static_cast<std::int64_t>(
        std::trunc(2.0 * w * std::sqrt(static_cast<double>(dx * dx + dy * dy)) / std::llabs(major) - 1));
    // The slope in 1024ths of a pixel per step: 10 across on 20 along gives 512.
    const std::int64_t s = minor * 1024 / major;
    const std::int64_t a1 = steep ? y1 : x1, a2 = steep ? y2 : x2, b1 = steep ? x1 : y1;
    const std::int64_t lastA = (steep ? image.Height : image.Width) - 1;
    const std::int64_t acrossEnd = steep ? image.Width : image.Height;
    // Also leaves the counter alone, so the dashes of the next segment continue as if this one had
    // not been there.
    if (std::max(a1, a2) < 0 || std::min(a1, a2) > lastA) return;
    // Only steps on the picture are walked and counted, so a segment coming in from outside starts
    // its pattern at the edge.
    const std::int64_t from = std::clamp<std::int64_t>(a1, 0, lastA),
                       to = std::clamp<std::int64_t>(a2, 0, lastA);
    // The end test stands at the bottom of the loop, so the last pixel is drawn too and a segment
    // clamped to a single step is still walked once.
    for (std::int64_t a = from;; a += major > 0 ? 1 : -1) {
        // The counter moves on in gaps as well, and passes by reference from segment to segment.
        // It starts at -1, so the first step has position 0.
        if (TTableObjData::LinePatternOn(type, ++counter)) {
            // The centre in quarter pixels, measured from the unclamped start so that clipping
            // does not bend the line. With a slope of 512, three steps give (1536 + 128) / 256 =
            // 6, or one and a half pixels.
            const std::int64_t q = 4 * b1 + ((a - a1) * s + 128) / 256;
            const std::int64_t k = (t + 1) / 2;
            for (std::int64_t j = q / 4 - k; j <= q / 4 + k; ++j) {
                if (j < 0 || j >= acrossEnd) continue;
                std::uint32_t& pixel =
                    steep ? image.Row(static_cast<int>(a))[j] : image.Row(static_cast<int>(j))[a];
                // How far the pixel lies beyond the solid core. For a level line of width 2, t is
                // 3: the centre gives -3 and is solid, its neighbours give 4 - 3 = 1 and get half
                // cover, which adds up to a width of 2.
                const std::int64_t d = std::llabs(q - 4 * j) - t;
                if (d < 0) {
                    pixel = colour | 0xFF000000u;
                } else if (d <= 2) {
                    // Distances 0, 1 and 2 give weights of 192, 128 and 64 out of 256.
                    const auto weight = static_cast<std::uint32_t>(192 - 64 * d);
                    // A pixel that already has some alpha is mixed with the colour and becomes
                    // opaque. An empty one takes the colour unmixed, with the weight as its alpha,
                    // so that no black from the empty pixel gets into the edge.
                    if (pixel >> 24) {
                        std::uint32_t mixed = 0xFF000000u;
                        for (int shift = 0; shift < 24; shift += 8) {
                            const std::uint32_t c = (colour >> shift) & 0xFF, p = (pixel >> shift) & 0xFF;
                            mixed |= (((weight * c + (256 - weight) * p) >> 8) & 0xFF) << shift;
                        }
                        pixel = mixed;
                    } else {
                        pixel = (colour & 0xFFFFFFu) | weight << 24;
                    }
                }
            }
        }
        if (a == to) break;
    }
}

// A width from a damaged record is far wider than any picture: the line and its round ends cover
// the picture, and drawing them walks no more than the picture's pixels.
TEST_F(TablePaint, ALineWiderThanAnyPictureCoversItAtOnce) {
    EXPECT_EQ(StyledLine(0, 15, 39, 15, 2000000000, 1).size(), 40u * 30u);
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.linetype = 1;
    disp.linewidth = 2000000000;
    TImg image(40, 30);
    // The segment is only five pixels long, so the band alone cannot fill the picture; the round
    // ends have to cover the rest.
    Data().DrawPolyline(image, {{20, 15}, {25, 15}}, disp, 0);
    EXPECT_EQ(Inked(image).size(), 40u * 30u);
}

// Ends at the far corners of the coordinate range: the picture shows the piece of the line that
// crosses it, as it shows that of a line between near ends in the same places.
TEST_F(TablePaint, ALineBetweenTheFarEndsOfTheCoordinatesCrossesThePicture) {
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.linetype = 1;
    disp.linewidth = 3;
    struct Case {
        TTablePoint farFrom, farTo, nearFrom, nearTo;
    };
    // From INT32_MIN to INT32_MAX is a distance of 4294967295, more than a 32-bit int can hold.
    // The near ends also lie off the picture, so both lines cross it from edge to edge.
    const Case cases[] = {
        {{INT32_MIN, 12}, {INT32_MAX, 12}, {-100, 12}, {140, 12}},
        {{9, INT32_MIN}, {9, INT32_MAX}, {9, -100}, {9, 140}},
        {{INT32_MAX, 20}, {INT32_MIN + 1, 20}, {140, 20}, {-100, 20}},
    };
    for (const Case& c : cases) {
        TImg far(40, 30);
        TImg near(40, 30);
        Data().DrawPolyline(far, {c.farFrom, c.farTo}, disp, 0);
        Data().DrawPolyline(near, {c.nearFrom, c.nearTo}, disp, 0);
        EXPECT_EQ(Inked(far), Inked(near));
        // Two empty pictures would be equal as well, so there must be ink.
        EXPECT_FALSE(Inked(far).empty());
    }
}

TEST_F(TablePaint, SegmentsColourTheSamePixelsAsThePlainBandRule) {
    // A fixed seed repeats the same rounds on each run with the same library, so a reported round
    // can be drawn again.
    std::mt19937 random(23);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        TTableDisplay disp = TTableDisplay::Defaults();
        disp.linetype = static_cast<std::uint8_t>(pick(1, 6));
        disp.linewidth = pick(0, 7);
        disp.linecolors = static_cast<std::uint32_t>(pick(0, 0xFFFFFF));
        // Over a background of transparent and opaque pixels, with ends beyond every edge too.
        TImg fast(pick(1, 70), pick(1, 50));
        for (int y = 0; y < fast.Height; ++y) {
            for (int x = 0; x < fast.Width; ++x)
                fast.Row(y)[x] =
                    pick(0, 2) == 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(pick(0, 0xFFFFFF));
        }
        TImg plain(fast.Width, fast.Height);
        // Copies the pixels as one run, which relies on the rows lying one after another without
        // padding. Both pictures must start from the same background, because soft edges mix with
        // it.
        std::copy(fast.Row(0), fast.Row(0) + fast.Width * fast.Height, plain.Row(0));
        std::vector<TTableSegment> segments(static_cast<std::size_t>(pick(1, 4)));
        std::int64_t counter = -1;
        for (TTableSegment& g : segments) {
            // Values inside braces are evaluated from left to right, so the random numbers reach
            // the coordinates in a fixed order.
            g = {pick(-30, 100), pick(-30, 80), pick(-30, 100), pick(-30, 80)};
            // The reference draws in the order of the list with one counter, since later segments
            // mix with earlier ones and carry their dashes on. Width 0 is raised to 1 here.
            PlainBand(plain, g.x1, g.y1, g.x2, g.y2, std::max(disp.linewidth, 1), disp.linecolors,
                      disp.linetype, counter);
        }
        Data().DrawSegments(fast, segments, disp);
        // Stops at the first differing round, whose type and width are printed.
        ASSERT_TRUE(std::equal(fast.Row(0), fast.Row(0) + fast.Width * fast.Height, plain.Row(0)))
            << "round " << round << ": type " << int(disp.linetype) << ", width " << disp.linewidth;
    }
}

TEST_F(TablePaint, ARingOfWidthZeroStillDrawsACircle) {
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.linewidth = 0;
    disp.linecolors = 0x00FF00;
    TImg image(60, 40);
    Data().DrawRing(image, 30, 20, 10, disp);
    // Radius 10 around (30, 20) puts the ring through (40, 20) on the right and (30, 10) at the
    // top.
    EXPECT_NE(image.Row(20)[40], 0u);
    EXPECT_NE(image.Row(10)[30], 0u);
    EXPECT_EQ(image.Row(20)[30], 0u) << "the inside stays empty";
}

TEST_F(TablePaint, EqualWallColoursGiveAFlatWallForEveryGradient) {
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.wallcolor1 = disp.wallcolor2 = 0x336699;
    for (std::uint8_t type = 1; type <= 5; ++type) {
        disp.walltype = type;
        TImg image(60, 40);
        Data().DrawDisplayWall(image, disp, image.PlaceRect, -1);
        // The far corner (59, 39) is included, where a gradient would be farthest from its first
        // colour.
        for (const auto& [x, y] : Pixels{{0, 0}, {59, 39}, {30, 0}, {0, 39}})
            EXPECT_EQ(image.Row(y)[x], 0xFF336699u) << int(type);
    }
}

TEST_F(TablePaint, APushButtonsWallIsRemixedByItsState) {
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.disptype = 8;
    disp.wallcolor1 = 0xFFFFFF;
    disp.wallcolor2 = 0x000000;
    TImg released(10, 10);
    Data().DrawDisplayWall(released, disp, released.PlaceRect, 0);
    // With white against black, a channel shows the share of the first colour: 0xE5 is 229 of 255,
    // about nine tenths, and the pressed 0xBF is 191, about three quarters.
    EXPECT_EQ(released.Row(0)[0], 0xFFE5E5E5u);
    TImg pressed(10, 10);
    Data().DrawDisplayWall(pressed, disp, pressed.PlaceRect, 1);
    EXPECT_EQ(pressed.Row(0)[0], 0xFFBFBFBFu);
}

TEST_F(TablePaint, SeriesColoursStepPerItemOrPerSeries) {
    TTableObjData& d = Data();
    TTableDisplay disp = TTableDisplay::Defaults();
    disp.linecolors = 0x0000FF;
    disp.linecolore = 0xFF0000;
    // Three rows and two columns, so row 2 and column 1 are the last steps and must get the end
    // colour exactly.
    d.FirstRow = 0;
    d.LastRow = 2;
    d.FirstCol = 0;
    d.LastCol = 1;
    d.ColorPerSeries = true;
    EXPECT_EQ(d.LineColor(disp, 1, 0), 0xFFFF0000u);
    d.ColorPerItem = true;
    d.ColorPerSeries = false;
    EXPECT_EQ(d.LineColor(disp, 1, 2), 0xFFFF0000u);
    disp.disptype = 6;
    // Only the per-item flag is set at this point, and this display type does not use it for
    // lines, so the first colour remains.
    EXPECT_EQ(d.LineColor(disp, 1, 2), 0xFF0000FFu) << "time charts colour their lines per series only";
}

class TableTextMaskTest : public TablePaint {
protected:
    platform::QtTextRaster raster;
    // Members are built in the order they are declared and destroyed in reverse, so the raster
    // exists for as long as this one points to it. Keep the two in this order.
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableTextMaskTest, JapaneseTitlesHaveRealGlyphsInTheMappedFont) {
    TTableTextMask& mask = Data().GetTextMask(60, 40);
    mask.SetFontPoints("ＭＳ ゴシック", 12, false, false);
    const std::string text = "月曜日の気温ﾃﾞｰﾀ";
    // Index 0 is a font's glyph for missing characters. The text mixes kanji, kana and half-width
    // katakana, so each kind needs a glyph of its own.
    for (std::uint32_t glyph : raster.GlyphIndexes(mask.Font(), text)) EXPECT_NE(glyph, 0u);
    EXPECT_EQ(raster.FamilyUsed(mask.Font()), platform::kDefaultJapaneseFont);
    mask.Draw(4, 4, text);
    TImg image(60, 40);
    mask.BlendOnto(image, 0x0000FF);
    const Pixels ink = Inked(image);
    EXPECT_GT(ink.size(), 20u);
    // The alpha byte is masked off, as it varies along the soft edges of the letters while the
    // colour must not.
    for (const auto& [x, y] : ink) EXPECT_EQ(image.Row(y)[x] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(TableTextMaskTest, TurnedTextLiesBesideItsPoint) {
    TTableTextMask& mask = Data().GetTextMask(60, 40);
    mask.SetFontPoints("IPAexGothic", 10, false, false);
    // The bounds below take mask coordinates as twice those of the picture: (40, 70) lies at (20,
    // 35). The ink must stay right of and above that point, with one pixel to spare.
    mask.DrawTurned(40, 70, "縦", true);
    TImg up(60, 40);
    mask.BlendOnto(up, 0);
    for (const auto& [x, y] : Inked(up)) {
        EXPECT_GE(x, 19);
        EXPECT_LE(y, 36);
    }
    // The mask has to come back empty: ink left from the first text would lie right of the point
    // and break the bound on x below.
    TTableTextMask& again = Data().GetTextMask(60, 40);
    again.SetFontPoints("IPAexGothic", 10, false, false);
    // The other direction, from (20, 5) on the picture: the ink lies to the left of the point and
    // downwards.
    again.DrawTurned(40, 10, "縦", false);
    TImg down(60, 40);
    again.BlendOnto(down, 0);
    EXPECT_FALSE(Inked(down).empty());
    for (const auto& [x, y] : Inked(down)) {
        EXPECT_LE(x, 20);
        EXPECT_GE(y, 4);
    }
}

TEST_F(TableTextMaskTest, AMissingFontIsMappedForDrawingAndTheRecordKeepsItsName) {
    TTableObjData& d = Data();
    d.Settings.fontname = "ＭＳ ゴシック";
    d.Save(false);
    const std::string stored = Stream("R/T!0");
    // Gives the drawing some text, so that the missing font is really asked for.
    d.Cells[0] = "表";
    d.RenderToCache(nullptr);
    EXPECT_EQ(d.Settings.fontname, "ＭＳ ゴシック");
    // The cell is emptied again before saving, so the only difference that could show in the
    // stream is one made by the drawing, such as a replaced font name.
    d.Cells[0].clear();
    d.Save(false);
    EXPECT_EQ(Stream("R/T!0"), stored);
}

}  // namespace
}  // namespace tallisk::test
