// Line, @httpget and the "tool" command, run as compiled statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MachineFixture.h"
#include "machine/BoardCommandServices.h"
#include "machine/ToolCommands.h"

namespace tallisk::test {
namespace {

// Runs the Line opcodes, OpHttpGet and the tool panel command against fakes that record what would
// be drawn, fetched or pressed. ToolCommandTest installs the handlers and the fakes, and clears
// the service pointers when it ends. Line and RunOn wrap given words in an assignment, run it and
// check or return the stored result. The lines also depend on the last point, colour and width
// that the machine keeps between statements, so the order of calls within a test matters.
const std::vector<std::int32_t> kToolOps = {OpLine2, OpLine4, OpLine5, OpLine6, OpHttpGet};

// All values are those handed to the layer: coordinates and width in half-pixels, and the colour
// already turned into a layer byte.
struct DrawnLine {
    std::int32_t x0, y0, x1, y1, colour, width;
    bool operator==(const DrawnLine&) const = default;
};

// Lets a failed comparison print the lines in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const DrawnLine& l) {
    return out << "(" << l.x0 << "," << l.y0 << ")-(" << l.x1 << "," << l.y1 << ") colour " << l.colour
               << " width " << l.width;
}

// A pen layer of 200 × 100 pixels.
class LayerFake : public TScriptPenLayerNone {
public:
    // Returning true says that there is a layer. Its size equals the board's, which gives a scale
    // of two half-pixels per board unit.
    bool LayerSize(std::int32_t& width, std::int32_t& height) override {
        width = 200;
        height = 100;
        return true;
    }
    void DrawScriptLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                        std::int32_t colour, std::int32_t width) override {
        lines.push_back({x0, y0, x1, y1, colour, width});
    }
    std::vector<DrawnLine> lines;
};

// Every call of the tool bar, the tool dialog and the main window's queue, as text.
class ToolCalls : public TToolButtonBarNone, public TToolButtonDialogNone, public TMainWindowCommandsNone {
public:
    void ShowToolButtons(bool shown, bool force) override {
        // The flags are written as 1 or 0, so "ShowToolButtons 0 1" means hidden and forced.
        calls.push_back("ShowToolButtons " + std::to_string(shown) + " " + std::to_string(force));
    }
    void RefreshToolButtons() override { calls.push_back("RefreshToolButtons"); }
    void ShowToolByKey(const std::string& key) override { calls.push_back("ShowToolByKey " + key); }
    void SetPenTypeByKey(const std::string& key, const std::string& text) override {
        calls.push_back("SetPenTypeByKey " + key + "|" + text);
    }
    void SetPenSizeByKey(const std::string& key, const std::string& text) override {
        calls.push_back("SetPenSizeByKey " + key + "|" + text);
    }
    void SetPenColorByKey(const std::string& key, const std::string& text) override {
        calls.push_back("SetPenColorByKey " + key + "|" + text);
    }
    void PostTextCommand(TObj* part, TObj* second, const std::string& text, std::int32_t code) override {
        // A null part is written as "-", which keeps it apart from a part with an empty name.
        calls.push_back("PostTextCommand " + (part ? part->Name : "-") + " " + (second ? second->Name : "-") +
                        " " + text + " " + std::to_string(code));
    }
    std::vector<std::string> calls;
};

struct Fetch {
    TObj* part;
    std::string url;
    THttpFetchLimits limits;
};

class HttpFake : public TScriptHttpNone {
public:
    // Only notes the request; nothing is fetched, so the tests need no network.
    void ScriptHttpGet(TObj& part, const std::string& url, const THttpFetchLimits& limits) override {
        fetches.push_back({&part, url, limits});
    }
    std::vector<Fetch> fetches;
};

