// The play button and page slider of a part with several pages.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/ObjInternal.h"

namespace tallisk::test {
namespace {

// Checks the play button and page slider that UpdatePageControls and ConfigurePageControls create,
// refresh and remove on a part. The fixture builds a 200 by 100 part with three pages of equal
// time; its tests call those methods, then look the controls up by name and compare their
// placements page by page. The slider runs from X -4 on the first page to 68 on the last, and the
// page times set the stops between. A separate test compares single pixels of the pictures drawn
// by the Make functions.
class PageControls : public ::testing::Test {
protected:
    PageControls() {
        root = std::make_unique<TObj>(nullptr, "Root", KindControl, 0);
        part = new TObj(root.get(), "P", KindControl, 0);
        part->Width = 200;
        part->Height = 100;
        // Set before the inserts, because InsertPage fills PageTimes from this default.
        part->Settings.SetDefaultPageTime(1000);
        part->AssignPageIds();
        part->InsertPage(1, "", part->NewPageId());
        part->InsertPage(2, "", part->NewPageId());
    }
    TObj* Child(const std::string& name) {
        for (const auto& child : part->Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
    const TPlacement* PlacementOf(TObj* child, int page) {
        // The page must be below the page count, since the index is not checked here; a child
        // without a placement on that page gives null.
        for (const auto& p : part->PageList[static_cast<std::size_t>(page)].Placements)
            if (p->Child == child) return p.get();
        return nullptr;
    }
    // Declared before root, so the objects are destroyed while the environment still exists.
    PartsEnv env;
    std::unique_ptr<TObj> root;
    TObj* part = nullptr;
};

TEST_F(PageControls, CreatePlacesButtonAndSliderOnEveryPage) {
    TObj::UpdatePageControls(*part, true, false, nullptr);
    TObj* play = Child("$Play");
    TObj* slider = Child("$PageSlider");
    ASSERT_TRUE(play);
    ASSERT_TRUE(slider);
    EXPECT_EQ(play->X, -68);
    EXPECT_EQ(play->Y, -84);
    EXPECT_EQ(play->Settings.Bytes[5], 0x30);
    EXPECT_EQ(play->ExprSource, "BtnImage@P=@@e;");
    EXPECT_EQ(slider->Settings.Bytes[5], 0x50);
    EXPECT_EQ(slider->Settings.MouseJumpPage(), -5);
    EXPECT_EQ(slider->Memo.rfind("ﾍﾟｰｼﾞｽﾗｲﾀﾞｰはﾄﾞﾗｯｸﾞで親のﾍﾟｰｼﾞを変更します。\n\n", 0), 0u);
    // The track is 72 long, and the last page's own time does not count: page 1 starts after 1000
    // of 2000, so it sits at -4 + 72 / 2 = 32.
    const double wantX[] = {-4, 32, 68};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const TPlacement* s = PlacementOf(slider, page);
        const TPlacement* b = PlacementOf(play, page);
        ASSERT_TRUE(s);
        ASSERT_TRUE(b);
        EXPECT_EQ(s->X, wantX[page]);
        EXPECT_EQ(s->Y, -84);
        EXPECT_EQ(b->X, -68);
    }
    EXPECT_EQ(slider->X, -4);
    TObj* button = play->Children.empty() ? nullptr : play->Children[0].get();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Name, "BtnImage");
    EXPECT_EQ(button->PageCount(), 2);
}

TEST_F(PageControls, ScaledPartGetsControlsOfTheSameScreenSize) {
    part->ScaleX = 2;
    part->ScaleY = -2;
    TObj::UpdatePageControls(*part, true, false, nullptr);
    TObj* play = Child("$Play");
    ASSERT_TRUE(play);
    // The controls take the inverse of the part's scale without its sign, so -2 also gives 0.5.
    EXPECT_EQ(play->GetScaleX(), 0.5);
    EXPECT_EQ(play->GetScaleY(), 0.5);
    // -100 + 0.5 * 32 and -50 - 0.5 * 32 - 2
    EXPECT_EQ(play->X, -84);
    EXPECT_EQ(play->Y, -68);
}

TEST_F(PageControls, CreateBetweenPagesMovesToTheWholePage) {
    part->PagePos = 1.5;
    part->CurPage = 1;
    TObj::UpdatePageControls(*part, true, false, nullptr);
    EXPECT_EQ(part->PagePos, 1);
    TObj* slider = Child("$PageSlider");
    ASSERT_TRUE(slider);
    // 32 is the stop of page 1; a slider left at position 1.5 would be halfway to 68, at 50.
    EXPECT_EQ(slider->X, 32);
}

TEST_F(PageControls, PageTimesSetTheTrackAndRefreshFollowsThem) {
    TObj::UpdatePageControls(*part, true, false, nullptr);
    part->PageTimes = std::vector<std::int32_t>{3000, 1000, 1000};
    TObj::ConfigurePageControls(*part, false, false, nullptr);
    TObj* slider = Child("$PageSlider");
    ASSERT_TRUE(slider);
    // Page 1 starts after 3000 of the 4000 that count, so the slider moves 54 along the track, to
    // 50.
    EXPECT_EQ(PlacementOf(slider, 1)->X, -4 + 72 * 3000 / 4000);
    EXPECT_EQ(PlacementOf(slider, 2)->X, 68);
}

TEST_F(PageControls, ZeroPageTimesKeepTheTrack) {
    // The times before the last page add up to 0, so there is no ratio to use: page 1 stays at the
    // start and the last page still gets the end.
    part->PageTimes = std::vector<std::int32_t>{0, 0, 0};
    TObj::UpdatePageControls(*part, true, false, nullptr);
    TObj* slider = Child("$PageSlider");
    ASSERT_TRUE(slider);
    EXPECT_EQ(PlacementOf(slider, 0)->X, -4);
    EXPECT_EQ(PlacementOf(slider, 1)->X, -4);
    EXPECT_EQ(PlacementOf(slider, 2)->X, 68);
}

TEST_F(PageControls, ClickModeSetsMouseModeAndRemovesControls) {
    TObj::UpdatePageControls(*part, true, false, nullptr);
    TObj::ConfigurePageControls(*part, true, false, nullptr);
    EXPECT_EQ(part->GetMouseMode(), 1);
    EXPECT_FALSE(Child("$Play"));
    EXPECT_FALSE(Child("$PageSlider"));
}

TEST_F(PageControls, RefreshWithoutControlsOrRemoveOnBarePartDoNothing) {
    // The third argument asks for removal here, while the next call only refreshes; neither may
    // create a child.
    TObj::UpdatePageControls(*part, false, true, nullptr);
    TObj::ConfigurePageControls(*part, false, false, nullptr);
    EXPECT_TRUE(part->Children.empty());
}

TEST_F(PageControls, DeletingAPageInRunModeRefreshesTheSlider) {
    TObj::ConfigurePageControls(*part, false, true, nullptr);
    EXPECT_EQ(part->GetMouseMode(), 0);
    {
        ScopedBoardRunning running;
        part->DeletePage(2, nullptr);
    }
    TObj* slider = Child("$PageSlider");
    ASSERT_TRUE(slider);
    ASSERT_EQ(part->PageCount(), 2);
    // Page 1 was the middle stop at 32 and is now the last page, so its placement must move to the
    // end of the track.
    EXPECT_EQ(PlacementOf(slider, 1)->X, 68);
}

// Pixel at the given row and column of the picture.
std::uint32_t Pixel(const TImg& image, std::int32_t column, std::int32_t row) {
    // Counts from the corner of PlaceRect, so the tests need not know where the picture is placed.
    return image.PixelAt(image.PlaceRect.left + column, image.PlaceRect.top + row);
}

TEST(PageControlPictures, ExpectedPixels) {
    using namespace parts_internal;
    const TImg face = MakeButtonFace();
    EXPECT_EQ(Pixel(face, 0, 0), 0x40808080u);
    // On the diagonal the border covers 0 to 5 and 58 to 63, with the lighter fill from 6 to 57.
    EXPECT_EQ(Pixel(face, 6, 6), 0x40E0E0E0u);
    EXPECT_EQ(Pixel(face, 57, 57), 0x40E0E0E0u);
    EXPECT_EQ(Pixel(face, 58, 58), 0x40808080u);
    const TImg play = MakePlaySymbol();
    // Row y = 0 (index 32) runs from x = -23 to 22; row y = -23 (index 9) from -23 to -24: empty.
    EXPECT_EQ(Pixel(play, 32 - 23, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(play, 32 + 22, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(play, 32 + 23, 32), 0u);
    // The right end moves in by 2 for each row away from the middle: 22 at y = 0, 20 at y = -1.
    EXPECT_EQ(Pixel(play, 32 + 20, 32 - 1), 0x4000C000u);
    EXPECT_EQ(Pixel(play, 32 + 21, 32 - 1), 0u);
    EXPECT_EQ(Pixel(play, 32 - 23, 9), 0u);
    const TImg pause = MakePauseSymbol();
    EXPECT_EQ(Pixel(pause, 32 - 16, 32 - 20), 0x4000C000u);
    EXPECT_EQ(Pixel(pause, 32 - 5, 32 + 17), 0x4000C000u);
    // -4 lies in the gap between the bars; the left one ends at -5 and the right one covers 3.
    EXPECT_EQ(Pixel(pause, 32 - 4, 32), 0u);
    EXPECT_EQ(Pixel(pause, 32 + 3, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(pause, 32 + 3, 32 + 18), 0u);
    const TImg handle = MakeSliderHandle();
    EXPECT_EQ(Pixel(handle, 0, 0), 0x40808080u);
    EXPECT_EQ(Pixel(handle, 32, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(handle, 32 - 23, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(handle, 32 + 22, 32), 0x4000C000u);
    EXPECT_EQ(Pixel(handle, 32 + 23, 32), 0x40E0E0E0u);
    EXPECT_EQ(Pixel(handle, 32 - 23, 32 - 1), 0x40E0E0E0u);
}

}  // namespace
}  // namespace tallisk::test
