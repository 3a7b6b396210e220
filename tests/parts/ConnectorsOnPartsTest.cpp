// What the part tree does with a part's connectors.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace {

// Covers finding, adding, deleting, moving, copying and linking the connectors of parts under one
// root. Links are plain pointers held on both sides, so deleting a connector must also remove it
// from its partner, and a test must cut its links before the parts go. Add gives a connector its
// positions directly and Link joins two of them, without going through the code under test. The
// search tests then ask for the nearest connector or the receiving part, while the relinking tests
// build overlaps and let RelinkAfterMove decide which links are kept, cut or made.
class ConnectorsOnParts : public ::testing::Test {
protected:
    ConnectorsOnParts() {
        a = new TObj(&root, "a", 5, 0);
        b = new TObj(&root, "b", 5, 0);
    }
    // This covers a and b alone; a test that links connectors of other parts has to clear those
    // itself.
    ~ConnectorsOnParts() override {
        // Links point between parts of this tree; cut them before the parts go.
        for (TObj* part : {a, b})
            for (auto& c : part->Connectors) c->Links.clear();
    }
    // Relative and board position get the same values, which fits a part at the origin with scale
    // 1. The returned reference stays valid when more connectors are added, because the list holds
    // pointers to them.
    static TConnector& Add(TObj& part, double absX, double absY, std::int32_t radius = 10,
                           std::uint8_t kind = ConnectAuto) {
        auto connector = std::make_unique<TConnector>();
        connector->Owner = &part;
        connector->AbsX = absX;
        connector->AbsY = absY;
        connector->RelX = absX;
        connector->RelY = absY;
        connector->Radius = radius;
        connector->Kind = kind;
        part.Connectors.push_back(std::move(connector));
        return *part.Connectors.back();
    }
    static void Link(TConnector& x, TConnector& y) {
        x.Links.push_back(&y);
        y.Links.push_back(&x);
    }

    PartsEnv env;
    Fakes fakes;
    TObj root{nullptr, "R", 5, 0};
    TObj* a;
    TObj* b;
};

// The point is 5 from the first two connectors and 1 from the third. With the FixInput one
// filtered out, the other two tie and the earlier wins.
TEST_F(ConnectorsOnParts, FindConnectorAtTakesTheNearestEarlierOnATie) {
    TConnector& first = Add(*a, -5, 0);
    TConnector& second = Add(*a, 5, 0);
    Add(*a, 1, 0, 10, FixInput);
    EXPECT_EQ(TObj::FindConnectorAt(*a, 0, 0, 0), a->Connectors[2].get());
    EXPECT_EQ(TObj::FindConnectorAtNotKinds2And4(*a, 0, 0, 0), &first);
    EXPECT_EQ(TObj::FindConnectorAtKinds0And5(*a, 4, 0, 0), &second);
    // Exactly on the edge of the grown circle is outside.
    EXPECT_EQ(TObj::FindConnectorAt(*a, 17, 0, 2), nullptr);
    // The reach is radius 10 plus the margin of 2, so around x = 5 it ends at 17: 16.9 is in, 17
    // is not.
    EXPECT_EQ(TObj::FindConnectorAt(*a, 16.9, 0, 2), &second);
    EXPECT_EQ(TObj::FindConnectorAt(*b, 0, 0, 100), nullptr);
}

TEST_F(ConnectorsOnParts, DeleteConnectors) {
    Add(*a, 0, 0);
    Add(*a, 1, 1);
    // There is no connector 5. Nothing is removed, but the undo step and the change notice are
    // still sent.
    TObj::DeleteConnectors(*a, 5, nullptr);
    EXPECT_EQ(a->Connectors.size(), 2u);
    EXPECT_EQ(fakes.hub.connectorCalls, (std::vector<std::string>{"undo", "changed"}));
    TConnector& other = Add(*b, 0, 0);
    Link(*a->Connectors[1], other);
    // Index -1 means all of them. The partner on b must lose its link as well, or it would point
    // at a deleted connector.
    TObj::DeleteConnectors(*a, -1, nullptr);
    EXPECT_TRUE(a->Connectors.empty());
    EXPECT_TRUE(other.Links.empty());
    EXPECT_EQ(a->DirtyFlags, 0x73);
    fakes.hub.connectorCalls.clear();
    // With no connectors left, the call ends before it sends any notice.
    TObj::DeleteConnectors(*a, -1, nullptr);
    EXPECT_TRUE(fakes.hub.connectorCalls.empty());
}

