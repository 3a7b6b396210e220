// The overlay's pixel rules, page snapshots and the link to a presentation program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeDesktop.h"
#include "WindowTestEnv.h"
#include "mainwindow/OverlayPixels.h"
#include "mainwindow/PageSnapshots.h"
#include "mainwindow/PresentationLink.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Launch.h"
#include "platform/ServiceSlot.h"
#include "platform/WindowControl.h"

namespace tallisk {
namespace {

// The keys at 24 bits of colour, which these tests share: an alpha floor of 1 and the input key
// 0x01000000, both checked under OverlayKeys further down.
const TOverlayKeys kFull = OverlayKeysForDepth(24);

// Tests draw only the pixels they care about and count on the rest of a fresh overlay being 0,
// which stands for nothing drawn.
TImg Overlay(std::int32_t width, std::int32_t height) {
    TImg overlay(IntRect{0, 0, width, height});
    return overlay;
}

// --- presenting into the overlay ---

TEST(PresentIntoOverlay, FaintAlphaIsRaisedOpaqueIsCappedAndEmptyTakesTheEmptyValue) {
    struct Case {
        std::uint32_t board;
        std::uint32_t cap;
        std::uint32_t empty;
        std::uint32_t shown;
    };
    // Colours go in unmultiplied and come out multiplied by the alpha that is shown, rounded down.
    // Under the cap of 240, 0xFF804020 gives 128 * 240 / 255 = 120 (0x78), 64 * 240 / 255 = 60
    // (0x3C) and 32 * 240 / 255 = 30 (0x1E). Alpha 0x80 lies below the cap and keeps its value.
    // With alpha 0 the colour bits are ignored, so 0x00123456 counts as empty.
    const Case cases[] = {
        // Alpha 1 would be a hole: it is shown with alpha 2; alpha 3 stays, premultiplied.
        {0x01FFFFFFu, 255, 0, 0x02020202u},
        {0x03FFFFFFu, 255, 0, 0x03030303u},
        // Opaque pixels are copied, or capped at 240 where the screen behind shows through.
        {0xFF804020u, 255, 0, 0xFF804020u},
        {0xFF804020u, 240, 0, 0xF0783C1Eu},
        {0x80FF0000u, 240, 0, 0x80800000u},
        // Nothing drawn: the empty value of the input state.
        {0x00123456u, 255, kFull.InputKey, kFull.InputKey},
        {0x00123456u, 255, 0, 0},
    };
    for (const Case& c : cases) {
        TImg overlay = Overlay(4, 4);
        TImg image(1, 1);
        image.Row(0)[0] = c.board;
        TOverlayPresent how;
        how.AlphaCap = c.cap;
        how.Empty = c.empty;
        how.Region = {0, 0, 4, 4};
        // The one-pixel image is placed at column 2, row 1 of the overlay, so a mix-up of x and y
        // would leave the pixel read below at 0.
        PresentIntoOverlay(overlay, image, {2, 1, 3, 2}, how, kFull);
        EXPECT_EQ(overlay.Row(1)[2], c.shown) << std::hex << c.board << " cap " << std::dec << c.cap;
    }
}

// Every colour value under every alpha value that is not raised, capped or copied.
TEST(PresentIntoOverlay, PremultipliesEveryChannelAtEveryAlpha) {
    // The row is the alpha and the column the colour value. Red runs upward, green downward, and
    // blue is the column with some bits flipped, which still meets each value from 0 to 255 once.
    // Three different channels also show up a swap between them.
    TImg image(IntRect{0, 0, 256, 256});
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t v = 0; v < 256; ++v)
            image.Row(static_cast<std::int32_t>(a))[v] = a << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
    TImg overlay = Overlay(256, 256);
    TOverlayPresent how;
    // A cap of 254 leaves alpha 254 as it is and lowers only 255. Alpha 0 is empty and alpha 1 is
    // raised, so the check below runs over the rows 2 to 254, where plain multiplication is the
    // whole rule.
    how.AlphaCap = 254;
    how.Region = {0, 0, 256, 256};
    PresentIntoOverlay(overlay, image, {0, 0, 256, 256}, how, kFull);
    for (std::uint32_t a = kFull.AlphaFloor + 1; a < 255; ++a)
        for (std::uint32_t v = 0; v < 256; ++v) {
            // The division is by 255 and drops the remainder: value 200 under alpha 128 gives
            // 25600 / 255 = 100. The comparison is exact, so a shortcut that shifts by 8 instead
            // would fail here.
            const std::uint32_t want =
                a << 24 | (v * a / 255) << 16 | ((255 - v) * a / 255) << 8 | ((v ^ 0x5A) * a / 255);
            ASSERT_EQ(overlay.Row(static_cast<std::int32_t>(a))[v], want) << "alpha " << a << " value " << v;
        }
}

// The returned box encloses the pixels whose value really changed, with right and bottom outside
// it, so presenting the same picture twice reports nothing. The image covers the whole overlay
// here, and only the region limits what is written.
TEST(PresentIntoOverlay, WritesOnlyInsideTheRegionAndReportsWhatChanged) {
    TImg overlay = Overlay(8, 8);
    overlay.Row(2)[2] = 0xFF000000u;
    TImg image(8, 8);
    image.Fill(0xFF000000u);
    TOverlayPresent how;
    how.Region = {2, 2, 5, 5};
    const IntRect changed = PresentIntoOverlay(overlay, image, {0, 0, 8, 8}, how, kFull);
    // (2, 2) held the value already.
    EXPECT_EQ(changed, (IntRect{2, 2, 5, 5}));
    EXPECT_EQ(overlay.Row(1)[1], 0u);
    EXPECT_EQ(overlay.Row(4)[4], 0xFF000000u);
    EXPECT_TRUE(PresentIntoOverlay(overlay, image, {0, 0, 8, 8}, how, kFull).IsEmpty());
    // Changes in different columns of different rows: the box around all of them.
    image.Row(2)[4] = 0xFF0000FFu;
    // The three changed pixels are (4, 2), (2, 3) and (3, 3). Columns 2 to 4 and rows 2 to 3 give
    // the box {2, 2, 5, 4}: the left edge comes from row 3 and the right edge from row 2, so both
    // must be gathered over all rows.
    image.Row(3)[2] = 0xFF00FF00u;
    image.Row(3)[3] = 0xFF00FF00u;
    EXPECT_EQ(PresentIntoOverlay(overlay, image, {0, 0, 8, 8}, how, kFull), (IntRect{2, 2, 5, 4}));
}

// With Keyed set, the colour 0xFF101010 becomes an empty pixel. The match is exact: 0xFF101011,
// one step of blue away, is shown as drawn.
TEST(PresentIntoOverlay, AKeyColourLetsTheDesktopThroughWithoutDrawingTools) {
    TImg overlay = Overlay(2, 1);
    TImg image(2, 1);
    image.Row(0)[0] = 0xFF101010u;
    image.Row(0)[1] = 0xFF101011u;
    TOverlayPresent how;
    how.Region = {0, 0, 2, 1};
    how.Keyed = true;
    PresentIntoOverlay(overlay, image, {0, 0, 2, 1}, how, kFull);
    EXPECT_EQ(overlay.Row(0)[0], 0u);
    EXPECT_EQ(overlay.Row(0)[1], 0xFF101011u);
}

// The input key's alpha equals the floor, and AlphaRaise is one above it. Faint drawn pixels are
// lifted past the floor, so they can't be taken for the key, which the input functions below tell
// from drawing by its value alone.
TEST(OverlayKeys, FewerColoursRaiseFaintPixelsFurther) {
    const TOverlayKeys few = OverlayKeysForDepth(16);
    EXPECT_EQ(few.AlphaFloor, 4u);
    EXPECT_EQ(few.AlphaRaise, 5u);
    EXPECT_EQ(few.InputKey, 0x04000000u);
    EXPECT_EQ(kFull.AlphaFloor, 1u);
    EXPECT_EQ(kFull.InputKey, 0x01000000u);
}

// --- overlay input ---

TEST(SetOverlayInputPixels, TurnsOnlyEmptyPixelsToTheKeyAndOnlyKeyPixelsBack) {
    // One pixel of each sort: empty, drawn and already the key. Turning input on and off again
    // brings the first back to 0 and leaves the drawn one alone. The third ends at 0 as well,
    // since a key pixel doesn't remember who set it.
    TImg overlay = Overlay(3, 1);
    overlay.Row(0)[0] = 0;
    overlay.Row(0)[1] = 0x80402010u;
    overlay.Row(0)[2] = kFull.InputKey;
    SetOverlayInputPixels(overlay, {0, 0, 3, 1}, true, kFull.InputKey);
    EXPECT_EQ(overlay.Row(0)[0], kFull.InputKey);
    EXPECT_EQ(overlay.Row(0)[1], 0x80402010u);
    EXPECT_EQ(overlay.Row(0)[2], kFull.InputKey);
    SetOverlayInputPixels(overlay, {0, 0, 3, 1}, false, kFull.InputKey);
    EXPECT_EQ(overlay.Row(0)[0], 0u);
    EXPECT_EQ(overlay.Row(0)[1], 0x80402010u);
    EXPECT_EQ(overlay.Row(0)[2], 0u);
    // A drawn pixel that happens to be as faint as the key outside the region is left alone.
    overlay.Row(0)[2] = kFull.InputKey;
    // Within this region column 0 is already 0 and column 1 is drawn, so nothing changes and the
    // reported box is empty.
    EXPECT_TRUE(SetOverlayInputPixels(overlay, {0, 0, 2, 1}, false, kFull.InputKey).IsEmpty());
    EXPECT_EQ(overlay.Row(0)[2], kFull.InputKey);
}

// The drawing is a block in columns 1 and 2 of rows 0 to 2, plus a single pixel at column 4 of row
// 1. The key pixel in row 3 takes input but is not drawn, so no rectangle may cover it.
TEST(OverlayInputRects, CoverExactlyTheDrawnPixelsMergingEqualRunsDownward) {
    TImg overlay = Overlay(6, 4);
    for (std::int32_t y = 0; y < 3; ++y) overlay.Row(y)[1] = overlay.Row(y)[2] = 0xFF000000u;
    overlay.Row(1)[4] = 0x10101010u;
    overlay.Row(3)[0] = kFull.InputKey;
    const std::vector<IntRect> rects = OverlayInputRects(overlay, {0, 0, 6, 4}, kFull.InputKey);
    std::set<std::pair<int, int>> covered;
    // Inserting a point a second time fails, so this loop also proves that the rectangles don't
    // overlap.
    for (const IntRect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) EXPECT_TRUE(covered.insert({x, y}).second) << x << "," << y;
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (overlay.Row(y)[x] != 0 && overlay.Row(y)[x] != kFull.InputKey) drawn.insert({x, y});
    EXPECT_EQ(covered, drawn);
    // The sets above would match for unmerged runs too, and there are four of those. Two
    // rectangles, {1, 0, 3, 3} and {4, 1, 5, 2}, mean that the equal runs were joined downward
    // although row 1 holds a second run.
    EXPECT_EQ(rects.size(), 2u);
}

// --- taking the overlay back out of a capture ---

TEST(CompositeOverlay, GivesBackTheDesktopBehindTranslucentPixels) {
    // The capture shows overlay + desktop * (255 - alpha) / 255, and this is solved for the
    // desktop. For column 1, with alpha 128, red gives (0xA0 - 0x80) * 255 / 127 = 64 (0x40),
    // green 32 * 255 / 127 = 64, and blue 64 * 255 / 127 = 128 (0x80).
    TImg overlay = Overlay(4, 1);
    overlay.Row(0)[0] = 0;
    // Half-covered by premultiplied red: the screen shows 0x80 red + half the desktop.
    overlay.Row(0)[1] = 0x80800000u;
    overlay.Row(0)[2] = 0xFF00FF00u;
    overlay.Row(0)[3] = kFull.InputKey;
    TImg capture(IntRect{0, 0, 4, 1});
    capture.Row(0)[0] = 0xFF112233u;
    capture.Row(0)[1] = 0xFFA02040u;  // desktop 0x404080 behind
    capture.Row(0)[2] = 0xFF00FF00u;
    capture.Row(0)[3] = 0xFF445566u;
    // With the flag true the capture's top byte afterwards holds the overlay's alpha, and 0 for
    // both empty and key pixels. TakeChangedDesktopPixels reads that byte to judge how much of the
    // desktop showed through.
    CompositeOverlay(overlay, capture, 0, 0, true, kFull.InputKey);
    EXPECT_EQ(capture.Row(0)[0], 0x00112233u);
    EXPECT_EQ(capture.Row(0)[1], 0x80404080u);
    // Under an opaque pixel nothing of the desktop shows: the colour to its left is repeated.
    EXPECT_EQ(capture.Row(0)[2], 0x80404080u);
    EXPECT_EQ(capture.Row(0)[3], 0x00445566u);
}

// The offset (1, 1) pairs capture pixel (1, 1) with the overlay's (2, 2), the only empty one, so
// its colour survives. Capture pixel (0, 0) lies under an opaque pixel with nothing recovered
// before it to repeat, hence white. The flag is false here, and the top byte stays 0xFF.
TEST(CompositeOverlay, StartsWithWhiteAndPairsTheCaptureWithItsOffset) {
    TImg overlay = Overlay(3, 3);
    overlay.Fill(0xFF000000u);
    overlay.Row(2)[2] = 0;
    TImg capture(IntRect{0, 0, 2, 2});
    capture.Fill(0xFF123456u);
    CompositeOverlay(overlay, capture, 1, 1, false, kFull.InputKey);
    EXPECT_EQ(capture.Row(0)[0], 0xFFFFFFFFu);
    EXPECT_EQ(capture.Row(1)[1], 0xFF123456u);
}

// --- the program's windows and the overlay before a capture ---

TEST(FormInCaptureWay, WindowsMeetingTheAreaMoveUnlessAlreadyAside) {
    const IntRect area{200, 200, 300, 300};
    struct Case {
        IntRect bounds;
        const IntRect* area;
        bool moves;
    };
    // Without an area, any window that isn't aside must move. With one, only windows that overlap
    // it do: {250, 120, 400, 210} shares columns 250 to 299 and rows 200 to 209. A left edge of
    // -15000 or less counts as aside already, so a parked window isn't shifted a second time.
    const Case cases[] = {
        {{0, 0, 100, 100}, nullptr, true},
        {{0, 0, 100, 100}, &area, false},
        {{250, 120, 400, 210}, &area, true},
        {{300, 200, 400, 300}, &area, false},  // touching is not meeting
        {{-14999, 0, -14900, 10}, nullptr, true},
        {{-15000, 0, -14900, 10}, nullptr, false},
        {{-19800, 0, -19700, 10}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bounds.left) + "," + std::to_string(c.bounds.top));
        EXPECT_EQ(FormInCaptureWay(c.bounds, c.area), c.moves);
    }
    // Only what parking moved comes back.
    EXPECT_TRUE(FormParked(-15001));
    // The limit itself belongs to neither side: a window at exactly -15000 is not moved away and
    // not brought back. A window at 200 shifted left by 20000 lands at -19800, well past the
    // limit.
    EXPECT_FALSE(FormParked(-15000));
    EXPECT_EQ(kParkShift, 20000);
}

