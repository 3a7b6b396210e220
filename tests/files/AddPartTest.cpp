/*
 * AddOrReplaceParts is checked here for bringing one part onto a board or into a given parent:
 * where it lands, at what scale, under which name and what it displaces. The expected numbers
 * treat a window point (x, y) as (x - 400, 300 - y) on the 800 by 600 board, whose origin is its
 * centre with Y up. Sources made by Free have no parent and stay owned by the test, while the call
 * returns the copy it placed, or null when it made none. The hub's log tells what was recorded and
 * in which order.
 */
#include <cmath>
#include <memory>

#include "FilesTestEnv.h"
#include "files/AddOrReplace.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"

namespace tallisk::test {
namespace {

class AddPartTest : public FilesEnv {
protected:
    AddPartTest() { ShowWhole(request, *board); }
    // The caller must keep the returned pointer alive through the call, since AddOrReplaceParts is
    // only handed the raw pointer.
    std::unique_ptr<TObj> Free(const std::string& name, std::int8_t kind, std::int32_t w, std::int32_t h) {
        auto part = std::make_unique<TObj>(nullptr, name, kind, 0);
        part->Width = w;
        part->Height = h;
        return part;
    }

    std::unique_ptr<TObj> board = NewBoard(800, 600);
    TAddOrReplaceRequest request;
};

TEST_F(AddPartTest, NullSourceChangesNothing) {
    // Set first so that a value left over from elsewhere cannot decide the last check, which wants
    // 0 after the early return too.
    AddingOrReplacing = 0;
    EXPECT_EQ(AddOrReplaceParts(request, nullptr, nullptr, AddCopy, 400, 300), nullptr);
    EXPECT_TRUE(board->Children.empty());
    EXPECT_TRUE(hub.log.empty());
    EXPECT_EQ(AddingOrReplacing, 0);
}

TEST_F(AddPartTest, FreePartIsCopiedToTheWindowPointWithHubEntriesInOrder) {
    auto source = Free("Pic", KindControl, 100, 50);
    TObj* copy = AddOrReplaceParts(request, source.get(), nullptr, AddCopy, 500, 250);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source.get());
    EXPECT_EQ(copy->Parent, board.get());
    EXPECT_EQ(source->Parent, nullptr);
    // Window point (500, 250) gives 500 - 400 = 100 and 300 - 250 = 50.
    EXPECT_DOUBLE_EQ(copy->X, 100);
    EXPECT_DOUBLE_EQ(copy->Y, 50);
    EXPECT_NE(copy->FindPlacement(0), nullptr);
    // The dash stands for the missing former part, as nothing was replaced. The new part is
    // recorded before its placements and its move.
    EXPECT_EQ(hub.log, (std::vector<std::string>{"replaced - Pic", "placements Pic", "moved Pic"}));
    EXPECT_EQ(AddingOrReplacing, 0);
    EXPECT_EQ(SuppressLayerOverlay, 0);
}

TEST_F(AddPartTest, UnknownCodeAddsAsTheCopyCodeDoes) {
    auto source = Free("Pic", KindControl, 10, 10);
    TObj* copy = AddOrReplaceParts(request, source.get(), nullptr, 104, 400, 300);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent, board.get());
}

TEST_F(AddPartTest, ALauncherAddedAsALinkShowsTheShortcutMarkAndOtherCodesLeaveItsIcon) {
    for (const std::int32_t code : {static_cast<std::int32_t>(AddWithShortcutMark), static_cast<std::int32_t>(AddCopy)}) {
        SCOPED_TRACE(code);
        auto source = Free("Link", KindExe, 40, 40);
        auto* exe = dynamic_cast<TExeObjData*>(source->KindData.get());
        ASSERT_NE(exe, nullptr);
        TImg icon(IntRect{-20, -20, 20, 20});
        icon.Fill(0xFFFF0000u);
        exe->SetImage(&icon);
        TObj* copy = AddOrReplaceParts(request, source.get(), nullptr, code, 400, 300);
        ASSERT_NE(copy, nullptr);
        auto* placed = dynamic_cast<TExeObjData*>(copy->KindData.get());
        ASSERT_NE(placed, nullptr);
        std::unique_ptr<TImg> shown = placed->LoadImage(IntRect{0, 0, 40, 40});
        ASSERT_TRUE(shown);
        // The mark: a black border and the arrow in the bottom-left corner.
        const bool marked = shown->Row(0)[20] == 0xFF000000u;
        // The sampled pixel is in the middle of the top row, so it is black only if the border was
        // drawn; otherwise the red icon reaches the edge.
        EXPECT_EQ(marked, code == AddWithShortcutMark);
        // This point lies inside the border and away from the arrow's corner. Only the red channel
        // is tested, with some slack, instead of an exact colour.
        EXPECT_EQ(((shown->Row(30)[30] >> 16) & 0xFF) >= 0xF0, true) << "the icon itself changed";
    }
}

