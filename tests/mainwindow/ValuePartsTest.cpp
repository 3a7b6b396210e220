// Text typed on a running board comes alive: displays, inputs, check boxes, buttons, range buttons,
// function and store parts, with the exact scripts boards carry.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "editors/HintEdit.h"
#include "expr/Prog.h"
#include "kinds/TextObjData.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "machine/TypedText.h"
#include "machine/ValuePartServices.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/VariableDrop.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/RunKeys.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"
#include "tables/TextToTable.h"
#include "tables/ValueObj.h"

namespace tallisk {
namespace {

// Turns text typed on a running board, or a variable dropped on it, into value parts and checks
// what comes out: kind, script, label, connectors, and the values that flow once the run goes on.
// The fixture starts a run on a fresh 800 x 600 board; Typed adds a text part and converts it in
// place, and Child, Table and Shown then look into the result. The run engine, the current root
// and the program settings are global, so the destructor resets the run and clears the root while
// the board still exists. Later tests reach past the typing path to TValueObjF, to retargeting
// after a move and to the drop check.
class ValuePartsTest : public ::testing::Test {
protected:
    ValuePartsTest() : env_(test::TBlockCache::FromStartUp) {
        board_ = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        board_->SetSize(800, 600, nullptr);
        RunShared().CurrentRoot = board_.get();
        SimMainF->BeginRun(*board_);
    }
    ~ValuePartsTest() override {
        SimMainF->ResetRun(true, true);
        RunShared().CurrentRoot = nullptr;
    }

    TObj& Text(TObj& parent, const std::string& name, const std::string& text) {
        // The parent's Children hold the part through a smart pointer, so the tests create parts
        // with a bare new and do not delete them.
        TObj& part = *new TObj(&parent, name, KindText, 0x8000);
        // The cast to a reference throws std::bad_cast when the part carries no text data, which
        // fails the test at once instead of writing through a wrong type.
        dynamic_cast<TTextObjData&>(*part.KindData).SetText(platform::Utf8ToUtf16(text), 20, nullptr);
        return part;
    }
    // Types the text into a new text part and hands it to the conversion as Shift+Enter does.
    TObj& Typed(const std::string& text, TObj* parent = nullptr) {
        TObj& part = Text(parent ? *parent : *board_, "Text", text);
        RunTextToTable().TextPartToTable(part);
        // The conversion changes the kind of this same part, so the reference stays good for
        // checks on the result, and on failure for checks on the text that remained.
        return part;
    }
    // Looks at direct children only and returns the first of that name or nullptr, so callers
    // assert on the pointer before they use it.
    TObj* Child(TObj& parent, const std::string& name) {
        for (auto& child : parent.Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
    // Fetched anew for each check: the data object of a text part is not the one it has as a
    // table, so a reference taken before a conversion must not be kept.
    static TTableObjData& Table(TObj& part) { return dynamic_cast<TTableObjData&>(*part.KindData); }
    static std::string Shown(TObj& part) { return part.KindData ? part.KindData->GetPlainText() : ""; }

    // The declaration order counts: the engines start inside a ready environment, and on the way
    // out the board is destroyed first, while engines and environment are still there.
    test::WindowTestEnv env_;
    TProgramStartup engines_;
    std::unique_ptr<TObj> board_;
};

TEST(TypedText, NumbersAgainstTheLoneNameBecomeProductsAndWordsAreJoined) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    // Single letters and numbers beside the @ are factors, so x@y becomes a product, while foo@bar
    // stays a reference. A line that follows a finished assignment gets a joining comma, and a
    // comma left before an if turns into a semicolon. A choice without its second half gets :""
    // unless the next line brings one, as in "c ? 1" followed by ": 2".
    const std::pair<const char*, const char*> cases[] = {
        {"2@", "2*@"},
        {"@3", "@*3"},
        {"2@x", "2*@*x"},
        {"x@y", "x*@*y"},
        {"foo@bar", "foo@bar"},
        {"@x", "@x"},
        {"a b", "a !!b"},
        {"a = 1\r\nb = 2", "a = 1\r\n,b = 2"},
        {"x = 1,\r\nif(x){y = 2}", "x = 1;\r\nif(x){y = 2}"},
        {"y = c ? 1\r\nz = 2", "y = c ? 1:\"\"\r\n,z = 2"},
        {"y = c ? 1\r\n: 2", "y = c ? 1\r\n: 2"},
        {"y = c ? 1; z = 2", "y = c ? 1:\"\"; z = 2"},
    };
    for (const auto& [typed, normalized] : cases)
        EXPECT_EQ(NormalizeTypedText(nullptr, typed), normalized) << typed;
}

// The answer is a loose guess, not a parse: x, 5x and e5 pass although they are no numbers, and
// 1e5 is refused although it is one. Callers must not take true as proof that the text converts.
TEST(TypedText, OnlyWholeDigitCharactersLookNumeric) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"1", true},
        {"x", true},
        {"12", true},
        {"-1.5", true},
        {"e5", true},
        {"1e5", false},
        {"5x", true},
        {"ab", false},
        // U+4E30 and U+FF10: a character whose low byte reads as a digit is still no digit.
        {"丰1", false},
        {"０1", false},
        {"1丰", true},
    };
    for (const auto& [text, numeric] : cases) EXPECT_EQ(TypedLooksNumeric(text), numeric) << text;
}