// The area reaches beyond the 4 x 2 overlay and is cut to it. In row 1, column 0 lies outside,
// column 1 holds the key already, and columns 2 and 3 change, which gives the box {2, 1, 4, 2}.
TEST(ClearOverlayForCapture, DrawnPixelsInsideTheAreaTurnIntoTheInputKey) {
    TImg overlay = Overlay(4, 2);
    const std::uint32_t row[] = {0, kFull.InputKey, 0x80800000u, 0xFF00FF00u};
    for (std::int32_t y = 0; y < 2; ++y) std::copy(std::begin(row), std::end(row), overlay.Row(y));
    const IntRect changed = ClearOverlayForCapture(overlay, {1, 1, 10, 10}, kFull.InputKey);
    EXPECT_EQ(changed, (IntRect{2, 1, 4, 2}));
    EXPECT_EQ(overlay.Row(1)[0], 0u);
    EXPECT_EQ(overlay.Row(1)[1], kFull.InputKey);
    EXPECT_EQ(overlay.Row(1)[2], kFull.InputKey);
    EXPECT_EQ(overlay.Row(1)[3], kFull.InputKey);
    // Outside the area the drawing stays.
    EXPECT_EQ(overlay.Row(0)[2], 0x80800000u);
    EXPECT_EQ(overlay.Row(0)[3], 0xFF00FF00u);
    // Whatever lies in the area is now the key, so a second clearing has nothing to report.
    EXPECT_TRUE(ClearOverlayForCapture(overlay, {1, 1, 10, 10}, kFull.InputKey).IsEmpty());
}