TEST_F(AddPartTest, LargePartShrinksUniformlyAndStaysOnTheBoard) {
    auto source = Free("Wide", KindControl, 1000, 200);
    TObj* copy = AddOrReplaceParts(request, source.get(), nullptr, AddCopy, 790, 0);
    ASSERT_NE(copy, nullptr);
    // The width decides: 800 / 1000 = 0.8, while the height alone would allow 600 / 200 = 3. Both
    // axes take the smaller factor.
    EXPECT_NEAR(copy->ScaleX, 0.8, 1e-9);
    EXPECT_NEAR(copy->ScaleY, 0.8, 1e-9);
    EXPECT_NEAR(copy->X, 0, 1e-9);  // 400 wide on the board, clamped to the left and right edges
    // Window row 0 is the board's top edge at 300, and the shrunk part is 160 high, so its centre
    // is held 80 below that edge.
    EXPECT_NEAR(copy->Y, 300 - 80, 1e-9);
}

TEST_F(AddPartTest, OddBoardWidthClampsToTheTruncatedHalf) {
    board->Width = 801;
    auto source = Free("P", KindControl, 100, 100);
    TObj* copy = AddOrReplaceParts(request, source.get(), nullptr, AddCopy, 2000, 300);
    ASSERT_NE(copy, nullptr);
    // 801 / 2 is cut to 400, and half the part's width is 50, which gives 350. An untruncated half
    // would give 350.5.
    EXPECT_DOUBLE_EQ(copy->X, 400 - 50);
}

TEST_F(AddPartTest, ChildNotShownOnTheCurrentPageIsShownWithoutCopy) {
    board->InsertPage(1, "", -1);
    TObj& child = NewPart(board.get(), "Child", KindControl, 20, 20);
    // The switch comes after the child is made, so the child has its placement on page 0 and none
    // on page 1.
    board->CurPage = 1;
    board->PagePos = 1;
    const std::size_t children = board->Children.size();
    // Null here does not mean that nothing happened: no copy was made, but the child gained a
    // placement.
    EXPECT_EQ(AddOrReplaceParts(request, &child, nullptr, AddCopy, 400, 300), nullptr);
    EXPECT_EQ(board->Children.size(), children);
    EXPECT_NE(child.FindPlacement(1), nullptr);
    EXPECT_EQ(hub.log.front(), "placements Child");
}

TEST_F(AddPartTest, PartDroppedOnItselfAddsACopyBesideIt) {
    TObj& child = NewPart(board.get(), "Child", KindControl, 20, 20);
    TObj* copy = AddOrReplaceParts(request, &child, &child, AddCopy, 400, 300);
    ASSERT_NE(copy, nullptr);
    // The part is both source and target, yet the copy becomes its sibling on the board and not
    // its own child, so it needs a different name.
    EXPECT_EQ(copy->Parent, board.get());
    EXPECT_NE(copy->Name, child.Name);
}

TEST_F(AddPartTest, PenPartReplacesThePenPartOnThePage) {
    NewPart(board.get(), "Pen", KindPen, 20, 20);
    NewPart(board.get(), "Image", KindImage, 20, 20);
    auto pen = Free("Pen", KindPen, 20, 20);
    TObj* copy = AddOrReplaceParts(request, pen.get(), nullptr, AddCopy, 400, 300);
    ASSERT_NE(copy, nullptr);
    // Two children before, one copy added and the old pen part removed: it leaves the board's
    // children and not just the page.
    EXPECT_EQ(board->Children.size(), 2u);
    std::int32_t pens = 0, images = 0;
    for (const auto& placement : board->PageList[0].Placements) {
        pens += placement->Child == copy;
        images += placement->Child->Kind == KindImage;
    }
    EXPECT_EQ(pens, 1);
    EXPECT_EQ(images, 1);
}