// The doubled sign wins over the single leading one, and a name in front of the sign makes it a
// child. The first case also shows that a trailing blank does not disturb the result.
TEST(TypedText, ReferencesAreToldApartByTheirAtSigns) {
    EXPECT_EQ(ClassifyReference("@@v "), TReferenceClass::Parent);
    EXPECT_EQ(ClassifyReference("@P@v"), TReferenceClass::Sibling);
    EXPECT_EQ(ClassifyReference("@x"), TReferenceClass::OwnSystem);
    EXPECT_EQ(ClassifyReference("c@v"), TReferenceClass::Child);
    EXPECT_EQ(ClassifyReference("v"), TReferenceClass::Plain);
}

TEST_F(ValuePartsTest, ANameBecomesAnInputBoundToTheBoardsVariable) {
    ASSERT_TRUE(engines_.Ready());
    TObj& part = Typed("a");
    ASSERT_EQ(part.Kind, KindTable);
    EXPECT_EQ(part.Name, "a");
    // Reading, writing back and reading again keeps cell and variable equal in both directions.
    // The doubled sign is there because the part is a child of the board that owns a.
    EXPECT_EQ(part.ExprSource, "@d=@@a;\r\n@@a=@d;\r\n@d=@@a;\r\n");
    // This is the wall colour a computed display gets, so an input must not carry it.
    EXPECT_NE(Table(part).Displays[0]->wallcolor1, 0xffff80u);
    EXPECT_EQ(part.Width, 4 * part.Height);
    EXPECT_EQ(part.Alpha, 192);
    TObj* label = Child(part, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Shown(*label), "a");
    // A child's X counts from the middle of its parent, so a negative value lies left of the
    // centre.
    EXPECT_LT(label->X, 0) << "the label stands on the left";
    ASSERT_EQ(part.Connectors.size(), 1u);
    EXPECT_EQ(part.Connectors[0]->Kind, FixInput);
}

TEST_F(ValuePartsTest, AnExpressionBecomesAComputedDisplayWithAnInputForEachName) {
    ASSERT_TRUE(engines_.Ready());
    TObj& display = Typed("b*2");
    ASSERT_EQ(display.Kind, KindTable);
    // No line assigns @d back, because b*2 is a value and not a variable that could take one.
    EXPECT_EQ(display.ExprSource, "@d,@d=@@b*2;\r\n");
    EXPECT_EQ(Table(display).Displays[0]->inputenablemode, 0);
    // The mask drops the top byte, so only the 24 colour bits are compared.
    EXPECT_EQ(Table(display).Displays[0]->wallcolor1 & 0xFFFFFFu, 0xffff80u);
    ASSERT_EQ(display.Connectors.size(), 1u);
    EXPECT_EQ(display.Connectors[0]->Kind, FixOutput);
    TObj* input = Child(*board_, "b");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->ExprSource, "@d=@@b;\r\n@@b=@d;\r\n@d=@@b;\r\n");
    // Y grows upward on the board, so the smaller Y is the lower part.
    EXPECT_LT(input->Y, display.Y) << "the input stands below the display";
    // Typing 3 into b's input shows 6 in the display.
    const std::vector<std::string> three{"3"};
    Table(*input).SetCellsFromStrings(&three, nullptr, nullptr);
    // One tick has to carry the 3 from the input's cell into the board's b and on into the
    // display, where 3*2 gives 6.
    SimMainF->RunTick();
    EXPECT_EQ(Table(display).CellText(0, 0), "6");
    // A second display of b finds b's input on the page and makes none.
    const std::size_t parts = board_->Children.size();
    Typed("b+1");
    EXPECT_EQ(board_->Children.size(), parts + 1) << "the display only, no second input for b";
}

