// Baking a part's scale or rotation into its content, children, connectors and placements.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace bake_test {

// Gives parts a scale or an angle, bakes it, and checks that the box, the content, the children,
// the connectors and the placements on other pages change so that the part still looks the same.
// BakeScaleOrRotation works on one part and takes true for scale, false for rotation;
// BakeScaleIntoSize also goes down the tree. Image and text parts get a probe as their kind data,
// which records the matrix and sizes a bake hands to the content. The fixture registers that probe
// before a test creates its parts.
constexpr double kPi = std::numbers::pi;

// Kind data that records what a bake hands it.
struct BakeProbe final : TKindData {
    explicit BakeProbe(TObj& owner) : TKindData(owner) {}
    // The matrix that leads from new local points back to old ones, with the new size of the box.
    struct Transformed {
        TObjMatrix k;
        std::int32_t w, h;
    };
    std::vector<Transformed> transforms;
    std::vector<std::pair<std::int32_t, std::int32_t>> fonts;
    // Stands for a text that is fitted to its box. A test clears it to see that the bake then
    // leaves the text alone.
    bool fit = true;
    int relayouts = 0;
    void Transform(const TObjMatrix& k, std::int32_t w, std::int32_t h) override {
        transforms.push_back({k, w, h});
    }
    void ScaleFontsToSize(std::int32_t w, std::int32_t h, TObj*) override { fonts.emplace_back(w, h); }
    bool FitToText() const override { return fit; }
    void MarkForRelayout() override { ++relayouts; }
};
std::unique_ptr<TKindData> MakeProbe(TObj& owner) { return std::make_unique<BakeProbe>(owner); }
// The cast is valid only for image and text parts made while the probe is registered; control
// parts have no probe.
BakeProbe& Probe(TObj& part) { return static_cast<BakeProbe&>(*part.KindData); }

class Bake : public ::testing::Test {
protected:
    Bake() {
        for (std::int32_t kind : {KindImage, KindText}) RegisterKindData(kind, &MakeProbe);
    }
    ~Bake() override {
        // The registry outlives the test, so the probe must not stay behind for later tests.
        for (std::int32_t kind : {KindImage, KindText}) UnregisterKindData(kind);
    }
    PartsEnv env;
    Fakes fakes;
    TObj root{nullptr, "R", KindControl, 0};

    TObj* Child(TObj& parent, std::int32_t kind, int w, int h, double x = 0, double y = 0) {
        TObj* part = new TObj(&parent, "p", kind, 0);
        part->Width = w;
        part->Height = h;
        part->SetX(x);
        part->SetY(y);
        return part;
    }
    // A second page of `parent` where `part` has a placement with these values.
    static TPlacement& PlaceOnNewPage(TObj& parent, TObj& part, double sx, double sy, double angle) {
        parent.InsertPage(parent.PageCount(), "", parent.NewPageId());
        auto p = std::make_unique<TPlacement>();
        p->Child = &part;
        p->ScaleX = sx;
        p->ScaleY = sy;
        p->Angle = angle;
        auto& list = parent.PageList.back().Placements;
        list.push_back(std::move(p));
        // The pointer was moved into the list, so the result is taken from there. It refers to the
        // heap object and stays valid if the list grows.
        return *list.back();
    }
};

// Size takes over the scale: 100 x 2 is 200 and 50 x 3 is 150, and both scales return to 1. The
// matrix is the inverse, 1/2 and 1/3 on the diagonal, with no shift because the content scales
// about its centre.
TEST_F(Bake, ScaleIntoAnImage) {
    TObj* part = Child(root, KindImage, 100, 50);
    part->SetScaleX(2);
    part->SetScaleY(3);
    part->BakeScaleOrRotation(true, nullptr);
    EXPECT_EQ(part->Width, 200);
    EXPECT_EQ(part->Height, 150);
    EXPECT_EQ(part->ScaleX, 1);
    EXPECT_EQ(part->ScaleY, 1);
    EXPECT_EQ(part->FindPlacement(0)->ScaleX, 1);
    ASSERT_EQ(Probe(*part).transforms.size(), 1u);
    const auto& t = Probe(*part).transforms[0];
    EXPECT_DOUBLE_EQ(t.k.m[0], 0.5);
    EXPECT_DOUBLE_EQ(t.k.m[4], 1.0 / 3);
    EXPECT_EQ(t.k.m[1], 0);
    EXPECT_EQ(t.k.m[2], 0);
    EXPECT_EQ(t.k.m[3], 0);
    EXPECT_EQ(t.k.m[5], 0);
    EXPECT_EQ(t.w, 200);
    EXPECT_EQ(t.h, 150);
}

