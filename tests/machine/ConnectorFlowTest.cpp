// Values travelling over connector links: sums of sources, relays, receiving parts, and the
// refreshes when links are made and cut.
#include <map>

#include "MachineFixture.h"
#include "common/NumberText.h"
#include "machine/ConnectorFlow.h"
#include "machine/RunCommandServices.h"
#include "parts/Connector.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace connector_flow_test {

// Table cells kept per part, the presses and the recorder state the flow asks for.
class FakeTables : public TMachineTablesNone, public TCommandRecordingNone, public TMachineRunEngineNone {
public:
    // A null result means that the part has no cells at all, which differs from a table with an
    // empty list. Tests therefore add an empty entry to make a part act as a table.
    std::vector<std::string>* TableCells(TObj& part) override {
        auto it = cells.find(&part);
        return it == cells.end() ? nullptr : &it->second;
    }
    // Keeps the source passed in, not the table written to, so a test can check who was named as
    // the cause.
    void SetTableCells(TObj& table, const std::vector<std::string>& texts, TObj* source) override {
        cells[&table] = texts;
        writes.push_back(source);
    }
    void ReadTableConnectorInputs(TObj& table) override { solved.push_back(&table); }
    // One answer for every part, switched by the test.
    bool RecorderPlaying(TObj&) override { return playing; }
    void PressThroughContact(TObj& part) override { pressed.push_back(&part); }

    std::map<TObj*, std::vector<std::string>> cells;
    std::vector<TObj*> writes;
    std::vector<TObj*> solved;
    std::vector<TObj*> pressed;
    bool playing = false;
};

// Tests build small networks of parts and connectors, then change a source variable with SetNumber
// or make and cut links. The flow under test carries the value along the links, and the fake
// tables record what reached cells, presses and solving.
class ConnectorFlowTest : public MachineTest {
protected:
    // A single fake stands in for three services, so all their calls land in the same lists; the
    // connector hooks go to the real flow.
    ConnectorFlowTest() {
        services.Install<TConnectorFlowHooks>(flow);
        services.Install<TMachineTables>(tables);
        services.Install<TCommandRecording>(tables);
        services.Install<TMachineRunEngine>(tables);
    }

    // The owner is set before the position is worked out and the variable is looked up by name, as
    // both concern that part. Without a name the connector stays unbound and acts on what lies
    // under it. The part owns the connector through a pointer, so the reference stays valid when
    // more are added.
    static TConnector& Port(TObj& part, std::uint8_t kind = ConnectAuto, const std::string& variable = "") {
        part.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *part.Connectors.back();
        c.Owner = &part;
        c.Radius = 10;
        c.Kind = kind;
        c.UpdateAbsolutePosition();
        if (!variable.empty()) c.BindVariableByName(variable);
        return c;
    }
    // A part whose script assigns the variable, with a connector bound to it.
    TValData& Source(const std::string& part, const std::string& name, TConnector*& port) {
        TObj& p = AddPart(part);
        TValData& v = Value(p, AddDoubles(p, name, {0}));
        // The flag stands for a script that assigns the variable, which makes it a source without
        // any script being run.
        v.Flags = ValAssigned;
        port = &Port(p, ConnectAuto, name);
        return v;
    }
    // A part with a variable that a statement reads (when `live`), bound to a connector.
    TValData& Receiver(const std::string& part, TConnector*& port, bool live = true) {
        TObj& p = AddPart(part);
        TValData& v = Value(p, AddDoubles(p, "x", {0}));
        // An empty statement is enough: what counts is that something depends on the variable, not
        // what it does.
        if (live) DependsOn(v, p, CodeBuilder(p.CodeList).Statement({}));
        port = &Port(p, ConnectAuto, "x");
        return v;
    }
    TObj& PagedPart(const std::string& name, int pages, std::int8_t kind = KindControl) {
        TObj& p = AddPart(name, kind);
        while (p.PageCount() < pages) p.InsertPage(p.PageCount(), "", p.NewPageId());
        return p;
    }

    TConnectorFlow flow;
    FakeTables tables;
};

