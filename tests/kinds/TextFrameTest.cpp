#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "TextPartEnv.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A 200 x 100 text part drawn into a 400 x 200 view centred on it (view pixel = part position).
class TextFrameTest : public test::TextPartEnv {
protected:
    TextFrameTest() {
        part->Width = 200;
        part->Height = 100;
        Data().Page0Frame = std::make_unique<TTextBkColorData>();
    }

    TTextBkColorData& Frame() { return *Data().Page0Frame; }
    std::int32_t DrawInto(TImg& target) {
        return Data().DrawFrameAndBackground(target, TObjMatrix::Identity(), 255);
    }
    static std::uint32_t At(const TImg& view, int x, int y) {
        return view.Row(y - view.PlaceRect.top)[x - view.PlaceRect.left];
    }

    TImg view{400, 200};
};

TEST_F(TextFrameTest, PercentMarginsGrowTheBackground) {
    Frame().BkType = static_cast<std::int32_t>(0xFF000001u);
    Frame().BkColor = static_cast<std::int32_t>(kBlue);
    Frame().FrameAddSizeL = Frame().FrameAddSizeR = Frame().FrameAddSizeT = Frame().FrameAddSizeB =
        0x1000000 + 50;
    EXPECT_EQ(DrawInto(view), 255);
    // "50%" on every side of 200 x 100: R is 300 x 150, from (-150, -75).
    EXPECT_EQ(At(view, -150, -75), kBlue);
    EXPECT_EQ(At(view, 149, 74), kBlue);
    EXPECT_EQ(At(view, -151, 0), 0u);
    EXPECT_EQ(At(view, 0, 75), 0u);
}

TEST_F(TextFrameTest, ShadowWithoutBackgroundShowsOutsideAWhiteBox) {
    Frame().ShadowLength = 5;
    Frame().ShadowColor = static_cast<std::int32_t>(kBlack);
    DrawInto(view);
    EXPECT_EQ(At(view, 0, 0), kWhite);
    EXPECT_EQ(At(view, 99, 49), kWhite);
    EXPECT_EQ(At(view, 102, 0), kBlack);  // right band
    EXPECT_EQ(At(view, 0, 52), kBlack);   // bottom band
    EXPECT_EQ(At(view, 102, -48), 0u);    // above the shadow's top
    EXPECT_EQ(At(view, -98, 52), 0u);     // left of the shadow
}

TEST_F(TextFrameTest, RoundedFrameCutsTheBackgroundCorners) {
    Frame().BkType = static_cast<std::int32_t>(0xFF000001u);
    Frame().BkColor = static_cast<std::int32_t>(kRed);
    Frame().FrameType = 1;
    Frame().FrameLineSize = 2;
    Frame().FrameLineRSize = 10;
    Frame().FrameColor1 = static_cast<std::int32_t>(kBlack);
    DrawInto(view);
    EXPECT_EQ(At(view, -100, -50), 0u);
    EXPECT_EQ(At(view, 99, 49), 0u);
    EXPECT_EQ(At(view, 0, -50), kBlack);
    EXPECT_EQ(At(view, 0, -49), kBlack);
    EXPECT_EQ(At(view, 0, -48), kRed);
    EXPECT_EQ(At(view, -100, 0), kBlack);
    EXPECT_EQ(At(view, 0, 0), kRed);
}

TEST_F(TextFrameTest, FrameLinesWriteTheirColoursWithoutBlending) {
    TImg image(IntRect{0, 0, 20, 20});
    image.Fill(kRed);
    // Style 2 at width 3: one line each of colour 1, colour 2, colour 1.
    TTextObjData::DrawFrameLine(image, IntRect{0, 0, 20, 20}, 2, 3, 0, kBlack, 0);
    EXPECT_EQ(image.Row(10)[0], kBlack);
    EXPECT_EQ(image.Row(10)[1], kRed);  // colour 0 leaves the background showing
    EXPECT_EQ(image.Row(10)[2], kBlack);
    EXPECT_EQ(image.Row(10)[3], kRed);
    TTextObjData::DrawFrameLine(image, IntRect{0, 0, 20, 20}, 2, 3, 0, kBlack, 0x80FFFFFFu);
    EXPECT_EQ(image.Row(10)[1], 0x80FFFFFFu);  // replaced, not blended
    EXPECT_EQ(image.Row(18)[10], 0x80FFFFFFu);

    // Graded from colour 1 outside to colour 2 inside.
    TTextObjData::DrawFrameLine(image, IntRect{0, 0, 20, 20}, 7, 5, 0, 0xFF000000u, 0xFF0000FFu);
    EXPECT_EQ(image.Row(10)[0], 0xFF000000u);
    EXPECT_EQ(image.Row(10)[2], 0xFF00007Fu);
    EXPECT_EQ(image.Row(10)[4], 0xFF0000FFu);
}

// The largest picture asked of the allocator while it is installed; pictures over 64 MB are refused,
// as a machine without that much free memory refuses them.
std::size_t largestPicture = 0;
void* BoundedPixels(std::size_t bytes) {
    largestPicture = std::max(largestPicture, bytes);
    return bytes > (std::size_t{64} << 20) ? nullptr : std::calloc(bytes, 1);
}