// Of the four on a, the two unlinked ConnectAuto ones go. The linked one stays, and so does the
// unlinked Deform one because of its kind. The order of the rest is kept.
TEST_F(ConnectorsOnParts, DeleteUnusedKeepsLinkedBoundAndOtherKinds) {
    Add(*a, 0, 0);
    TConnector& linked = Add(*a, 0, 0);
    Add(*a, 0, 0, 10, Deform);
    Add(*a, 0, 0);
    Link(linked, Add(*b, 0, 0));
    TObj::DeleteUnusedConnectors(*a, nullptr);
    ASSERT_EQ(a->Connectors.size(), 2u);
    EXPECT_EQ(a->Connectors[0].get(), &linked);
    EXPECT_EQ(a->Connectors[1]->Kind, Deform);
}

TEST_F(ConnectorsOnParts, AddConnectorAtReplacesAFreeOne) {
    // Part Y points up and board y points down, so the part's centre is at board (10, -20). The
    // point (15, -15) is then (5, 5) relative to it.
    a->SetX(10);
    a->SetY(20);
    // An unlinked connector that the new one takes the place of, so that one connector and not two
    // remains.
    Add(*a, 0, 0);
    TObj::AddConnectorAt(*a, 15, -15, nullptr);
    ASSERT_EQ(a->Connectors.size(), 1u);
    const TConnector& made = *a->Connectors[0];
    EXPECT_EQ(made.Radius, 10);
    EXPECT_EQ(made.Kind, ConnectAuto);
    EXPECT_EQ(made.VarIndex, -1);
    EXPECT_NEAR(made.RelX, 5, 1e-9);
    EXPECT_NEAR(made.RelY, 5, 1e-9);
    EXPECT_NEAR(made.AbsX, 15, 1e-9);
    EXPECT_NEAR(made.AbsY, -15, 1e-9);
    EXPECT_EQ(fakes.hub.connectorCalls.back(), "changed");
}

TEST_F(ConnectorsOnParts, BoardPositionsFollowThePart) {
    TConnector& c = Add(*a, 0, 0);
    // Written past the setters, so the board position is out of date until the next setter
    // recomputes it.
    c.RelX = 4;
    c.RelY = 0;
    a->SetScaleX(2);
    a->SetX(10);
    // 4 x 2 for the scale plus 10 for the position.
    EXPECT_EQ(c.AbsX, 18);
    EXPECT_EQ(c.AbsY, 0);
    // The count matches the two children of the root, not the single connector among them.
    EXPECT_EQ(TObj::UpdatePageConnectorPositions(root, nullptr), 2);
}

TEST_F(ConnectorsOnParts, EndpointConnectors) {
    TObjMatrix m = TObjMatrix::Identity();
    Add(*a, 0, 0, 10, Deform);
    Add(*a, 0, 0, 10, ConnectAuto);
    Add(*a, 0, 0, 10, DeformRotate);
    a->Connectors[0]->RelX = 0;
    a->Connectors[2]->RelX = 10;
    // Deform and DeformRotate are endpoints, ConnectAuto is not.
    EXPECT_EQ(a->CountEndpointConnectors(), 2);
    std::int32_t best = 1000;
    // The result counts endpoints only: the DeformRotate one is third in the list but has index 1.
    // The last argument is the distance to beat and is lowered to the new distance, 1, on a hit.
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 9, 0, m, best), 1);
    EXPECT_EQ(best, 1);
    best = 1000;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 100, 0, m, best), -1);
    EXPECT_EQ(best, 1000);
    // A distance of 1 does not beat 0, so a closer hit found earlier, on another part for
    // instance, wins.
    best = 0;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 9, 0, m, best), -1);
    // A third endpoint ends the search for this part, even with the point right on one of them.
    Add(*a, 0, 0, 10, Deform);
    best = 1000;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 0, 0, m, best), -1);
}