TEST_F(ValuePartsTest, AssignmentsBecomeCheckBoxesAndRangesCountOneRunStepAtATime) {
    ASSERT_TRUE(engines_.Ready());
    TObj& five = Typed("a = 5");
    ASSERT_EQ(five.Kind, KindTable);
    EXPECT_EQ(Table(five).Displays[0]->disptype, 7);
    EXPECT_EQ(five.Width, five.Height);
    // Ticking stores 5. Unticking empties a only while it still equals 5, so a value that
    // something else has stored meanwhile survives. The last line sets the tick from the variable,
    // which makes the box follow changes made elsewhere.
    EXPECT_EQ(five.ExprSource, "if(@d){ @@a = 5; }\r\nelse{(#@@a== 5)?@@a =\"\";}\r\n@d=&=(@@a== 5);\r\n");
    TObj* label = Child(five, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Shown(*label), "a = 5");
    EXPECT_GT(label->X, 0) << "a check box's label stands on its right";

    TObj& one = Typed("c = 1");
    ASSERT_NE(Child(one, "Label"), nullptr);
    // An assignment of 1 is labelled with the bare name, unlike "a = 5" above, which keeps its
    // value in the label.
    EXPECT_EQ(Shown(*Child(one, "Label")), "c");

    TObj& range = Typed("x = 1, 10");
    EXPECT_EQ(Table(range).Displays[0]->disptype, 7);
    // While the box is ticked, loop climbs by one a step and x takes its value. Once loop is no
    // longer below 10, the script either unticks the box, when @mx is above 0, or starts again at
    // 1. Unticking sets start to 0, which ends the copying into x.
    EXPECT_EQ(
        range.ExprSource,
        "if(start){\r\n  @@x=loop;\r\n}\r\nif(@d){\r\n  loop=1,start=1;\r\n  (loop<(10))?loop#=loop+1:\r\n"
        "  ((@mx>0)?@d=0:loop#=1);\r\n}else{\r\n  start=0;\r\n}\r\n");
    ASSERT_NE(Child(range, "Label"), nullptr);
    EXPECT_EQ(Child(range, "Label")->ExprSource, kMirrorScript);
}

TEST_F(ValuePartsTest, TwoLinesBecomeAPushButtonLabelledByTheFirst) {
    ASSERT_TRUE(engines_.Ready());
    TObj& go = Typed("Go\r\nx = x + 1");
    ASSERT_EQ(go.Kind, KindTable);
    EXPECT_EQ(go.Name, "Go");
    EXPECT_EQ(Table(go).Displays[0]->disptype, 8);
    EXPECT_EQ(go.Settings.MouseByte(), 2);
    // The statements sit inside if(@d), so they run only while the button is down, and each x
    // became @@x because the variable belongs to the button's parent. The label line does not
    // enter the script.
    EXPECT_EQ(go.ExprSource, "if(@d){\r\n\r\n@@x = @@x + 1;\r\n}\r\n");
    ASSERT_NE(Child(go, "Label"), nullptr);
    EXPECT_EQ(Shown(*Child(go, "Label")), "Go");
    TObj* expression = Child(go, "Text");
    ASSERT_NE(expression, nullptr);
    EXPECT_GT(expression->X, 0) << "the statements stand right of the button";

    // Lines of plain words make a table when typed on the board; the generator itself makes a
    // button that hands them to the parent.
    TObj& words = Text(*board_, "Text", "Say\r\nhello \"you\" there");
    // Calling the generator directly skips the step in RunTextToTable that would choose a table
    // for these lines.
    TValueObjF worker;
    worker.ConvertTextPart(words);
    // The typed quotes must be escaped, or the first one would end the string inside the generated
    // script.
    EXPECT_EQ(words.ExprSource, "if(@d){ @@set(\"Message\",\"hello \\\"you\\\" there\"); }\r\n");

    TObj& unnamed = Typed("\r\nx = 2");
    EXPECT_EQ(unnamed.Name, "b0") << "an empty first line takes a free name";
}

