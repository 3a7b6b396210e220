// "@Set" and "@Get": keywords on the running part, on named parts and on the part under it.
#include "MachineFixture.h"
#include "OperatorsFixture.h"
#include "machine/BoardCommandServices.h"
#include "machine/RunCommandServices.h"
#include "machine/SetGet.h"

namespace tallisk::test {
namespace set_get_test {

// Runs @Set and @Get as hand-assembled machine words on part p and checks what changes in the
// target part or reaches a service. Fakes stand in for the main window, run engine, info window,
// tables, recordings, command queue and tool buttons; they record calls or hand back prepared
// answers. The fixture installs them before a statement runs and takes them out again in its
// destructor. Set, SetAt and Get put one statement into p's code list, so p is the caller even
// when q or r is the target. A second fixture drives the same handlers from compiled script text.
class FakeMainWindow : public TCommandMainWindowNone {
public:
    // The query is logged before it is answered, so a test can check both the direction and the
    // number of lookups. With under and over left null it answers that there is no neighbour.
    TObj* FindPartAboveOrBelow(TObj& part, bool above) override {
        asked.emplace_back(&part, above);
        return above ? over : under;
    }
    TObj* under = nullptr;
    TObj* over = nullptr;
    std::vector<std::pair<TObj*, bool>> asked;
};

class FakeCommandQueue : public TMainWindowCommandsNone {
public:
    void PostTextCommand(TObj* part, TObj* second, const std::string& text, std::int32_t code) override {
        posted.push_back({part, second, text, code});
    }
    struct Posted {
        TObj* part;
        TObj* second;
        std::string text;
        std::int32_t code;
    };
    std::vector<Posted> posted;
};

class FakeRunEngine : public TCommandRunEngineNone {
public:
    void DeferRecompile(TObj& part, TObj* caller) override { recompiles.emplace_back(&part, caller); }
    void DeferRecordReload(TObj& part, TObj* caller) override { reloads.emplace_back(&part, caller); }
    // Flattens a call to part, text and caller, so "Show" sent to q by p reads "q:Show:p". A null
    // caller leaves the last field empty.
    void CardCommand(TObj& part, const std::string& text, TObj* caller) override {
        cards.push_back(part.Name + ":" + text + ":" + (caller ? caller->Name : ""));
    }
    std::vector<std::pair<TObj*, TObj*>> recompiles;
    std::vector<std::pair<TObj*, TObj*>> reloads;
    std::vector<std::string> cards;
};

class FakeInfoWindow : public TCommandInfoWindowNone {
public:
    TObj* GetObj() override { return shown; }
    void MarkForRefresh() override { ++refreshes; }
    TObj* shown = nullptr;
    int refreshes = 0;
};

class FakeTables : public TCommandTablesNone {
public:
    // The returned count drives the repetition of the statement: xtitle answers with displays, and
    // the 0 for other keywords is what makes @Set on a table report "not found".
    std::int32_t SetProperty(TObj&, const std::string& keyword, std::int32_t display,
                             const std::string& value, bool) override {
        sets.push_back(keyword + ":" + std::to_string(display) + ":" + value);
        return keyword == "xtitle" ? displays : 0;
    }
    // The found flag, not the text, tells a known keyword from an unknown one, since an empty text
    // is also a valid value.
    std::string GetProperty(TObj&, const std::string& keyword, bool& found) override {
        found = keyword == "rowatmouse";
        return found ? "4" : "";
    }
    // The comparison is exact and in lower case, so " FontSize " is recognised only if the handler
    // trims and lowers the keyword before asking.
    bool IsKeyword(const std::string& keyword) override {
        return keyword == "xtitle" || keyword == "ytitle" || keyword == "fontsize";
    }
    std::int32_t displays = 1;
    std::vector<std::string> sets;
};

class FakeRecording : public TCommandRecordingNone {
public:
    // Hands out a pointer that the handler writes through; null for other kinds means there is no
    // record text to change. All recording parts share the one text.
    std::string* RecordText(TObj& part) override { return part.Kind == KindRecording ? &text : nullptr; }
    std::string text;
};

class FakeToolButtons : public TToolButtonBarNone {
public:
    void ShowToolButtons(bool shown, bool) override { shows.push_back(shown); }
    std::vector<bool> shows;
};

class SetGetTest : public MachineTest {
protected:
    // The parts are created in the order p, q, r, which the posz test relies on for the positions
    // 0 and 2.
    SetGetTest() : p(AddPart("p")), q(AddPart("q")), r(AddPart("r")) {
        for (std::int32_t op : {OpSet2, OpSet3, OpGet1, OpGet2}) InstallHandler(op, GetOpHandler(op));
        RegisterSetGetHandlers();
        // Needed only by the counter statement that event 14 runs in the data line test.
        InstallHandler(OpAdd, AddForTests);
        SetCommandMainWindow(&window);
        SetCommandRunEngine(&run);
        SetCommandInfoWindow(&info);
        SetCommandTables(&tables);
        SetCommandRecording(&recording);
        SetMainWindowCommands(&queue);
        SetToolButtonBar(&tool);
        // The variable starts as a single empty text and is dynamic; after a @Get that repeats it
        // holds one element per repetition, such as three for three data lines.
        result = AddStrings(p, "result", {""});
        Value(p, result).Dynamic = true;
    }
    // The services were given addresses of this fixture's own members, which are destroyed right
    // after this body, so the pointers must be cleared here.
    ~SetGetTest() override {
        SetCommandMainWindow(nullptr);
        SetCommandRunEngine(nullptr);
        SetCommandInfoWindow(nullptr);
        SetCommandTables(nullptr);
        SetCommandRecording(nullptr);
        SetMainWindowCommands(nullptr);
        SetToolButtonBar(nullptr);
    }