TEST_F(AddPartTest, SoundInARecordingTakesTheFirstFreeSoundName) {
    TObj& recording = NewPart(board.get(), "Rec", KindRecording, 64, 64);
    NewPart(&recording, "Sound", KindSound, 64, 64);
    NewPart(&recording, "Sound_0", KindSound, 64, 64);
    auto sound = Free("Voice", KindSound, 64, 64);
    TObj* copy = AddOrReplaceParts(request, sound.get(), &recording, AddCopy, 400, 300);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent, &recording);
    // "Sound" and "Sound_0" are taken, so the next number is used; the source's own name "Voice"
    // is dropped.
    EXPECT_EQ(copy->Name, "Sound_1");
}

TEST_F(AddPartTest, CentreCodePutsThePartAtItsNewParentsCentre) {
    TObj& group = NewPart(board.get(), "Group", KindControl, 200, 200);
    // Moves the group off the board's centre, so that a copy put at the board's centre by mistake
    // would not read as 0 in the group's frame.
    group.SetX(100);
    auto source = Free("P", KindControl, 10, 10);
    TObj* copy = AddOrReplaceParts(request, source.get(), &group, AddAtCentreAndSelect, 700, 500);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent, &group);
    EXPECT_DOUBLE_EQ(copy->X, 0);
    EXPECT_DOUBLE_EQ(copy->Y, 0);
}

TEST_F(AddPartTest, PartLeavingARotatedScaledGroupKeepsItsLook) {
    TObj& group = NewPart(board.get(), "Group", KindControl, 200, 200);
    group.SetScaleX(2);
    group.SetScaleY(2);
    group.SetAngle(0.5);
    TObj& inner = NewPart(&group, "Inner", KindImage, 10, 10);
    TObj* copy = AddOrReplaceParts(request, &inner, board.get(), AddCopy, 400, 300);
    ASSERT_NE(copy, nullptr);
    // The inner part has scale 1 and no turn of its own, so on the board it must take over the
    // group's 2 and 0.5 to look the same. The angle's sign is left open.
    EXPECT_NEAR(copy->ScaleX, 2, 1e-9);
    EXPECT_NEAR(copy->ScaleY, 2, 1e-9);
    EXPECT_NEAR(std::fabs(copy->Angle), 0.5, 1e-9);
}

// The factors are the board's size over the picture's: 800 / width and 600 / height.
struct StretchCase {
    std::int32_t width, height;
    double sx, sy;
};
class BackgroundStretch : public AddPartTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(BackgroundStretch, PictureIsStretchedOverTheBoard) {
    const StretchCase c = GetParam();
    auto picture = Free("Pic", KindImage, c.width, c.height);
    TObj* copy = AddOrReplaceParts(request, picture.get(), nullptr, AddAsBackground, 10, 10);
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->ScaleX, c.sx);
    EXPECT_DOUBLE_EQ(copy->ScaleY, c.sy);
    EXPECT_DOUBLE_EQ(copy->X, 0);
    EXPECT_DOUBLE_EQ(copy->Y, 0);
    EXPECT_TRUE(IsBackgroundPart(*copy));
}
// In the second case the factors differ, 800 / 800 = 1 and 600 / 400 = 1.5, so a stretch that kept
// the proportions would fail.
INSTANTIATE_TEST_SUITE_P(Sizes, BackgroundStretch,
                         ::testing::Values(StretchCase{1600, 1200, 0.5, 0.5}, StretchCase{800, 400, 1, 1.5}));

TEST_F(AddPartTest, NewBackgroundReplacesTheOldOneBehindEveryOtherPart) {
    NewPart(board.get(), "Front", KindControl, 10, 10);
    auto a = Free("A", KindImage, 100, 100);
    auto b = Free("B", KindImage, 100, 100);
    ASSERT_NE(AddOrReplaceParts(request, a.get(), nullptr, AddAsBackground, 0, 0), nullptr);
    TObj* second = AddOrReplaceParts(request, b.get(), nullptr, AddAsBackground, 0, 0);
    ASSERT_NE(second, nullptr);
    // "Front" and the second background remain; the first background is gone from the page.
    ASSERT_EQ(board->PageList[0].Placements.size(), 2u);
    // Index 0 is the rearmost place. "Front" was added before either background and still comes
    // after it.
    EXPECT_EQ(board->PageList[0].Placements[0]->Child, second);
    EXPECT_EQ(board->PageList[0].Placements[1]->Child->Name, "Front");
}

}  // namespace
}  // namespace tallisk::test
