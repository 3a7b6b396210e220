// Dragging parts by their connectors, carrying pinned parts along, and painting connectors.
#include <cmath>
#include <numbers>

#include "MachineFixture.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "machine/ConnectorFlow.h"
#include "machine/ConnectorGeometry.h"
#include "parts/Connector.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace {

// Checks how dragging a connector reshapes, turns or shifts its part, how linked parts follow, and
// which pixels a connector paints. The geometry tests hang connectors on new parts, call DragTo,
// RotateTo or SetXFrom, then compare the part and the recomputed connector positions. DragTo needs
// the global run flag and the part's active bit, which the fixture and Active set first. The
// painting tests need no board: they draw an ownerless connector through a fixed transform and
// compare pixels and the returned rectangle.
constexpr double kPi = std::numbers::pi;

class ConnectorGeometryTest : public MachineTest {
protected:
    // BoardRunning is a global: its old value is taken in the initialiser, before the body sets 1,
    // and the destructor puts it back for later tests.
    ConnectorGeometryTest() : savedRunning_(BoardRunning) {
        services.Install<TConnectorFlowHooks>(flow);
        BoardRunning = 1;
        board->Width = 4000;
        board->Height = 4000;
    }
    ~ConnectorGeometryTest() override { BoardRunning = savedRunning_; }
    // A 100 x 100 part at the board's centre, active in run mode.
    TObj& Active(const std::string& name) {
        TObj& part = AddPart(name);
        part.Width = 100;
        part.Height = 100;
        // DragTo leaves a part without this bit where it is; the inactive case below clears the
        // byte.
        part.Settings.Bytes[0] |= 0x10;
        return part;
    }
    // The list holds pointers, so the returned reference stays valid when a later call makes the
    // list grow; tests add a pivot after the dragged connector and still use both.
    static TConnector& Port(TObj& part, double relX, double relY, std::uint8_t kind) {
        part.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *part.Connectors.back();
        c.Owner = &part;
        c.RelX = relX;
        c.RelY = relY;
        c.Radius = 10;
        c.Kind = kind;
        c.UpdateAbsolutePosition();
        return c;
    }
    static void ExpectAt(TConnector& c, double x, double y) {
        c.UpdateAbsolutePosition();
        EXPECT_NEAR(c.AbsX, x, 1e-9);
        EXPECT_NEAR(c.AbsY, y, 1e-9);
    }

private:
    std::uint8_t savedRunning_;
    TConnectorFlow flow;
};

TEST_F(ConnectorGeometryTest, DraggingADeformingConnectorAboutItsPivot) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        double qx, qy, vx, vy;  // the dragged connector and the pivot, in the part's frame
        double x, y;            // the target in the parent's frame (y downward)
        double scaleX, scaleY, angle;
    };
    // Offsets have y downward, while a positive angle turns counterclockwise on the screen. (80,
    // 60) points 36.87 degrees below the x axis, so straight up is 36.87 + 90 degrees away.
    const double turn36 = std::atan2(60, 80) + kPi / 2;  // (80, 60) from the pivot turned to straight up
    // Scales are ratios of distances from the pivot. The first case goes from 100 to 200, scale 2.
    // Straight up gives the offset (100, -100), length 141.4 against 100, hence the root of 2 and
    // 45 degrees. The diagonal offset grows from (100, 100) to (150, 200).
    const Case cases[] = {
        {"twice the distance along x", Deform, 50, 0, -50, 0, 150, 0, 2, 1, 0},
        {"straight up by the distance", Deform, 50, 0, -50, 0, 50, -100, std::sqrt(2.0), 1, kPi / 4},
        {"along y", Deform, 0, 50, 0, -50, 0, 150, 1, 2, 0},
        {"diagonal", Deform, 50, 50, -50, -50, 100, 150, 1.5, 2, 0},
        {"turning connector, a quarter turn", DeformRotate, 50, 0, -50, 0, -50, -100, 1, 1, kPi / 2},
        {"turning connector at 36 degrees", DeformRotate, 40, 30, -40, -30, -40, -130, 1, 1, turn36},
        {"turning connector at 53 degrees", DeformRotate, 30, 40, -30, -40, -30, -140, 1, 1,
         std::atan2(80, 60) + kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TObj& part = Active(c.what);
        TConnector& q = Port(part, c.qx, c.qy, c.kind);
        TConnector& pivot = Port(part, c.vx, c.vy, Deform);
        DragTo(q, c.x, c.y, nullptr);
        EXPECT_NEAR(part.ScaleX, c.scaleX, 1e-9);
        EXPECT_NEAR(part.ScaleY, c.scaleY, 1e-9);
        EXPECT_NEAR(part.Angle, c.angle, 1e-9);
        ExpectAt(q, c.x, c.y);
        // The part starts unscaled at the board's centre, so the pivot's offset is also its
        // expected place. Scale 2 alone would push -50 out to -100; the part has to shift as well
        // to hold it.
        ExpectAt(pivot, c.vx, c.vy);
        EXPECT_FALSE(q.DragBusy);
    }
}

