// The button images: the pen slots' marks, the undo and redo looks, the next-page, page-number
// and recording buttons, the network state on the dialog button, custom buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/BoardGeometry.h"
#include "board/BoardNeighbours.h"
#include "net/Net.h"
#include "net/NetStartup.h"
#include "platform/ServiceSlot.h"
#include "platform/TextRaster.h"

namespace tallisk {
namespace button_images_test {

using test::EngineEnv;

// Records what is written and inks the cell's top-left pixel.
class RecordingRaster final : public platform::TextRaster {
public:
    // One entry for each DrawMask call, holding the position and font height as they were passed.
    // Entries stay in drawing order, so tests read the first and second text of a button as
    // calls[0] and calls[1].
    struct Call {
        std::string text;
        std::int32_t x, y, height;
    };
    bool Available() const override { return true; }
    platform::TextExtent Measure(const platform::FontSpec& font, std::string_view utf8) override {
        // Each byte measures 20 pixels wide whatever the font height, so "100" is 60 wide and a
        // centred position can be worked out by hand.
        return {static_cast<std::int32_t>(utf8.size()) * 20, font.Height, font.Height};
    }
    // Only the cell's top-left pixel is inked.
    platform::InkRows LineInkRows(const platform::FontSpec&) override { return {0, 1}; }
    // Direct drawing records nothing and reports failure, so only text that goes through DrawMask
    // shows up in calls.
    bool Draw(platform::Bitmap&, const platform::FontSpec&, std::string_view, std::int32_t, std::int32_t,
              std::uint32_t) override {
        return false;
    }
    bool DrawMask(platform::CoverageMask& mask, const platform::FontSpec& font, std::string_view utf8,
                  std::int32_t x, std::int32_t y) override {
        calls.push_back({std::string(utf8), x, y, font.Height});
        // The range check keeps the write inside the mask, while the call itself has already been
        // recorded. Bits run from the high end of each byte: x = 20 sets 0x80 >> 4 = 0x08 in the
        // row's third byte.
        if (x >= 0 && y >= 0 && x < mask.Width && y < mask.Height)
            mask.Bits[static_cast<std::size_t>(y * mask.Stride() + x / 8)] |= 0x80 >> (x % 8);
        return true;
    }
    std::vector<std::uint32_t> GlyphIndexes(const platform::FontSpec&, std::string_view) override {
        return {};
    }
    std::string FamilyUsed(const platform::FontSpec&) override { return {}; }
    std::vector<Call> calls;
};

// Answers only whether a network exists and its status word; the rest comes from the base class. A
// test sets status before it has the buttons drawn.
class FakeNet final : public TBoardNetServicesNone {
public:
    bool Exists() override { return true; }
    std::int32_t StatusWord() override { return status; }
    std::int32_t status = 0;
};

class FakeDialogs final : public TToolButtonCatalogueNone {
public:
    // The id becomes the low byte of an opaque colour and the end of the hint, so a test can tell
    // which id was asked for: 40 fills with 0xFF000028 and returns "hint 40".
    std::string RenderCustomButton(std::int32_t id, TImg& image) override {
        image.Fill(0xFF000000u | static_cast<std::uint32_t>(id));
        return "hint " + std::to_string(id);
    }
};

class ButtonImagesTest : public ::testing::Test {
protected:
    // The button list has to be filled before a test looks up an image or a place by button id.
    ButtonImagesTest() { TQzExeDM::DefaultToolButtons(dm.ButtonIds, dm.ButtonCount); }
    // Pressed and unpressed looks are looked up separately. The reference is to the engine's own
    // image, so a test can also paint over it to see whether it gets drawn again.
    TImg& Image(std::int32_t id, bool pressed) {
        return *dm.ButtonImages[static_cast<std::size_t>(dm.ButtonImageIndex(id, pressed))];
    }
    // Counts exact matches of all 32 bits, alpha included. The bounds are half-open: matches from
    // x = 17 to 33 give left 17 and right 34, a width of 17. The box starts inside out for the
    // 50-pixel images, so with no match it stays at 50, 50, -1, -1 and its width is negative.
    static std::int64_t Count(const TImg& image, std::uint32_t colour, IntRect* bounds = nullptr) {
        std::int64_t n = 0;
        IntRect box{50, 50, -1, -1};
        for (std::int32_t y = 0; y < image.Height; ++y)
            for (std::int32_t x = 0; x < image.Width; ++x) {
                if (image.Row(y)[x] != colour) continue;
                ++n;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        if (bounds) *bounds = box;
        return n;
    }
    // env must stay declared before dm, because the reference binds to env's engine and members
    // are initialised in declaration order.
    EngineEnv env{800, 600};
    TQzExeDM& dm = env.engine;
};

TEST_F(ButtonImagesTest, AHidePenWithoutRegionSizeShowsADiamondOfHalfSizeEight) {
    dm.PenKind[1] = PenKindHide;
    dm.PenColour[1] = 0x00FF00;  // the marks take the contrast colour: magenta
    dm.PenOptions[1] = 4;        // no option box, region code 0
    dm.BuildToolButtonImages();
    for (bool pressed : {false, true}) {
        IntRect box;
        // A diamond of half size r holds 2r² + 2r + 1 pixels, here 128 + 16 + 1 = 145, and spans 2
        // * 8 + 1 = 17 each way. The count and the box together tell it from a square or a disc of
        // the same width.
        EXPECT_EQ(Count(Image(6, pressed), 0xFFFF00FFu, &box), 2 * 8 * 8 + 2 * 8 + 1);
        EXPECT_EQ(box.Width(), 17);
        EXPECT_EQ(box.Height(), 17);
    }
}

TEST_F(ButtonImagesTest, APenShowsItsSizeAsADiscAndAMarkerAsARing) {
    dm.PenColour[1] = 0x00FF00;
    dm.PenOptions[1] = 0x10;  // no corner box
    dm.PenKind[1] = PenKindPen;
    dm.PenSize[1] = 3;
    dm.BuildToolButtonImages();
    IntRect box;
    Count(Image(6, false), 0xFFFF00FFu, &box);
    // Size 3 gives radius 5, so the disc is 11 pixels wide including its centre column.
    EXPECT_EQ(box.Width(), 2 * 5 + 1) << "radius size + 2";
    // Kept as the yardstick for the marker: slot, size and colour stay the same below, so a lower
    // count can only come from the changed kind.
    const std::int64_t disc = Count(Image(6, false), 0xFFFF00FFu);
    dm.PenKind[1] = PenKindMarker;
    dm.BuildToolButtonImages();
    EXPECT_LT(Count(Image(6, false), 0xFFFF00FFu), disc) << "a ring leaves the middle";
}

TEST_F(ButtonImagesTest, UndoAndRedoAreGreyWhileUnavailable) {
    dm.BuildToolButtonImages();
    // Opaque yellow on undo and opaque green on redo belong to the available look, so a count of
    // zero means the button is drawn as unavailable.
    EXPECT_EQ(Count(Image(ToolUndo, false), 0xFFFFFF00u), 0);
    EXPECT_EQ(Count(Image(ToolRedo, true), 0xFF00FF00u), 0);
    dm.CanUndo = dm.CanRedo = true;
    dm.BuildToolButtonImages();
    EXPECT_GT(Count(Image(ToolUndo, false), 0xFFFFFF00u), 0);
    EXPECT_GT(Count(Image(ToolRedo, true), 0xFF00FF00u), 0);
}

// A change of undo or redo draws those two buttons again before the next frame, as a full rebuild
// draws them, and no other: the frame is often a stroke's first segment.
TEST_F(ButtonImagesTest, AnUndoStateChangeRedrawsOnlyTheUndoAndRedoButtons) {
    // Copies the pixels out row by row, because the images are drawn over by the rebuild they are
    // compared with.
    const auto pixels = [](const TImg& image) {
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < image.Height; ++y)
            out.insert(out.end(), image.Row(y), image.Row(y) + image.Width);
        return out;
    };
    dm.BuildToolButtonImages();
    // Each step changes one flag of the step before: redo comes on in the second, undo goes off in
    // the third.
    for (const auto& [canUndo, canRedo] : {std::pair{true, false}, {true, true}, {false, true}}) {
        // The eraser's image is flooded with a marker colour. All 50 * 50 = 2500 pixels must still
        // have it after the frame, which shows that the button was left alone.
        Image(ToolEraser, false).Fill(0x12345678u);
        // The state change only marks the buttons as out of date; the frame rendered next has to
        // draw them, even though its rectangle is a 40-pixel corner.
        dm.SetUndoRedoState(canUndo, canRedo);
        dm.RenderBoardRect(0, 0, 40, 40, false);
        EXPECT_EQ(Count(Image(ToolEraser, false), 0x12345678u), 2500) << canUndo << canRedo;
        std::vector<std::vector<std::uint32_t>> drawn;
        for (std::int32_t id : {ToolUndo, ToolRedo})
            for (bool pressed : {false, true}) drawn.push_back(pixels(Image(id, pressed)));
        // The copies must be taken before this rebuild, which draws the same images again. Both
        // loops visit ids and looks in the same order, so k pairs each copy with its button.
        dm.BuildToolButtonImages();
        std::size_t k = 0;
        for (std::int32_t id : {ToolUndo, ToolRedo})
            for (bool pressed : {false, true})
                EXPECT_EQ(drawn[k++], pixels(Image(id, pressed))) << id << pressed << canUndo << canRedo;
    }
}

// During a stroke the segment that makes undo available is presented in a frame of its own, not
// one stretched to take in the undo and redo buttons, which follow in the next frame.
TEST_F(ButtonImagesTest, AStrokesSegmentIsPresentedBeforeTheUndoButtonsItChanged) {
    // Undo and redo adjoin, so their union is 700, 550 to 780, 590. The segment lies far from
    // them, so a frame stretched over both would show in RenderRect.
    const IntRect undo{700, 550, 740, 590}, redo{740, 550, 780, 590}, segment{100, 100, 110, 110};
    const auto place = [&](std::int32_t id, const IntRect& r) {
        const std::size_t i = static_cast<std::size_t>(dm.ButtonIndexOf(id));
        // Both sets of rectangles get the same place, so the expected union holds whichever of
        // them the engine reads.
        dm.ButtonRects[i] = r;
        dm.ButtonRects2[i] = r;
    };
    place(ToolUndo, undo);
    place(ToolRedo, redo);
    // Draws whatever the set-up left pending, so that RenderRect afterwards holds the segment
    // alone.
    dm.RenderPending();
    // Setting the drag state is enough to count as a stroke in progress; no pointer events are
    // sent.
    dm.DragState = DragPenFirst;
    dm.InvalidateBoardRect(segment.left, segment.top, segment.right, segment.bottom);
    dm.SetUndoRedoState(true, false);
    EXPECT_EQ(dm.RenderRect, segment);
    // The segment goes out by itself, and the held-back button area becomes the next request.
    // False therefore means that a frame is still owed, not that presenting failed.
    EXPECT_FALSE(dm.PresentStrokeNow()) << "the buttons are still to be drawn";
    EXPECT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect, UnionRect(undo, redo));
    dm.RenderPending();
    EXPECT_FALSE(dm.RenderRequested);
    // Outside a stroke the buttons are marked at once.
    dm.DragState = 0;
    dm.SetUndoRedoState(false, false);
    EXPECT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect, UnionRect(undo, redo));
}