TEST_F(ConnectorsOnParts, LinksBetweenCopiesFollowTheSources) {
    Link(Add(*a, 0, 0), Add(*b, 0, 0));
    TObj* copyA = new TObj(&root, *a, false, -1);
    TObj* copyB = new TObj(&root, *b, false, -1);
    // The copies are owned here and are freed when the test ends.
    std::unique_ptr<TObj> ownA(copyA), ownB(copyB);
    ASSERT_EQ(copyA->Connectors.size(), 1u);
    // The list holds pairs, each source followed by its copy. A link between two sources becomes a
    // link between their copies, and the sources keep their own.
    TObj::RelinkCopiedConnectors({a, copyA, b, copyB});
    ASSERT_EQ(copyA->Connectors[0]->Links.size(), 1u);
    EXPECT_EQ(copyA->Connectors[0]->Links[0], copyB->Connectors[0].get());
    EXPECT_EQ(copyB->Connectors[0]->Links[0], copyA->Connectors[0].get());
    EXPECT_TRUE(copyA->IsLinkedTo(copyB));
    EXPECT_FALSE(copyA->IsLinkedTo(b));
    EXPECT_EQ(a->Connectors[0]->Links.size(), 1u);
    // The copies are destroyed one after the other, so neither may still point at the other. The
    // fixture does not know them.
    copyA->Connectors[0]->Links.clear();
    copyB->Connectors[0]->Links.clear();
}

TEST_F(ConnectorsOnParts, DrawConnectorOutOfRange) {
    TImg image(4, 4);
    EXPECT_EQ(TObj::DrawConnector(*a, image, 0, TObjMatrix::Identity(), 1.0), (IntRect{0, 0, 0, 0}));
}

// A link may join two children of the same parent. The one to b stays; the one to a part inside b
// is dropped.
TEST_F(ConnectorsOnParts, ForeignLinksAreDropped) {
    TObj* inner = new TObj(b, "i", 5, 0);
    TConnector& mine = Add(*a, 0, 0);
    Link(mine, Add(*b, 0, 0));
    TConnector& far = Add(*inner, 0, 0);
    mine.Links.push_back(&far);
    TObj::DropForeignConnectorLinks(root);
    ASSERT_EQ(mine.Links.size(), 1u);
    EXPECT_EQ(mine.Links[0], b->Connectors[0].get());
    far.Links.clear();
}

// --- the parts under a connector ---

