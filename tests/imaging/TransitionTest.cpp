/*
 * Checks transitions by drawing them over small one-colour pictures and comparing the resulting
 * pixels with masks or values worked out by hand. An effect word selects kind and variant, a
 * progress from 0 to 1 selects the moment, and DrawTransition turns the destination, which holds
 * the leaving picture, into that frame. Random effects also carry a packed state from one call to
 * the next, either in the caller's variable or in the module itself. Since drawing overwrites the
 * destination, and some effects the entering picture as well, most checks build new pictures for
 * each frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ScratchStreams.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"

namespace tallisk {
namespace transition_test {

using test::ScratchStreams;

// Both colours are opaque and share no channel value but alpha, so Mask can tell an untouched
// pixel, a replaced one and a mixture apart.
constexpr std::uint32_t kOld = 0xFF0000FF;  // the leaving picture
constexpr std::uint32_t kNew = 0xFFFF0000;  // the entering picture

TImg Filled(int w, int h, std::uint32_t value) {
    TImg img(IntRect{0, 0, w, h});
    img.Fill(value);
    return img;
}

// Rows of 'N' (entering pixel) and '.' (leaving pixel).
std::vector<std::string> Mask(const TImg& img) {
    // A pixel that is neither picture's colour becomes '?', so an unexpected mixture shows up in
    // the comparison instead of passing for one side.
    std::vector<std::string> rows;
    for (int y = 0; y < img.Height; ++y) {
        std::string row;
        for (int x = 0; x < img.Width; ++x)
            row += img.Row(y)[x] == kNew ? 'N' : img.Row(y)[x] == kOld ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// The order changes here: callers give kind first, while MakeEffectWord takes time, variant, kind
// and page kind.
std::int32_t Word(std::int32_t kind, std::int32_t variant) { return MakeEffectWord(0, variant, kind, 0); }

class TransitionTest : public ::testing::Test {
protected:
    // The mask of a kOld picture after a transition to a kNew picture.
    std::vector<std::string> Frame(int w, int h, std::int32_t kind, std::int32_t variant, double x) {
        // New pictures for each call, so a frame depends on its arguments and not on what an
        // earlier frame left behind.
        TImg dest = Filled(w, h, kOld);
        TImg entering = Filled(w, h, kNew);
        dm.DrawTransition(dest, &entering, Word(kind, variant), x, nullptr);
        return Mask(dest);
    }

    // GoogleTest builds a new fixture for each test, so a choice kept in the module does not reach
    // the next test.
    TAnimEffectDM dm;
};

// ---- effect word ----------------------------------------------------------------------------

TEST(EffectWord, FieldsAndDefault) {
    // 0x40000 has only the kind byte set, to 4; time, variant and page kind are 0.
    EXPECT_EQ(kDefaultEffectWord, 0x40000);
    EXPECT_EQ(EffectTimeOf(kDefaultEffectWord), 0);
    EXPECT_EQ(EffectVariantOf(kDefaultEffectWord), 0);
    EXPECT_EQ(EffectKindOf(kDefaultEffectWord), kTransitionBlend);
    EXPECT_EQ(EffectPageKindOf(kDefaultEffectWord), 0);

    // Read from the low end, the bytes are time 0x0C, variant 0x05 and kind 0x02, with the page
    // kind 3 in the four bits above them.
    const std::int32_t word = 0x0302050C;
    EXPECT_EQ(EffectTimeOf(word), 12);  // 3 s in quarter seconds
    EXPECT_EQ(EffectVariantOf(word), 5);
    EXPECT_EQ(EffectKindOf(word), 2);
    EXPECT_EQ(EffectPageKindOf(word), 3);
    EXPECT_EQ(MakeEffectWord(12, 5, 2, 3), word);
    // Sixteen is 0x10 and twelve 0x0C, so the time and variant bytes read 0C10 and a swap of the
    // two would show.
    EXPECT_EQ(MakeEffectWord(16, 12, 1, 1), 0x01010C10);
    // Bits 28..31 are no field.
    EXPECT_EQ(EffectPageKindOf(static_cast<std::int32_t>(0xF1000000u)), 1);
}

// ---- module ---------------------------------------------------------------------------------

TEST(AnimEffectModule, GlobalPointerAndOptionLists) {
    // The global pointer follows the module's lifetime: null before, the address of the live
    // module inside the block, and null again after its destructor.
    EXPECT_EQ(AnimEffectDM, nullptr);
    {
        TAnimEffectDM dm;
        EXPECT_EQ(AnimEffectDM, &dm);
        // Lists 0 to 3 belong to kinds 1 to 4, and an entry's position is the variant number that
        // its text starts with.
        const std::size_t counts[] = {13, 9, 9, 5};
        for (int i = 0; i < 4; ++i) {
            const auto* list = dm.GetOptionLists(i);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->size(), counts[i]);
        }
        EXPECT_EQ(dm.GetOptionLists(0)->at(7), "7:下へ移動");
        EXPECT_EQ(dm.GetOptionLists(0)->back(), "12:ランダム");
        EXPECT_EQ(dm.GetOptionLists(1)->at(4), "4:中央から左右");
        EXPECT_EQ(dm.GetOptionLists(2)->at(7), "7:時計(反時計周り）");
        EXPECT_EQ(dm.GetOptionLists(3)->at(1), "1:モザイク（小）");
        EXPECT_EQ(dm.GetOptionLists(-1), nullptr);
        EXPECT_EQ(dm.GetOptionLists(4), nullptr);
        // The lists must stay readable after this call, while the module object itself still
        // exists.
        dm.DataModuleDestroy();
        ASSERT_NE(dm.GetOptionLists(3), nullptr);
        EXPECT_EQ(dm.GetOptionLists(3)->at(0), "0:合成（平均）");
    }
    EXPECT_EQ(AnimEffectDM, nullptr);
}

// ---- start, end, nothing --------------------------------------------------------------------

TEST_F(TransitionTest, NothingAtTheStartForKindZeroAndForUnknownKinds) {
    const std::vector<std::string> unchanged(2, "....");
    EXPECT_EQ(Frame(4, 2, 2, 1, 0), unchanged);
    // A progress this close to 0 counts as the start, so rounding in the caller's arithmetic draws
    // nothing.
    EXPECT_EQ(Frame(4, 2, 2, 1, 1e-8), unchanged);
    EXPECT_EQ(Frame(4, 2, 0, 1, 0.5), unchanged);
    EXPECT_EQ(Frame(4, 2, 6, 0, 0.5), unchanged);

    // A recognisable starting value: an unknown kind must return before it writes to the state.
    std::int32_t state = 0x12345678;
    TImg dest = Filled(4, 2, kOld);
    TImg entering = Filled(4, 2, kNew);
    dm.DrawTransition(dest, &entering, Word(9, 0), 0.5, &state);
    EXPECT_EQ(state, 0x12345678);  // left alone
    EXPECT_EQ(Mask(dest), unchanged);
}

TEST_F(TransitionTest, AtTheEndTheEnteringPictureReplacesTheDestination) {
    EXPECT_EQ(Frame(4, 2, 3, 2, 1.0), std::vector<std::string>(2, "NNNN"));
    // The end has the same tolerance as the start: 1 - 1e-8 already gives the complete entering
    // picture, whatever the kind.
    EXPECT_EQ(Frame(4, 2, 2, 0, 0.99999999), std::vector<std::string>(2, "NNNN"));

    // Without an entering picture nothing changes.
    TImg dest = Filled(3, 3, kOld);
    // One odd pixel makes the picture uneven, so that even a refill with the old colour would be
    // noticed.
    dest.Row(1)[1] = 0x80123456;
    TImg before(dest);
    dm.DrawTransition(dest, nullptr, Word(2, 1), 1.0, nullptr);
    EXPECT_EQ(0, std::memcmp(dest.Pixels.get(), before.Pixels.get(), 9 * 4));
}

// ---- straight wipes -------------------------------------------------------------------------

TEST_F(TransitionTest, StraightWipeAtHalfOf100Columns) {
    // The limit is 0.5 x 100 = 50, and variant 1 takes the columns below it, 0 to 49.
    const std::vector<std::string> mask = Frame(100, 1, 2, 1, 0.5);
    EXPECT_EQ(mask[0], std::string(50, 'N') + std::string(50, '.'));
}

TEST_F(TransitionTest, StraightWipesAtHalfProgress) {
    // W = 8, J = 4: "col > 4", "col < 4", "|col - 4| < 2", "|col - 4| >= 2".
    struct Case {
        std::int32_t variant;
        const char* mask;
    };
    // Column 4 lies on the limit and is taken by neither variant 0 nor variant 1, so those two
    // masks are not complements. Variants 4 and 5 split the row without a gap, since a distance of
    // exactly 2 goes to variant 5.
    const Case horizontal[] = {{0, ".....NNN"}, {1, "NNNN...."}, {4, "...NNN.."}, {5, "NNN...NN"}};
    for (const Case& c : horizontal) {
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(Frame(8, 1, 2, c.variant, 0.5)[0], c.mask);
    }
    // The same four masks read downwards: a picture one pixel wide gives one character per row,
    // and these are joined into one string.
    const Case vertical[] = {{2, ".....NNN"}, {3, "NNNN...."}, {6, "...NNN.."}, {7, "NNN...NN"}};
    for (const Case& c : vertical) {
        SCOPED_TRACE(c.variant);
        std::string column;
        for (const std::string& row : Frame(1, 8, 2, c.variant, 0.5)) column += row;
        EXPECT_EQ(column, c.mask);
    }
}

// ---- shaped wipes ---------------------------------------------------------------------------

TEST_F(TransitionTest, SquaresAndCrossesAtHalfProgress) {
    // 8 x 8, J = JH = 4, dx = col - 4: inside |d| < 2, outside |d| > 2.
    const std::vector<std::string> squareIn = {"........", "........", "........", "...NNN..",
                                               "...NNN..", "...NNN..", "........", "........"};
    // A pixel is outside when either distance exceeds 2. Rows and columns 2 and 6 lie at exactly
    // 2, so they belong to neither square mask.
    const std::vector<std::string> squareOut = {"NNNNNNNN", "NNNNNNNN", "NN.....N", "NN.....N",
                                                "NN.....N", "NN.....N", "NN.....N", "NNNNNNNN"};
    // Here both distances must exceed 2, which leaves the corners; the opposite cross below needs
    // just one distance under 2.
    const std::vector<std::string> crossOut = {"NN.....N", "NN.....N", "........", "........",
                                               "........", "........", "........", "NN.....N"};
    const std::vector<std::string> crossIn = {"...NNN..", "...NNN..", "...NNN..", "NNNNNNNN",
                                              "NNNNNNNN", "NNNNNNNN", "...NNN..", "...NNN.."};
    EXPECT_EQ(Frame(8, 8, 3, 1, 0.5), squareIn);
    EXPECT_EQ(Frame(8, 8, 3, 0, 0.5), squareOut);
    EXPECT_EQ(Frame(8, 8, 3, 4, 0.5), crossOut);
    EXPECT_EQ(Frame(8, 8, 3, 5, 0.5), crossIn);
}

TEST_F(TransitionTest, CirclesAtHalfProgress) {
    // 4 x 4: nx, ny in {-1000, -500, 0, 500}; the limit 0.25 x 1999396 = 499849 lies just below
    // 500 000 (one step along both axes).
    const std::vector<std::string> fromInside = {"....", "..N.", ".NNN", "..N."};
    // The exact complement of the mask above. The pixel at column 1, row 1 has 250000 + 250000 =
    // 500000, just over the limit, and so falls outside the circle.
    const std::vector<std::string> fromOutside = {"NNNN", "NN.N", "N...", "NN.N"};
    EXPECT_EQ(Frame(4, 4, 3, 3, 0.5), fromInside);
    EXPECT_EQ(Frame(4, 4, 3, 2, 0.5), fromOutside);
}

TEST_F(TransitionTest, ClockAtHalfProgress) {
    // Centre (2, 2).  Clockwise: the right half and the centre column from the top to the centre.
    const std::vector<std::string> clockwise = {"..NNN", "..NNN", "..NNN", "...NN", "...NN"};
    // The counterclockwise half is the exact complement: it takes the centre column below the
    // centre, which the clockwise half leaves out.
    const std::vector<std::string> counter = {"NN...", "NN...", "NN...", "NNN..", "NNN.."};
    EXPECT_EQ(Frame(5, 5, 3, 6, 0.5), clockwise);
    EXPECT_EQ(Frame(5, 5, 3, 7, 0.5), counter);
}

TEST_F(TransitionTest, ClockAtAQuarterTakesTheUpperRightQuadrant) {
    // At a quarter the row running right from the centre is already included, unlike the column
    // below the centre at a half.
    const std::vector<std::string> quarter = {"..NNN", "..NNN", "..NNN", ".....", "....."};
    EXPECT_EQ(Frame(5, 5, 3, 6, 0.25), quarter);
}

// ---- blend and mosaic -----------------------------------------------------------------------

TEST_F(TransitionTest, BlendWeighsByAlphaAndProgress) {
    TImg dest(IntRect{0, 0, 2, 1});
    dest.Row(0)[0] = 0xFF204060;
    dest.Row(0)[1] = 0x00102030;
    TImg entering(IntRect{0, 0, 2, 1});
    entering.Row(0)[0] = 0x80A0C0E0;
    entering.Row(0)[1] = 0x00506070;
    // The result is truncated: alpha 49024 / 256 = 191, or 0xBF, and red (32 x 32640 + 160 x
    // 16384) / 49024 = 74, or 0x4A.
    dm.DrawTransition(dest, &entering, Word(4, 0), 0.5, nullptr);
    // F = E = 128: G = 128 x 128, K = 255 x 128, I = 49024.
    EXPECT_EQ(dest.Row(0)[0], 0xBF4A6A8Au);
    // Both transparent: the plain average of the colours.
    EXPECT_EQ(dest.Row(0)[1], 0x00304050u);
}

TEST_F(TransitionTest, MosaicSetsTheExpectedBlocks) {
    // 16 x 16 with 4-pixel blocks: a 5 x 5 grid; n = trunc(0.13 x 25) = 3 blocks, drawn as
    // (2, 4), (2, 0) and (4, 2); only (2, 0) lies inside the picture.
    std::vector<std::string> expected(16, std::string(16, '.'));
    // Grid column 2 starts at x = 8 and covers columns 8 to 11. Grid row 4 and grid column 4 start
    // at 16, just past the last pixel, so the other two blocks leave no trace.
    for (int y = 0; y < 4; ++y) expected[y] = "........NNNN....";
    EXPECT_EQ(Frame(16, 16, 4, 1, 0.13), expected);
}

TEST_F(TransitionTest, MosaicGrowsWithProgressAndRepeatsItself) {
    for (const std::int32_t variant : {1, 2, 3}) {
        SCOPED_TRACE(variant);
        const std::vector<std::string> early = Frame(40, 30, 4, variant, 0.3);
        // Each frame is drawn from scratch, so the order of the blocks must repeat exactly or the
        // mosaic would flicker.
        EXPECT_EQ(Frame(40, 30, 4, variant, 0.3), early);
        const std::vector<std::string> later = Frame(40, 30, 4, variant, 0.6);
        int earlyCount = 0, laterCount = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (early[y][x] == 'N') {
                    ++earlyCount;
                    // Blocks are only added as the progress grows: whatever was covered at 0.3
                    // must still be covered at 0.6.
                    EXPECT_EQ(later[y][x], 'N');
                }
                laterCount += later[y][x] == 'N';
            }
        }
        EXPECT_GT(earlyCount, 0);
        EXPECT_GT(laterCount, earlyCount);
    }
}

// ---- a window of a larger picture -----------------------------------------------------------

TEST_F(TransitionTest, AClippedPictureShowsTheSameGeometryAsTheWholeOne) {
    const std::int32_t words[] = {Word(2, 4), Word(3, 2), Word(3, 6), Word(4, 2)};
    for (const std::int32_t word : words) {
        SCOPED_TRACE(word);
        TImg whole = Filled(24, 20, kOld);
        TImg wholeNew = Filled(24, 20, kNew);
        dm.DrawTransition(whole, &wholeNew, word, 0.4, nullptr);

        // The window (5, 3) .. (17, 14) of the same full picture.
        const IntRect full{0, 0, 24, 20};
        TImg window(IntRect{5, 3, 17, 14});
        // The effect takes its centre and limits from FullRect, so it must be set before drawing.
        // Measured from the 12 x 11 window alone, the shapes would be centred elsewhere and have
        // another size.
        window.FullRect = full;
        window.Fill(kOld);
        TImg windowNew(IntRect{5, 3, 17, 14});
        windowNew.FullRect = full;
        windowNew.Fill(kNew);
        dm.DrawTransition(window, &windowNew, word, 0.4, nullptr);
        // The coordinates are those of the full picture, which PixelAt accepts for both images
        // although their buffers start at different places.
        for (int y = 3; y < 14; ++y)
            for (int x = 5; x < 17; ++x)
                ASSERT_EQ(window.PixelAt(x, y), whole.PixelAt(x, y)) << x << "," << y;
    }
}

// ---- scroll and slide -----------------------------------------------------------------------

TImg Row4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    TImg img(IntRect{0, 0, 4, 1});
    img.Row(0)[0] = a, img.Row(0)[1] = b, img.Row(0)[2] = c, img.Row(0)[3] = d;
    return img;
}

std::vector<std::uint32_t> PixelsOf(const TImg& img) {
    // Takes the buffer as Width * Height pixels in a row, without padding between the rows.
    return std::vector<std::uint32_t>(img.Pixels.get(), img.Pixels.get() + img.Width * img.Height);
}

TEST_F(TransitionTest, ScrollPushesTheLeavingPictureOut) {
    // Leaving A B C D, entering E F G H, half way.
    const std::uint32_t A = 0xFF000001, B = 0xFF000002, C = 0xFF000003, D = 0xFF000004;
    const std::uint32_t E = 0xFF000005, F = 0xFF000006, G = 0xFF000007, H = 0xFF000008;
    struct Case {
        std::int32_t variant;
        std::vector<std::uint32_t> expected;
    };
    // Half of four columns is a shift of two: the leaving picture moves out by two pixels and the
    // entering one follows directly behind it.
    const Case cases[] = {
        {0, {C, D, E, F}},  // right to left
        {1, {G, H, A, B}},  // left to right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        TImg dest = Row4(A, B, C, D);
        TImg entering = Row4(E, F, G, H);
        dm.DrawTransition(dest, &entering, Word(1, c.variant), 0.5, nullptr);
        EXPECT_EQ(PixelsOf(dest), c.expected);
        // Scrolling only reads the entering picture, unlike the slide tested further down.
        EXPECT_EQ(PixelsOf(entering), (std::vector<std::uint32_t>{E, F, G, H}));
    }
    // Vertically, on a column: variant 2 bottom to top, 3 top to bottom.
    for (const auto& [variant, expected] : {std::pair{2, std::vector<std::uint32_t>{C, D, E, F}},
                                            std::pair{3, std::vector<std::uint32_t>{G, H, A, B}}}) {
        SCOPED_TRACE(variant);
        TImg dest(IntRect{0, 0, 1, 4});
        TImg entering(IntRect{0, 0, 1, 4});
        const std::uint32_t leaving[] = {A, B, C, D}, coming[] = {E, F, G, H};
        for (int i = 0; i < 4; ++i) dest.Row(i)[0] = leaving[i], entering.Row(i)[0] = coming[i];
        dm.DrawTransition(dest, &entering, Word(1, variant), 0.5, nullptr);
        EXPECT_EQ(PixelsOf(dest), expected);
    }
}

TEST_F(TransitionTest, ScrollOfAWindowReadsTheMovedContentFromTheStream) {
    ScratchStreams streams;
    auto stream = streams.Open("part!1");
    const IntRect full{0, 0, 8, 1};
    TImg whole(full);
    for (int x = 0; x < 8; ++x) whole.Row(0)[x] = 0xFF000000u | static_cast<std::uint32_t>(x + 1);
    // The full row must be in the stream before the window is built from it, because the window's
    // constructor reads its pixels there.
    whole.WritePixels(*stream, false);

    // The window shows full columns 2..5; the effect scrolls right to left by a quarter (2 columns).
    const IntRect place{2, 0, 6, 1};
    TImg window(*stream, full, place);
    ASSERT_EQ(PixelsOf(window), (std::vector<std::uint32_t>{0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006}));
    // The shift of two brings full columns 4 to 7 into view. Columns 6 and 7 were never in the
    // window's buffer and there is no entering picture, so they must come from the stream, which
    // has to stay open until then.
    dm.DrawTransition(window, nullptr, Word(1, 0), 0.25, nullptr);
    EXPECT_EQ(PixelsOf(window), (std::vector<std::uint32_t>{0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008}));
    // Fetching the moved part must leave the window's place, full size and stream as they were, or
    // later reads would use the wrong region.
    EXPECT_EQ(window.PlaceRect, place);
    EXPECT_EQ(window.FullRect, full);
    EXPECT_EQ(window.SourceFile, stream.get());
}

TEST_F(TransitionTest, SlideMovesTheLeavingPictureOverTheEnteringOne) {
    const std::uint32_t A = 0xFF000001, B = 0xFF000002, C = 0xFF000003, D = 0xFF000004;
    const std::uint32_t E = 0xFF000005, F = 0xFF000006, G = 0xFF000007, H = 0xFF000008;
    TImg dest = Row4(A, B, C, D);
    TImg entering = Row4(E, F, G, H);
    dm.DrawTransition(dest, &entering, Word(1, 4), 0.5, nullptr);  // "4:左へ移動"
    // The leaving picture moves two columns left and keeps C and D in view; the uncovered half
    // shows G and H where they stand, so the entering picture does not move.
    EXPECT_EQ(PixelsOf(dest), (std::vector<std::uint32_t>{C, D, G, H}));
    // Because this effect overwrites the entering image, a caller has to build it again before
    // drawing another frame from it.
    EXPECT_EQ(PixelsOf(entering), PixelsOf(dest));  // the entering image holds the frame too

    // "9:右下へ移動": the leaving picture's top-left quarter now covers the bottom-right one.
    TImg square = Filled(4, 4, kOld);
    // A third colour marks the corner, so its new position shows how far the picture has moved;
    // Mask prints it as '?'.
    square.Row(0)[0] = 0xFF00FF00;
    TImg under = Filled(4, 4, kNew);
    dm.DrawTransition(square, &under, Word(1, 9), 0.5, nullptr);
    EXPECT_EQ(square.Row(2)[2], 0xFF00FF00u);
    EXPECT_EQ(Mask(square), (std::vector<std::string>{"NNNN", "NNNN", "NN?.", "NN.."}));
}

// ---- random choices -------------------------------------------------------------------------

class RandomTransitionTest : public TransitionTest {
protected:
    RandomTransitionTest() {
        // Replaces the random source with a scripted queue. An empty queue yields 0 but the draw
        // is still counted, so a draw too many shows up in the counter.
        dm.SetRandomSource([this] {
            ++draws;
            const std::int32_t r = numbers.empty() ? 0 : numbers.front();
            if (!numbers.empty()) numbers.pop_front();
            return r;
        });
    }
    std::deque<std::int32_t> numbers;
    int draws = 0;
};

TEST_F(RandomTransitionTest, RandomKindIsKeptWhileTheProgressKeepsItsDirection) {
    // Kind 5: the kind from the table entry 11 mod 8 = 3 (kind 2), then variant 9 mod 8 = 1.
    numbers = {11, 9};
    // A state of 0 holds no choice yet, so the first call has to draw one.
    std::int32_t state = 0;
    const std::int32_t word = Word(5, 0);
    std::vector<std::string> frames;
    for (const double x : {0.1, 0.2, 0.3}) {
        TImg dest = Filled(10, 1, kOld);
        TImg entering = Filled(10, 1, kNew);
        dm.DrawTransition(dest, &entering, word, x, &state);
        frames.push_back(Mask(dest)[0]);
    }
    // Three frames cost two draws, one for the kind and one for the variant, both made in the
    // first frame.
    EXPECT_EQ(draws, 2);
    // L = 30, P = 20, kind 2, variant 1: columns below J come in from the left.
    EXPECT_EQ(static_cast<std::uint32_t>(state), 30u << 24 | 20u << 16 | 2u << 8 | 1u);
    // The limits are 1, 2 and 3 of 10 columns, so the frames form one continuous wipe.
    EXPECT_EQ(frames, (std::vector<std::string>{"N.........", "NN........", "NNN......."}));

    // Back to 20 after 30: the direction changed, so a new choice is made.
    numbers = {4, 3};  // table entry 4: kind 2 again, variant 3
    TImg dest = Filled(10, 1, kOld);
    TImg entering = Filled(10, 1, kNew);
    dm.DrawTransition(dest, &entering, word, 0.2, &state);
    EXPECT_EQ(draws, 4);
    // From the top byte down, the state holds the latest progress in percent, the one before it,
    // the kind and the variant. A new choice sets both progress bytes to the current 20.
    EXPECT_EQ(static_cast<std::uint32_t>(state), 20u << 24 | 20u << 16 | 2u << 8 | 3u);

    // The same progress again keeps everything.
    dm.DrawTransition(dest, &entering, word, 0.2, &state);
    // Equal progress is no change of direction, so repainting the same frame must not pick another
    // effect.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(static_cast<std::uint32_t>(state), 20u << 24 | 20u << 16 | 2u << 8 | 3u);
}

TEST_F(RandomTransitionTest, OutOfRangeVariantPicksOneOfItsKind) {
    numbers = {21};  // 21 mod 8 = 5: "5:左右から中央"
    std::int32_t state = 0;
    TImg dest = Filled(8, 1, kOld);
    TImg entering = Filled(8, 1, kNew);
    // Kind 2 has the variants 0 to 7, so 8 asks for a random one. The kind is given, which is why
    // a single draw is enough.
    dm.DrawTransition(dest, &entering, Word(2, 8), 0.5, &state);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(Mask(dest)[0], "NNN...NN");
    EXPECT_EQ(static_cast<std::uint32_t>(state), 50u << 24 | 50u << 16 | 2u << 8 | 5u);
}

TEST_F(RandomTransitionTest, WithoutAPartTheModuleKeepsTheChoice) {
    numbers = {7, 2};  // kind 4, variant 2
    TImg dest = Filled(8, 8, kOld);
    TImg entering = Filled(8, 8, kNew);
    dm.DrawTransition(dest, &entering, Word(5, 0), 0.45, nullptr);
    // Without a state variable the module records the choice itself, in the same layout, with 45
    // in both progress bytes.
    EXPECT_EQ(static_cast<std::uint32_t>(dm.OwnState()), 45u << 24 | 45u << 16 | 4u << 8 | 2u);
    dm.DrawTransition(dest, &entering, Word(5, 0), 0.5, nullptr);
    EXPECT_EQ(draws, 2);
    // The second call moves forward from 45 to 50, so kind 4 and variant 2 stay and 45 becomes the
    // previous progress.
    EXPECT_EQ(static_cast<std::uint32_t>(dm.OwnState()), 50u << 24 | 45u << 16 | 4u << 8 | 2u);
}

TEST_F(TransitionTest, EnteringPictureOfAnotherSizeDrawsNothing) {
    TImg dest = Filled(4, 2, kOld);
    TImg entering = Filled(3, 2, kNew);
    dm.DrawTransition(dest, &entering, Word(2, 1), 0.5, nullptr);
    // The size check also comes before the end case: even at 1.0 a picture of another width must
    // not replace the destination.
    dm.DrawTransition(dest, &entering, Word(2, 1), 1.0, nullptr);
    EXPECT_EQ(Mask(dest), std::vector<std::string>(2, "...."));
}

}  // namespace transition_test
}  // namespace tallisk