TEST_F(ButtonImagesTest, EveryRebuildRedrawsTheNextPageButton) {
    dm.BuildToolButtonImages();
    for (int round = 0; round < 2; ++round) {
        // Any pixel that loses the marker colour proves a redraw. The second round repeats it with
        // nothing changed in between, where a skipped redraw would leave all 2500 pixels marked.
        Image(ToolNextPage, false).Fill(0x12345678u);
        dm.BuildToolButtonImages();
        EXPECT_LT(Count(Image(ToolNextPage, false), 0x12345678u), 2500) << "round " << round;
    }
}

TEST_F(ButtonImagesTest, ThePageNumberTakesASmallerFontFromOneHundredOn) {
    RecordingRaster raster;
    // raster is declared first so that it outlives the scope that has it installed.
    platform::ScopedTextRaster installed(&raster);
    env.board->CurPage = 99;
    dm.DrawPageNumberButton();
    env.board->CurPage = 100;
    dm.DrawPageNumberButton();
    ASSERT_EQ(raster.calls.size(), 2u);
    EXPECT_EQ(raster.calls[0].text, "99");
    // Both heights are centred on a cell of 100 pixels: (100 - 90) / 2 = 5 for two digits and (100
    // - 60) / 2 = 20 for three.
    EXPECT_EQ(raster.calls[0].height, 90);
    EXPECT_EQ(raster.calls[0].y, 5);
    EXPECT_EQ(raster.calls[1].text, "100");
    EXPECT_EQ(raster.calls[1].height, 60);
    EXPECT_EQ(raster.calls[1].y, 20);
    EXPECT_EQ(raster.calls[1].x, (100 - 60) / 2) << "centred";
    // The ink lands at half resolution in the number's colour.
    EXPECT_EQ(Image(ToolPageNumber, false).Row(10)[10], 0xFF000000u);
}