TEST_F(ConnectorsOnParts, TheReceivingPartUnderAConnector) {
    // A part with several pages receives wherever its connector lies; only FindOverPart asks
    // that the connector lie over it.
    TObj* book = new TObj(&root, "book", 5, 0);
    book->InsertPage(1, "", book->NewPageId());
    TConnector& far = Add(*book, 100, 0);
    EXPECT_EQ(far.FindTargetPart(*book), book);
    EXPECT_EQ(far.FindOverPart(*book), nullptr);
    TConnector& near = Add(*book, 17, -18);
    EXPECT_EQ(near.FindOverPart(*book), book) << "2 pixels around the box count as over it";

    // A press part receives numbers but is not over its own connector for property changes.
    TObj* button = new TObj(&root, "button", 5, 0);
    button->Settings.Bytes[5] = 0x20;
    TConnector& press = Add(*button, 0, 0);
    EXPECT_EQ(press.FindTargetPart(*button), button);
    EXPECT_EQ(press.FindOverPart(*button), nullptr);

    // Children under the connector come first, the topmost first; outside them a plain owner
    // receives nothing.
    TObj* holder = new TObj(&root, "holder", 5, 0);
    TObj* lower = new TObj(holder, "lower", KindText, 0);
    TObj* upper = new TObj(holder, "upper", KindText, 0);
    upper->X = 20;
    TConnector& port = Add(*holder, 10, 0);
    EXPECT_EQ(port.FindTargetPart(*holder), upper);
    // Only the relative position is moved here, and the search follows it without an update of the
    // board position.
    port.RelX = -10;
    EXPECT_EQ(port.FindTargetPart(*holder), lower);
    port.RelX = -40;
    EXPECT_EQ(port.FindTargetPart(*holder), nullptr);

    // Nothing inside a pen part is searched.
    TObj* pen = new TObj(holder, "pen", KindPen, 0);
    pen->X = -100;
    // This text lies right under the connector, so only the rule about pen parts keeps it from
    // being found.
    new TObj(pen, "inPen", KindText, 0);
    port.RelX = -100;
    EXPECT_EQ(port.FindTargetPart(*holder), nullptr);

    // A plain part hands what it receives to a parent with several pages, even where the
    // connector misses the parent's own box.
    TObj* album = new TObj(holder, "album", 5, 0);
    TObj* photo = new TObj(album, "photo", 5, 0);
    album->InsertPage(1, "", album->NewPageId());
    // The photo now lies at x 100 and y 200 as the connector counts it, down being positive. The
    // connector hits the photo but misses the album's own box around x 0.
    album->Y = -200;
    photo->X = 100;
    port.RelX = 100;
    port.RelY = 200;
    EXPECT_EQ(port.FindTargetPart(*holder), album);
}

// --- relinking after a move ---

class Relinking : public ConnectorsOnParts {
protected:
    // The running flag is global, so it is saved here and restored when the test ends. The part
    // top is created after a and b and therefore lies above them.
    Relinking() : savedRunning_(BoardRunning) {
        root.Width = 1000;
        root.Height = 1000;
        top = new TObj(&root, "top", 5, 0);
    }
    ~Relinking() override {
        BoardRunning = savedRunning_;
        for (TObj* part : {top})
            for (auto& c : part->Connectors) c->Links.clear();
    }
    TObj* top;

private:
    std::uint8_t savedRunning_;
};

TEST_F(Relinking, TheBestOverlapBelowIsLinkedAndTouchingNeverLinks) {
    // The overlap is the square of both radii together minus the square of the distance: 400 - 225
    // = 175, 400 - 100 = 300, and 400 - 100.6 = 299.4. Beyond a distance of 20 it turns negative
    // and nothing is linked.
    Add(*a, 15, 0);                        // overlaps by 175
    Add(*a, 10, 0);                        // by 300
    TConnector& best = Add(*a, 10.03, 0);  // by 299.4: within 1.0 of the best, and later
    Add(*a, 20.01, 0);                     // touches
    TConnector& q = Add(*top, 0, 0, 10, Deform);
    q.RelinkAfterMove(nullptr);
    EXPECT_EQ(q.Links, std::vector<TConnector*>{&best});
    // A link is always entered on both sides.
    EXPECT_EQ(best.Links, std::vector<TConnector*>{&q});

    TObj* lone = new TObj(&root, "lone", 5, 0);
    // Far down the board, out of reach of the connectors above.
    TConnector& touching = Add(*lone, 0, 500, 10, Deform);
    Add(*b, 20.5, 500);
    touching.RelinkAfterMove(nullptr);
    EXPECT_TRUE(touching.Links.empty());
}

