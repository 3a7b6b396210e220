// What the part tree does with a part's connectors.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace {

class ConnectorsOnParts : public ::testing::Test {
protected:
    ConnectorsOnParts() {
        a = new TObj(&root, "a", 5, 0);
        b = new TObj(&root, "b", 5, 0);
    }
    ~ConnectorsOnParts() override {
        // Links point between parts of this tree; cut them before the parts go.
        for (TObj* part : {a, b})
            for (auto& c : part->Connectors) c->Links.clear();
    }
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

TEST_F(ConnectorsOnParts, FindConnectorAtTakesTheNearestEarlierOnATie) {
    TConnector& first = Add(*a, -5, 0);
    TConnector& second = Add(*a, 5, 0);
    Add(*a, 1, 0, 10, FixInput);
    EXPECT_EQ(TObj::FindConnectorAt(*a, 0, 0, 0), a->Connectors[2].get());
    EXPECT_EQ(TObj::FindConnectorAtNotKinds2And4(*a, 0, 0, 0), &first);
    EXPECT_EQ(TObj::FindConnectorAtKinds0And5(*a, 4, 0, 0), &second);
    // Exactly on the edge of the grown circle is outside.
    EXPECT_EQ(TObj::FindConnectorAt(*a, 17, 0, 2), nullptr);
    EXPECT_EQ(TObj::FindConnectorAt(*a, 16.9, 0, 2), &second);
    EXPECT_EQ(TObj::FindConnectorAt(*b, 0, 0, 100), nullptr);
}

TEST_F(ConnectorsOnParts, DeleteConnectors) {
    Add(*a, 0, 0);
    Add(*a, 1, 1);
    TObj::DeleteConnectors(*a, 5, nullptr);
    EXPECT_EQ(a->Connectors.size(), 2u);
    EXPECT_EQ(fakes.connectors.calls, (std::vector<std::string>{"undo", "changed"}));
    TConnector& other = Add(*b, 0, 0);
    Link(*a->Connectors[1], other);
    TObj::DeleteConnectors(*a, -1, nullptr);
    EXPECT_TRUE(a->Connectors.empty());
    EXPECT_TRUE(other.Links.empty());
    EXPECT_EQ(a->DirtyFlags, 0x73);
    fakes.connectors.calls.clear();
    TObj::DeleteConnectors(*a, -1, nullptr);
    EXPECT_TRUE(fakes.connectors.calls.empty());
}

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
    a->SetX(10);
    a->SetY(20);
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
    EXPECT_EQ(fakes.connectors.calls.back(), "changed");
}

TEST_F(ConnectorsOnParts, BoardPositionsFollowThePart) {
    TConnector& c = Add(*a, 0, 0);
    c.RelX = 4;
    c.RelY = 0;
    a->SetScaleX(2);
    a->SetX(10);
    EXPECT_EQ(c.AbsX, 18);
    EXPECT_EQ(c.AbsY, 0);
    EXPECT_EQ(TObj::UpdatePageConnectorPositions(root, nullptr), 2);
}

TEST_F(ConnectorsOnParts, EndpointConnectors) {
    TObjMatrix m = TObjMatrix::Identity();
    Add(*a, 0, 0, 10, Deform);
    Add(*a, 0, 0, 10, ConnectAuto);
    Add(*a, 0, 0, 10, DeformRotate);
    a->Connectors[0]->RelX = 0;
    a->Connectors[2]->RelX = 10;
    EXPECT_EQ(a->CountEndpointConnectors(), 2);
    std::int32_t best = 1000;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 9, 0, m, best), 1);
    EXPECT_EQ(best, 1);
    best = 1000;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 100, 0, m, best), -1);
    EXPECT_EQ(best, 1000);
    best = 0;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 9, 0, m, best), -1);
    Add(*a, 0, 0, 10, Deform);
    best = 1000;
    EXPECT_EQ(TObj::FindEndpointConnectorAt(*a, 0, 0, m, best), -1);
}

TEST_F(ConnectorsOnParts, LinksBetweenCopiesFollowTheSources) {
    Link(Add(*a, 0, 0), Add(*b, 0, 0));
    TObj* copyA = new TObj(&root, *a, false, -1);
    TObj* copyB = new TObj(&root, *b, false, -1);
    std::unique_ptr<TObj> ownA(copyA), ownB(copyB);
    ASSERT_EQ(copyA->Connectors.size(), 1u);
    TObj::RelinkCopiedConnectors({a, copyA, b, copyB});
    ASSERT_EQ(copyA->Connectors[0]->Links.size(), 1u);
    EXPECT_EQ(copyA->Connectors[0]->Links[0], copyB->Connectors[0].get());
    EXPECT_EQ(copyB->Connectors[0]->Links[0], copyA->Connectors[0].get());
    EXPECT_TRUE(copyA->IsLinkedTo(copyB));
    EXPECT_FALSE(copyA->IsLinkedTo(b));
    EXPECT_EQ(a->Connectors[0]->Links.size(), 1u);
    copyA->Connectors[0]->Links.clear();
    copyB->Connectors[0]->Links.clear();
}

TEST_F(ConnectorsOnParts, DrawConnectorOutOfRange) {
    TImg image(4, 4);
    EXPECT_EQ(TObj::DrawConnector(*a, image, 0, TObjMatrix::Identity(), 1.0), (IntRect{0, 0, 0, 0}));
}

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

}  // namespace
}  // namespace tallisk::test
