/*
 * Code 111 of AddOrReplaceParts takes parts out of their container and puts them on the board, and
 * these tests hold it to that. Each test builds a small tree of parts, makes one call and reads
 * the placement lists to see what is shown where. Expected positions come from carrying a child's
 * own position through the scale and offset of the containers above it. The request points at a
 * board, so a test with a board of its own must set request.Board before the call.
 */
#include <memory>
#include <string>
#include <vector>

#include "FilesTestEnv.h"
#include "files/AddOrReplace.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

class AddOrReplacePlaceTest : public FilesEnv {
protected:
    AddOrReplacePlaceTest() { request.Board = board.get(); }

    static TObj& At(TObj* parent, const std::string& name, std::int8_t kind, double x, double y) {
        TObj& part = NewPart(parent, name, kind, 10, 10);
        part.SetX(x);
        part.SetY(y);
        return part;
    }
    // Names keep the order of the placement list, so a comparison checks order as well as
    // membership. The page must exist, as the index is not checked.
    static std::vector<std::string> Shown(const TObj& part, std::int32_t page = 0) {
        std::vector<std::string> names;
        for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements)
            names.push_back(placement->Child ? placement->Child->Name : "?");
        return names;
    }
    // Null means not shown on that page; the part may still be among the children.
    static TObj* ShownNamed(const TObj& part, const std::string& name, std::int32_t page = 0) {
        for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child && placement->Child->Name == name) return placement->Child;
        return nullptr;
    }

    std::unique_ptr<TObj> board = NewBoard(200, 100, 3);
    TAddOrReplaceRequest request;
};

// A container with a picture of its own keeps it and its pen strokes; a transparent one is dissolved.
// Either way its content children land on the board where they showed, draggable.
TEST_F(AddOrReplacePlaceTest, ContentChildrenLeaveTheirContainer) {
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        auto page = NewBoard(200, 100);
        request.Board = page.get();
        TObj& box = NewPart(page.get(), "Box", KindImage, 40, 40);
        // Without this picture the box is the transparent container that gets dissolved.
        if (visible) {
            TImg red(IntRect{-20, -20, 20, 20});
            red.Fill(0xFFFF0000u);
            box.KindData->SetPageImage(0, red, nullptr);
        }
        box.SetX(30);
        box.SetY(10);
        At(&box, "Apple", KindControl, 5, -5);
        At(&box, "Stroke", KindPen, 0, 0);

        TObj* made = AddOrReplaceParts(request, &box, page.get(), 111, 0, 0);
        TObj* apple = ShownNamed(*page, "Apple");
        ASSERT_NE(apple, nullptr);
        EXPECT_EQ(apple->Parent, page.get());
        // The box stands at (30, 10) and Apple at (5, -5) inside it, which gives (35, 5) on the
        // board.
        EXPECT_DOUBLE_EQ(apple->X, 35);
        EXPECT_DOUBLE_EQ(apple->Y, 5);
        EXPECT_EQ(apple->Settings.DragByte() & 0x0F, 4);
        if (visible) {
            EXPECT_EQ(made, &box);
            EXPECT_EQ(Shown(*page), (std::vector<std::string>{"Box", "Apple"}));
            EXPECT_EQ(Shown(box), (std::vector<std::string>{"Stroke"}));
        } else {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(Shown(*page), (std::vector<std::string>{"Apple"}));
        }
    }
}

// A group of pen strokes alone moves itself to the board as a copy.
TEST_F(AddOrReplacePlaceTest, GroupOfPenStrokesMovesItself) {
    TObj& group = At(board.get(), "Group", KindControl, 0, 0);
    At(&group, "Stroke", KindPen, 0, 0);
    TObj* made = AddOrReplaceParts(request, &group, nullptr, 111, 0, 0);
    ASSERT_NE(made, nullptr);
    // One placement, and it is the copy's: the original group has left the page.
    ASSERT_EQ(board->PageList[0].Placements.size(), 1u);
    EXPECT_EQ(board->PageList[0].Placements[0]->Child, made);
    ASSERT_EQ(made->PageList[0].Placements.size(), 1u);
    EXPECT_EQ(made->PageList[0].Placements[0]->Child->Name, "Stroke");
}

// A part nested two levels deep reaches the board with the size it showed at, on every page where it
// showed, and leaves its parent.
TEST_F(AddOrReplacePlaceTest, NestedPartMovesToTheBoardKeepingItsLookOnEveryPage) {
    TObj& outer = At(board.get(), "Outer", KindControl, 10, 0);
    outer.Width = outer.Height = 60;
    outer.SetScaleX(2.0);
    outer.SetScaleY(2.0);
    // Copied after position and scale are set, so that page 2 shows Outer just as page 0 does.
    board->PageList[2].Placements.push_back(std::make_unique<TPlacement>(*outer.FindPlacement(0)));
    TObj& middle = At(&outer, "Middle", KindControl, 0, 0);
    middle.Width = middle.Height = 40;
    TObj& inner = At(&middle, "Inner", KindControl, 5, 5);
    inner.Lock = true;

    TObj* made = AddOrReplaceParts(request, &inner, nullptr, 111, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent, board.get());
    EXPECT_TRUE(made->Lock);
    EXPECT_EQ(Shown(middle), std::vector<std::string>{});
    for (const std::int32_t page : {0, 2}) {
        SCOPED_TRACE(page);
        const TPlacement* placement = made->FindPlacement(page);
        ASSERT_NE(placement, nullptr);
        // Inner's (5, 5) passes through Middle unchanged, is doubled by Outer to (10, 10) and
        // moved by Outer's (10, 0), giving (20, 10). The scale is 2 * 1 * 1.
        EXPECT_NEAR(placement->X, 20, 1e-9);
        EXPECT_NEAR(placement->Y, 10, 1e-9);
        EXPECT_NEAR(placement->ScaleX, 2, 1e-9);
        EXPECT_NEAR(placement->ScaleY, 2, 1e-9);
    }
    // Outer was never shown on page 1, so the moved part must not appear there.
    EXPECT_EQ(made->FindPlacement(1), nullptr);
}

}  // namespace
}  // namespace tallisk::test