// --- the desktop under a zoomed view ---

TEST(SampleDesktopThroughZoom, TheViewsZoomedPartOfTheDesktopFillsTheRegion) {
    constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
    // Left half red, right half blue, 8 x 8, as the client area.
    TImg desktop(IntRect{0, 0, 8, 8});
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) desktop.Row(y)[x] = x < 4 ? kRed : kBlue;
    struct Case {
        IntRect zoom;
        std::int32_t regionLeft;
        std::int32_t column;
        std::uint32_t expected;
    };
    // The expected colours follow from the desktop column zoom.left + (regionLeft + column) * zoom
    // width / 8. For the last case that is (4 + 5) * 4 / 8 = 4.5, in the blue half; with the
    // region at 0, column 5 gives 2.5, still red.
    const Case cases[] = {
        // The right half zoomed twice: blue from the first whole step on.
        {{4, 0, 8, 8}, 0, 1, kBlue},
        {{4, 0, 8, 8}, 0, 7, kBlue},
        // The left half zoomed twice: red until the middle of the client area.
        {{0, 0, 4, 8}, 0, 1, kRed},
        {{0, 0, 4, 8}, 0, 5, kRed},
        // A region further right starts further along the zoomed desktop.
        {{0, 0, 4, 8}, 4, 0, kRed},
        {{0, 0, 4, 8}, 4, 5, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom.left) + " " + std::to_string(c.regionLeft) + " " +
                     std::to_string(c.column));
        TImg image(IntRect{0, 0, 8, 2});
        SampleDesktopThroughZoom(image, desktop, c.zoom, 8, 8, c.regionLeft, 2);
        EXPECT_EQ(image.Row(1)[c.column], c.expected);
    }
    // No desktop captured yet: nothing shows behind.
    TImg image(IntRect{0, 0, 2, 2});
    // Filled first, so that the 0 below shows the image was cleared and not merely left alone.
    image.Fill(kRed);
    SampleDesktopThroughZoom(image, TImg(0, 0), {0, 0, 4, 4}, 8, 8, 0, 0);
    EXPECT_EQ(image.Row(1)[1], 0u);
}