TEST_F(Relinking, AKindLinksOnlyToTheKindsAndSidesItPins) {
    struct Case {
        const char* what;
        std::uint8_t mine;
        std::uint8_t below;
        std::uint8_t above;
        std::uint8_t linked;  // the kind linked to, 255 for none
    };
    // The three connectors of a case share one point, so the overlap is equal and only kind and
    // stacking order can decide.
    const Case cases[] = {
        {"fixing: a connecting connector below", FixInput, ConnectFixed, ConnectAuto, ConnectFixed},
        {"fixing: never a deforming one", FixOutput, Deform, ConnectAuto, 255},
        {"deforming: a deforming one below", DeformRotate, Deform, FixInput, Deform},
        {"deforming: a part without deforming connectors wins, but above", Deform, Deform, ConnectAuto, 255},
        {"connecting: only from above, which links itself", ConnectAuto, Deform, Deform, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order of creation is the stacking order, from the lowest to the topmost.
        TObj* below = new TObj(&root, "below", 5, 0);
        TObj* mine = new TObj(&root, "mine", 5, 0);
        TObj* above = new TObj(&root, "above", 5, 0);
        Add(*below, 0, 0, 10, c.below);
        Add(*above, 0, 0, 10, c.above);
        TConnector& q = Add(*mine, 0, 0, 10, c.mine);
        q.RelinkAfterMove(nullptr);
        if (c.linked == 255) {
            EXPECT_TRUE(q.Links.empty());
        } else {
            ASSERT_EQ(q.Links.size(), 1u);
            EXPECT_EQ(q.Links[0]->Owner, below);
            EXPECT_EQ(q.Links[0]->Kind, c.linked);
        }
        // The links are cut and the parts taken off the board, or the next case would find them
        // under its own connectors.
        for (TObj* part : {below, mine, above}) {
            for (auto& connector : part->Connectors) connector->Links.clear();
            part->RemoveFromParent(-1, nullptr);
        }
    }
}

TEST_F(Relinking, OldLinksStayOnASharedPageUnlessBothPartsRun) {
    TConnector& other = Add(*a, 10, 0);
    TConnector& away = Add(*b, 300, 0);
    TConnector& q = Add(*top, 0, 0, 10, Deform);
    // This partner is 300 away and no longer overlaps, while the connector on a does.
    Link(q, away);
    q.RelinkAfterMove(nullptr);
    EXPECT_EQ(q.Links, std::vector<TConnector*>{&away}) << "kept, and no second link is made";

    // The old link is cut only now, with the board running and the 0x10 bit set on both parts.
    BoardRunning = 1;
    top->Settings.Bytes[0] = 0x10;
    b->Settings.Bytes[0] = 0x10;
    q.RelinkAfterMove(nullptr);
    // The far side must forget the link too.
    EXPECT_TRUE(away.Links.empty());
    EXPECT_EQ(q.Links, std::vector<TConnector*>{&other}) << "the cut link makes room for the overlap";
}

TEST_F(ConnectorsOnParts, MovingAPartHandsItsConnectorsAndTheSenderOn) {
    struct Hooks : TConnectorFlowHooksNone {
        void MoveLinkedPorts(TConnector& c, TObj* source) override { moved.emplace_back(&c, source); }
        std::vector<std::pair<TConnector*, TObj*>> moved;
    } hooks;
    SetConnectorFlowHooks(&hooks);
    TConnector& first = Add(*a, 0, 0);
    TConnector& second = Add(*a, 5, 0, 10, Deform);
    const double old = a->X;
    // The new value is written first; SetXFrom then gets the sender and the old value and does the
    // follow-up work.
    a->X = 7;
    a->SetXFrom(b, &old);
    // The hooks are a local object, so the global pointer is cleared before the test returns.
    SetConnectorFlowHooks(nullptr);
    // Both connectors are handed on in list order, whatever their kind, with b as the sender.
    EXPECT_EQ(hooks.moved, (std::vector<std::pair<TConnector*, TObj*>>{{&first, b}, {&second, b}}));
    // 5 relative to the part plus its new position 7, so the board positions were updated as well.
    EXPECT_EQ(second.AbsX, 12);
}

}  // namespace
}  // namespace tallisk::test
