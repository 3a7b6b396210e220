#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FilesTestEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "board/QzExeRunLink.h"
#include "files/AddOrReplace.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

constexpr std::uint32_t Red = 0xFFFF0000u;
constexpr std::uint32_t Blue = 0xFF0000FFu;

class AddOrReplaceDrawTest : public FilesEnv {
protected:
    AddOrReplaceDrawTest() { request.Board = board.get(); }

    // An image part of one colour under the parent, its centre at (x, y) of the parent's frame (Y up).
    static TObj& Painted(TObj* parent, const std::string& name, std::int32_t width, std::int32_t height,
                         std::uint32_t colour, double x = 0, double y = 0) {
        TObj& part = NewPart(parent, name, KindImage, width, height);
        TImg picture(IntRect{-(width / 2), -(height / 2), width - width / 2, height - height / 2});
        picture.Fill(colour);
        part.KindData->SetPageImage(0, picture, nullptr);
        part.SetX(x);
        part.SetY(y);
        return part;
    }
    static std::uint32_t PixelOf(TObj& part, std::int32_t x, std::int32_t y) {
        std::unique_ptr<TImg> shown = part.KindData->ReadPageImage(part.CurPage, part.Width, part.Height);
        return shown ? shown->Row(y)[x] : 0;
    }
    static std::size_t PlacedOn(const TObj& part, std::int32_t page = 0) {
        return part.PageList[static_cast<std::size_t>(page)].Placements.size();
    }

    std::unique_ptr<TObj> board = NewBoard(80, 60);
    TAddOrReplaceRequest request;
};

// The children are painted into the part's own picture where they showed; a child that sticks out
// first grows the part, so nothing is cut off.  The children leave the page.
TEST_F(AddOrReplaceDrawTest, ChildrenArePaintedIntoThePartWhichGrowsToHoldThem) {
    TObj& frame = Painted(board.get(), "Frame", 40, 20, Red);
    Painted(&frame, "Inside", 10, 10, Blue, 5, 0);    // frame x 0..10, y -5..5
    Painted(&frame, "Outside", 10, 10, Blue, 25, 0);  // frame x 20..30: past the right edge

    EXPECT_EQ(AddOrReplaceParts(request, &frame, board.get(), 108, 0, 0), nullptr);
    EXPECT_EQ(frame.Kind, KindImage);
    EXPECT_EQ(frame.Width, 50);
    EXPECT_EQ(frame.Height, 20);
    EXPECT_EQ(PlacedOn(frame), 0u);
    // The box now runs from x -20 to 30 of the former frame: pixel column = x + 20.
    for (const auto& [x, colour] : std::vector<std::pair<std::int32_t, std::uint32_t>>{
             {2, Red}, {19, Red}, {22, Blue}, {29, Blue}, {35, Red}, {42, Blue}, {49, Blue}})
        EXPECT_EQ(PixelOf(frame, x, 10), colour) << "column " << x;
    EXPECT_EQ(PixelOf(frame, 22, 2), Red);  // above the inside child
    // The whole part is recorded first, then each child taken off, last first.
    ASSERT_GE(hub.log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(hub.log.end() - 3, hub.log.end()),
              (std::vector<std::string>{"replaced Frame Frame", "replaced Outside -", "replaced Inside -"}));
}

// "背景色を透明" on a launcher: its icon loses the board's background colour and it stays a launcher.
TEST_F(AddOrReplaceDrawTest, ALaunchersIconLosesItsBackgroundAndItStaysALauncher) {
    TObj& launcher = NewPart(board.get(), "Link", KindExe, 20, 20);
    auto* exe = dynamic_cast<TExeObjData*>(launcher.KindData.get());
    ASSERT_NE(exe, nullptr);
    TImg icon(IntRect{-10, -10, 10, 10});
    icon.Fill(0xFFFFFFFFu);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) icon.Row(y)[x] = Red;
    exe->SetImage(&icon);
    RemovePartBackground(launcher, 1, true);
    EXPECT_EQ(launcher.Kind, KindExe);
    std::unique_ptr<TImg> shown = exe->LoadImage(IntRect{0, 0, 20, 20});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Row(1)[1] >> 24, 0u) << "the white background stayed";
    // The icon is stored coded: its red comes back within a step.
    const std::uint32_t middle = shown->Row(10)[10];
    EXPECT_EQ(middle >> 24, 0xFFu);
    EXPECT_GE((middle >> 16) & 0xFF, 0xF8u);
    EXPECT_LE(middle & 0xFFFF, 0x0808u);
}