// The band height is the row count divided by 8 and rounded up. 1080 gives 135, so band 3 starts
// at 405. 1081 gives 136, so band 7 starts at 952 and has 1081 - 952 = 129 rows; rounding down
// would leave the last row out. Band -1 stands for all rows at once.
TEST(CaptureBandRows, EightBandsOfAnEighthTheLastTakingTheRest) {
    EXPECT_EQ(CaptureBandRows(1080, 0).Count, 135);
    EXPECT_EQ(CaptureBandRows(1080, 3).First, 405);
    EXPECT_EQ(CaptureBandRows(1080, 7).First, 945);
    EXPECT_EQ(CaptureBandRows(1080, 7).Count, 135);
    EXPECT_EQ(CaptureBandRows(1080, -1).Count, 1080);
    // 1081 rows: bands of 136, the last one shorter.
    EXPECT_EQ(CaptureBandRows(1081, 6).Count, 136);
    EXPECT_EQ(CaptureBandRows(1081, 7).First, 952);
    EXPECT_EQ(CaptureBandRows(1081, 7).Count, 129);
}

// The capture's top byte is the alpha of the overlay above that pixel, as CompositeOverlay leaves
// it. The tolerance grows with that alpha, because a colour worked out from behind a translucent
// pixel is less exact.
TEST(TakeChangedDesktopPixels, TakesWhatShowsThroughBeyondTheToleranceOrEverythingWhenParked) {
    TImg desktop(IntRect{0, 0, 4, 2});
    desktop.Fill(0xFF808080u);
    TImg capture(IntRect{0, 0, 4, 1});
    capture.Row(0)[0] = 0x00808085u;  // under an empty pixel, 5 off: beyond 4
    capture.Row(0)[1] = 0x20808088u;  // under alpha 0x20, 8 off: within 12
    capture.Row(0)[2] = 0xFF000000u;  // under an opaque pixel: never seen
    capture.Row(0)[3] = 0x00808083u;  // 3 off: within 4
    // The 1 is the desktop row that the capture's first row belongs to, so row 0 must stay as it
    // was. Of the four pixels only column 0 is taken, and it is stored with alpha 0xFF.
    EXPECT_TRUE(TakeChangedDesktopPixels(desktop, capture, 1, false));
    EXPECT_EQ(desktop.Row(1)[0], 0xFF808085u);
    EXPECT_EQ(desktop.Row(1)[1], 0xFF808080u);
    EXPECT_EQ(desktop.Row(1)[2], 0xFF808080u);
    EXPECT_EQ(desktop.Row(1)[3], 0xFF808080u);
    EXPECT_EQ(desktop.Row(0)[0], 0xFF808080u);
    // When parked, the overlay hid nothing, so alpha and tolerance no longer count and even column
    // 2 is taken. The same call again finds no difference and answers false.
    EXPECT_TRUE(TakeChangedDesktopPixels(desktop, capture, 1, true));
    EXPECT_EQ(desktop.Row(1)[2], 0xFF000000u);
    EXPECT_FALSE(TakeChangedDesktopPixels(desktop, capture, 1, true));
}