// With scale 1 and angle 0 the content must not be touched at all, since even an identity
// transform would be recorded here.
TEST_F(Bake, NothingToBake) {
    TObj* part = Child(root, KindImage, 100, 50);
    part->BakeScaleOrRotation(true, nullptr);
    part->BakeScaleOrRotation(false, nullptr);
    EXPECT_TRUE(Probe(*part).transforms.empty());
    EXPECT_EQ(part->Width, 100);
}

// One box serves all pages, so it grows by the largest scale, here 4, and that page ends at
// magnitude 1. The first page shows 40 x 0.5 = 20, the same as 10 x 2 before. The sign of the
// mirrored page is kept.
TEST_F(Bake, ScaleKeepsTheLargestPageAtOne) {
    TObj* part = Child(root, KindImage, 10, 10);
    part->SetScaleX(2);
    TPlacement& other = PlaceOnNewPage(root, *part, -4, 1, 0);
    part->BakeScaleOrRotation(true, nullptr);
    EXPECT_DOUBLE_EQ(part->ScaleX, 0.5);  // nx = 2 / 4
    EXPECT_DOUBLE_EQ(part->FindPlacement(0)->ScaleX, 0.5);
    EXPECT_DOUBLE_EQ(other.ScaleX, -1);  // -4 x 0.5 / 2
    EXPECT_DOUBLE_EQ(other.ScaleY, 1);
    EXPECT_EQ(part->Width, 40);  // trunc(2 x 10 / 0.5 + 0.5)
    EXPECT_EQ(part->Height, 10);
}

TEST_F(Bake, RotationGrowsTheBoxToTheTurnedContent) {
    TObj* part = Child(root, KindImage, 100, 100);
    part->SetAngle(kPi / 4);
    TPlacement& other = PlaceOnNewPage(root, *part, 1, 1, kPi / 2);
    part->BakeScaleOrRotation(false, nullptr);
    // A square of 100 turned by 45 degrees spans 100 x (cos + sin) = 141.42, rounded up to 142 so
    // that no content is cut off.
    EXPECT_EQ(part->Width, 142);
    EXPECT_EQ(part->Height, 142);
    EXPECT_EQ(part->Angle, 0);
    // The other page gives up the angle that went into the content: 90 minus 45 degrees leaves 45.
    EXPECT_NEAR(other.Angle, kPi / 4, 1e-12);
    EXPECT_NEAR(other.ScaleX, 1, 1e-12);
    EXPECT_NEAR(other.ScaleY, 1, 1e-12);
    ASSERT_EQ(Probe(*part).transforms.size(), 1u);
    // K turns new local points back into the old frame: the old frame's x axis runs along
    // (cos, -sin) of the new one, so the new point (1, 0) came from (cos, sin).
    const auto& k = Probe(*part).transforms[0].k.m;
    const double c = std::cos(kPi / 4);
    EXPECT_NEAR(k[0], c, 1e-12);
    EXPECT_NEAR(k[3], c, 1e-12);
    EXPECT_NEAR(k[1], -c, 1e-12);
    EXPECT_NEAR(k[4], c, 1e-12);
}

TEST_F(Bake, ChildrenAndConnectorsFollowTheContent) {
    TObj* part = Child(root, KindControl, 40, 40);
    TObj* child = Child(*part, KindControl, 10, 10, 10, 0);
    TObj* mirrored = Child(*part, KindImage, 10, 10, 0, 5);
    // A mirrored child checks that the bake composes whole matrices and not single scale values.
    mirrored->SetScaleX(-1);
    auto port = std::make_unique<TConnector>();
    port->Owner = part;
    port->RelX = 3;
    port->RelY = -1;
    part->Connectors.push_back(std::move(port));
    part->SetScaleX(2);
    part->SetScaleY(2);
    part->BakeScaleOrRotation(true, nullptr);

    EXPECT_EQ(part->Width, 80);
    const TPlacement& p = *child->FindPlacement(0);
    EXPECT_DOUBLE_EQ(p.X, 20);
    EXPECT_DOUBLE_EQ(p.ScaleX, 2);
    EXPECT_DOUBLE_EQ(p.ScaleY, 2);
    EXPECT_DOUBLE_EQ(child->X, 20);  // the page was applied
    const TPlacement& q = *mirrored->FindPlacement(0);
    EXPECT_DOUBLE_EQ(q.Y, 10);
    // The child's scales of -1 and 1 doubled are -2 and 2. They come back as 2 and -2 with a half
    // turn, which is the same matrix because the half turn negates both axes.
    EXPECT_NEAR(q.ScaleX, 2, 1e-12);
    EXPECT_NEAR(q.ScaleY, -2, 1e-12);
    EXPECT_NEAR(q.Angle, kPi, 1e-12);
    EXPECT_DOUBLE_EQ(part->Connectors[0]->RelX, 6);
    EXPECT_DOUBLE_EQ(part->Connectors[0]->RelY, -2);
}

