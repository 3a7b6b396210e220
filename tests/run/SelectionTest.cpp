// The run-mode selection and the part services of a running board: selecting, the pointer in a
// part's frame, text lines, and the drop rules of a released drag.
#include "RunFixture.h"

namespace tallisk::test {
namespace {

// The drop targets the main window finds under the press and the release points, and the table
// parts' cells.
class DropWorld final : public TRunMainWindowNone, public TRunTablesNone {
public:
    // Only the exact release point yields the release target; every other point, the press
    // included, yields the press target. ReleaseDrag copies the same coordinates into the contact,
    // so the comparison is exact.
    TObj* FindDropTargetPart(TObj*, double x, double y, bool) override {
        return x == releaseX && y == releaseY ? atRelease : atPress;
    }
    // Only the name decides: a part called "Chart" gets a nonzero display type and all others get
    // 0.
    std::int32_t TableFirstDisplayType(TObj& part) override { return part.Name == "Chart" ? 7 : 0; }
    // Ignores the point, so a test chooses the hit part through "under" and does not have to work
    // out positions.
    TObj* HitTestParts(double, double, std::int16_t& zone) override {
        zone = 1;
        return under;
    }
    std::vector<std::string> TableCellLines(TObj& part) override { return {part.Name + "-cells"}; }
    // Only records the call. Cells are never written, and tests compare the recorded fills.
    void FillTableCells(TObj& part, const std::vector<std::string>& lines, TObj* source) override {
        fills.push_back({&part, lines, source});
    }
    struct Fill {
        TObj* table;
        std::vector<std::string> lines;
        TObj* source;
        // Compares the table and the source by address and the lines by content, which the vector
        // comparisons in the tests rely on.
        bool operator==(const Fill&) const = default;
    };
    TObj* under = nullptr;
    TObj* atPress = nullptr;
    TObj* atRelease = nullptr;
    std::int32_t releaseX = 300, releaseY = 200;
    std::vector<Fill> fills;
};

class SelectionTest : public RunTest {
protected:
    SelectionTest() {
        // The fakes are installed before the run begins, so that the start already finds them.
        // Tests add their parts afterwards, to a board that is already running.
        platform::SlotOf<TRunMainWindow>().installed = &world;
        platform::SlotOf<TRunTables>().installed = &world;
        engine->BeginRun(*board);
    }
    ~SelectionTest() override {
        // The slots point at a member, and members are destroyed only after this body, so they are
        // emptied while the object still exists.
        platform::SlotOf<TRunTables>().installed = nullptr;
        platform::SlotOf<TRunMainWindow>().installed = nullptr;
    }
    // The current contact pressed a part at (100, 50), held it from its place (10, -20) and let go
    // at the release point.
    TTouchData& ReleaseDrag(TObj& part) {
        TTouchData& contact = engine->GetCurrentContact();
        contact.Root = board.get();
        // The press point must differ from the release point (300, 200), otherwise both lookups
        // would give the same target.
        contact.PressX = 100;
        contact.PressY = 50;
        contact.LastX = world.releaseX;
        contact.LastY = world.releaseY;
        contact.StartX = 10;
        // The contact counts Y downwards while parts count it upwards, so a start of 20 means a
        // part's Y of -20.
        contact.StartY = 20;
        contact.HitCode = 1;
        contact.PressHitCode = 1;
        engine->SetDragPart(&part, nullptr);
        // Moves the part while it is held. The place differs from the start in both coordinates,
        // so a test can tell a part that stayed from one that was sent back.
        part.X = 250;
        part.Y = -170;
        // Letting go applies the drop rules, so the contact and the part's position have to be
        // complete before this call.
        engine->SetDragPart(nullptr, nullptr);
        return contact;
    }
    DropWorld world;
};

TEST_F(SelectionTest, OnlyAShownPartOtherThanTheRootIsSelected) {
    TObj& shown = AddPart("Shown");
    board->InsertPage(1, "2", -1);
    // Placed on the page just inserted, while the board still shows its first one.
    TObj& elsewhere = *new TObj(board.get(), "Elsewhere", KindControl, 1);
    engine->SelectRunObject(&shown);
    EXPECT_EQ(engine->SelectedPart, &shown);
    // A part that cannot be selected clears the selection; the earlier one is not kept.
    engine->SelectRunObject(&elsewhere);
    EXPECT_EQ(engine->SelectedPart, nullptr);
    // Selects again first, since the root's refusal could not be seen with an empty selection.
    engine->SelectRunObject(&shown);
    engine->SelectRunObject(board.get());
    EXPECT_EQ(engine->SelectedPart, nullptr);
}

TEST_F(SelectionTest, SelectionFiresOnTheOldAndTheNewPartOnce) {
    TObj& first = AddPart("First");
    TObj& second = AddPart("Second");
    AddHandler(first, 18, first);
    AddHandler(second, 18, second);
    machine.runs.clear();
    engine->SelectRunObject(&first);
    engine->SelectRunObject(&first);
    engine->SelectRunObject(&second);
    std::vector<std::string> fired;
    for (const RunRecord& r : machine.runs)
        if (r.Event == 18) fired.push_back(r.Part->Name);
    // The first call fires on First and the repeated one on nothing. The third fires on First as
    // it loses the selection, then on Second as it gains it.
    EXPECT_EQ(fired, (std::vector<std::string>{"First", "First", "Second"}));
}

// When the selection moves on, the old selection's wire ends take hold of the parts under them.
TEST_F(SelectionTest, AWireEndOfTheOldSelectionLinksToThePartUnderIt) {
    TObj& target = AddPart("Target");
    target.SetSize(100, 100, nullptr);
    TObj& wire = AddPart("Wire");
    wire.SetSize(40, 4, nullptr);
    TObj::AddConnectorAt(wire, 0, 0, nullptr);
    ASSERT_EQ(wire.Connectors.size(), 1u);
    wire.Connectors[0]->Kind = 1;
    world.under = &target;
    engine->SelectRunObject(&wire);
    // Selecting nothing also counts as moving on, and the link is made at this point, not when the
    // wire was selected.
    engine->SelectRunObject(nullptr);
    // These two checks are ASSERTs because the comparison below indexes both vectors, which must
    // not be empty.
    ASSERT_EQ(target.Connectors.size(), 1u) << "the part under the end got no port";
    ASSERT_EQ(wire.Connectors[0]->Links.size(), 1u);
    EXPECT_EQ(wire.Connectors[0]->Links[0], target.Connectors[0].get());
}

// The text editor, while shown, follows the selection to another text part, and stays with its
// part when the selection goes elsewhere.
TEST_F(SelectionTest, TheShownTextEditorFollowsTheSelection) {
    struct Editor final : TRunTextEditorNone {
        void ShowPartInTextEditor(TObj* part) override { shown.push_back(part); }
        std::vector<TObj*> shown;
    } editor;
    platform::SlotOf<TRunTextEditor>().installed = &editor;
    TObj& part = AddPart("Note", KindText);
    TObj& other = AddPart("Picture");
    engine->SelectRunObject(&part);
    engine->SelectRunObject(&other);
    engine->SelectRunObject(nullptr);
    // The editor is a local object, so the slot is emptied before the check and before the object
    // goes out of scope.
    platform::SlotOf<TRunTextEditor>().installed = nullptr;
    // Only the text part reaches the editor; neither the other part nor the empty selection causes
    // a call.
    EXPECT_EQ(editor.shown, (std::vector<TObj*>{&part}));
}

TEST_F(SelectionTest, PointerInTheRootIsTheViewPointUnscaledWithYUp) {
    TTouchData& contact = engine->GetCurrentContact();
    contact.Root = board.get();
    contact.LastX = 100;
    contact.LastY = 50;
    contact.ViewScaleX = 2;
    contact.ViewScaleY = 2;
    // The second argument picks the axis, false for X and true for Y. With a scale of 2, X is 100
    // / 2 = 50 and Y is -(50 / 2) = -25.
    EXPECT_DOUBLE_EQ(engine->GetPointerPosInObject(*board, false), 50);
    EXPECT_DOUBLE_EQ(engine->GetPointerPosInObject(*board, true), -25);
    engine->ResetRun(false, true);
    // Once the run has ended the query answers 0 instead of a position.
    EXPECT_EQ(engine->GetPointerPosInObject(*board, false), 0);
}

TEST_F(SelectionTest, TextLinesAreTrimmedAndAnEmptyTextGivesOneEmptyLine) {
    TObj& text = AddPart("Text", KindText);
    // An empty line in the middle is kept, but a line break at the very end adds no further line,
    // so "x\ny\n" gives two lines and not three.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {""}},
        {"  a \n b\n\n c  ", {"a", "b", "", "c"}},
        {"x\ny\n", {"x", "y"}},
    };
    for (const auto& [input, lines] : cases) {
        text.Text = input;
        EXPECT_EQ(engine->GetObjectTextLines(text), lines) << input;
    }
    TObj& holder = AddPart("Holder");
    new TObj(&holder, "Inner", KindText, -1);
    EXPECT_EQ(engine->GetObjectTextLines(holder), (std::vector<std::string>{""}));
}

TEST_F(SelectionTest, TextDroppedOnATableFillsItsCellsWithTheLines) {
    TObj& text = AddPart("Text", KindText);
    text.Text = "1\n2\n3";
    TObj& table = AddPart("Table", KindTable);
    world.atRelease = &table;
    ReleaseDrag(text);
    // The dropped part is passed along as the source of the lines.
    EXPECT_EQ(world.fills, (std::vector<DropWorld::Fill>{{&table, {"1", "2", "3"}, &text}}));
}

TEST_F(SelectionTest, ChartTableDroppedOnATableCopiesNoCells) {
    TObj& chart = AddPart("Chart", KindTable);
    TObj& table = AddPart("Table", KindTable);
    world.atRelease = &table;
    ReleaseDrag(chart);
    EXPECT_TRUE(world.fills.empty());
    // The same drop with an ordinary table does copy its cells, which shows that the display type
    // prevented the first copy and not the setup.
    TObj& plain = AddPart("Plain", KindTable);
    ReleaseDrag(plain);
    EXPECT_EQ(world.fills, (std::vector<DropWorld::Fill>{{&table, {"Plain-cells"}, &plain}}));
}

TEST_F(SelectionTest, TextDroppedOnAnotherPartGoesBackUnlessThatPartTakesDrops) {
    TObj& from = AddPart("From");
    TObj& onto = AddPart("Onto");
    TObj& text = AddPart("Text", KindText);
    world.atPress = &from;
    world.atRelease = &onto;
    ReleaseDrag(text);
    // The part returns to the place it was taken from, (10, -20).
    EXPECT_EQ(text.X, 10);
    EXPECT_EQ(text.Y, -20);
    // With this mode the part underneath takes drops, so the text stays where it was let go.
    onto.SetMouseMode(2, nullptr);
    ReleaseDrag(text);
    EXPECT_EQ(text.X, 250);
    EXPECT_EQ(text.Y, -170);
}

TEST_F(SelectionTest, PointerGoesToTheNearestPartThatAnswersIt) {
    TObj& group = AddPart("Group");
    TObj& inner = *new TObj(&group, "Inner", KindControl, -1);
    // Clears these two setting bytes on both parts, so that at first neither answers the pointer
    // and the search finds nothing.
    for (TObj* part : {&group, &inner}) part->Settings.Bytes[5] = part->Settings.Bytes[6] = 0;
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), nullptr);
    group.SetMouseDragMode(1, nullptr);
    // The inner part still does not answer, so the search climbs to its parent.
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), &group);
    inner.SetMouseMode(1, nullptr);
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), &inner);
    // An invisible part is passed over even though its mouse mode is set, and the parent answers
    // again.
    inner.Alpha = 0;
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), &group);
    // A part that only rotates with its parent's drag mode above 5 stops the search.
    inner.Alpha = 255;
    inner.SetMouseMode(0, nullptr);
    group.SetMouseDragMode(6, nullptr);
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), nullptr);
    // Inside the selection the part itself or the selection's direct child takes it.
    group.SetMouseDragMode(0, nullptr);
    engine->SelectRunObject(&group);
    // Both modes are 0 again, so the inner part gets the pointer only because it is a direct child
    // of the selected group.
    EXPECT_EQ(engine->FindPointerTarget(board.get(), &inner), &inner);
}

}  // namespace
}  // namespace tallisk::test