// --- page snapshots ---

class PageSnapshotTest : public ::testing::Test {
protected:
    // A second page is added so that tests can tell page 0 from page 1. The desktop picture is
    // twice the board's size each way.
    PageSnapshotTest() : board(test::WindowTestEnv::NewBoard(40, 30)) {
        board->InsertPage(1, "", board->NewPageId());
        desktop.Fill(0xFF336699u);
    }
    // Counts placements on the page, not parts of the board, since one snapshot part can be placed
    // on several pages.
    std::int32_t Snapshots(TObj& part, std::int32_t page) {
        std::int32_t n = 0;
        for (const auto& p : part.PageList[static_cast<std::size_t>(page)].Placements)
            if (p->Child && IsPageSnapshot(*p->Child)) ++n;
        return n;
    }

    // Declared before the board, so the environment is there when the board is made and outlives
    // it.
    test::WindowTestEnv env;
    std::unique_ptr<TObj> board;
    TImg desktop{80, 60};
};

// The ink is placed first, so finding the snapshot at the front of the placements shows that it
// was put beneath existing content. The second call makes nothing and answers null, so callers
// must be ready for null even when a snapshot is on the page.
TEST_F(PageSnapshotTest, ASnapshotTwiceLeavesOneStillAtTheBottomOfThePage) {
    test::WindowTestEnv::AddPicture(*board, "Ink", test::Solid(4, 4, 0xFF000000u), 0, 0);
    TObj* first = MakePageSnapshotPart(*board, 0, *board, {&desktop, nullptr});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name.rfind("$TrImage", 0), 0u);
    EXPECT_EQ(MakePageSnapshotPart(*board, 0, *board, {&desktop, nullptr}), nullptr);
    EXPECT_EQ(Snapshots(*board, 0), 1);
    EXPECT_EQ(board->PageList[0].Placements.front()->Child, first);
    // The desktop picture is stretched over the board.
    EXPECT_DOUBLE_EQ(first->GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(first->GetScaleY(), 0.5);
    std::unique_ptr<TImg> kept = first->KindData->ReadPageImage(0, 80, 60);
    ASSERT_TRUE(kept && kept->HasBuffer());
    // Kept at JPEG quality 100: near the captured colour.
    const std::uint32_t seen = kept->Row(30)[40];
    // JPEG is lossy even at this quality, so each channel may be off by up to 3.
    for (const int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>((seen >> shift) & 0xFF), static_cast<int>((0x336699u >> shift) & 0xFF), 3);
    EXPECT_EQ(RemovePageSnapshots(*board, 0, false), 1);
    EXPECT_EQ(RemovePageSnapshots(*board, 1, false), 0);
}