// A scale of zero or nearly zero would leave no box. The size therefore has a lower limit, 1 for
// the image and 8 for the control, and the scale still returns to 1.
TEST_F(Bake, VanishingScaleStillGivesABox) {
    TObj* part = Child(root, KindImage, 100, 50);
    part->SetScaleX(0);
    part->BakeScaleOrRotation(true, nullptr);
    EXPECT_EQ(part->Width, 1);
    EXPECT_EQ(part->Height, 50);
    EXPECT_EQ(part->ScaleX, 1);
    TObj* control = Child(root, KindControl, 100, 50);
    control->SetScaleX(1e-9);
    control->BakeScaleOrRotation(true, nullptr);
    EXPECT_EQ(control->Width, 8);
}

// Text grows by one factor on both axes, the larger scale of 2, giving 60 x 40. The height was not
// scaled before, so ScaleY drops to 20 / 40 = 0.5 and the text still shows 20 high.
TEST_F(Bake, TextBakesItsLargerScaleUniformly) {
    TObj* text = Child(root, KindText, 30, 20);
    text->SetScaleX(2);
    text->BakeScaleIntoSize(nullptr);
    EXPECT_EQ(text->Width, 60);
    EXPECT_EQ(text->Height, 40);
    EXPECT_DOUBLE_EQ(text->ScaleX, 1);
    EXPECT_DOUBLE_EQ(text->ScaleY, 0.5);  // height before / height after
    EXPECT_EQ(Probe(*text).fonts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{60, 40}}));
    EXPECT_EQ(Probe(*text).relayouts, 1);
}

TEST_F(Bake, TextBakesNothingWhenOnlyShrunkOnOneAxisOrNotFitted) {
    TObj* text = Child(root, KindText, 30, 20);
    // The larger scale is still the 1 on the other axis, so there is nothing to bake and the 0.5
    // remains.
    text->SetScaleY(0.5);
    text->BakeScaleIntoSize(nullptr);
    EXPECT_EQ(text->Width, 30);
    EXPECT_EQ(text->Height, 20);
    EXPECT_DOUBLE_EQ(text->ScaleY, 0.5);

    TObj* loose = Child(root, KindText, 30, 20);
    Probe(*loose).fit = false;
    loose->SetScaleX(3);
    loose->BakeScaleIntoSize(nullptr);
    EXPECT_EQ(loose->Width, 30);
    EXPECT_EQ(Probe(*loose).relayouts, 0);
}

// Starting at the root, the walk reaches the control and the text inside it.
TEST_F(Bake, IntoSizeVisitsControlsAndKeepsMirroring) {
    TObj* outer = Child(root, KindControl, 20, 20);
    outer->SetScaleX(-2);
    TObj* inner = Child(*outer, KindText, 10, 10);
    inner->SetScaleY(3);
    TObj* image = Child(root, KindImage, 10, 10);
    image->SetScaleX(2);
    root.BakeScaleIntoSize(nullptr);
    EXPECT_EQ(outer->Width, 40);
    // The size takes the magnitude 2 and the sign stays behind as scale -1, so the part remains
    // mirrored.
    EXPECT_DOUBLE_EQ(outer->ScaleX, -1);
    // The larger scale of the text is 3, so its height goes from 10 to 30.
    EXPECT_EQ(inner->Height, 30);
    EXPECT_EQ(image->Width, 10);  // not a kind that bakes into its size
}

// These connectors are not in the part's own list and are reached only through the service. The
// bake takes entries from the front and stops at the first one with another owner, so the later
// entry keeps its 2 although the part owns it.
TEST_F(Bake, SavedFocusConnectorsOfThePartFollowUntilAnotherPartsEntry) {
    TObj* part = Child(root, KindControl, 40, 40);
    TObj* other = Child(root, KindControl, 40, 40);
    TConnector first, foreign, later;
    first.Owner = part;
    first.RelX = 2;
    foreign.Owner = other;
    foreign.RelX = 2;
    later.Owner = part;
    later.RelX = 2;
    struct Saved final : TSimMainServicesNone {
        std::vector<TConnector*> list;
        std::vector<TConnector*> SavedFocusConnectorsToEdit() override { return list; }
    } saved;
    saved.list = {&first, &foreign, &later};
    SetSimMainServices(&saved);
    part->SetScaleX(3);
    part->BakeScaleOrRotation(true, nullptr);
    // Puts the fixture's fake back before the local service goes out of scope.
    SetSimMainServices(&fakes.sim);
    EXPECT_DOUBLE_EQ(first.RelX, 6);
    EXPECT_DOUBLE_EQ(foreign.RelX, 2);
    EXPECT_DOUBLE_EQ(later.RelX, 2);
}

}  // namespace bake_test
}  // namespace tallisk::test