// A calculation that compiles but fails when it first runs (its input is not given yet) is a
// display like any other: no syntax error label.
TEST_F(ValuePartsTest, ACalculationThatFailsWhenRunIsNoSyntaxError) {
    ASSERT_TRUE(engines_.Ready());
    // The first text depends on b, which has no value yet; the second fails on its constant alone,
    // with no input involved.
    for (const char* typed : {"Sqrt(b-5)", "Sqrt(-1)"}) {
        SCOPED_TRACE(typed);
        TObj& display = Typed(typed);
        EXPECT_EQ(display.Kind, KindTable);
        for (auto& child : display.Children) EXPECT_EQ(Shown(*child).find("syntax error"), std::string::npos);
    }
}

TEST_F(ValuePartsTest, OwnAndSiblingReferencesAndFailures) {
    ASSERT_TRUE(engines_.Ready());
    // A longer own name loses its sign in the script while the single letter below keeps it, so
    // the two forms need separate checks.
    EXPECT_EQ(Typed("@foo").ExprSource, "@d=foo;\r\nfoo=@d;\r\n@d=foo;\r\n");
    EXPECT_EQ(Typed("@x").ExprSource, "@d=@x;\r\n@x=@d;\r\n@d=@x;\r\n");
    TObj& sibling = Typed("pan@bar");
    // Typed on the board, pan@bar names a child of the board. Seen from the new value part that
    // child is a sibling, hence the extra sign in front.
    EXPECT_EQ(sibling.ExprSource, "@d=@pan@bar;\r\n@pan@bar=@d;\r\n@d=@pan@bar;\r\n");
    TObj* foo = Child(*board_, "pan");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->Kind, KindText) << "the named part is made so that the reference compiles";

    // Taken here because the conversions above have already added parts, among them the made-up
    // pan.
    const std::size_t before = board_->Children.size();
    TObj& broken = Typed("(a");
    EXPECT_EQ(broken.Kind, KindText);
    EXPECT_EQ(board_->Children.size(), before + 1) << "the typed part only: the trial copy never stays";
    TObj* error = Child(broken, "Label");
    ASSERT_NE(error, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(Shown(*error).rfind(" syntax error \r\n", 0), 0u) << Shown(*error);
    // Typing again first removes the old error label.
    RunTextToTable().TextPartToTable(broken);
    std::int32_t labels = 0;
    // Any name that begins with Label is counted, so a leftover beside the new one would show up
    // even under a numbered name.
    for (auto& child : broken.Children) labels += child->Name.rfind("Label", 0) == 0;
    EXPECT_EQ(labels, 1);

    TObj& empty = Typed("");
    // Empty text is no error: it gives a table that is bound to nothing and so has no script.
    EXPECT_EQ(empty.Kind, KindTable);
    EXPECT_EQ(empty.ExprSource, "");
    ASSERT_NE(Child(empty, "Label"), nullptr);
    EXPECT_EQ(Shown(*Child(empty, "Label")), "@D");
}