TEST_F(ConnectorFlowTest, ABoundReceiverSumsItsSourcesUnlessOneIsNamedIn) {
    struct Case {
        const char* second;
        bool live;
        double expected;
    };
    // Sources change to 3 and then 4.  A sum is written whatever reads the receiver; a single
    // value only when a statement depends on it.
    const Case cases[] = {
        {"b", true, 7}, {"b", false, 7}, {"In", true, 4}, {"IN", true, 4}, {"in", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        TConnector *one, *two, *in;
        TValData& a = Source(std::string("s1") + c.second, "a", one);
        TValData& b = Source(std::string("s2") + c.second, c.second, two);
        TValData& x = Receiver(std::string("r") + c.second, in, c.live);
        // Both links exist before the first value changes, so what arrives comes from SetNumber
        // and not from linking.
        one->LinkTo(*in, nullptr);
        two->LinkTo(*in, nullptr);
        a.SetNumber(3);
        b.SetNumber(4);
        EXPECT_EQ(Doubles(x), std::vector<double>{c.expected});
    }
}

TEST_F(ConnectorFlowTest, AnUnboundConnectorOverNothingRelaysTheSumOrTheValue) {
    for (bool twoSources : {false, true}) {
        SCOPED_TRACE(twoSources);
        const std::string tag = twoSources ? "2" : "1";
        TConnector *one, *two, *in;
        TValData& a = Source("s1" + tag, "a", one);
        TValData& b = Source("s2" + tag, "b", two);
        TValData& x = Receiver("r" + tag, in);
        TObj& relay = AddPart("relay" + tag);
        TConnector& hub = Port(relay);
        one->LinkTo(hub, nullptr);
        if (twoSources) two->LinkTo(hub, nullptr);
        hub.LinkTo(*in, nullptr);
        // The value of b is set first, so the later push from a must fetch the 4 that b already
        // holds to reach 7. With one source b is not linked to the hub, and its 4 must not turn
        // up.
        b.SetNumber(4);
        a.SetNumber(3);
        EXPECT_EQ(Doubles(x), std::vector<double>{twoSources ? 7.0 : 3.0});
    }
}

TEST_F(ConnectorFlowTest, ANumberTurnsThePagesOfThePartUnderTheConnector) {
    struct Case {
        double pushed;
        double page;
    };
    // Values beyond the last page ask for the last one; the part tree keeps the position just
    // below the page count.
    const Case cases[] = {{7.9, 4}, {2.5, 2.5}, {1, 1}};
    TConnector* out;
    TValData& a = Source("s", "a", out);
    TObj& book = PagedPart("book", 5);
    out->LinkTo(Port(book), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushed);
        a.SetNumber(c.pushed);
        EXPECT_NEAR(book.PagePos, c.page, 1e-7);
    }
}

TEST_F(ConnectorFlowTest, ARecordingPartStartsAgainFromItsFirstPage) {
    TConnector* out;
    TValData& a = Source("s", "a", out);
    TObj& recorder = PagedPart("rec", 3, KindRecording);
    out->LinkTo(Port(recorder), nullptr);
    a.SetNumber(0.5);
    EXPECT_DOUBLE_EQ(recorder.PagePos, 0.5);
    // From here the fake reports a playing recorder, so 0.25 is dropped and the position stays at
    // the earlier 0.5, while 2 gets through.
    tables.playing = true;
    a.SetNumber(0.25);
    EXPECT_DOUBLE_EQ(recorder.PagePos, 0.5) << "a playing recorder is not paged below 1";
    a.SetNumber(2);
    EXPECT_DOUBLE_EQ(recorder.PagePos, 2);
}

TEST_F(ConnectorFlowTest, ARisingNumberPressesAPressPartOnce) {
    // A table keeps the last number in its cells, another part in its data lines.
    for (bool table : {false, true}) {
        SCOPED_TRACE(table);
        tables.pressed.clear();
        TConnector* out;
        TValData& a = Source(table ? "st" : "s", "a", out);
        TObj& button = AddPart(table ? "tableButton" : "button", table ? KindTable : KindControl);
        // The empty entry makes the fake treat the button as a table, so the last number is kept
        // in its cells.
        if (table) tables.cells[&button] = {};
        // This setting makes the button a press part, so a number is kept and compared instead of
        // turning pages.
        button.Settings.Bytes[5] = 0x10;
        out->LinkTo(Port(button), nullptr);
        const struct {
            double value;
            std::size_t presses;
        } steps[] = {{0.5, 0}, {1, 1}, {2, 1}, {0, 1}, {3, 2}};
        // A press needs the number to go from below 1 to 1 or more. 0.5 is too low, 1 presses, 2
        // is no new rise, 0 only prepares the next one, and 3 presses again.
        for (const auto& step : steps) {
            SCOPED_TRACE(step.value);
            a.SetNumber(step.value);
            EXPECT_EQ(tables.pressed.size(), step.presses);
            // The kept number is what the next push is compared with, so it has to be updated even
            // when nothing is pressed.
            const std::vector<std::string>& kept = table ? tables.cells[&button] : button.DataList;
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(TextToNumber(kept[0]), step.value);
        }
        EXPECT_EQ(tables.pressed.front(), &button);
    }
}