// Part positions have y upward, targets have it downward: taking the connector from (50, 0) to
// (60, 5) moves the part by (10, -5).
TEST_F(ConnectorGeometryTest, DragsThatOnlyMoveOrDoNothing) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        int deforming;  // further deforming connectors
        bool active;
        double x, y;
        double partX, partY;
    };
    // Stretching needs exactly one pivot; with none, or with two further deforming connectors, the
    // drag moves the part. In the dead-zone case the shift is only 0.05, and in the last the
    // target lies 0.5 from the pivot; neither changes the part.
    const Case cases[] = {
        {"three deforming connectors move", Deform, 2, true, 60, 5, 10, -5},
        {"no pivot moves", FixInput, 0, true, 53, -4, 3, 4},
        {"turning connector further along its axis", DeformRotate, 1, true, 250, 0, 200, 0},
        {"inactive part", Deform, 1, false, 60, 5, 0, 0},
        {"connecting connector", ConnectAuto, 1, true, 60, 5, 0, 0},
        {"inside the dead zone", Deform, 0, true, 50.05, 0, 0, 0},
        {"onto the pivot", Deform, 1, true, -50, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TObj& part = Active(c.what);
        if (!c.active) part.Settings.Bytes[0] = 0;
        TConnector& q = Port(part, 50, 0, c.kind);
        for (int i = 0; i < c.deforming; ++i) Port(part, -50, 50.0 * i, Deform);
        DragTo(q, c.x, c.y, nullptr);
        EXPECT_NEAR(part.X, c.partX, 1e-9);
        EXPECT_NEAR(part.Y, c.partY, 1e-9);
        EXPECT_EQ(part.ScaleX, 1);
        EXPECT_EQ(part.ScaleY, 1);
        EXPECT_EQ(part.Angle, 0);
    }
}

TEST_F(ConnectorGeometryTest, RotateToTurnsAboutThePivotAndReportsWhereTheConnectorLands) {
    TObj& part = Active("p");
    part.Settings.Bytes[0] = 0;  // no run-mode test here
    part.ScaleX = 2;
    part.ScaleY = 2;
    TConnector& q = Port(part, 25, 0, Deform);
    TConnector& pivot = Port(part, -25, 0, Deform);
    double x = 50;
    double y = -100;
    // x and y go in as the target and come back as the place reached. At scale 2 the connectors
    // are 100 apart, and the target is 141.4 away at 45 degrees, so the connector lands at about
    // (20.7, -70.7).
    RotateTo(q, x, y, nullptr);
    EXPECT_NEAR(part.Angle, kPi / 4, 1e-9);
    EXPECT_EQ(part.ScaleX, 2);
    ExpectAt(pivot, -50, 0);
    EXPECT_NEAR(x, -50 + 100 * std::cos(kPi / 4), 1e-9);
    EXPECT_NEAR(y, -100 * std::sin(kPi / 4), 1e-9);
    ExpectAt(q, x, y);
}

TEST_F(ConnectorGeometryTest, AMovingPartCarriesThePartsPinnedToIt) {
    for (bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere);
        const std::string tag = heldElsewhere ? "2" : "1";
        TObj& base = Active("base" + tag);
        TObj& pinned = Active("pinned" + tag);
        TConnector& carrier = Port(base, 0, 0, ConnectAuto);
        TConnector& pin = Port(pinned, 0, 0, Deform);
        carrier.LinkTo(pin, nullptr);
        if (heldElsewhere) {
            // A third part, which does not move, holds both: the pinned part stays with it.
            TObj& third = Active("third" + tag);
            third.Settings.Bytes[0] = 0;
            Port(third, 0, 0, ConnectAuto).LinkTo(pin, nullptr);
            Port(third, 0, 0, Deform).LinkTo(carrier, nullptr);
        }
        // SetXFrom runs after X has changed and gets the former value by pointer, so that value
        // must be saved first.
        const double old = base.X;
        base.X = 30;
        base.SetXFrom(nullptr, &old);
        EXPECT_EQ(pinned.X, heldElsewhere ? 0 : 30);
        EXPECT_FALSE(carrier.DragBusy);
    }
}

// --- painting ---

class ConnectorDrawTest : public ::testing::Test {
protected:
    // A transform that places the part's origin at (100.4, 50.6): the centre rounds to (100, 51).
    static TObjMatrix Offset() { return TObjMatrix{{1, 0, -100.4, 0, 1, -50.6, 1, 0, 100.4, 0, 1, 50.6}}; }
    static std::unique_ptr<TConnector> Make(std::uint8_t kind) {
        auto c = std::make_unique<TConnector>();
        c->Kind = kind;
        c->Radius = 10;
        return c;
    }
    // Rows and columns count from the image's own corner: in an image placed at left 95, x = 100
    // is column 5.
    static std::uint32_t At(const TImg& image, int x, int y) {
        return image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left];
    }
};