TEST_F(ValuePartsTest, FunctionAndStorePartsPassValuesAlongTheirConnectors) {
    ASSERT_TRUE(engines_.Ready());
    TObj& box = *new TObj(board_.get(), "Box", KindControl, 0x8000);
    // The connector at -20 is added first and so has index 0; the checks below expect the left one
    // to become In and the right one Out.
    for (const double x : {-20.0, 20.0}) {
        auto connector = std::make_unique<TConnector>();
        // The connector goes straight into the vector, so its owner has to be set by hand.
        connector->Owner = &box;
        connector->Kind = Deform;
        connector->RelX = x;
        connector->Radius = 10;
        box.Connectors.push_back(std::move(connector));
    }
    Typed("@*2", &box);
    // The lone @ stands for the incoming value, and the script lands in the surrounding box rather
    // than in the typed part, which is why the returned part is ignored.
    EXPECT_EQ(box.ExprSource, "if(@p||(@PageCount==1)){ Out#=In*2; }\r\n");
    EXPECT_EQ(box.Connectors[0]->GetVariableName(), "In");
    EXPECT_EQ(box.Connectors[1]->GetVariableName(), "Out");

    TObj& store = Typed("*");
    EXPECT_EQ(store.Kind, KindDraw);
    // A click sets t1 to 1, so that pass copies in to in1 and empties out; the last line then
    // counts t1 down to 0. With t1 at 0 the else branch empties in and hands in1 on to out, but
    // only if c found the stored value non-zero.
    EXPECT_EQ(
        store.ExprSource,
        "(in!=\"\")?(t1#=0);\r\n@MouseClick?(t1=1);\t\nif(@p||(@PageCount==1)){\r\n  if(t1){\r\n"
        "    in1=#in;c=0;c|=(in1!=0);c?(out=\"\")\r\n  }else{\r\n    c?(in=\"\",out=in1)\r\n  }\r\n}\r\n"
        "t1?(t1#=t1-1);\r\n");
    // Only the low four bits are compared; the upper half of the byte is left open.
    EXPECT_EQ(store.Settings.MouseByte() & 0x0F, 1);
    EXPECT_NE(Child(store, "InputAndOutput"), nullptr);
    EXPECT_NE(Child(store, "Pen"), nullptr);

    TObj& product = Typed("a@b");
    EXPECT_EQ(product.Kind, KindDraw);
    // With single letters on both sides, the @ is the incoming value between two factors taken
    // from the parent. With longer names, as in pan@bar, it would be a reference.
    EXPECT_EQ(product.ExprSource, "if(@p||(@PageCount==1)){ Out#=@@a*In*@@b; }\r\n");
}

TEST_F(ValuePartsTest, TheConnectorSettingDecidesAndAButtonsConnectorSitsOnTop) {
    ASSERT_TRUE(engines_.Ready());
    ASSERT_NE(QzExeDM, nullptr);
    // The setting is global to the program, so it is switched on again below before the button is
    // made.
    QzExeDM->Settings.AddConnectorInTable = false;
    EXPECT_TRUE(Typed("q").Connectors.empty());
    QzExeDM->Settings.AddConnectorInTable = true;
    TObj& button = Typed("Go\r\nq = 1");
    ASSERT_EQ(button.Connectors.size(), 1u);
    // A connector's offset counts downward from the part's middle, against the direction of a
    // part's own Y, so minus half the height is the top edge.
    EXPECT_EQ(button.Connectors[0]->RelY, -(button.Height / 2));
}

TEST_F(ValuePartsTest, FreeSiblingNamesGoOnPastAThousand) {
    ASSERT_TRUE(engines_.Ready());
    TObj& part = Text(*board_, "p", "x");
    EXPECT_EQ(TValueObjF::FreeSiblingName(part), "b0");
    Text(*board_, "b0", "0");
    Text(*board_, "b1", "1");
    EXPECT_EQ(TValueObjF::FreeSiblingName(part), "b2");
    // Together with the two text parts above, this takes b0 to b1000, so a search that gave up
    // after a thousand tries would not reach the free b1001.
    for (int i = 2; i <= 1000; ++i) new TObj(board_.get(), "b" + std::to_string(i), KindControl, 0x8000);
    EXPECT_EQ(TValueObjF::FreeSiblingName(part), "b1001");
}