class ToolCommandTest : public MachineTest {
protected:
    // One ToolCalls object serves as bar, dialog and command queue, so their calls land in one
    // list and their order can be checked.
    ToolCommandTest() {
        for (std::int32_t op : kToolOps) InstallHandler(op, GetOpHandler(op));
        RegisterToolCommandHandlers();
        SetScriptPenLayer(&layer);
        SetToolButtonBar(&tools);
        SetToolButtonDialog(&tools);
        SetMainWindowCommands(&tools);
        SetScriptHttp(&http);
        // One board unit per layer pixel: two half-pixels per unit.
        board->Width = 200;
        board->Height = 100;
        part = &AddPart("P");
    }
    // The installed pointers lead to members of this fixture, so they are cleared before those
    // members are destroyed.
    ~ToolCommandTest() override {
        SetScriptPenLayer(nullptr);
        SetToolButtonBar(nullptr);
        SetToolButtonDialog(nullptr);
        SetMainWindowCommands(nullptr);
        SetScriptHttp(nullptr);
    }

    // Gives the index of a constant in P's own records. Code on another part needs an index from
    // that part, as in the nested test.
    std::int32_t Real(double v) { return RecordIndex(*part, v); }

    // Runs `r = <words>` on the part and returns r's value (r starts as the text "unset").
    StackEntry RunOn(TObj& on, const std::vector<std::int32_t>& words) {
        // The variable count makes the name new on each run. Starting from "unset" shows whether
        // an empty result was really stored.
        const std::int32_t r = AddStrings(on, "r" + std::to_string(on.VarList.size()), {"unset"});
        std::vector<std::int32_t> body{OpAssignTarget, r};
        body.insert(body.end(), words.begin(), words.end());
        body.insert(body.end(), {OpStore, OpDiscard, 1});
        Run(on, CodeBuilder(on.CodeList).Statement(body));
        // The access is checked, so a variable left without elements throws instead of reading
        // past the list.
        return StackEntry::Text(Value(on, r).Current.Strings.at(0));
    }
    // Runs `r = Line(<arguments>)` on the part; the result is the int 0.
    void Line(const std::vector<std::int32_t>& arguments, std::int32_t op) {
        // Starting from -99 makes the final 0 proof that the opcode left a result and that it was
        // stored.
        const std::int32_t r = AddInts(*part, "n" + std::to_string(part->VarList.size()), {-99});
        std::vector<std::int32_t> body{OpAssignTarget, r};
        body.insert(body.end(), arguments.begin(), arguments.end());
        body.insert(body.end(), {op, OpStore, OpDiscard, 1});
        Run(*part, CodeBuilder(part->CodeList).Statement(body));
        EXPECT_EQ(Ints(Value(*part, r)), std::vector<std::int32_t>{0});
    }

    LayerFake layer;
    ToolCalls tools;
    HttpFake http;
    TObj* part = nullptr;
};

// --- Line ---

TEST(ToolCommandLineColourTest, ColourNumbersBecomeOpaqueLayerBytes) {
    struct Case {
        std::int32_t colour, byte;
    };
    // byte = 0xC0 + r × 16 + g × 4 + b with m = n & 63, r = ((m & 7) >> 2) (+ 2 from 32 on),
    // g = m & 3, b = (m >> 3) & 3.
    const std::vector<Case> cases = {
        {63, 0xFF}, {0, 0xC0},   {64, 0xC0}, {32, 0xE0},   {7, 0xDC},
        {24, 0xC3}, {127, 0xFF}, {-1, -1},   {-300, -300},
    };
    for (const Case& c : cases) EXPECT_EQ(LineColourToLayerByte(c.colour), c.byte) << c.colour;
}

TEST_F(ToolCommandTest, LineMapsBoardUnitsToHalfPixelsOfTheLayer) {
    // The board is 200 × 100 units, the layer 200 × 100 pixels: x → x·2 + 200, y → −y·2 + 100.
    Line({OpPushInt, -10, OpPushInt, 20, OpPushDouble, Real(30.75), OpPushInt, -40, OpPushInt, 63,
          OpPushDouble, Real(2.5)},
         OpLine6);
    // x = 30.75 maps to 261.5 and arrives as 261, so the fraction is cut off. The width 2.5
    // doubles to 5 half-pixels, and y = 20 becomes 100 - 40 = 60 because the layer counts
    // downwards.
    EXPECT_EQ(layer.lines, (std::vector<DrawnLine>{{180, 60, 261, 180, 0xFF, 5}}));
}