TEST_F(ConnectorFlowTest, ATableUnderTheConnectorTakesTheElementsAsCells) {
    TObj& table = AddPart("table", KindTable);
    tables.cells[&table] = {"old"};
    TConnector& port = Port(table);
    struct Case {
        std::uint8_t type;
        std::vector<double> doubles;
        std::vector<std::int32_t> ints;
        std::vector<std::string> strings;
        std::vector<std::string> cells;
    };
    // The order matters: the unset case comes last and expects the cells that the string case
    // left.
    const Case cases[] = {
        {ValDouble, {0.5, -2}, {}, {}, {"0.5", "-2"}},
        {ValInt, {}, {7, -1}, {}, {"7", "-1"}},
        {ValString, {}, {}, {"a", ""}, {"a", ""}},
        {ValUnset, {}, {}, {}, {"a", ""}},
    };
    for (const Case& c : cases) {
        TValData v;
        v.ElemType = c.type;
        v.Current.Doubles = c.doubles;
        v.Current.Ints = c.ints;
        v.Current.Strings = c.strings;
        // The list of connectors already passed starts empty for each push; carried over, it would
        // hold the port from the push before.
        std::vector<TConnector*> visited;
        PushValue(port, v, visited);
        EXPECT_EQ(tables.cells[&table], c.cells);
    }
    // Four pushes give three writes.
    EXPECT_EQ(tables.writes, std::vector<TObj*>(3, &table))
        << "the table itself is the source; unset writes nothing";
}

TEST_F(ConnectorFlowTest, PushesStopAtEquationUnknownsBusyConnectorsAndOtherBoards) {
    TConnector *out, *in;
    TValData& a = Source("s", "a", out);
    TValData& x = Receiver("r", in);
    out->LinkTo(*in, nullptr);
    // Each block below is tried alone and with a new number, so a push that slips through shows up
    // as that number.
    x.Flags = ValEquationUnknown;
    a.SetNumber(5);
    EXPECT_EQ(Doubles(x), std::vector<double>{0});
    x.Flags = 0;
    in->PushBusy = true;
    a.SetNumber(6);
    EXPECT_EQ(Doubles(x), std::vector<double>{0});
    in->PushBusy = false;
    // With no current root, the parts' board does not count as the one being run, and nothing
    // travels.
    RunShared().CurrentRoot = nullptr;
    a.SetNumber(7);
    EXPECT_EQ(Doubles(x), std::vector<double>{0});
    RunShared().CurrentRoot = board.get();
    // With all three blocks lifted the same link works again, so the zeros above came from the
    // blocks.
    a.SetNumber(8);
    EXPECT_EQ(Doubles(x), std::vector<double>{8});
}

TEST_F(ConnectorFlowTest, LinkingPushesTheDriverOnlyWhenNoStatementKeepsItUpToDate) {
    for (bool driverRead : {false, true}) {
        SCOPED_TRACE(driverRead);
        const std::string tag = driverRead ? "b" : "a";
        TConnector *out, *in;
        TValData& a = Source("s" + tag, "a", out);
        // Written straight into the storage, so no change is reported and the link made below is
        // the first thing that can carry the 5.
        a.Current.Doubles = {5};
        if (driverRead) DependsOn(a, *a.Owner, CodeBuilder(a.Owner->CodeList).Statement({}));
        TValData& x = Receiver("r" + tag, in);
        // The link is made from the receiver's side, yet the value runs from the source to it: the
        // roles of the variables set the direction, not the order of linking.
        in->LinkTo(*out, nullptr);
        // When a statement reads the driver, linking leaves the push to that statement, so the
        // receiver still holds 0.
        EXPECT_EQ(Doubles(x), std::vector<double>{driverRead ? 0.0 : 5.0});
    }
}