TEST_F(ButtonImagesTest, TheRecordingButtonShowsMinutesAndSeconds) {
    RecordingRaster raster;
    platform::ScopedTextRaster installed(&raster);
    // The time counts in hundredths of a second: 12345 is 123 whole seconds, so 2 minutes and 3
    // seconds. The seconds are padded to two digits and stand below the minutes.
    dm.DrawRecButton(12345, false);
    ASSERT_EQ(raster.calls.size(), 2u);
    EXPECT_EQ(raster.calls[0].text, "2");
    EXPECT_EQ(raster.calls[0].y, 0);
    EXPECT_EQ(raster.calls[1].text, "03");
    EXPECT_EQ(raster.calls[1].y, 40);
}

TEST_F(ButtonImagesTest, TheDialogButtonShowsTheSharingStateOnlyWithASharing) {
    // Reads the pixel anew on each call, since every rebuild may change the image.
    const auto segment = [&] { return Image(ToolDialog, false).Row(46)[5]; };
    dm.BuildToolButtonImages();
    EXPECT_NE(segment(), 0xFF00C000u);
    FakeNet net;
    net.status = 3;  // connected, no peer group lit
    SetBoardNetServices(&net);
    dm.BuildToolButtonImages();
    // net is a local object, so it is taken out again before the test ends. The image keeps what
    // was drawn, and the checks can follow afterwards.
    SetBoardNetServices(nullptr);
    EXPECT_EQ(segment(), 0xFF00C000u);
    EXPECT_EQ(Image(ToolDialog, false).Row(42)[22], 0xFF00C000u);
}

