// Card exercises: step commands, shuffling, moves that glide boxes, case-insensitive commands.
#include <algorithm>

#include "RunFixture.h"

namespace tallisk::test {
namespace {

// Sends text commands to one card part and steps the animations until their effect shows. Cards
// and boxes are children of that part; a box is a child whose text starts with "BoxAnser_", and
// the rest of that text names the card it belongs to. CardCommand starts the work and leaves a
// record in engine->Cards, while the gliding itself happens in AdvanceAnimations, so a test has to
// call Steps before it looks at final places.
class CardTest : public RunTest {
protected:
    CardTest() : cards(AddPart("Cards")) {}

    // A child of the card part on its current page at (x, y).
    TObj& Child(const std::string& name, const std::string& text, double x, double y) {
        TObj* child = new TObj(&cards, name, KindControl, 0);
        child->Text = text;
        child->X = x;
        child->Y = y;
        child->Width = child->Height = 50;
        return *child;
    }
    // A card that step commands turn: two pages and "mousemode" 1.
    TObj& StepCard(const std::string& name) {
        TObj& card = Child(name, name, 0, 0);
        card.InsertPage(1, "2", -1);
        card.Settings.MouseByte() = 1;
        return card;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->AdvanceAnimations();
    }

    TObj& cards;
};

TEST_F(CardTest, StepCommandsTurnTheirShareOfCardsToPageZeroAndTheRestToPageOne) {
    // Worked through for five cards: 50 percent gives (250 + 50) / 100 = 3, and 20 percent gives
    // 150 / 100 = 1. "Stepx" has no number and behaves like 0 percent, where 50 / 100 truncates to
    // 0.
    struct Case {
        const char* command;
        std::int32_t onPageZero;
    };
    // trunc((percent × 5 + 50) / 100) of the five cards turn to page 0.
    const Case cases[] = {{"Step50", 3}, {"Step0", 0}, {"step100", 5}, {"Step20", 1}, {"Stepx", 0}};
    std::vector<TObj*> steppable;
    for (int i = 0; i < 5; ++i) steppable.push_back(&StepCard("C" + std::to_string(i)));
    // Has two pages like the others but mode 2, so no command may turn it. "Step0" would show a
    // mistake, as it sends the steppable cards to page 1.
    TObj& twoPagesOtherMode = StepCard("Other");
    twoPagesOtherMode.Settings.MouseByte() = 2;
    engine->BeginRun(*board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Starting halfway between the pages means that a card counted at 0.0 or 1.0 was put there
        // by this command, not by the one before.
        for (TObj* card : steppable) card->ChangePagePos(nullptr, -1, 0.5);
        engine->CardCommand(cards, c.command, nullptr);
        EXPECT_EQ(
            std::count_if(steppable.begin(), steppable.end(), [](TObj* p) { return p->PagePos == 0.0; }),
            c.onPageZero);
        EXPECT_EQ(
            std::count_if(steppable.begin(), steppable.end(), [](TObj* p) { return p->PagePos == 1.0; }),
            5 - c.onPageZero);
        EXPECT_EQ(twoPagesOtherMode.PagePos, 0.0);
        // A step command finishes its record: the next run step deletes it.
        Steps(1);
        EXPECT_TRUE(engine->Cards.empty());
    }
}

// With two boxes a swap is the only arrangement that leaves neither in place, so the result is
// certain. The second round swaps them back, which is why the final checks expect the starting
// coordinates.
TEST_F(CardTest, ShufflingTwoBoxesSwapsThemOverAboutASecond) {
    TObj& a = Child("BoxA", "BoxAnser_a", 0, 0);
    TObj& b = Child("BoxB", "BoxAnser_b", 300, 40);
    engine->BeginRun(*board);
    for (int round = 0; round < 2; ++round) {
        const double ax = a.X, bx = b.X;
        engine->CardCommand(cards, "shuffle", nullptr);
        // The glide lands on step 101: after 100 steps the box must still be short of its goal.
        Steps(100);
        EXPECT_NE(a.X, bx);  // still on its way
        Steps(1);
        EXPECT_EQ(a.X, bx);
        EXPECT_EQ(b.X, ax);
    }
    EXPECT_EQ(a.X, 0.0);
    EXPECT_EQ(a.Y, 0.0);
    EXPECT_EQ(b.Y, 40.0);
}

TEST_F(CardTest, ShuffleLeavesNoBoxOnItsOwnPlace) {
    std::vector<TObj*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(&Child("Box" + std::to_string(i), "BoxAnser_" + std::to_string(i), 100.0 * i, 0));
    engine->BeginRun(*board);
    for (int round = 0; round < 20; ++round) {
        std::vector<double> before;
        for (TObj* box : boxes) before.push_back(box->X);
        engine->CardCommand(cards, "shuffle", nullptr);
        Steps(101);
        std::vector<double> after;
        for (TObj* box : boxes) after.push_back(box->X);
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(after[i], before[i]);
        // Sorted, the places must be the original four again, so no two boxes ended on the same
        // one.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, (std::vector<double>{0, 100, 200, 300}));
    }
}

TEST_F(CardTest, CommandsAreCaseInsensitive) {
    for (const char* command : {"Show", "SHOW", "show"}) {
        SCOPED_TRACE(command);
        engine->BeginRun(*board);
        engine->CardCommand(cards, command, nullptr);
        ASSERT_EQ(engine->Cards.size(), 1u);
        EXPECT_EQ(engine->Cards[0]->ShowRequested, 1);
        EXPECT_EQ(engine->Cards[0]->CardPart, &cards);
        // Each round expects exactly one record, so the run and its records are cleared before the
        // next spelling is tried.
        engine->ResetRun(true, true);
    }
}

TEST_F(CardTest, BoxDroppedOnAWrongCardGlidesHomeAndOnItsCardOntoIt) {
    TObj& box = Child("Box", "BoxAnser_cat", 10, 20);
    TObj& right = Child("Right", "cat", 400, 0);
    TObj& wrong = Child("Wrong", "dog", 200, 0);
    // The box that matches "dog" stays far from its card, so the "dog" card must remain on page 0
    // at the end.
    Child("OtherBox", "BoxAnser_dog", 600, 300);
    right.InsertPage(1, "2", -1);
    wrong.InsertPage(1, "2", -1);
    engine->BeginRun(*board);
    engine->CardCommand(cards, "show", nullptr);
    Steps(1);  // takes the home places
    // At 205 a box 50 wide overlaps the card at 200 by 45, but "cat" does not match "dog", so it
    // returns to its home at (10, 20).
    box.X = 205;
    box.Y = 5;
    engine->CardCommand(cards, "move0,0", &box);
    Steps(101);
    EXPECT_EQ(box.X, 10.0);
    EXPECT_EQ(box.Y, 20.0);
    box.X = 395;
    box.Y = 3;
    // The box takes over the angle of the card it lands on as well as its position.
    right.Angle = 0.5;
    engine->CardCommand(cards, "move0,0", &box);
    Steps(101);
    EXPECT_EQ(box.X, 400.0);
    EXPECT_EQ(box.Y, 0.0);
    EXPECT_DOUBLE_EQ(box.Angle, 0.5);
    // The cards show whether a matching box lies on them.
    EXPECT_EQ(right.PagePos, 1.0);
    EXPECT_EQ(wrong.PagePos, 0.0);
}

TEST_F(CardTest, CommandsDuringAnExportAreIgnored) {
    // Gives "Step0" a card it could turn, so the empty record list comes from the export and not
    // from a lack of cards.
    StepCard("C");
    engine->BeginRun(*board);
    engine->BeginExportRun(*board, 0);
    engine->CardCommand(cards, "Step0", nullptr);
    EXPECT_TRUE(engine->Cards.empty());
    engine->EndExportRun();
}

}  // namespace
}  // namespace tallisk::test
