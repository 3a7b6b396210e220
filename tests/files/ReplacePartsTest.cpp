/*
 * Runs AddOrReplaceParts on a three-page board with the command numbers 106, 109, 139 and 114.
 * Apart from 114, a case builds a target on the board and a parentless source that the test itself
 * owns, then hands both over as raw pointers. 106 returns the part that stands in the target's
 * place, while 109 and 139 change the target itself and 114 changes the part passed as source. The
 * results are read back from the board's parts, not just from the return value.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "FilesTestEnv.h"
#include "board/LayerStream.h"
#include "files/AddOrReplace.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// The constructor body runs after both members exist, and `request` is destroyed before `board`,
// so the raw Board pointer stays valid for the request's whole life.
class ReplacePartsTest : public FilesEnv {
protected:
    ReplacePartsTest() { request.Board = board.get(); }
    std::unique_ptr<TObj> board = NewBoard(800, 600, 3);
    TAddOrReplaceRequest request;
};

// The replacement takes the replaced part's name, its placements on every page and its position,
// and keeps the source's own scales.
TEST_F(ReplacePartsTest, ReplacementTakesTheNameAndEveryPlacementOfTheTarget) {
    TObj& old = NewPart(board.get(), "Old", KindControl, 50, 50);
    old.SetX(120);
    old.SetY(-40);
    // Copies the page 0 placement to the other two pages, so a replacement that carried over just
    // the first page fails the loop at the end.
    for (const std::size_t page : {1u, 2u})
        board->PageList[page].Placements.push_back(std::make_unique<TPlacement>(*old.FindPlacement(0)));
    auto source = std::make_unique<TObj>(nullptr, "New", KindControl, 0);
    // Size and scale differ from the target's, so each value checked below shows which side it
    // came from.
    source->Width = 30;
    source->Height = 20;
    source->SetScaleX(2.0);

    TObj* made = AddOrReplaceParts(request, source.get(), &old, 106, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, "Old");
    EXPECT_EQ(made->Width, 30);
    EXPECT_DOUBLE_EQ(made->X, 120);
    EXPECT_DOUBLE_EQ(made->Y, -40);
    EXPECT_DOUBLE_EQ(made->GetScaleX(), 2.0);
    for (const std::int32_t page : {0, 1, 2})
        EXPECT_NE(made->FindPlacement(page), nullptr) << "page " << page;
    ASSERT_EQ(board->Children.size(), 1u);
    EXPECT_EQ(board->Children[0].get(), made);
    EXPECT_EQ(hub.log.back(), "replaced Old Old");
}

// A board brought in from outside that replaces a part keeps its handwriting, as a picture part of
// the replacement.
TEST_F(ReplacePartsTest, AnOutsideBoardsHandwritingComesWithTheReplacement) {
    TObj& old = NewPart(board.get(), "Old", KindImage, 50, 50);
    auto source = std::make_unique<TObj>(nullptr, "Sheet", KindImage, 0);
    source->SetSize(300, 200, nullptr);
    LayerBuffer layer = NewLayerBuffer(30, 20, false);
    // One non-zero byte in an otherwise untouched layer is enough to count as handwriting.
    layer[0] = 150;
    WriteDrawData(*source, 0, 30, 20, layer.get());

    TObj* made = AddOrReplaceParts(request, source.get(), &old, 106, 0, 0);
    ASSERT_NE(made, nullptr);
    const bool inked = std::any_of(made->Children.begin(), made->Children.end(),
                                   [](const auto& child) { return child->Name.rfind("$DrawImage", 0) == 0; });
    EXPECT_TRUE(inked) << "the handwriting was lost";
}

// The target's picture becomes the source's page stretched to the target's size; a blank source clears
// it (the window's command 53 clears the selected part's picture so).
TEST_F(ReplacePartsTest, PictureIsReplacedByTheSourceDrawnToTheTargetsSize) {
    TObj& target = NewPart(board.get(), "Photo", KindImage, 40, 20);
    // The picture rectangles are centred on the origin: -20..20 by -10..10 is the target's full 40
    // x 20.
    TImg red(IntRect{-20, -10, 20, 10});
    red.Fill(0xFFFF0000u);
    target.KindData->SetPageImage(0, red, nullptr);
    auto source = std::make_unique<TObj>(nullptr, "Blue", KindImage, 0);
    source->SetSize(20, 10, nullptr);
    TImg blue(IntRect{-10, -5, 10, 5});
    blue.Fill(0xFF0000FFu);
    source->KindData->SetPageImage(0, blue, nullptr);

    EXPECT_EQ(AddOrReplaceParts(request, source.get(), &target, 109, 0, 0), nullptr);
    std::unique_ptr<TImg> shown = target.KindData->ReadPageImage(0, 40, 20);
    ASSERT_NE(shown, nullptr);
    // Two opposite corners and the centre: the 20 x 10 source drawn unstretched in the middle
    // would cover x 10..29 and y 5..14 and miss both corners.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{38, 18}, std::pair{20, 10}})
        EXPECT_EQ(shown->Row(y)[x], 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(target.Width, 40);

    auto blank = std::make_unique<TObj>(nullptr, "Image", KindImage, 0);
    AddOrReplaceParts(request, blank.get(), &target, 109, 0, 0);
    shown = target.KindData->ReadPageImage(0, 40, 20);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Row(10)[20] >> 24, 0u);
}

TEST_F(ReplacePartsTest, RenameTakesTheFirstTextLineMadeUniqueOrTheSourcesName) {
    TObj& target = NewPart(board.get(), "Target", KindControl, 10, 10);
    NewPart(board.get(), "Apple", KindControl, 10, 10);
    auto text = std::make_unique<TObj>(nullptr, "Label", KindText, 0);
    // Trimmed and cut at the line break this gives "Apple", which the sibling holds, so the new
    // name has to be "Apple" with something after it.
    text->SetText("  Apple \r\nsecond line");
    AddOrReplaceParts(request, text.get(), &target, 139, 0, 0);
    EXPECT_NE(target.Name, "Target");
    EXPECT_NE(target.Name, "Apple");  // a sibling bears it already
    EXPECT_EQ(target.Name.rfind("Apple", 0), 0u);

    auto plain = std::make_unique<TObj>(nullptr, "Pear", KindControl, 0);
    AddOrReplaceParts(request, plain.get(), &target, 139, 0, 0);
    EXPECT_EQ(target.Name, "Pear");
}

// With 114 there is no target, and a second call undoes the first.
TEST_F(ReplacePartsTest, LocalFlagOfThePartAloneIsSwitched) {
    TObj& group = NewPart(board.get(), "Group", KindControl, 10, 10);
    TObj& child = NewPart(&group, "Child", KindControl, 5, 5);
    AddOrReplaceParts(request, &group, nullptr, 114, 0, 0);
    EXPECT_TRUE(group.Local);
    EXPECT_FALSE(child.Local);
    AddOrReplaceParts(request, &group, nullptr, 114, 0, 0);
    EXPECT_FALSE(group.Local);
}

}  // namespace
}  // namespace tallisk::test
