// Keys of a running board: key names, tables first, scripts by key name, then moving, scaling and
// turning the selected part, page keys, zoom keys, Shift+Enter and typing into text parts.
#include <numbers>

#include "RunFixture.h"
#include "run/RunKeys.h"

namespace tallisk::test {
namespace {

// Bits of one mask, combined with |.
constexpr std::uint32_t kShift = 1, kAlt = 2, kCtrl = 4;
// Windows virtual key codes.
constexpr std::int32_t kEnter = 13, kPageUp = 33, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                       kDown = 40;

// One object serves both slots, so a test can check that a key reached one service and not the
// other.
class RecordingKeyBoard final : public TRunKeyBoardNone, public TRunTextToTableNone {
public:
    bool KeyPagingEnabled() override { return paging; }
    void ZoomMenu(ZoomItem item) override { zooms.push_back(item); }
    void KeyCharToTextPart(TObj& part, std::int32_t character) override {
        typed.push_back({&part, character});
    }
    void TextPartToTable(TObj& part) override { converted.push_back(&part); }
    struct Typed {
        TObj* part;
        std::int32_t character;
        bool operator==(const Typed&) const = default;
    };
    bool paging = true;
    std::vector<std::int32_t> zooms;
    std::vector<Typed> typed;
    std::vector<TObj*> converted;
};

class RecordingCommands final : public TRunMainWindowNone {
public:
    void PostCommand(std::int32_t code, TObj*, std::intptr_t) override { posted.push_back(code); }
    std::vector<std::int32_t> posted;
};

class RunKeysTest : public RunTest {
protected:
    // The base constructor has already made the engine and the board. The slots are filled before
    // BeginRun, so the run starts with them in place.
    RunKeysTest() {
        platform::SlotOf<TRunKeyBoard>().installed = &keyBoard;
        platform::SlotOf<TRunTextToTable>().installed = &keyBoard;
        platform::SlotOf<TRunMainWindow>().installed = &commands;
        engine->BeginRun(*board);
    }
    // Runs before the members and the base fixture are destroyed, so the slots are emptied while
    // keyBoard and commands still exist. DrawingToolsOn is a global that some tests switch on.
    ~RunKeysTest() override {
        DrawingToolsOn = false;
        platform::SlotOf<TRunMainWindow>().installed = nullptr;
        platform::SlotOf<TRunTextToTable>().installed = nullptr;
        platform::SlotOf<TRunKeyBoard>().installed = nullptr;
    }
    // The engine sets the key to 0 when it has used it, so the result tells a used key (0) from
    // one left for others (the same code).
    std::int32_t KeyDown(std::int32_t key, std::uint32_t shift = 0) {
        engine->RunKeyDown(board.get(), key, shift);
        return key;
    }
    // Same convention as KeyDown: 0 means that the character was used.
    std::int32_t KeyPress(std::int32_t character) {
        engine->RunKeyPress(board.get(), character);
        return character;
    }
    // A part 100 x 40 at (12, -12) selected in run mode.
    TObj& Selected(std::int32_t kind = KindControl) {
        // Each call adds another part and selects it; an earlier one stays on the board,
        // unselected.
        TObj& part = AddPart("P", kind);
        part.Width = 100;
        part.Height = 40;
        part.X = 12;
        part.Y = -12;
        engine->SelectedPart = &part;
        return part;
    }
    RecordingKeyBoard keyBoard;
    RecordingCommands commands;
};

TEST(KeyNameTest, NamesOfKeyCodes) {
    // Letters and digits name themselves. The punctuation names follow the Japanese keyboard,
    // where 186 is the colon key.
    const std::pair<std::int32_t, const char*> cases[] = {
        {'A', "A"},   {'7', "7"},          {186, ":"},      {8, "BACKSPACE"}, {13, "ENTER"},   {32, " "},
        {37, "LEFT"}, {40, "DOWN"},        {96, "NUMPAD0"}, {105, "NUMPAD9"}, {111, "DIVIDE"}, {112, "F1"},
        {123, "F12"}, {145, "SCROLLLOCK"}, {188, ","},      {191, "/"},       {27, "ESC"},     {46, "DELETE"},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(TSimMainF::KeyName(key), name) << key;
}

TEST_F(RunKeysTest, ArrowsMoveTheSelectedPartToTheNextMultipleOfTheStep) {
    struct Case {
        std::int32_t key;
        std::uint32_t shift;
        double x, y;
    };
    const Case cases[] = {
        {kRight, kShift, 20, -12}, {kRight, 0, 13, -12}, {kLeft, kShift, 5, -12},
        {kLeft, 0, 11, -12},       {kDown, 0, 12, -13},  {kUp, kShift, 12, -5},
    };
    // One part serves all cases. Without Shift it moves by 1; with Shift it lands on a multiple of
    // 5: X goes from 12 to 20 or 5, and Y from -12 up to -5. Up raises Y, Down lowers it.
    TObj& part = Selected();
    for (const Case& c : cases) {
        part.X = 12;
        part.Y = -12;
        // Cleared for each case, so that the count below proves one notification per key.
        hub.properties.clear();
        KeyDown(c.key, c.shift);
        EXPECT_DOUBLE_EQ(part.X, c.x) << c.key << " " << c.shift;
        EXPECT_DOUBLE_EQ(part.Y, c.y) << c.key << " " << c.shift;
        ASSERT_EQ(hub.properties.size(), 1u);
        // A case whose y is still -12 moved only X, which is reported as code 2; the others moved
        // Y, code 3.
        EXPECT_EQ(std::get<1>(hub.properties[0]), c.y == -12 ? 2 : 3);  // X or Y reported
    }
    EXPECT_EQ(engine->PortDragPart, nullptr);
}

TEST_F(RunKeysTest, CtrlArrowsScaleTheShownSizeAndCtrlShiftTurns) {
    TObj& part = Selected();
    KeyDown(kRight, kCtrl);
    // One unit is added to the shown width: 101 / 100.
    EXPECT_DOUBLE_EQ(part.ScaleX, 1.01);
    KeyDown(kDown, kCtrl | kShift);  // z-order, not size
    // Had the key before changed the height, this one would only bring it back to 40 / 40 instead
    // of 41 / 40.
    KeyDown(kUp, kCtrl);
    EXPECT_DOUBLE_EQ(part.ScaleY, 41.0 / 40);
    // Back to 1, so that the next check proves that turning leaves the scale alone.
    part.ScaleX = 1;
    KeyDown(kLeft, kCtrl | kShift);
    EXPECT_DOUBLE_EQ(part.ScaleX, 1);
    EXPECT_NEAR(part.Angle, std::numbers::pi / 180, 1e-12);
    // Left added one degree; two Rights take off two, which ends at minus one.
    KeyDown(kRight, kCtrl | kShift);
    KeyDown(kRight, kCtrl | kShift);
    EXPECT_NEAR(part.Angle, -std::numbers::pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(part.X, 12);
}

TEST_F(RunKeysTest, CtrlShiftUpDownHomeEndRestackThePart) {
    // The three parts are added in the order First, P, Last, so P starts between the others. Up
    // lowers its index by one and Down raises it again; End goes to the last index, 2, and Home to
    // 0.
    TObj& first = AddPart("First");
    TObj& part = Selected();
    TObj& last = AddPart("Last");
    (void)first;
    (void)last;
    KeyDown(kUp, kCtrl | kShift);
    EXPECT_EQ(part.GetZOrder(board->CurPage), 0);
    KeyDown(kDown, kCtrl | kShift);
    EXPECT_EQ(part.GetZOrder(board->CurPage), 1);
    KeyDown(kEnd, kCtrl | kShift);
    EXPECT_EQ(part.GetZOrder(board->CurPage), 2);
    KeyDown(kHome, kCtrl | kShift);
    EXPECT_EQ(part.GetZOrder(board->CurPage), 0);
}

TEST_F(RunKeysTest, AScriptKeyHandlerRunsTwiceWithTheNameThenMinusOneAndUsesTheKey) {
    TObj& a = AddPart("A");
    AddHandler(a, TSimMainF::KeyDownEvent, a);
    // The handler is found through the part under the pointer; nothing is selected here.
    mainWindow.under = &a;
    std::vector<std::string> seen;
    // The text is copied during the run, because the engine changes it between the two runs.
    machine.onRun = [&](TObj&, std::int32_t) { seen.push_back(RunShared().KeyDownText); };
    EXPECT_EQ(KeyDown('A'), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "-1"}));
    // A handler that hands the key back clears the flag: the key stays.
    machine.onRun = [](TObj&, std::int32_t) { RunShared().KeyHandled = false; };
    EXPECT_EQ(KeyDown(186), 186);
    // The name stays at "-1" after the second run, even when the handler gave the key back.
    EXPECT_EQ(engine->KeyDownName, "-1");
}

TEST_F(RunKeysTest, ATableUnderThePointerTakesKeysFirst) {
    TObj& table = AddPart("T", KindTable);
    // The table has a script handler too, so the empty run list below proves that the table is
    // asked before the scripts.
    AddHandler(table, TSimMainF::KeyDownEvent, table);
    engine->GetCurrentContact().Part = &table;
    engine->GetCurrentContact().Root = board.get();
    mainWindow.under = &table;
    kinds.tableTakesKeys = true;
    EXPECT_EQ(KeyDown(kRight), 0);
    EXPECT_TRUE(machine.runs.empty());
    // Blanks and control characters other than Enter stay for the board.
    EXPECT_EQ(KeyPress(' '), ' ');
    // Moved is set only by a character the table took: the blank leaves it at 0 and 'x' makes it
    // 1.
    EXPECT_EQ(engine->GetCurrentContact().Moved, 0);
    EXPECT_EQ(KeyPress('x'), 0);
    EXPECT_EQ(engine->GetCurrentContact().Moved, 1);
    // With another part selected the table does not take key downs.
    table.Referrers.clear();
    TObj& other = Selected();
    EXPECT_EQ(KeyDown(kRight), kRight);
    EXPECT_DOUBLE_EQ(other.X, 13);
}

TEST_F(RunKeysTest, PageKeysTurnTheBoardWhenNoScriptTakesThem) {
    // With the board's first page this makes indexes 0 to 2: End goes to 2, Left back to 1, Home
    // to 0.
    board->InsertPage(1, "2", -1);
    board->InsertPage(2, "3", -1);
    KeyDown(kEnd);
    EXPECT_EQ(board->CurPage, 2);
    KeyDown(kLeft);
    EXPECT_EQ(board->CurPage, 1);
    KeyDown(kRight, kShift);  // never with Shift
    EXPECT_EQ(board->CurPage, 1);
    KeyDown(kRight, kCtrl);  // Ctrl + arrows without a selection are the window's
    EXPECT_EQ(board->CurPage, 1);
    KeyDown(kHome);
    EXPECT_EQ(board->CurPage, 0);
    // With paging off, End leaves the board on page 0 although two pages follow.
    keyBoard.paging = false;
    KeyDown(kEnd);
    EXPECT_EQ(board->CurPage, 0);
}

TEST_F(RunKeysTest, EnterAtTheLastPageWithTheDrawingToolsAsksForANewPage) {
    board->InsertPage(1, "2", -1);
    // Not yet on the last page, so Enter only turns from page 0 to 1 and posts nothing.
    KeyDown(kEnter);
    EXPECT_EQ(board->CurPage, 1);
    EXPECT_TRUE(commands.posted.empty());
    DrawingToolsOn = true;
    KeyDown(kEnter);
    // The command is only posted. The recorder does not carry it out, so the board stays on page
    // 1.
    EXPECT_EQ(commands.posted, std::vector<std::int32_t>{47});
    EXPECT_EQ(board->CurPage, 1);
}

TEST_F(RunKeysTest, EnterOnASelectedPartOtherThanTextEndsTheSelection) {
    // A text part keeps its selection on Enter.
    Selected(KindText);
    KeyDown(kEnter);
    EXPECT_NE(engine->SelectedPart, nullptr);
    // The second call selects a new part of the default kind, and for that one Enter clears the
    // selection.
    Selected();
    KeyDown(kEnter);
    EXPECT_EQ(engine->SelectedPart, nullptr);
}

TEST_F(RunKeysTest, ShiftPageKeysZoomWhileTheDrawingToolsAreOn) {
    // With the drawing tools off, the key is handed back and nothing zooms.
    EXPECT_EQ(KeyDown(kPageUp, kShift), kPageUp);
    EXPECT_TRUE(keyBoard.zooms.empty());
    DrawingToolsOn = true;
    EXPECT_EQ(KeyDown(kPageUp, kShift), 0);
    EXPECT_EQ(KeyDown(kHome, kShift), 0);
    // The code after Page Up is Page Down, 34, which zooms out; Home goes to 100 percent.
    EXPECT_EQ(KeyDown(kPageUp + 1, kShift), 0);
    EXPECT_EQ(keyBoard.zooms, (std::vector<std::int32_t>{TRunKeyBoard::ZoomIn, TRunKeyBoard::Zoom100,
                                                         TRunKeyBoard::ZoomOut}));
}

TEST_F(RunKeysTest, ShiftEnterTurnsTheSelectedTextPartIntoATable) {
    TObj& text = Selected(KindText);
    // The part is converted directly, without a blank being typed into it first.
    EXPECT_EQ(KeyDown(kEnter, kShift), 0);
    EXPECT_EQ(keyBoard.converted, std::vector<TObj*>{&text});
    EXPECT_TRUE(keyBoard.typed.empty());
    // Without a selection a text part is begun on the board first; Alt makes it no Shift+Enter.
    engine->SelectedPart = nullptr;
    KeyDown(kEnter, kShift);
    EXPECT_EQ(keyBoard.typed, (std::vector<RecordingKeyBoard::Typed>{{board.get(), ' '}}));
    EXPECT_EQ(KeyDown(kEnter, kShift | kAlt), kEnter);
    EXPECT_EQ(keyBoard.converted.size(), 1u);
}

TEST_F(RunKeysTest, TypedCharactersGoToScriptsElseIntoTextParts) {
    // A blank alone does not begin a text part on the board, but 'a' does. Once a text part is
    // selected, the blank goes into it.
    KeyPress(' ');
    EXPECT_TRUE(keyBoard.typed.empty());
    KeyPress('a');
    TObj& text = Selected(KindText);
    KeyPress(' ');
    EXPECT_EQ(keyBoard.typed, (std::vector<RecordingKeyBoard::Typed>{{board.get(), 'a'}, {&text, ' '}}));
    TObj& a = AddPart("A");
    AddHandler(a, TSimMainF::KeyPressEvent, a);
    // The text part is still selected, so this also shows that a handler under the pointer comes
    // before typing.
    mainWindow.under = &a;
    std::vector<std::string> seen;
    machine.onRun = [&](TObj&, std::int32_t) { seen.push_back(RunShared().KeyPressText); };
    KeyPress(0x3042);  // あ
    // The character reaches the script as UTF-8 text, followed by a second run with "-1" as for
    // key downs. The two earlier entries in typed stay the only ones.
    EXPECT_EQ(seen, (std::vector<std::string>{"あ", "-1"}));
    EXPECT_EQ(keyBoard.typed.size(), 2u);
}

TEST_F(RunKeysTest, NothingHappensOutsideARun) {
    TObj& part = Selected();
    engine->ResetRun(true, true);
    // Selected again after the reset, so that only the ended run can keep the part still; during a
    // run this key would move it from 12 to 20.
    engine->SelectedPart = &part;
    EXPECT_EQ(KeyDown(kRight, kShift), kRight);
    EXPECT_DOUBLE_EQ(part.X, 12);
}

}  // namespace
}  // namespace tallisk::test