TEST_F(ValuePartsTest, AValuePartMovedOutOfItsPartKeepsNamingTheSameVariable) {
    ASSERT_TRUE(engines_.Ready());
    TObj& holder = *new TObj(board_.get(), "P", KindControl, 0x8000);
    holder.SetSize(400, 300, nullptr);
    holder.ExprSource = "v = 7;\r\n";
    // Compiled before the input is made, so that v already holds 7 when the input binds to it.
    ProgF->CompileObject(holder, true);
    TObj& inner = Text(holder, "Text", "v");
    RunTextToTable().TextPartToTable(inner);
    ASSERT_EQ(inner.Kind, KindTable);
    ASSERT_EQ(inner.ExprSource, "@d=@@v;\r\n@@v=@d;\r\n@d=@@v;\r\n");
    // The copy brings along the script with @@v, which on the board would mean the board's own v
    // and no longer that of P.
    TObj& moved = *new TObj(board_.get(), inner, true, 0x8000);
    TObj* label = Child(moved, "Label");
    ASSERT_NE(label, nullptr);
    // Measured before retargeting, because the label's text grows from v to P@v. X is the label's
    // centre, so the edge facing the table is half the scaled width to its right.
    const double innerEdge = label->X + label->Width * label->GetScaleX() / 2;
    ValueParts().RetargetValuePart(moved, inner);
    EXPECT_EQ(moved.ExprSource, "@d=@P@v;\r\n@P@v=@d;\r\n@d=@P@v;\r\n");
    EXPECT_EQ(Shown(*label), "P@v");
    EXPECT_NEAR(label->X + label->Width * label->GetScaleX() / 2, innerEdge, 1) << "the inner edge stays";
    // No tick runs in between, so retargeting itself has to fetch the value.
    EXPECT_EQ(Table(moved).CellText(0, 0), "7");

    // A script naming a sibling's variable stays as it is.
    TObj& other = *new TObj(&holder, "Other", KindTable, 0x8000);
    other.ExprSource = "@d=@@v+@Q@w;\r\n";
    TObj& copy = *new TObj(board_.get(), other, true, 0x8000);
    ValueParts().RetargetValuePart(copy, other);
    // The script is left alone as a whole: even its @@v, which could be rewritten by itself, keeps
    // its form.
    EXPECT_EQ(copy.ExprSource, "@d=@@v+@Q@w;\r\n");
}

// The information window's part shown again at once, counted.
struct TCountingInfoWindow : TCommandInfoWindowNone {
    void UpdateFromObj() override { ++updates; }
    std::int32_t updates = 0;
};

// Typed on the running board, the parts work in the same run: the new parts are active, the
// selection that held the typed text lets go, and the information window shows the result.
TEST_F(ValuePartsTest, TypedPartsWorkInTheRunThatMadeThem) {
    ASSERT_TRUE(engines_.Ready());
    TCountingInfoWindow info;
    TCommandInfoWindow& previous = CommandInfoWindow();
    SetCommandInfoWindow(&info);
    TObj& typed = Text(*board_, "Text", "b*2");
    SimMainF->SelectedPart = &typed;
    RunTextToTable().TextPartToTable(typed);
    // The slot is global and info lives on the stack, so the old window must be back before the
    // test ends. Keep ASSERT lines out of the stretch between the two calls, since an early return
    // would leave a dangling pointer.
    SetCommandInfoWindow(&previous);
    EXPECT_EQ(SimMainF->SelectedPart, nullptr) << "the display stays selected";
    EXPECT_EQ(info.updates, 1);
    TObj* b = Child(*board_, "b");
    ASSERT_NE(b, nullptr);
    // Both the converted part and the input made along with it must have the active bit 0x10 set
    // in their first settings byte.
    for (TObj* part : {&typed, b})
        EXPECT_NE(part->Settings.Bytes[0] & 0x10, 0) << part->Name << " is not active";
    std::vector<std::string> three{"3"};
    Table(*b).SetCellsFromStrings(&three, nullptr, nullptr);
    // No tick is run here: flushing the changed values alone must bring 3*2 = 6 to the display.
    SimMainF->FlushChangedValues();
    EXPECT_EQ(Table(typed).CellText(0, 0), "6");
}

TEST_F(ValuePartsTest, LinesOfNumbersBecomeATableWithAColumnPerNumber) {
    ASSERT_TRUE(engines_.Ready());
    // Three lines, the last without its break, are a table too.
    TObj& part = Typed("1 2 3\r\n4,5,6\r\n7 8 9");
    ASSERT_EQ(part.Kind, KindTable);
    EXPECT_EQ(part.Name, "Table");
    EXPECT_EQ(Table(part).colcount, 3);
    EXPECT_EQ(Table(part).rowcount, 3);
    // The column comes first and both count from 0: column 2 of row 1 is the 6 in "4,5,6", whereas
    // row 2, column 1 would be the 8.
    EXPECT_EQ(Table(part).CellText(2, 1), "6");
}