TEST_F(TextFrameTest, WideMarginsDrawnFarSmallerNeedNoPictureOfTheirFullSize) {
    // Margins of 20000 pixels around 200 x 100 make a frame of 40200 x 40100, shown 402 times
    // smaller in a 100 x 100 view, as the frame dialog's preview shows it.
    Frame().BkType = static_cast<std::int32_t>(0xFF000001u);
    Frame().BkColor = static_cast<std::int32_t>(kWhite);
    Frame().FrameAddSizeL = Frame().FrameAddSizeR = Frame().FrameAddSizeT = Frame().FrameAddSizeB = 20000;
    Frame().FrameType = 1;
    Frame().FrameLineSize = 3;
    Frame().FrameColor1 = static_cast<std::int32_t>(kRed);
    constexpr double k = 402;
    const TObjMatrix small{{k, 0, 0, 0, k, 0, 1 / k, 0, 0, 0, 1 / k, 0}};
    TImg preview(100, 100);
    largestPicture = 0;
    const PixelAllocFn previous = SetPixelAllocatorForTest(BoundedPixels);
    Data().DrawFrameAndBackground(preview, small, 255);
    SetPixelAllocatorForTest(previous);
    EXPECT_LE(largestPicture, std::size_t{1} << 20);
    EXPECT_EQ(At(preview, 0, 0), kWhite);
    EXPECT_EQ(At(preview, 30, -20), kWhite);
    // The frame is at least a line of the view's pixels at the edge.
    const std::uint32_t edge = At(preview, -50, 0);
    EXPECT_GE((edge >> 16) & 0xFF, 0x80u) << std::hex << edge;
    EXPECT_LT((edge >> 8) & 0xFF, 0x80u) << std::hex << edge;
}

// A text part whose background is a picture part of its own.
class PictureBackgroundTest : public TextFrameTest {
protected:
    PictureBackgroundTest() { RegisterImageKind(); }
    ~PictureBackgroundTest() override {
        root.reset();
        UnregisterKindData(KindImage);
    }
};

TEST_F(PictureBackgroundTest, APictureBackgroundOfAWideFrameIsRenderedOnlyWhereItShows) {
    // Margins of 5000 pixels make a frame of 10200 x 10100 whose background is a green picture
    // part, seen through a 400 x 200 view at its middle.
    TObj& sky = *new TObj(part, "Sky", KindImage, 0);
    sky.SetSize(8, 8, nullptr);
    // Green with a red left half.
    TImg green(8, 8);
    green.Fill(0xFF00FF00u);
    green.FillRect(IntRect{-4, -4, 0, 4}, kRed);
    sky.KindData->SetPageImage(0, green, nullptr);
    Frame().BkType = static_cast<std::int32_t>(0xFF000002u);
    Frame().BkName = u"Sky";
    Frame().BkColor = static_cast<std::int32_t>(kWhite);
    Frame().FrameAddSizeL = Frame().FrameAddSizeR = Frame().FrameAddSizeT = Frame().FrameAddSizeB = 5000;
    largestPicture = 0;
    const PixelAllocFn previous = SetPixelAllocatorForTest(BoundedPixels);
    DrawInto(view);
    SetPixelAllocatorForTest(previous);
    EXPECT_LE(largestPicture, std::size_t{4} << 20);
    // The middle, where the two halves blend, is covered.
    EXPECT_EQ(At(view, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(At(view, -199, 99) >> 24, 0xFFu);
    // Views off the middle show the picture where the whole frame has it: red on the frame's left
    // side, green on its right side (each of the 8 columns spans 1275 pixels).
    for (const auto& [left, colour] : {std::pair{-3300, kRed}, std::pair{3100, 0xFF00FF00u}}) {
        TImg side(IntRect{left, -50, left + 200, 50});
        DrawInto(side);
        EXPECT_EQ(At(side, left, 0), colour) << left;
        EXPECT_EQ(At(side, left + 199, 49), colour) << left;
    }
}

TEST_F(TextFrameTest, TextAlphaComesFromThePagesRecord) {
    Frame().BkType = 0x40000000;
    part->PageList.resize(3);
    EXPECT_EQ(DrawInto(view), 0x40);
    part->CurPage = 1;  // a middle page without a record of its own: page 0's serves
    EXPECT_EQ(DrawInto(view), 0x40);
    Data().OtherPageFrame = std::make_unique<TTextBkColorData>();
    EXPECT_EQ(DrawInto(view), 0xFF);
    part->CurPage = 0;
    Data().ClearFrames();
    EXPECT_EQ(DrawInto(view), 255);
}

TEST_F(TextFrameTest, CoverAndBackgroundColours) {
    Data().Page0Frame.reset();
    Data().SetCoverColor(0, static_cast<std::int32_t>(0xFFC0C0C0u));
    ASSERT_TRUE(Data().Page0Frame && Data().OtherPageFrame);
    EXPECT_EQ(Data().Page0Frame->BkType, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(Data().Page0Frame->BkColor), 0xFFC0C0C0u);
    EXPECT_EQ(DrawInto(view), 0);  // the card hides the text
    EXPECT_EQ(At(view, 0, 0), 0xFFC0C0C0u);

    Data().SetBackgroundColor(static_cast<std::int32_t>(kBlue));
    EXPECT_EQ(static_cast<std::uint32_t>(Data().OtherPageFrame->BkType), 0xFF000001u);
    EXPECT_EQ(static_cast<std::uint32_t>(Data().OtherPageFrame->BkColor), kBlue);
    EXPECT_EQ(DrawInto(view), 255);
}

}  // namespace
}  // namespace tallisk