// Both calls answer the same part: the board has one child for the picture and each page its own
// placement. Changing that part would therefore show on both pages.
TEST_F(PageSnapshotTest, TheSamePictureOnAnotherPageIsPlacedAgainNotMadeAgain) {
    TObj* first = MakePageSnapshotPart(*board, 0, *board, {&desktop, nullptr});
    TObj* second = MakePageSnapshotPart(*board, 1, *board, {&desktop, nullptr});
    EXPECT_EQ(first, second);
    EXPECT_EQ(Snapshots(*board, 1), 1);
    std::int32_t made = 0;
    for (const auto& child : board->Children) made += IsPageSnapshot(*child) ? 1 : 0;
    EXPECT_EQ(made, 1);
}

// With the last argument true the answer is 0 although a snapshot was there; the next call,
// finding none left, shows it was removed. With false the answer is the number found. Page 1 keeps
// its placement of the shared part.
TEST_F(PageSnapshotTest, RemovingAnswersZeroAndTakesThemOffThatPageOnly) {
    MakePageSnapshotPart(*board, 0, *board, {&desktop, nullptr});
    MakePageSnapshotPart(*board, 1, *board, {&desktop, nullptr});
    EXPECT_EQ(RemovePageSnapshots(*board, 0, true), 0);
    EXPECT_EQ(RemovePageSnapshots(*board, 0, false), 0);
    EXPECT_EQ(RemovePageSnapshots(*board, 1, false), 1);
}