// On the board every part of the current page becomes the board's picture, at the board's size.
TEST_F(AddOrReplaceDrawTest, PartsOfTheBoardBecomeItsPicture) {
    Painted(board.get(), "Left", 20, 20, Red, -20, 0);
    Painted(board.get(), "Right", 20, 20, Blue, 20, 0);

    AddOrReplaceParts(request, board.get(), nullptr, 108, 0, 0);
    EXPECT_EQ(board->Kind, KindImage);
    EXPECT_EQ(board->Width, 80);
    EXPECT_EQ(board->Height, 60);
    EXPECT_EQ(PlacedOn(*board), 0u);
    EXPECT_EQ(PixelOf(*board, 20, 30), Red);
    EXPECT_EQ(PixelOf(*board, 60, 30), Blue);
    EXPECT_EQ(PixelOf(*board, 40, 5) >> 24, 0u);
}

// A part painted into a parent that is not the board grows the parent to hold it, then leaves it.
TEST_F(AddOrReplaceDrawTest, PartPaintedIntoItsParentGrowsTheParent) {
    TObj& parent = Painted(board.get(), "Parent", 40, 20, Red);
    TObj& dot = Painted(&parent, "Dot", 10, 10, Blue, 20, 0);  // x 15..25

    EXPECT_EQ(AddOrReplaceParts(request, &dot, nullptr, 103, 0, 0), nullptr);
    EXPECT_EQ(parent.Width, 45);
    EXPECT_EQ(PlacedOn(parent), 0u);
    // The new box runs from x -20 to 25 of the former parent.
    EXPECT_EQ(PixelOf(parent, 10, 10), Red);
    EXPECT_EQ(PixelOf(parent, 36, 10), Blue);
    EXPECT_EQ(PixelOf(parent, 44, 10), Blue);
    EXPECT_EQ(PixelOf(parent, 42, 2) >> 24, 0u);  // the grown corner beside the dot stays clear
}

// On the board the part is clipped to the board's box and reaches every background image part of the
// page at that part's own resolution.
TEST_F(AddOrReplaceDrawTest, PartPaintedIntoTheBoardReachesItsBackgroundParts) {
    TObj& back = Painted(board.get(), "Back", 160, 120, 0xFFFFFFFFu);
    back.SetScaleX(0.5);
    back.SetScaleY(0.5);
    back.Settings.DragByte() = 7;
    TObj& front = Painted(board.get(), "Front", 20, 20, 0xFFFFFFFFu);  // not a background part
    TObj& dot = Painted(board.get(), "Dot", 10, 10, Blue, 40, 0);      // board x 35..45: half outside

    AddOrReplaceParts(request, &dot, nullptr, 103, 0, 0);
    EXPECT_EQ(board->Width, 80);
    EXPECT_EQ(board->Kind, KindImage);
    EXPECT_EQ(PixelOf(*board, 77, 30), Blue);
    EXPECT_EQ(PixelOf(*board, 70, 30) >> 24, 0u);
    // Background picture: twice the board's resolution, so the dot covers columns 150..159.
    EXPECT_EQ(PixelOf(back, 155, 60), Blue);
    EXPECT_EQ(PixelOf(back, 140, 60), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOf(front, 10, 10), 0xFFFFFFFFu);
    ASSERT_EQ(PlacedOn(*board), 2u);
    EXPECT_EQ(board->PageList[0].Placements[0]->Child, &back);
    EXPECT_EQ(board->PageList[0].Placements[1]->Child, &front);
}