// The board with a part "a" whose script holds x = 5, and a sibling "b".
class DroppedVariableTest : public ValuePartsTest {
protected:
    DroppedVariableTest() {
        holder_ = new TObj(board_.get(), "a", KindControl, 0x8000);
        holder_->SetSize(400, 300, nullptr);
        holder_->ExprSource = "x = 5;\r\n";
        // Compiling gives x its 5 before any drop, so a new table has a value to show.
        ProgF->CompileObject(*holder_, true);
        sibling_ = new TObj(board_.get(), "b", KindControl, 0x8000);
    }
    // Drops x of "a" onto the target at the board point.
    TObj* Drop(TObj* target, const std::string& name, std::int32_t dimCount = 0,
               std::array<std::int32_t, 4> dims = {}, double x = 0, double y = 0) {
        TValueObjF maker;
        maker.BoardRoot = board_.get();
        maker.DropTarget = target;
        maker.Holder = holder_;
        maker.DropX = x;
        maker.DropY = y;
        maker.DimCount = dimCount;
        maker.Dims = dims;
        // The child count is compared with the reported result, so a part made but not reported,
        // or reported but not added, fails in every test that drops something.
        const std::size_t before = target ? target->Children.size() : 0;
        maker.DropVariable(name);
        if (target) {
            EXPECT_EQ(target->Children.size(), before + (maker.ResultPart ? 1 : 0));
        }
        return maker.ResultPart;
    }

    // Both parts belong to the board; these are plain pointers that must not be deleted.
    TObj* holder_ = nullptr;
    TObj* sibling_ = nullptr;
};

TEST_F(DroppedVariableTest, TheTableTakesItsColumnsAndRowsFromTheDimensions) {
    ASSERT_TRUE(engines_.Ready());
    struct Case {
        std::int32_t dimCount;
        std::array<std::int32_t, 4> dims;
        std::int32_t cols, rows;
    };
    // One dimension gives a single column with that many rows, two give columns and rows, and a
    // third multiplies the rows: {3, 4, 2} is 3 columns by 4*2 = 8 rows. Rows stop at 100, so 200
    // and 300 both end there.
    const Case cases[] = {
        {0, {1, 0, 0, 0}, 1, 1}, {1, {5, 0, 0, 0}, 1, 5},     {2, {3, 4, 0, 0}, 3, 4},
        {3, {3, 4, 2, 0}, 3, 8}, {1, {200, 0, 0, 0}, 1, 100}, {2, {3, 300, 0, 0}, 3, 100},
    };
    // The board's text style sizes the cells.
    const TObj* style = DrawingModuleServices().FindTextStyleSource(board_.get(), 0, nullptr);
    // The factor 0.025 is 1/40, so a style 40 units high gives scale 1; without a style the scale
    // is 1 as well.
    const double scale = style ? style->Height * style->GetScaleY() * 0.025 : 1.0;
    for (const Case& c : cases) {
        TObj* part = Drop(board_.get(), "x", c.dimCount, c.dims);
        ASSERT_NE(part, nullptr) << c.dimCount;
        EXPECT_EQ(Table(*part).colcount, c.cols) << c.dimCount << " " << c.dims[0];
        EXPECT_EQ(Table(*part).rowcount, c.rows) << c.dimCount << " " << c.dims[0];
        // 160 x 40 units a cell at a text style 40 units high.
        EXPECT_EQ(part->Width, static_cast<std::int32_t>(c.cols * 160 * scale));
        // The fraction is cut once for the whole table and not per cell, so the error stays below
        // one unit even at 100 rows.
        EXPECT_EQ(part->Height, static_cast<std::int32_t>(c.rows * 40 * scale));
        // Taken off again so that the next case does not meet an earlier table named x.
        part->RemoveFromParent(-1, nullptr);
    }
}