// Frozen into the shown board, a snapshot is a change the hub hears (undo, peers, recordings);
// frozen into a board of its own, as a board recording keeps its pages, it is not.
TEST_F(PageSnapshotTest, OnlyASnapshotOfTheShownBoardIsReportedAsAChange) {
    // Counts the two reports a new snapshot causes, one for the part and one for its placement.
    // Exists must answer true for the hub to count as present.
    struct CountingHub final : TChangeHubNone {
        bool Exists() override { return true; }
        void NotifyObjReplaced(TObj*, TObj*, std::int32_t, TObj*) override { ++replaced; }
        void NotifyParentChildChanged(TObj&, TObj*) override { ++placed; }
        std::int32_t replaced = 0, placed = 0;
    };
    TObj recording(nullptr, "lesson", KindImage, -1);
    recording.SetSize(40, 30, nullptr);
    recording.InsertPage(1, "", recording.NewPageId());
    recording.SetPagePos(1);
    // The source is page 0 of the shown board both times, while the snapshot lands on the target's
    // current page. The recording has no such part yet, so it gets one of its own and the result
    // isn't null.
    for (TObj* target : {board.get(), &recording}) {
        SCOPED_TRACE(target->Name);
        CountingHub hub;
        // The hub lives only for this round of the loop. The slot is emptied before the assertion,
        // which would leave the test early and keep a pointer to a dead hub installed.
        platform::SlotOf<TChangeHub>().installed = &hub;
        TObj* made = MakePageSnapshotPart(*board, 0, *target, {&desktop, nullptr});
        platform::SlotOf<TChangeHub>().installed = nullptr;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Snapshots(*target, target->CurPage), 1);
        const std::int32_t reports = target == board.get() ? 1 : 0;
        EXPECT_EQ(hub.replaced, reports);
        EXPECT_EQ(hub.placed, reports);
    }
}

// No picture at all, or a page the board doesn't have (it has 0 and 1), gives null and leaves the
// page untouched.
TEST_F(PageSnapshotTest, NothingToFreezeMakesNothing) {
    EXPECT_EQ(MakePageSnapshotPart(*board, 0, *board, {}), nullptr);
    EXPECT_EQ(MakePageSnapshotPart(*board, 5, *board, {&desktop, nullptr}), nullptr);
    EXPECT_EQ(Snapshots(*board, 0), 0);
}

// --- the presentation link ---

class PresentationLinkTest : public ::testing::Test {
protected:
    // Puts the fake desktop into both service slots, keeping what was installed, and writes a
    // shell script to play the presentation program. Its final exec keeps the process number, so
    // the SIGTERM sent at the end reaches the sleep itself.
    PresentationLinkTest() {
        installedWindows_ = std::exchange(platform::SlotOf<platform::DesktopWindows>().installed, &desktop);
        installedControl_ = std::exchange(platform::SlotOf<platform::WindowControl>().installed, &desktop);
        std::string pattern = "/tmp/tallisk-link-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        // A presentation program that writes down the arguments it got, one a line, and stays.
        program = folder + "/show";
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << folder
                               << "/args'\nexec sleep 30\n";
        ::chmod(program.c_str(), 0755);
    }
    ~PresentationLinkTest() override {
        // The check for a positive number matters: kill with 0 or -1 would signal the test's own
        // process group or every process it may reach.
        if (link.StartedProcess > 0) ::kill(link.StartedProcess, SIGTERM);
        platform::SlotOf<platform::DesktopWindows>().installed = installedWindows_;
        platform::SlotOf<platform::WindowControl>().installed = installedControl_;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    TPresentationLinkF::THost Host() {
        TPresentationLinkF::THost host;
        // The path is read when the link asks for it. The link is built before the constructor
        // body sets the program, so a copy taken here would be empty.
        host.PresentationProgram = [this] { return program; };
        return host;
    }
    // The program writes its arguments in its own time, so the file is read afresh every 20 ms
    // until it has four lines, for at most 250 tries or about 5 seconds. After that the incomplete
    // list is returned and the comparison fails.
    std::vector<std::string> Arguments() {
        std::vector<std::string> lines;
        for (int i = 0; i < 250 && lines.size() < 4; ++i) {
            lines.clear();
            std::ifstream in(folder + "/args");
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() < 4) QThread::msleep(20);
        }
        return lines;
    }