// The layer byte a pixel of one colour leaves on an empty layer.
std::uint8_t Ink(std::uint32_t colour) { return BlendStampPixel(0, colour, 255); }

// A part painted in front lands in the current page's pen layer at the layer's resolution, next to what
// was drawn there, and leaves the page.
TEST_F(AddOrReplaceDrawTest, PartPaintedInFrontLandsInThePenLayerAtItsResolution) {
    for (const std::int32_t factor : {1, 2}) {
        SCOPED_TRACE(factor);
        auto page = NewBoard(80, 60);
        request.Board = page.get();
        const std::int32_t w = 80 * factor;
        const std::int32_t h = 60 * factor;
        LayerBuffer drawn = NewLayerBuffer(w, h, false);
        drawn[0] = 200;
        WriteDrawData(*page, 0, w, h, drawn.get());
        TObj& keep = Painted(page.get(), "Keep", 10, 10, Red, -30, 0);
        Painted(page.get(), "Dot", 10, 10, Blue, 20, 10);  // board x 15..25, y -15..-5 (Y down)

        EXPECT_EQ(AddOrReplaceParts(request, page->PageList[0].Placements[1]->Child, nullptr, 102, 0, 0),
                  nullptr);
        std::int32_t lw = 0;
        std::int32_t lh = 0;
        LayerBuffer layer = ReadDrawData(*page, 0, lw, lh);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(lw, w);
        const auto at = [&](std::int32_t x, std::int32_t y) {
            return layer[std::size_t(y * factor * w + x * factor)];
        };
        EXPECT_EQ(layer[0], 200);
        EXPECT_EQ(at(60, 20), Ink(Blue));
        EXPECT_EQ(at(56, 16), Ink(Blue));
        EXPECT_EQ(at(50, 20), 0);
        EXPECT_EQ(at(60, 30), 0);
        EXPECT_EQ(at(10, 30), 0);  // the part left on the page is not drawn
        ASSERT_EQ(PlacedOn(*page), 1u);
        EXPECT_EQ(page->PageList[0].Placements[0]->Child, &keep);
        EXPECT_EQ(hub.log.back(), "replaced Dot -");
    }
}

// With the board as the part, everything on its current page becomes drawing and leaves the page; the
// board's own picture stays the page under the layer.
TEST_F(AddOrReplaceDrawTest, EverythingOnTheBoardsPageBecomesDrawing) {
    board->ChangeKind(KindImage, nullptr);
    TImg grey(IntRect{-40, -30, 40, 30});
    grey.Fill(0xFF808080u);
    board->KindData->SetPageImage(0, grey, nullptr);
    Painted(board.get(), "Left", 10, 10, Red, -20, 0);
    Painted(board.get(), "Right", 10, 10, Blue, 20, 0);

    EXPECT_EQ(AddOrReplaceParts(request, board.get(), nullptr, 107, 0, 0), nullptr);
    std::int32_t w = 0;
    std::int32_t h = 0;
    LayerBuffer layer = ReadDrawData(*board, 0, w, h);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(w, 80);
    EXPECT_EQ(layer[std::size_t(30 * w + 20)], Ink(Red));
    EXPECT_EQ(layer[std::size_t(30 * w + 60)], Ink(Blue));
    EXPECT_EQ(layer[std::size_t(30 * w + 40)], 0);
    EXPECT_EQ(layer[std::size_t(5 * w + 5)], 0);
    EXPECT_EQ(PlacedOn(*board), 0u);
    EXPECT_EQ(PixelOf(*board, 40, 30), 0xFF808080u);
    ASSERT_GE(hub.log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(hub.log.end() - 2, hub.log.end()),
              (std::vector<std::string>{"replaced Right -", "replaced Left -"}));
}