TEST_F(DroppedVariableTest, OntoItsHolderOrTheHoldersParentTheTableIsBoundBothWays) {
    ASSERT_TRUE(engines_.Ready());
    // The connector check below depends on this global setting, so it is set here and not assumed.
    QzExeDM->Settings.AddConnectorInTable = true;
    TObj* inside = Drop(holder_, "@x");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->Parent, holder_);
    EXPECT_EQ(inside->ExprSource, "@d = @@x;\r\n@@x = @d;\r\n");

    TObj* beside = Drop(board_.get(), "x", 0, {1, 0, 0, 0}, 100, 50);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->Name, "x");
    // Beside the holder, x is reached by the holder's name as @a@x; inside the holder, above, the
    // parent form @@x is enough.
    EXPECT_EQ(beside->ExprSource, "@d = @a@x;\r\n@a@x = @d;\r\n");
    EXPECT_EQ(Table(*beside).CellText(0, 0), "5") << "the display takes the value at once";
    EXPECT_EQ(beside->Alpha, 192);
    EXPECT_EQ(beside->X, 100);
    EXPECT_EQ(beside->Y, -50) << "the drop point grows downward, the part's Y upward";
    ASSERT_EQ(beside->Connectors.size(), 1u);
    EXPECT_EQ(beside->Connectors[0]->Kind, FixInput);
    TObj* label = Child(*beside, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Shown(*label), "x");
    EXPECT_EQ(label->X + label->Width / 2, -beside->Width / 2) << "the label ends at the table's left edge";

    // A drop past the board's edge keeps the table's centre on the board.
    TObj* edge = Drop(board_.get(), "x", 0, {1, 0, 0, 0}, 1000, -1000);
    ASSERT_NE(edge, nullptr);
    // The board is 800 x 600 around 0, so its right edge is at 400 and its top at 300. The centre
    // has to stay inside both, yet within 100 units of them.
    EXPECT_GT(edge->X, 300);
    EXPECT_LT(edge->X, 400);
    EXPECT_GT(edge->Y, 200);
    EXPECT_LT(edge->Y, 300);
}

// Dropped on the running board, the value part is active at once and the information window
// shows it.
TEST_F(DroppedVariableTest, TheDroppedPartWorksInTheRunningBoard) {
    ASSERT_TRUE(engines_.Ready());
    TCountingInfoWindow info;
    TCommandInfoWindow& previous = CommandInfoWindow();
    SetCommandInfoWindow(&info);
    TObj* part = Drop(board_.get(), "x");
    // Put back before the ASSERT below, which could leave the test while the slot still points at
    // the local info.
    SetCommandInfoWindow(&previous);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part->Settings.Bytes[0] & 0x10, 0) << "the dropped part is not active";
    EXPECT_EQ(info.updates, 1);
}

TEST_F(DroppedVariableTest, OtherTargetsAndBlankNamesMakeNothingOrNoLabel) {
    ASSERT_TRUE(engines_.Ready());
    EXPECT_EQ(Drop(sibling_, "x"), nullptr) << "a part that is neither the holder nor its parent";
    EXPECT_EQ(Drop(nullptr, "x"), nullptr) << "no target: the drop ends quietly";
    TObj* blank = Drop(holder_, "   ");
    ASSERT_NE(blank, nullptr);
    // A name of blanks still makes the table; only the label is left out.
    EXPECT_EQ(Child(*blank, "Label"), nullptr);

    // The main window's test before it makes the maker: the owner or the owner's parent only, and a
    // variable with a name.
    TDraggedVariable variable;
    variable.ListName = "x";
    variable.Owner = holder_;
    // A part inside the owner is refused too: the check looks one level up from the owner, not
    // down.
    TObj* child = new TObj(holder_, "c", KindControl, 0x8000);
    const std::pair<TObj*, bool> targets[] = {
        {holder_, true}, {board_.get(), true}, {sibling_, false}, {child, false}, {nullptr, false}};
    for (const auto& [target, allowed] : targets)
        EXPECT_EQ(VariableDropAllowed(variable, TDropPlace{target, 0, 0}), allowed)
            << (target ? target->Name : "none");
    variable.ListName.clear();
    // The same target was accepted above, so the missing name alone causes the refusal.
    EXPECT_FALSE(VariableDropAllowed(variable, TDropPlace{holder_, 0, 0}));
}

}  // namespace
}  // namespace tallisk