    // The operand that names `part` in p's variable list (-1 for p itself).
    std::int32_t Target(TObj& part) {
        if (&part == &p) return -1;
        return AddProperty(p, part.Name, 0, part, 3);
    }
    // Pushes keyword and value, lets OpSet2 act on the target and discards the one result. The
    // value is pushed as text even for numbers, so the handler has to convert it.
    void Set(TObj& part, const std::string& keyword, const std::string& value) {
        const std::int32_t target = Target(part);
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement({OpPushString, StringIndex(p, keyword), OpPushString, StringIndex(p, value),
                               OpSet2, target, OpDiscard, 1}));
    }
    // The three-argument form: the index goes between keyword and value as an int, and OpSet3
    // replaces OpSet2.
    void SetAt(TObj& part, const std::string& keyword, std::int32_t index, const std::string& value) {
        const std::int32_t target = Target(part);
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement({OpPushString, StringIndex(p, keyword), OpPushInt, index, OpPushString,
                               StringIndex(p, value), OpSet3, target, OpDiscard, 1}));
    }
    // result = @Get(keyword) of the part; every element the statement stored.
    std::vector<std::string> Get(TObj& part, const std::string& keyword) {
        const std::int32_t target = Target(part);
        CodeBuilder code(p.CodeList);
        // The assignment target is pushed first because OpStore needs it beneath the value that
        // OpGet1 leaves.
        Run(p, code.Statement({OpAssignTarget, result, OpPushString, StringIndex(p, keyword), OpGet1, target,
                               OpStore, OpDiscard, 1}));
        return Value(p, result).Current.Strings;
    }
    std::string GetOne(TObj& part, const std::string& keyword) {
        const std::vector<std::string> values = Get(part, keyword);
        return values.empty() ? "<none>" : values.front();
    }
    // Appends pages with fresh ids until the count is reached; a part that already has enough
    // pages is left alone.
    static void AddPages(TObj& part, int count) {
        while (part.PageCount() < count) part.InsertPage(part.PageCount(), "", part.NewPageId());
    }

    TObj& p;
    TObj& q;
    TObj& r;
    std::int32_t result = 0;
    FakeMainWindow window;
    FakeRunEngine run;
    FakeInfoWindow info;
    FakeTables tables;
    FakeRecording recording;
    FakeCommandQueue queue;
    FakeToolButtons tool;
};