    test::FakeDesktop desktop;
    std::string folder, program;
    TPresentationLinkF link{Host()};

private:
    platform::DesktopWindows* installedWindows_ = nullptr;
    platform::WindowControl* installedControl_ = nullptr;
};

// The dot is part of the extension and case matters here. For a host whose SharingClient answers
// true, even .pptx doesn't count.
TEST_F(PresentationLinkTest, OnlyLowerCasePresentationExtensionsCount) {
    for (const char* ext : {".ppt", ".pptx", ".pptm", ".pot", ".potx", ".potm", ".pps", ".ppsx", ".ppsm"})
        EXPECT_TRUE(link.IsPresentationExt(ext)) << ext;
    for (const char* ext : {".PPTX", ".odp", ".pdf", "pptx", ""}) EXPECT_FALSE(link.IsPresentationExt(ext)) << ext;
    TPresentationLinkF::THost host;
    host.SharingClient = [] { return true; };
    EXPECT_FALSE(TPresentationLinkF(host).IsPresentationExt(".pptx"));
}

TEST_F(PresentationLinkTest, TheFileReachesTheProgramAsOneArgumentWhateverItHolds) {
    // Spaces, quotes, a semicolon and $(id) would each be changed or split by a shell, so the name
    // arriving whole shows that none came between. The upper-case .PPTX still opens, although
    // IsPresentationExt refuses it in that form.
    const std::string name = folder + "/授業 \"1\"; rm -rf x $(id).PPTX";
    std::ofstream(name) << "slides";
    link.LinkMode = 0;
    link.OpenPresentationLink(name);
    EXPECT_EQ(link.LinkMode, 1);
    ASSERT_GT(link.StartedProcess, 0);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"--nologo", "--norestore", "--show", name}));
}

// Windows are matched by the process that owns them: 11 belongs to the started program, 12 to the
// test's parent and 13 to the test itself.
TEST_F(PresentationLinkTest, OnlyTheStartedProgramsWindowIsHiddenPagedAndClosed) {
    link.LinkMode = 0;
    link.OpenPresentationLink(folder + "/a.pptx");
    ASSERT_GT(link.StartedProcess, 0);
    // Another program's window lies above the started program's window.
    desktop.windows = {{11, link.StartedProcess}, {12, ::getppid()}, {13, ::getpid()}};
    EXPECT_EQ(link.FindLinkedAppWindow(false), 11u);
    link.ShowLinkedApp(false);
    link.ShowLinkedApp(false);
    link.ShowLinkedApp(true);
    EXPECT_TRUE(link.PageDownLinkedWindow());
    link.CloseLink();
    // The second hiding adds no entry, since the window is minimised already. Paging brings the
    // window to the front before it sends the key, which accounts for the second "front 11".
    EXPECT_EQ(desktop.done, (std::vector<std::string>{"minimize 11", "front 11", "front 11", "pagedown 11",
                                                      "close 11"}));
    EXPECT_EQ(link.LinkMode, 0);
}

TEST_F(PresentationLinkTest, AStarOrAnotherFileEndsTheLinkWithoutOpeningAnything) {
    link.LinkMode = 0;
    link.OpenPresentationLink(folder + "/a.pptx");
    // Kept aside so that the test can end the process itself: the fake desktop only writes the
    // close down and the program goes on running.
    const int started = link.StartedProcess;
    desktop.windows = {{11, started}};
    link.OpenPresentationLink("*");
    ::kill(started, SIGTERM);
    EXPECT_EQ(link.LinkMode, 0);
    EXPECT_EQ(desktop.done, std::vector<std::string>{"close 11"});
    link.OpenPresentationLink(folder + "/notes.txt");
    EXPECT_EQ(link.LinkMode, 0);
    // Still the one close from before: a file of another kind, opened with no link standing,
    // touches no window.
    EXPECT_EQ(desktop.done.size(), 1u);
    // Without a started program no window is anyone's.
    desktop.windows = {{12, ::getppid()}};
    EXPECT_EQ(link.FindLinkedAppWindow(true), 0u);
}

}  // namespace
}  // namespace tallisk
