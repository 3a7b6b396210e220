// Touch contacts: two fingers on the empty board zoom the view within its limits, a cancelled press
// puts the dragged part back, and the pointer's contact is always there.
#include "RunFixture.h"

namespace tallisk::test {
namespace {

// The main window's contact lists and the board view's zoom, as the drawing engine answers it.
class TouchWindow final : public TRunMainWindowNone, public TRunBoardNone {
public:
    TContactList* Contacts() override { return &contacts; }
    TObj* HitTestParts(double, double, std::int16_t& zone) override {
        zone = hit ? 1 : 0;
        return hit;
    }
    bool PinchZoomEnabled() override { return true; }
    double ScriptZoom(double factor, double, double, double, double) override {
        if (factor == -1) return zoom;
        zooms.push_back(factor);
        return zoom;
    }
    IntRect ZoomRect() override { return view; }
    void RestoreZoomRect(const IntRect& rect) override {
        view = rect;
        ++restores;
    }
    void EndPageDrag(bool flag) override { pageDragEnds.push_back(flag); }
    TContactList contacts;
    double zoom = 1;
    IntRect view;
    std::vector<double> zooms;
    std::vector<bool> pageDragEnds;
    int restores = 0;
    TObj* hit = nullptr;  // the part under every point
};

class TouchTest : public RunTest {
protected:
    TouchTest() {
        platform::SlotOf<TRunMainWindow>().installed = &window;
        platform::SlotOf<TRunBoard>().installed = &window;
        platform::SlotOf<TSimMainUnits>().installed = &pointerUnits;
    }
    ~TouchTest() override {
        platform::SlotOf<TSimMainUnits>().installed = &units;
        platform::SlotOf<TRunBoard>().installed = nullptr;
        platform::SlotOf<TRunMainWindow>().installed = nullptr;
    }
    // Two fingers 100 pixels apart on the empty board; the second one moves out to `distance`.
    void Pinch(double distance) {
        window.contacts.Register(1).UpdateContact(TTouchData::Down, 100, 100);
        window.contacts.Register(2).UpdateContact(TTouchData::Down, 200, 100);
        window.contacts.Register(2).UpdateContact(TTouchData::Move, 100 + distance, 100);
    }
    TouchWindow window;
    // The contacts press, drag and release through the engine's own pointer handling.
    TSimMainUnitLinks pointerUnits{*engine};
};

TEST_F(TouchTest, PinchOnTheEmptyBoardZoomsWithinItsLimits) {
    struct Case {
        double grabZoom;  // the view's zoom when the fingers came down
        double distance;  // the second finger's distance afterwards (from 100)
        double zoom;
    };
    const Case cases[] = {
        {1, 200, 2},                   // opened to twice the distance
        {1, 119, 1},                   // an unzoomed view needs 20 % more
        {1, 120, 1.2}, {1, 3000, 25},  // at most 25
        {2, 104, 2},                   // within 5 % of 1: no change
        {2, 96, 2},    {2, 110, 2.2},  // a zoomed view follows small pinches
        {2, 20, 1},                    // never below the whole board
    };
    engine->BeginRun(*board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        window.contacts = TContactList{};
        window.zoom = c.grabZoom;
        window.zooms.clear();
        Pinch(c.distance);
        ASSERT_FALSE(window.zooms.empty());
        EXPECT_NEAR(window.zooms.back(), c.zoom, 1e-9);
    }
}

TEST_F(TouchTest, CancelledPinchPutsTheViewBack) {
    engine->BeginRun(*board);
    window.zoom = 2;
    window.view = IntRect{10, 10, 110, 60};
    Pinch(300);
    TTouchData& leader = *window.contacts.Find(2);
    ASSERT_EQ(leader.Leader, &leader);
    window.view = IntRect{40, 40, 80, 60};  // the zoom moved the view
    leader.RestoreDraggedObject();
    EXPECT_EQ(window.view, (IntRect{10, 10, 110, 60}));
    EXPECT_EQ(window.pageDragEnds, std::vector<bool>{true});
    // Restoring again finds the view in place.
    leader.RestoreDraggedObject();
    EXPECT_EQ(window.restores, 1);
}

TEST_F(TouchTest, CancelledDragPutsThePartBack) {
    TObj& a = AddPart("A");
    a.X = 10;
    a.Y = 20;
    a.ScaleX = 1.5;
    engine->BeginRun(*board);
    TTouchData& finger = window.contacts.Register(7);
    // What the press recorded: the start state (Y stored downward), the drag mode.
    finger.Pressed = 1;
    finger.Part = finger.DragPart = &a;
    finger.DragMode = 1;
    finger.StartX = 10;
    finger.StartY = -20;
    finger.GrabScaleX = 1.5;
    finger.GrabScaleY = 1;
    finger.PressAngle = 0;
    a.SetX(200);
    a.SetY(-50);
    a.SetScaleX(3);
    finger.RestoreDraggedObject();
    EXPECT_EQ(a.X, 10.0);
    EXPECT_EQ(a.Y, 20.0);
    EXPECT_EQ(a.ScaleX, 1.5);
    EXPECT_EQ(finger.DragMode, 0);
    // A contact that is not pressed puts nothing back.
    a.SetX(200);
    finger.Pressed = 0;
    finger.RestoreDraggedObject();
    EXPECT_EQ(a.X, 200.0);
}

TEST_F(TouchTest, PointerLeavingTheWindowReleasesEveryPressedContact) {
    engine->BeginRun(*board);
    Pinch(200);
    window.contacts.Feed(3, TTouchData::Down, 50, 50);
    window.contacts.Feed(4, TTouchData::Move, 60, 60);
    window.contacts.ReleaseAll();
    for (const auto& record : window.contacts.Records) {
        SCOPED_TRACE(record->Id);
        EXPECT_EQ(record->Pressed, 0);
        EXPECT_EQ(record->InGesture, 0);
        EXPECT_EQ(record->Leader, nullptr);
        EXPECT_EQ(record->Partner, nullptr);
    }
    EXPECT_EQ(window.contacts.Ids, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(TouchTest, ThePointerKeepsItsOwnContactWhilePensAndFingersAreDown) {
    engine->BeginRun(*board);
    TTouchData& own = engine->GetCurrentContact();
    EXPECT_EQ(own.Id, -1);
    TTouchData& finger = window.contacts.Register(3);
    window.contacts.Feed(3, TTouchData::Down, 10, 10);
    ASSERT_TRUE(window.contacts.Live(3));
    EXPECT_EQ(&engine->GetCurrentContact(), &own);
    finger.InGesture = 1;
    EXPECT_EQ(&engine->GetCurrentContact(), &own);
    EXPECT_EQ(&window.contacts.Register(3), &finger);  // an id is registered once
}

// A finger on a part that steps to its next page on a click and moves when dragged: a tap clicks;
// a drag that is called off puts the part back and clicks nothing, and the next tap clicks again.
TEST_F(TouchTest, ACancelledTouchPutsItsPartBackAndClicksNothing) {
    TObj& card = AddPart("Card");
    card.InsertPage(1, "1", -1);
    card.Settings.MouseByte() = 1;  // a click: next page
    card.Settings.DragByte() = 1;   // moves
    card.X = 10;
    card.Y = 20;
    engine->BeginRun(*board);
    window.hit = &card;
    TContactList& fingers = window.contacts;
    fingers.Feed(5, TTouchData::Down, 100, 100);
    fingers.Feed(5, TTouchData::Up, 100, 100);
    EXPECT_EQ(card.CurPage, 1);

    fingers.Feed(5, TTouchData::Down, 100, 100);
    fingers.Feed(5, TTouchData::Move, 200, 150);
    EXPECT_EQ(card.X, 110.0);
    EXPECT_EQ(card.Y, -30.0);
    fingers.Find(5)->CancelPress();
    EXPECT_EQ(card.X, 10.0);
    EXPECT_EQ(card.Y, 20.0);
    EXPECT_EQ(card.CurPage, 1);
    EXPECT_FALSE(fingers.Live(5));
    EXPECT_EQ(fingers.Find(5)->DragPart, nullptr);

    fingers.Feed(5, TTouchData::Down, 100, 100);
    fingers.Feed(5, TTouchData::Up, 100, 100);
    EXPECT_EQ(card.CurPage, 0);
}

// Touch input ends with the parts put back: every pressed contact is called off, none released.
TEST_F(TouchTest, EndingTouchInputWithThePartsPutBackCallsOffEveryPressedContact) {
    TObj& a = AddPart("A");
    TObj& b = AddPart("B");
    a.Settings.DragByte() = b.Settings.DragByte() = 1;
    engine->BeginRun(*board);
    window.hit = &a;
    window.contacts.Feed(1, TTouchData::Down, 0, 0);
    window.contacts.Feed(1, TTouchData::Move, 50, 0);
    window.hit = &b;
    window.contacts.Feed(2, TTouchData::Down, 0, 0);
    window.contacts.Feed(2, TTouchData::Move, 0, 40);
    ASSERT_EQ(a.X, 50.0);
    ASSERT_EQ(b.Y, -40.0);
    window.contacts.EndAll(true);
    EXPECT_EQ(a.X, 0.0);
    EXPECT_EQ(b.Y, 0.0);
    EXPECT_FALSE(window.contacts.AnyLive());
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// The page layer's side of "@Draw": a 20 × 10 layer whose stamps are recorded.
class StampBoard final : public TRunBoardNone {
public:
    bool LayerSize(std::int32_t& width, std::int32_t& height) override {
        width = 20;
        height = 10;
        return true;
    }
    void StampLayer(const TImg* image, const IntRect& rect, std::int32_t, std::int32_t, std::int32_t alpha,
                    TObj&, bool) override {
        stamps.push_back({rect, alpha, image != nullptr});
    }
    struct Stamp {
        IntRect Rect;
        std::int32_t Alpha;
        bool Image;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> stamps;
};

class StampTest : public RunTest {
protected:
    StampTest() { platform::SlotOf<TRunBoard>().installed = &layer; }
    ~StampTest() override { platform::SlotOf<TRunBoard>().installed = nullptr; }
    // A 4 × 2 part on a board of the layer's size.
    TObj& StampedPart() {
        board->Width = 20;
        board->Height = 10;
        TObj& part = AddPart("A");
        part.Width = 4;
        part.Height = 2;
        return part;
    }
    StampBoard layer;
};

TEST_F(StampTest, AtMostTenStampsAStepAndTheSameStampOnce) {
    TObj& a = StampedPart();
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->AddDrawStamp(a, 5, 2, 255);
    engine->AddDrawStamp(a, 5, 2, 255);  // the same again: paints once
    for (int i = 0; i < 12; ++i) engine->AddDrawStamp(a, i, 0, 0);
    EXPECT_EQ(engine->DrawStamps.size(), 10u);
    StepsOfTick();
    EXPECT_TRUE(engine->DrawStamps.empty());
    ASSERT_EQ(layer.stamps.size(), 10u);
    // The box's centre lands on (5, 2), Y up, on a layer of the board's size: columns 13..16, rows 2..3.
    EXPECT_EQ(layer.stamps[0], (StampBoard::Stamp{IntRect{13, 2, 17, 4}, 255, true}));
    EXPECT_EQ(layer.stamps[1], (StampBoard::Stamp{IntRect{8, 4, 12, 6}, 0, false}));
    // The next step stamps nothing more.
    StepsOfTick();
    EXPECT_EQ(layer.stamps.size(), 10u);
}

TEST_F(StampTest, PartThatLeftTheBoardOrTheLayerIsNotStamped) {
    TObj& a = StampedPart();
    engine->BeginRun(*board);
    engine->AddDrawStamp(a, 100, 0, 255);  // outside the layer
    engine->AddDrawStamp(a, 0, 0, -1);
    engine->ApplyDrawStamps();
    ASSERT_EQ(layer.stamps.size(), 1u);
    EXPECT_EQ(layer.stamps[0].Alpha, -1);
    engine->AddDrawStamp(a, 0, 0, 255);
    std::unique_ptr<TObj> gone = board->DetachChild(&a);
    engine->ApplyDrawStamps();
    EXPECT_EQ(layer.stamps.size(), 1u);
    EXPECT_TRUE(engine->StampImages.empty());
}

}  // namespace
}  // namespace tallisk::test