// A bare letter addresses the part below and a trailing slash the part above; spaces around the
// keyword and its letter case do not matter.
TEST_F(SetGetTest, OneLetterKeywordsMoveThePartUnderOrOverTheRunningPart) {
    window.under = &q;
    window.over = &r;
    struct Case {
        const char* keyword;
        bool above;
    };
    for (const Case& c : {Case{"x", false}, Case{" X ", false}, Case{"x/", true}, Case{"X/ ", true}}) {
        SCOPED_TRACE(c.keyword);
        // Both neighbours are reset, so the 7 on one and the 0 on the other show which part this
        // case moved.
        q.X = r.X = 0;
        window.asked.clear();
        Set(p, c.keyword, "7");
        // One @Set must look up its neighbour exactly once.
        ASSERT_EQ(window.asked.size(), 1u);
        EXPECT_EQ(window.asked[0].first, &p);
        EXPECT_EQ(window.asked[0].second, c.above);
        EXPECT_EQ((c.above ? r : q).X, 7);
        EXPECT_EQ((c.above ? q : r).X, 0);
    }
    // The last case left 7 on r, the part above, and "x/" reads it back from there.
    EXPECT_EQ(GetOne(p, "x/"), "7");
}

// A missing neighbour is not an error: @Set changes nothing, @Get yields an empty text and no line
// is reported.
TEST_F(SetGetTest, WithoutANeighbourOneLetterKeywordsDoNothing) {
    Set(p, "x", "5");
    Set(p, "t", "text");
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(q.X, 0);
    EXPECT_EQ(GetOne(p, "x"), "");
    EXPECT_TRUE(forms.lines.empty());
}

TEST_F(SetGetTest, NeighbourValuesPassAsText) {
    window.under = &q;
    Set(p, "p", "0.5");
    Set(p, "a", "1.25");
    Set(p, "t", "hello");
    Set(p, "y", "-3");
    EXPECT_EQ(q.Angle, 1.25);
    EXPECT_EQ(q.Text, "hello");
    EXPECT_EQ(q.Y, -3);
    EXPECT_EQ(GetOne(p, "a"), "1.25");
    EXPECT_EQ(GetOne(p, "y"), "-3");
    EXPECT_EQ(GetOne(p, "T"), "hello");
}

TEST_F(SetGetTest, DataLineInAStatementThatDoesNotRepeatLeavesOneLine) {
    window.under = &q;
    q.DataList = {"a", "b", "c"};
    // Event 14 on q runs a counter in p.
    const std::int32_t fired = AddDoubles(p, "fired", {0});
    CodeBuilder code(p.CodeList);
    // Statement returns where its words begin in p's code, and that position is the entry that
    // event 14 on q starts.
    q.Referrers.push_back({14, &p,
                           code.Statement({OpAssignTarget, fired, OpPushVariable, fired, OpPushInt, 1, OpAdd,
                                           OpStore, OpDiscard, 1})});
    Set(p, "d", "v");
    // The whole list is replaced: the three old lines give way to the single new one.
    EXPECT_EQ(q.DataList, std::vector<std::string>{"v"});
    // One change must raise the event once, not once for each of the three old lines.
    EXPECT_EQ(Doubles(Value(p, fired)), std::vector<double>{1});
}

TEST_F(SetGetTest, ReadingDataRepeatsOncePerLine) {
    window.under = &q;
    q.DataList = {"a", "b", "c"};
    EXPECT_EQ(Get(p, "d"), (std::vector<std::string>{"a", "b", "c"}));
    q.DataList.clear();
    EXPECT_EQ(Get(p, "d"), std::vector<std::string>{""}) << "an empty list reads as one empty line";
}