TEST_F(ConnectorFlowTest, CuttingTheLastDriverResetsTheReceiver) {
    TConnector *out, *in;
    TValData& a = Source("s", "a", out);
    TValData& x = Receiver("r", in);
    out->LinkTo(*in, nullptr);
    a.SetNumber(5);
    ASSERT_EQ(Doubles(x), std::vector<double>{5});
    // Cuts the source's one link, which leaves the receiver without a driver.
    out->UnlinkAt(0, nullptr);
    EXPECT_EQ(Doubles(x), std::vector<double>{0});
    EXPECT_EQ(Doubles(a), std::vector<double>{5}) << "the source keeps its value";
}

TEST_F(ConnectorFlowTest, AFixOutputHandsValuesStraightThroughAndZeroWhenLinked) {
    TConnector *out, *in;
    TValData& a = Source("s", "a", out);
    TValData& x = Receiver("r", in);
    // Starts away from 0 so that the zero sent by the new link can be seen.
    x.Current.Doubles = {9};
    TObj& pin = AddPart("pin");
    TConnector& through = Port(pin, FixOutput);
    through.LinkTo(*in, nullptr);
    EXPECT_EQ(Doubles(x), std::vector<double>{0}) << "a new output link carries 0";
    out->LinkTo(through, nullptr);
    // The pin has no variable and keeps no sum: the 6 enters at its connector and leaves by the
    // link to the receiver.
    a.SetNumber(6);
    EXPECT_EQ(Doubles(x), std::vector<double>{6});
}

TEST_F(ConnectorFlowTest, CuttingTheLastOutputFeedingAPartTurnsItBackToTheFirstPage) {
    for (bool secondOutput : {false, true}) {
        SCOPED_TRACE(secondOutput);
        const std::string tag = secondOutput ? "2" : "1";
        TConnector* out;
        TValData& a = Source("s" + tag, "a", out);
        TObj& book = PagedPart("book" + tag, 5);
        TConnector& port = Port(book);
        TConnector& pin = Port(AddPart("pin" + tag), FixOutput);
        pin.LinkTo(port, nullptr);
        out->LinkTo(pin, nullptr);
        // The second output is linked before 3 is sent, because a new output link carries 0 and
        // could turn the page.
        if (secondOutput) Port(AddPart("other" + tag), FixOutput).LinkTo(port, nullptr);
        a.SetNumber(3);
        ASSERT_NEAR(book.PagePos, 3, 1e-9);
        // Link 0 of the port is the one to the pin, which was made first. The source stays linked
        // to the pin, but the pin no longer reaches the book.
        port.UnlinkAt(0, nullptr);
        // While another output still feeds the book, the page stays at 3; without one it goes back
        // to 0.
        EXPECT_NEAR(book.PagePos, secondOutput ? 3 : 0, 1e-9);
    }
}

TEST_F(ConnectorFlowTest, APageChangeReachesTheVariablesOverThePart) {
    TObj& book = PagedPart("book", 4);
    // The page is turned before there is a link, so the 3 can reach the receiver only when the
    // link is made.
    book.ChangePagePos(nullptr, -1, 3);
    TConnector& over = Port(book);
    TConnector* in;
    TValData& x = Receiver("r", in);
    over.LinkTo(*in, nullptr);
    EXPECT_EQ(Doubles(x), std::vector<double>{3}) << "linking hands the page over";
    book.ChangePagePos(nullptr, -1, 1.5);
    EXPECT_EQ(Doubles(x), std::vector<double>{1.5});
}

// The page changes a part reports to the change hub, as the new page positions.
class PageLog : public TChangeHubNone {
public:
    // Notices with other codes are dropped. The position is read while the notice arrives, so
    // steps that are undone later still appear in the list.
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj*, const void*, std::int32_t) override {
        if (code == 131) pages.push_back(part.PagePos);
    }
    std::vector<double> pages;
};