TEST_F(ToolCommandTest, ShortFormsContinueFromTheLastPointColourAndWidth) {
    // Right after start the last point is the board's centre, colour 0 and width 1.
    Line({OpPushInt, 5, OpPushInt, 5}, OpLine2);
    // The six-argument form sets everything later short forms inherit: the end point (10, 10),
    // colour 7 and width 3.
    Line({OpPushInt, 0, OpPushInt, 0, OpPushInt, 10, OpPushInt, 10, OpPushInt, 7, OpPushInt, 3}, OpLine6);
    // Starts at (10, 10), drawn as (220, 80). The y value is given as text and must be converted
    // to the number 20.
    Line({OpPushInt, 20, OpPushString, StringIndex(*part, "20")}, OpLine2);
    // Five arguments carry a colour but no width, so the width stays 3 and is drawn as 6.
    Line({OpPushInt, 1, OpPushInt, 2, OpPushInt, 3, OpPushInt, 4, OpPushInt, 64}, OpLine5);
    // Four arguments carry only the two points; colour 64 and width 3 are kept from the call
    // before.
    Line({OpPushInt, 0, OpPushInt, 0, OpPushInt, -1, OpPushInt, 0}, OpLine4);
    EXPECT_EQ(layer.lines, (std::vector<DrawnLine>{
                               {200, 100, 210, 90, 0xC0, 2},
                               {200, 100, 220, 80, 0xDC, 6},
                               {220, 80, 240, 60, 0xDC, 6},
                               {202, 96, 206, 92, 0xC0, 6},
                               {200, 100, 198, 100, 0xC0, 6},
                           }));
    EXPECT_DOUBLE_EQ(machine->LineState.LastX, -1);
    EXPECT_DOUBLE_EQ(machine->LineState.LastY, 0);
    // The state keeps the colour number as the script gave it, 64, not the byte 0xC0 derived from
    // it.
    EXPECT_EQ(machine->LineState.LastColor, 64);
    EXPECT_DOUBLE_EQ(machine->LineState.LastWidth, 3);
}

// Line coordinates belong to the frame of the running part's parent. The group doubles them and
// then adds its own position: 10 × 2 + 50 = 70 and 10 × 2 - 10 = 10.
TEST_F(ToolCommandTest, LinesOfANestedPartAreMappedOntoTheBoard) {
    TObj& group = AddPart("Group");
    group.X = 50;
    group.Y = -10;
    group.ScaleX = 2;
    group.ScaleY = 2;
    TObj& inner = *new TObj(&group, "Inner", KindControl, -1);
    // (10, 10) and (0, 0) of the group lie at (70, 10) and (50, -10) of the board; the width 1.5
    // doubles with the group's scale.
    const std::int32_t a = RecordIndex(inner, 1.5);
    const std::int32_t r = AddStrings(inner, "r", {"unset"});
    // The statement is built by hand because the Line helper runs on P, whereas this one must run
    // on the part inside the group.
    Run(inner, CodeBuilder(inner.CodeList)
                   .Statement({OpAssignTarget, r, OpPushInt, 10, OpPushInt, 10, OpPushInt, 0, OpPushInt, 0,
                               OpPushInt, 63, OpPushDouble, a, OpLine6, OpStore, OpDiscard, 1}));
    // (70, 10) on the board becomes (340, 80). The width 1.5 is doubled by the group and again by
    // the half-pixels, giving 6.
    EXPECT_EQ(layer.lines, (std::vector<DrawnLine>{{340, 80, 300, 120, 0xFF, 6}}));
    // The last point stays in the group's frame.
    EXPECT_DOUBLE_EQ(machine->LineState.LastX, 0);
    // The unscaled width is kept, so a following short form would not apply the group's scale
    // twice.
    EXPECT_DOUBLE_EQ(machine->LineState.LastWidth, 1.5);
}

// The first line has nowhere to be drawn but still moves the last point to (5, 5). The second one
// therefore starts at (210, 90) and not at the centre.
TEST_F(ToolCommandTest, WithoutAPenLayerLinesOnlyMoveTheLastPoint) {
    SetScriptPenLayer(nullptr);
    Line({OpPushInt, 5, OpPushInt, 5}, OpLine2);
    SetScriptPenLayer(&layer);
    Line({OpPushInt, 0, OpPushInt, 0}, OpLine2);
    EXPECT_EQ(layer.lines, (std::vector<DrawnLine>{{210, 90, 200, 100, 0xC0, 2}}));
}