TEST_F(ButtonImagesTest, ACustomButtonShowsWhatTheLayoutDialogDrawsAndItsHint) {
    FakeDialogs dialogs;
    platform::SlotOf<TToolButtonCatalogue>().installed = &dialogs;
    // The custom button takes list position 3. Its hint is found at that position, while its
    // images are looked up by the id 40.
    dm.ButtonIds[3] = 40;
    dm.BuildToolButtonImages();
    // The slot holds a pointer to a local object and must be emptied before dialogs goes out of
    // scope.
    platform::SlotOf<TToolButtonCatalogue>().installed = nullptr;
    EXPECT_EQ(Image(40, false).Row(25)[25], 0xFF000028u);
    EXPECT_EQ(Image(40, true).Row(0)[0], 0xFF000028u);
    EXPECT_EQ(dm.ButtonHints[3], "hint 40");
}

TEST_F(ButtonImagesTest, TheZoomButtonShowsTheZoomOnlyWhenItChanged) {
    dm.ShowToolButtons(true, true);
    const std::int64_t bars = Count(Image(ToolZoom, false), 0xFFFFFF00u);
    // Half the board's width and height in view changes the zoom, and its display adds 16 * 6 = 96
    // yellow pixels to the bars counted before.
    dm.ViewRect = {0, 0, 400, 300};
    dm.LayoutToolButtons();
    EXPECT_EQ(Count(Image(ToolZoom, false), 0xFFFFFF00u), bars + 16 * 6);
    // With the image wiped and the zoom unchanged, any yellow found after the next layout would
    // mean a needless redraw.
    Image(ToolZoom, false).Fill(0);
    dm.LayoutToolButtons();
    EXPECT_EQ(Count(Image(ToolZoom, false), 0xFFFFFF00u), 0) << "same look: not drawn again";
}