TEST_F(ConnectorFlowTest, LinkingPushesThePartUnderTheConnectorThroughItsOwnRules) {
    // A press part under the connector: its number lands in the owner's data lines and presses it.
    TObj& frame = AddPart("frame");
    // The button is a child of the frame and has no connector; the frame's connector finds it
    // underneath.
    TObj& button = *new TObj(&frame, "button", KindControl, -1);
    button.Settings.Bytes[5] = 0x10;
    button.DataList = {"1"};
    Port(frame).LinkTo(Port(AddPart("other")), nullptr);
    // The frame had no data lines, so the button's 1 counts as a rise from nothing and causes the
    // press checked next.
    EXPECT_EQ(frame.DataList, std::vector<std::string>{"1"});
    EXPECT_EQ(tables.pressed, std::vector<TObj*>{&button});

    // A recording part under the connector starts again from its first page.
    TObj& recorder = PagedPart("rec", 3, KindRecording);
    // Set quietly and before the log is installed, so the list starts with what linking does.
    recorder.SetPagePosQuiet(2);
    PageLog log;
    SetChangeHub(&log);
    Port(recorder).LinkTo(Port(AddPart("far")), nullptr);
    // The log is a local object, so the hub must let go of it before the test ends.
    SetChangeHub(nullptr);
    // Linking first turns to page 0 and then returns to 2; the final position alone would not show
    // this.
    EXPECT_EQ(log.pages, (std::vector<double>{0, 2}));
}

TEST_F(ConnectorFlowTest, TheTextOfATextPartReachesATable) {
    TObj& label = AddPart("label", KindText);
    label.Text = "12.5 cm";
    TConnector& over = Port(label);
    TObj& table = AddPart("table", KindTable);
    tables.cells[&table] = {"0"};
    over.LinkTo(Port(table), nullptr);
    // The text arrives whole; it is not cut down to the number 12.5.
    EXPECT_EQ(tables.cells[&table], std::vector<std::string>{"12.5 cm"});
    EXPECT_EQ(tables.solved, std::vector<TObj*>{&table}) << "a changed first cell is solved back";
}

TEST_F(ConnectorFlowTest, SourceTriplesNameTheSourcesWAndInAndTheirTable) {
    TObj& s = AddPart("s");
    // The connector below is bound to "in", so W has to be found by its name among the same part's
    // variables.
    TValData& w = Value(s, AddDoubles(s, "W", {1}));
    TValData& inValue = Value(s, AddDoubles(s, "in", {2}));
    inValue.Flags = ValAssigned;
    TConnector& viaIn = Port(s, ConnectAuto, "in");
    TObj& table = AddPart("table", KindTable);
    tables.cells[&table] = {};
    TConnector& tablePort = Port(table);
    viaIn.LinkTo(tablePort, nullptr);
    TObj& plain = AddPart("plain");
    // The result has one entry per connector in the order given, with null for whatever a
    // connector lacks, so positions can be matched.
    const std::vector<TSourceTriple> triples = BuildSourceTriples({&viaIn, &Port(plain)});
    ASSERT_EQ(triples.size(), 2u);
    EXPECT_EQ(triples[0].W, &w);
    EXPECT_EQ(triples[0].In, &inValue);
    // The table is found at the other end of the link.
    EXPECT_EQ(triples[0].Table, &table);
    EXPECT_EQ(triples[1].W, nullptr);
    EXPECT_EQ(triples[1].In, nullptr);
    EXPECT_EQ(triples[1].Table, nullptr);
    EXPECT_TRUE(CollectSources(tablePort, &table, false).empty()) << "a source named in hands on unsummed";
    // The same connector given twice is added twice, 2 + 2: the sum does not remove duplicates.
    EXPECT_EQ(SumSources({&viaIn, &viaIn}), 4);
}

TEST_F(ConnectorFlowTest, NumberTextsReadBackAsTheSameNumber) {
    // 0.1 + 0.2 is not the same double as 0.3 and needs 17 digits to survive, 1/3 has no finite
    // decimal form, and 1e20 is too large for a 64-bit integer. The comparison is exact.
    for (double v : {0.1 + 0.2, 1.0 / 3, 1e20, -2.5e-9, 42.0}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(TextToNumber(ConnectorNumberText(v)), v);
    }
    // The digits needed for a true round trip must not add a tail to a number that is short by
    // itself.
    EXPECT_EQ(ConnectorNumberText(0.5), "0.5");
}

}  // namespace connector_flow_test
}  // namespace tallisk::test