// Times are given in seconds and kept in milliseconds, so "2" becomes 2000. Without an index the
// default changes, and so do the entries of a part with several pages. With an index the default
// stays and only that page changes.
TEST_F(SetGetTest, PageTimeVisitsEveryPageOrTheIndexedOne) {
    struct Case {
        int pages;
        std::int32_t index;  // -1: the two-argument form
        std::int32_t defaultBefore;
        std::int32_t defaultAfter;
        // Empty means that the part has no list of page times. Index 1 on three pages creates the
        // list from the default 1000 and changes the second entry; index 1 on a single page is out
        // of range and creates none.
        std::optional<std::vector<std::int32_t>> perPage;
    };
    const Case cases[] = {
        {1, -1, 1000, 2000, std::nullopt},
        {3, -1, 1000, 2000, std::vector<std::int32_t>{2000, 2000, 2000}},
        {3, 1, 1000, 1000, std::vector<std::int32_t>{1000, 2000, 1000}},
        {1, 1, 1000, 1000, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        TObj& part = AddPart("pt" + std::to_string(n++));
        AddPages(part, c.pages);
        part.Settings.SetDefaultPageTime(c.defaultBefore);
        if (c.index < 0) {
            Set(part, "pagetime", "2");
        } else {
            // The keyword is in mixed case here, so this form is also checked for ignoring letter
            // case.
            SetAt(part, "PageTime", c.index, "2");
        }
        EXPECT_EQ(part.Settings.DefaultPageTime(), c.defaultAfter);
        EXPECT_EQ(part.PageTimes, c.perPage);
    }
}

// Out-of-range values are held to the nearest limit instead of being refused: animmode "7" becomes
// 2 and "-2" becomes 0.
TEST_F(SetGetTest, SettingsKeywordsStoreAndReadBackTheirValues) {
    struct Case {
        const char* keyword;
        const char* value;
        int pages;
        const char* readBack;
    };
    // The page count matters for mousejumppage: with three pages the largest index is 2, so "10"
    // reads back as "2". The effect time "9" reads back as "4" because it is held to 16 quarter
    // seconds.
    const Case cases[] = {
        {"animeffecttime", "9", 1, "4"},
        {"animeffecttime", "-1", 1, "0"},
        {"animmode", "1", 1, "1"},
        {"animmode", "7", 1, "2"},
        {"animmode", "-2", 1, "0"},
        {"mousejumppage", "-9", 1, "-4"},
        {"mousejumppage", "10", 3, "2"},
        {"animcount", "5", 1, "5"},
        {"animminwaittime", "1.5", 1, "1.5"},
        {"mouseoveranim", "1", 1, "1"},
        {"mousemode", "20", 1, "15"},
        {"mouseparentmode", "3", 1, "3"},
        {"animeffectmode", "300", 1, "255"},
        {"animeffectparam", "7", 1, "7"},
        {"dispanim", "2", 1, "1"},
        {"stepanim", "1", 1, "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.value);
        // Each case gets a new part, so a value stored by an earlier case cannot show up in the
        // reading.
        TObj& part = AddPart("s" + std::to_string(n++));
        AddPages(part, c.pages);
        Set(part, c.keyword, c.value);
        EXPECT_EQ(GetOne(part, c.keyword), c.readBack);
    }
    TObj& effect = AddPart("effect");
    Set(effect, "animeffecttime", "9");
    // The low byte counts quarter seconds: 9 s would be 36, is held to 16, and reads back as 4 s.
    EXPECT_EQ(effect.Settings.DefaultEffect() & 0xFF, 16) << "9 s is held to 16 quarter seconds";
    EXPECT_TRUE(forms.lines.empty());
}

// Milliseconds come back as seconds without trailing zeros, 1500 as "1.5". The value -1 is passed
// through as it is and not divided.
TEST_F(SetGetTest, PageTimeReadsBackInSeconds) {
    q.Settings.SetDefaultPageTime(-1);
    EXPECT_EQ(GetOne(q, "pagetime"), "-1");
    q.Settings.SetDefaultPageTime(1500);
    EXPECT_EQ(GetOne(q, "pagetime"), "1.5");
    AddPages(q, 3);
    // With a list of page times, @Get repeats once per page and returns one text for each entry.
    q.PageTimes = std::vector<std::int32_t>{1000, 2500, -1};
    EXPECT_EQ(Get(q, "pagetime"), (std::vector<std::string>{"1", "2.5", "-1"}));
}

// Lookup ignores spaces and case, but the message must show the keyword as written, which is why "
// Bogus " leaves two spaces on either side. The recorder holds the latest error only: number 7
// from @Set, then 8 from @Get.
TEST_F(SetGetTest, UnknownKeywordsAreReportedAsTheScriptGaveThem) {
    const std::int32_t seen = AddErrorRecorder(p);

    Set(p, " Bogus ", "1");
    EXPECT_EQ(Value(p, seen).Current.Strings, std::vector<std::string>{"7:@Set  Bogus  is not found."});
    EXPECT_EQ(GetOne(p, "bogus"), "");
    EXPECT_EQ(Value(p, seen).Current.Strings, std::vector<std::string>{"8:@Get bogus is not found."});
    EXPECT_EQ(forms.lines, (std::vector<std::string>{"Board/p >> @Set  Bogus  is not found.",
                                                     "Board/p >> @Get bogus is not found."}));
    forms.lines.clear();
    // @Get with an unknown single letter yields an empty text and stays silent, unlike the longer
    // "bogus".
    EXPECT_EQ(GetOne(p, "q"), "") << "an unknown one-letter keyword is not an error";
    EXPECT_TRUE(forms.lines.empty());
}

// A table keyword on another kind of part is accepted without effect. A word that merely begins
// like one, such as "fontsizex", is still reported.
TEST_F(SetGetTest, TableKeywordsGoToTablesAndAreSilentElsewhere) {
    // On other kinds the tables only name their keywords: no table part is asked.
    Set(p, "xtitle", "T");
    Set(p, " FontSize ", "9");
    EXPECT_EQ(GetOne(p, "ytitle"), "");
    EXPECT_TRUE(forms.lines.empty());
    Set(p, "fontsizex", "9");
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> @Set fontsizex is not found."});
    forms.lines.clear();
    EXPECT_TRUE(tables.sets.empty());

    TObj& table = AddPart("table", KindTable);
    // With an answer of 3 the statement runs three times: the first call passes display -1, the
    // next two pass 1 and 2. Display 0 gets no call of its own.
    tables.displays = 3;
    Set(table, "XTitle", "T");
    // One display per repetition: all at first, then the ones the raised count visits.
    EXPECT_EQ(tables.sets, (std::vector<std::string>{"xtitle:-1:T", "xtitle:1:T", "xtitle:2:T"}));
    EXPECT_EQ(GetOne(table, "rowatmouse"), "4");
    EXPECT_TRUE(forms.lines.empty());

    // The table's answer of 0 for this keyword leads to the same message as on other parts.
    Set(table, "nosuch", "1");
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/table >> @Set nosuch is not found."});
}

// Without an index the text is replaced; with one, the new line goes after the old text and a CR
// LF. The index does not choose a line: 1 for the program and 2 for the record both append.
TEST_F(SetGetTest, ProgramAndRecordTextAppendWithAnIndexAndQueueTheirWork) {
    q.ExprSource = "a=1;";
    Set(q, "program", "b=2;");
    EXPECT_EQ(q.ExprSource, "b=2;");
    SetAt(q, "program", 1, "c=3;");
    EXPECT_EQ(q.ExprSource, "b=2;\r\nc=3;");
    // Both changes ask for a recompile of q and name p as the caller; the request is deferred to
    // the run engine rather than carried out by the handler.
    EXPECT_EQ(run.recompiles, (std::vector<std::pair<TObj*, TObj*>>{{&q, &p}, {&q, &p}}));

    // RecordText gives null for q, so nothing is stored, no reload is asked for and no error
    // appears.
    Set(q, "rec", "x=1;");
    EXPECT_TRUE(run.reloads.empty()) << "only a recording part has a record text";
    TObj& rec = AddPart("rec", KindRecording);
    Set(rec, "rec", "x=1;");
    SetAt(rec, "rec", 2, "y=2;");
    EXPECT_EQ(recording.text, "x=1;\r\ny=2;");
    EXPECT_EQ(run.reloads.size(), 2u);
    EXPECT_TRUE(forms.lines.empty());
}

TEST_F(SetGetTest, CommandsReachTheirSubsystems) {
    // The info window must be showing q for a memo change on q to count as a refresh.
    info.shown = &q;
    Set(q, "memo", "note");
    Set(q, "memo", "note");
    EXPECT_EQ(q.Memo, "note");
    EXPECT_EQ(info.refreshes, 1) << "an unchanged memo refreshes nothing";
    EXPECT_EQ(GetOne(q, "memo"), "note");
    EXPECT_EQ(GetOne(q, "Name"), "q");

    Set(q, "card", "Show");
    EXPECT_EQ(run.cards, std::vector<std::string>{"q:Show:p"});
    Set(q, "message", "+1");
    ASSERT_EQ(queue.posted.size(), 1u);
    EXPECT_EQ(queue.posted[0].part, &q);
    // The target is passed as both parts, although p runs the statement.
    EXPECT_EQ(queue.posted[0].second, &q);
    EXPECT_EQ(queue.posted[0].text, "+1");
    EXPECT_EQ(queue.posted[0].code, 84);
    // The argument is trimmed and its case ignored before it is matched, so " Show " reaches the
    // tool buttons as true.
    Set(q, "tool", " Show ");
    EXPECT_EQ(tool.shows, std::vector<bool>{true});
    EXPECT_EQ(GetOne(q, "tool"), "");
    EXPECT_TRUE(forms.lines.empty());
}

// Positions count from 0 among the parent's children. Moving r from 2 to 0 pushes p from 0 to 1.
TEST_F(SetGetTest, PositionInTheParentsPlacementList) {
    EXPECT_EQ(GetOne(p, "posz"), "0");
    EXPECT_EQ(GetOne(r, "posz"), "2");
    Set(r, "posz", "0");
    EXPECT_EQ(GetOne(r, "posz"), "0");
    EXPECT_EQ(GetOne(p, "posz"), "1");
    EXPECT_EQ(GetOne(*board, "posz"), "") << "the board has no parent";
}

}  // namespace set_get_test
}  // namespace tallisk::test