TEST_F(ConnectorDrawTest, RadiusTenPaintsATwentyOneSquareDiscRimAndStroke) {
    TImg image(IntRect{0, 0, 200, 200});
    const auto c = Make(ConnectAuto);
    EXPECT_EQ(DrawConnector(*c, &image, Offset(), 1.0), (IntRect{90, 41, 111, 62}));
    // Rim coverage fits the distance from the centre. (10, 1) lies at 10.05, so 0.95 of 255 gives
    // 242, and alpha 192 * 242 / 255 is 182 = 0xB6. (9, 2) lies at 9.22, giving 55 and alpha 41 =
    // 0x29.
    const struct {
        int dx, dy;
        std::uint32_t pixel;
    } expected[] = {
        {0, 0, 0xC0FF0000},    // stroke
        {4, 4, 0xC0FF0000},    // stroke, top left to bottom right
        {-4, 4, 0x40FFFFFF},   // fill only
        {3, 0, 0x40FFFFFF},    // fill only
        {9, 2, 0x29FF0000},    // inner rim band: coverage 55 replaces the fill
        {10, 0, 0xC0FF0000},   // on the circle: full coverage
        {10, 1, 0xB6FF0000},   // outer band: coverage 242
        {10, 10, 0x00000000},  // outside
        {11, 0, 0x00000000},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << e.dx << "," << e.dy);
        EXPECT_EQ(At(image, 100 + e.dx, 51 + e.dy), e.pixel);
    }
    EXPECT_EQ(At(image, 89, 51), 0u);
}

TEST_F(ConnectorDrawTest, EachKindHasItsStrokeAndFill) {
    // Of these kinds only FixOutput has a black fill, and it keeps that fill at (9, 2) where the
    // others show the red band.
    const struct {
        std::uint8_t kind;
        int sx, sy;          // a pixel on the stroke
        std::uint32_t fill;  // at (1, -3) from the centre
        std::uint32_t band;  // at (9, 2): the inner rim band
    } cases[] = {
        {ConnectFixed, 3, 3, 0x40FFFFFF, 0x29FF0000}, {Deform, -5, 0, 0x40FFFFFF, 0x29FF0000},
        {DeformRotate, 0, 6, 0x40FFFFFF, 0x29FF0000}, {FixInput, 2, -2, 0x40FFFFFF, 0x29FF0000},
        {FixOutput, -2, 2, 0x40000000, 0x40000000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        TImg image(IntRect{0, 0, 200, 200});
        DrawConnector(*Make(k.kind), &image, Offset(), 1.0);
        EXPECT_EQ(At(image, 100 + k.sx, 51 + k.sy), 0xC0FF0000u);
        EXPECT_EQ(At(image, 100 + 1, 51 - 3), k.fill);
        EXPECT_EQ(At(image, 100 + 9, 51 + 2), k.band);
    }
}

TEST_F(ConnectorDrawTest, BlendsOverWhatIsThere) {
    TImg image(IntRect{0, 0, 200, 200});
    image.Row(51)[103] = 0xFF000000;  // fill over opaque black
    image.Row(51)[110] = 0xFF0000FF;  // full rim over opaque blue
    DrawConnector(*Make(ConnectAuto), &image, Offset(), 1.0);
    // White at alpha 64 over black gives 64 = 0x40 per channel. The rim at alpha 192 over blue
    // gives red 0xC0 and leaves blue 255 - 192 = 63 = 0x3F.
    EXPECT_EQ(At(image, 103, 51), 0xFF404040u);
    EXPECT_EQ(At(image, 110, 51), 0xFFC0003Fu);
}

TEST_F(ConnectorDrawTest, SmallViewScalesClippingAndMeasuring) {
    {
        TImg image(IntRect{0, 0, 200, 200});
        EXPECT_EQ(DrawConnector(*Make(Deform), &image, Offset(), 0.05), (IntRect{100, 51, 101, 52}));
        EXPECT_EQ(At(image, 100, 51), 0xC0FF0000u) << "only the centre, the rim colour at full coverage";
        EXPECT_EQ(At(image, 101, 51), 0u);
    }
    {
        TImg image(IntRect{95, 0, 200, 200});
        // The returned rectangle is the visible part only: its left edge is the image's 95, not
        // the disc's 90.
        EXPECT_EQ(DrawConnector(*Make(ConnectAuto), &image, Offset(), 1.0), (IntRect{95, 41, 111, 62}));
        EXPECT_EQ(At(image, 100, 51), 0xC0FF0000u);
    }
    {
        TImg image(IntRect{120, 0, 200, 200});
        EXPECT_EQ(DrawConnector(*Make(ConnectAuto), &image, Offset(), 1.0), (IntRect{0, 0, 0, 0}));
        EXPECT_TRUE(image.IsFullyTransparent());
    }
    // Without an image the call only measures: radius 20 around (100, 51), right and bottom
    // exclusive, gives 41 pixels a side.
    EXPECT_EQ(DrawConnector(*Make(ConnectAuto), nullptr, Offset(), 2.0), (IntRect{80, 31, 121, 72}));
}

}  // namespace
}  // namespace tallisk::test