// --- @httpget ---

TEST_F(ToolCommandTest, HttpGetStartsABoundedFetchAndYieldsAnEmptyText) {
    TObj& table = AddPart("Table", KindTable);
    // The operand ref directs the fetch to Table although P runs the statement; -1 in the second
    // call means P itself.
    const std::int32_t ref = AddProperty(*part, "Table", 0, table, 3);
    const std::int32_t url = StringIndex(*part, "http://example.com/a b?q=1");
    EXPECT_EQ(RunOn(*part, {OpPushString, url, OpHttpGet, ref}).TextValue, "");
    // A number is accepted as the address and passed on as the text "42".
    EXPECT_EQ(RunOn(*part, {OpPushInt, 42, OpHttpGet, -1}).TextValue, "");
    ASSERT_EQ(http.fetches.size(), 2u);
    EXPECT_EQ(http.fetches[0].part, &table);
    // Encoding the URL is the fetcher's job: it arrives as the script wrote it.
    EXPECT_EQ(http.fetches[0].url, "http://example.com/a b?q=1");
    EXPECT_EQ(http.fetches[1].part, part);
    EXPECT_EQ(http.fetches[1].url, "42");
    // The exact limits are left open, but both must be positive so that no fetch runs without a
    // bound.
    for (const Fetch& f : http.fetches) {
        EXPECT_GT(f.limits.TimeoutMs, 0);
        EXPECT_GT(f.limits.MaxBytes, 0);
    }
}

TEST_F(ToolCommandTest, WithoutTheNetworkHttpGetStillYieldsAnEmptyText) {
    // With no service installed the opcode must still leave its empty text, because the OpStore
    // after it needs a value.
    SetScriptHttp(nullptr);
    EXPECT_EQ(
        RunOn(*part, {OpPushString, StringIndex(*part, "https://example.com"), OpHttpGet, -1}).TextValue, "");
    EXPECT_TRUE(http.fetches.empty());
}

// --- "tool" ---

TEST_F(ToolCommandTest, ToolCommandsReachTheButtonsByWords) {
    struct Case {
        const char* text;
        const char* call;
    };
    // The text is split at spaces and keywords ignore case, so "Pen2  Color   12 " becomes pen2
    // and 12. Words after a size, colour or type stay together, as in "5 300", while extra words
    // after show are dropped. A first word that is no button command, even an empty one, is posted
    // to the main window with code 85.
    const std::vector<Case> cases = {
        {"  SHOW ", "ShowToolButtons 1 1"},
        {"hide", "ShowToolButtons 0 1"},
        {"pen1 size 3", "SetPenSizeByKey pen1|3"},
        {"Pen2  Color   12 ", "SetPenColorByKey pen2|12"},
        {"pen0 type 5 300", "SetPenTypeByKey pen0|5 300"},
        {"eraser show", "ShowToolByKey eraser"},
        {"pagenumber show now", "ShowToolByKey pagenumber"},
        {"pageup", "PostTextCommand P P pageup 85"},
        {"PageDown later on", "PostTextCommand P P pagedown 85"},
        {"", "PostTextCommand P P  85"},
    };
    // The posted command takes its part from here, which is why the expected calls name P twice.
    machine->CurrentPart = part;
    for (const Case& c : cases) {
        tools.calls.clear();
        ToolPanelCommand(*machine, c.text);
        // The refresh must follow the command itself, whichever route it took, so that the buttons
        // show the new state.
        EXPECT_EQ(tools.calls, (std::vector<std::string>{c.call, "RefreshToolButtons"})) << c.text;
    }
    machine->CurrentPart = nullptr;
}

TEST_F(ToolCommandTest, WithoutTheBoardEngineToolCommandsDoNothing) {
    SetToolButtonBar(nullptr);
    SetToolButtonDialog(nullptr);
    SetMainWindowCommands(nullptr);
    // The three texts would go to the bar, the dialog and the main window's queue in turn, so each
    // absent service is met once.
    for (const char* text : {"show", "pen1 size 3", "pageup"}) ToolPanelCommand(*machine, text);
    EXPECT_TRUE(tools.calls.empty());
}

}  // namespace
}  // namespace tallisk::test
