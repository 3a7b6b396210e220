// Converting parts between kinds and telling a see-through image part.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PartsTestSupport.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// Checks when a part counts as a see-through image and what a change of kind keeps, drops and
// announces. The kind data is created by a registered factory inside each part, so the tests talk
// to it through two globals: the colour it paints with, and the list of pictures it is given.
// Converting to an image draws every page first and then stores one picture per page, which the
// list makes visible. The hub counts the notices of a replaced part.
std::uint32_t g_colour = 0;
struct Stored {
    std::int32_t page;
    std::uint32_t centre;
};
std::vector<Stored> g_stored;

// Fills its box with the current colour; records the pictures it is given.
struct BoxData final : TKindData {
    explicit BoxData(TObj& owner) : TKindData(owner) {}
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& t, std::int32_t, double, double,
              TObj*) override {
        const IntRect box = CentredRect(Owner().Width, Owner().Height);
        // Pixels outside the image's own rectangle have no memory behind them, so the clip is cut
        // to it first.
        const IntRect area = Intersect(clip, image.PlaceRect);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                // Each target pixel is mapped back into the part's own coordinates, so a scaled or
                // turned box is filled without gaps.
                const double lx = t.InverseX(x, y), ly = t.InverseY(x, y);
                if (lx >= box.left && lx < box.right && ly >= box.top && ly < box.bottom)
                    image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left] = g_colour;
            }
    }
    void SetPageImage(std::int32_t page, const TImg& image, TObj*) override {
        g_stored.push_back({page, image.PixelAt(0, 0)});
    }
};

struct ReplacedHub final : TChangeHubNone {
    int replaced = 0;
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj*) override {
        // A notice counts only if it names both parts and page -1, so a half-filled one would show
        // up as a missing count.
        replaced += oldPart && newPart && page == -1;
    }
};

class ChangeKindTest : public ::testing::Test {
protected:
    ChangeKindTest() {
        for (std::int32_t kind : {KindImage, KindImage8, KindExe})
            RegisterKindData(
                kind, [](TObj& o) -> std::unique_ptr<TKindData> { return std::make_unique<BoxData>(o); });
        SetChangeHub(&hub);
        // The root needs a part file of its own because the conversion test writes and checks a
        // stream in it.
        root.PFile = FileM->NewPFile("");
        root.PFile->Owner = &root;
        // The list is global and would otherwise still hold the pictures of an earlier test.
        g_stored.clear();
    }
    ~ChangeKindTest() override {
        // The hub is a member of the fixture, so the global pointer must be cleared before it is
        // destroyed.
        SetChangeHub(nullptr);
        for (std::int32_t kind : {KindImage, KindImage8, KindExe}) UnregisterKindData(kind);
    }
    TObj* Part(std::int32_t kind) {
        TObj* part = new TObj(&root, "P", kind, 0);
        part->Width = 4;
        part->Height = 4;
        return part;
    }

    PartsEnv env;
    ReplacedHub hub;
    TObj root{nullptr, "Board", KindControl, 0};
};

TEST_F(ChangeKindTest, FullyTransparentOnlyForImagesWithoutVisiblePixels) {
    TObj* image = Part(KindImage);
    g_colour = 0x00FFFFFF;  // colour without alpha
    EXPECT_TRUE(image->IsImageFullyTransparent(false));
    // Alpha 1 of 255 with black is the faintest visible pixel, and it is enough to make the answer
    // false.
    g_colour = 0x01000000;
    EXPECT_FALSE(image->IsImageFullyTransparent(false));
    g_colour = 0;
    new TObj(image, "kid", KindControl, 0);
    // With true, having a child is enough to count as not see-through; with false, the children
    // are ignored.
    EXPECT_FALSE(image->IsImageFullyTransparent(true));
    EXPECT_TRUE(image->IsImageFullyTransparent(false));
    EXPECT_FALSE(root.IsImageFullyTransparent(false));  // no parent
    // The colour is still 0 here, so it is the kind alone that makes this false.
    EXPECT_FALSE(Part(KindExe)->IsImageFullyTransparent(false));
}

// Image kinds share the same kind data. The object must survive by address, and nobody is told of
// a replacement.
TEST_F(ChangeKindTest, BetweenImageCodesOnlyTheCodeChanges) {
    TObj* image = Part(KindImage);
    TKindData* data = image->KindData.get();
    image->ChangeKind(KindImage8, nullptr);
    EXPECT_EQ(image->Kind, KindImage8);
    EXPECT_EQ(image->KindData.get(), data);
    EXPECT_EQ(hub.replaced, 0);
}

TEST_F(ChangeKindTest, BecomingAnImageKeepsWhatThePartShowedOnEveryPage) {
    TObj* exe = Part(KindExe);
    // A second page, so that the conversion has two pictures to make.
    exe->PageList.emplace_back();
    new TObj(exe, "stroke", KindPen, 0);
    new TObj(exe, "label", KindControl, 0);
    {
        // Puts content into the part's main stream, so that the size of 0 found later proves a
        // removal. The block closes the file object before the conversion starts.
        TVFile main(root.PFile.get(), exe->GetStreamName("!0"));
        main.WriteInt(7);
    }
    g_colour = 0xFF112233;
    exe->ChangeKind(KindImage, nullptr);
    EXPECT_EQ(exe->Kind, KindImage);
    ASSERT_EQ(g_stored.size(), 2u);  // one picture per page, drawn from the snapshot
    EXPECT_EQ(g_stored[1].page, 1);
    EXPECT_EQ(g_stored[0].centre, 0xFF112233u);
    ASSERT_EQ(exe->Children.size(), 1u);  // pen strokes leave; other children stay
    EXPECT_EQ(exe->Children[0]->Name, "label");
    EXPECT_EQ(TVFile(root.PFile.get(), exe->GetStreamName("!0")).GetSize(), 0);
    EXPECT_EQ(hub.replaced, 1);
}

}  // namespace
}  // namespace tallisk::test