TEST_F(ButtonImagesTest, ButtonsAreDrawnOverTheBoardWhileShown) {
    // Without a backing picture the window only records the presented rectangles, and there would
    // be no pixels to look at.
    env.window.backing = std::make_unique<TImg>(IntRect{0, 0, 800, 600});
    dm.BarPosition = 0;
    dm.BuildToolButtonImages();
    dm.ShowToolButtons(true, true);
    dm.RenderPending();
    const IntRect r = dm.ButtonRects[0];
    EXPECT_NE(env.window.backing->Row(r.top + 25)[r.left + 25], 0u);
    // Hiding must also repaint the place the button covered, so the same pixel goes back to the
    // empty board's 0.
    dm.ShowToolButtons(false, true);
    dm.RenderPending();
    EXPECT_EQ(env.window.backing->Row(r.top + 25)[r.left + 25], 0u);
}

}  // namespace button_images_test
}  // namespace tallisk

namespace tallisk {
namespace {

// The first press on a running board redraws the page-number button once when the sharing pauses the
// peers' updates after the user's actions; without the pause, or on later presses, nothing.
TEST(FirstInputTest, TheFirstPressShowsThePausesFrameOnThePageNumberButtonOnce) {
    struct Case {
        std::int32_t pause;
        bool running;
        std::int32_t redraws;
    };
    // The first case is the one that redraws; each of the others takes away one condition, the
    // pause or the running board.
    for (const Case& c : {Case{3, true, 1}, Case{0, true, 0}, Case{3, false, 0}}) {
        SCOPED_TRACE(c.pause);
        test::EngineEnv env{400, 300};
        TQzExeDM& dm = env.engine;
        dm.ButtonCount = 1;
        dm.ButtonIds[0] = ToolPageNumber;
        dm.BarPosition = 11;
        dm.ButtonsShown = true;
        dm.LayoutToolButtons();
        TQzExeDM* kept = QzExeDM;
        // The global pointer leads to this pass's engine only while that engine lives, so the old
        // one is put back at the end of the pass.
        QzExeDM = &dm;
        TNetHostNone host;
        TBoardSettings settings;
        settings.NetPauseAfterAction = c.pause;
        TNetInstallation net(host, settings);
        BoardRunning = c.running;
        // Draws what the layout left pending before the count is taken, so that the difference
        // comes from the presses alone.
        dm.RenderPending();
        const std::int32_t before = env.window.repaints;
        net.Engine().NoteFirstInput();
        const std::int32_t first = env.window.repaints - before;
        net.Engine().NoteFirstInput();
        EXPECT_EQ(first, c.redraws);
        // The total over both presses still equals the first press's share, so the second added
        // nothing.
        EXPECT_EQ(env.window.repaints - before, c.redraws) << "a later press redrew it again";
        BoardRunning = 0;
        QzExeDM = kept;
    }
}

}  // namespace
}  // namespace tallisk