namespace tallisk::test {
namespace set_get_test {

// Runs real script text through the compiler, so the arguments arrive as the compiler pushes them,
// numbers included, and not as the texts that SetGetTest pushes.
class SetGetScriptTest : public ScriptMachineTest {
protected:
    SetGetScriptTest() { RegisterSetGetHandlers(); }
    // A part of `pages` pages with the script, compiled and run once.
    TObj& Compiled(const std::string& script, int pages) {
        // The number of children already on the board makes the name unique within it.
        TObj& part = AddPart("s" + std::to_string(board->Children.size()));
        while (part.PageCount() < pages) part.InsertPage(part.PageCount(), "", part.NewPageId());
        part.ExprSource = script;
        prog.CompileObject(part, true);
        // A compile message fails the test together with its script. The list is then cleared so
        // that the next script is not blamed for it.
        for (const auto& message : board->MessageList) ADD_FAILURE() << script << ": " << message.Text;
        board->MessageList.clear();
        return part;
    }
};

TEST_F(SetGetScriptTest, CompiledScriptsSetAndReadPageTimes) {
    // @Set fills three page entries with 2000, and @Get then repeats over them, so t receives
    // three elements.
    TObj& all = Compiled("@Set(\"pagetime\", 2); t = @Get(\"pagetime\");", 3);
    EXPECT_EQ(all.Settings.DefaultPageTime(), 2000);
    EXPECT_EQ(all.PageTimes, (std::vector<std::int32_t>{2000, 2000, 2000}));
    EXPECT_EQ(Elements(all, "t"), (std::vector<std::string>{"2", "2", "2"}));

    // The part keeps its default of 1000, which fills the entries around the indexed second page.
    TObj& second = Compiled("@Set(\"PageTime\", 1, 2);", 3);
    EXPECT_EQ(second.PageTimes, (std::vector<std::int32_t>{1000, 2000, 1000}));

    TObj& effect = Compiled("@Set(\"animeffecttime\", 9); e = @Get(\"animeffecttime\");", 1);
    EXPECT_EQ(effect.Settings.DefaultEffect() & 0xFF, 16);
    EXPECT_EQ(Elements(effect, "e"), std::vector<std::string>{"4"});

    forms.lines.clear();
    // @Set does report an unknown single letter, while @Get with one stays silent.
    TObj& unknown = Compiled("@Set(\"k\", 1);", 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Board/" + unknown.Name + " >> @Set k is not found."});
}

}  // namespace set_get_test
}  // namespace tallisk::test