class PageToPartTest : public AddOrReplaceDrawTest {
protected:
    PageToPartTest() {
        board->ChangeKind(KindImage, nullptr);
        TImg grey(IntRect{-40, -30, 40, 30});
        grey.Fill(Grey);
        board->KindData->SetPageImage(0, grey, nullptr);
        board->Text = "total = 1";
    }
    // A layer of the given size with one green stroke pixel at (x, y).
    void DrawGreen(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
        LayerBuffer layer = NewLayerBuffer(w, h, false);
        layer[std::size_t(y * w + x)] = PackLayerPixel(3, 0, 3, 0);
        WriteDrawData(*board, 0, w, h, layer.get());
    }
    bool LayerEmpty() {
        std::int32_t w = 0;
        std::int32_t h = 0;
        return ReadDrawData(*board, 0, w, h) == nullptr;
    }
    static TObj* ChildNamed(const TObj& part, const std::string& name) {
        for (const auto& child : part.Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
    static constexpr std::uint32_t Grey = 0xFF808080u;
    static constexpr std::uint32_t Green = 0xFF00FF00u;
};

// The page's picture, parts and drawing move into one "PageImage" part; the page is left empty.  A
// part still shown on another page keeps its expression there.
TEST_F(PageToPartTest, PageWithPartsAndDrawingBecomesOnePart) {
    board->InsertPage(1, "", -1);
    TObj& shared = Painted(board.get(), "Shared", 10, 10, Red, -20, 0);
    shared.Text = "a = 2";
    board->PageList[1].Placements.push_back(std::make_unique<TPlacement>(*shared.FindPlacement(0)));
    TObj& locked = Painted(board.get(), "Locked", 10, 10, Blue, 20, 0);
    locked.Lock = true;
    DrawGreen(80, 60, 10, 10);

    TObj* made = AddOrReplaceParts(request, board.get(), nullptr, 110, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, "PageImage");
    EXPECT_EQ(made->Text, "total = 1");
    EXPECT_EQ(made->Settings.DragByte() & 0x0F, 4);
    ASSERT_EQ(PlacedOn(*board), 1u);
    EXPECT_EQ(board->PageList[0].Placements[0]->Child, made);
    EXPECT_EQ(PixelOf(*made, 40, 30), Grey);
    EXPECT_EQ(PixelOf(*board, 40, 30) >> 24, 0u);
    EXPECT_TRUE(LayerEmpty());

    TObj* sharedCopy = ChildNamed(*made, "Shared");
    TObj* lockedCopy = ChildNamed(*made, "Locked");
    TObj* drawing = ChildNamed(*made, "$DrawImage");
    ASSERT_NE(sharedCopy, nullptr);
    ASSERT_NE(lockedCopy, nullptr);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(sharedCopy->Text, "a = 2");
    EXPECT_TRUE(lockedCopy->Lock);
    EXPECT_EQ(shared.Text, "a = 2");  // still shown on page 1
    EXPECT_EQ(board->PageList[1].Placements[0]->Child, &shared);
    EXPECT_EQ(PixelOf(*drawing, 10, 10), Green);
    EXPECT_EQ(PixelOf(*drawing, 11, 10) >> 24, 0u);
}

// A page with drawing only becomes a part at the layer's resolution, shown back at the board's scale.
TEST_F(PageToPartTest, PageWithDrawingOnlyKeepsTheLayersResolution) {
    DrawGreen(160, 120, 30, 20);

    TObj* made = AddOrReplaceParts(request, board.get(), nullptr, 110, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width, 160);
    EXPECT_EQ(made->Height, 120);
    EXPECT_DOUBLE_EQ(made->GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(made->GetScaleY(), 0.5);
    EXPECT_EQ(PixelOf(*made, 30, 20), Green);
    EXPECT_EQ(PixelOf(*made, 100, 100), Grey);
    EXPECT_TRUE(made->Children.empty());
    EXPECT_EQ(PixelOf(*board, 40, 30) >> 24, 0u);
    EXPECT_TRUE(LayerEmpty());
}

}  // namespace
}  // namespace tallisk::test
