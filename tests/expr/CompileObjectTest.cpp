// The compile driver: messages, the compiled state after success and failure, runs after a
// compile, connector bindings across recompiles, and the legacy upgrades of old boards.
#include "CompilerFixture.h"
#include "parts/Connector.h"

namespace tallisk::test {
namespace {

class CompileObject : public OnePartTest {
protected:
    // Binding comes last, once the connector has its owner and stands in the part's list. The part
    // owns it; the returned pointer stays good while the list grows, because the list holds
    // pointers and not the connectors themselves. The tests compile the part first, so that the
    // variable exists to bind to.
    TConnector* AddConnector(TObj& part, const std::string& variable) {
        auto connector = std::make_unique<TConnector>();
        connector->Owner = &part;
        TConnector* made = connector.get();
        part.Connectors.push_back(std::move(connector));
        made->BindVariableByName(variable);
        return made;
    }
};

TEST_F(CompileObject, ErrorsGoToTheRootListWithLineAndColumn) {
    // The error is placed at the second of the two operands: after two spaces y is in column 3, =
    // in 5, a in 7 and b in 9.
    Compile(a, "x = 1;\n  y = a b;");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "** ｴﾗｰ ** Board/A (2,9) \"b\" << 変数、定数や関数が演算子なしで連続しています。 >>"}));
    EXPECT_EQ(root->MessageList[0].Part, a);
    EXPECT_TRUE(prog.CompileErrorFlag);
    // The valid first statement leaves no code either; one error discards the whole script.
    EXPECT_TRUE(a->CodeList.empty());
}

TEST_F(CompileObject, RecompilingReplacesThePartsMessages) {
    TObj* b = Compile(Part(root.get(), "B"), "p q;");
    Compile(a, "x y;");
    Compile(a, "x y;");
    // One message for B and one for A: the second compile of A replaces its message instead of
    // adding another, and leaves B's alone.
    EXPECT_EQ(root->MessageList.size(), 2u);
    EXPECT_EQ(root->MessageList[0].Part, b);
    Compile(a, "x = 1;");
    EXPECT_EQ(root->MessageList.size(), 1u);
    // The flag speaks for the latest compile, not for the list, where B's message still stands.
    EXPECT_FALSE(prog.CompileErrorFlag);
    EXPECT_FALSE(a->CodeList.empty());
}

TEST_F(CompileObject, FailedCompileLeavesNoCodeAndConstants) {
    Compile(a, "x = 1.5 + \"s\";");
    // Makes sure there is something to lose, or the empty lists after the failed compile would
    // prove nothing.
    ASSERT_FALSE(a->CodeList.empty());
    ASSERT_FALSE(a->CodeRecords.empty());
    Compile(a, "x = 1.5 + \"s\"; y = z w;");
    EXPECT_TRUE(a->CodeList.empty());
    EXPECT_TRUE(a->CodeRecords.empty());
    EXPECT_TRUE(a->StringConsts.empty());
}

TEST_F(CompileObject, RunAfterwardsRunsEachStatementWithCause200) {
    a->ExprSource = "x = 1; y = x + 1;";
    prog.CompileObject(*a, true);
    ASSERT_EQ(machine.Runs.size(), 2u);
    EXPECT_EQ(machine.Runs[0].Part, a);
    EXPECT_EQ(machine.Runs[0].Entry, 0);
    // Each statement is run by itself from its own entry in the code; the second one starts at 11.
    EXPECT_EQ(machine.Runs[1].Entry, 11);
    EXPECT_EQ(machine.Runs[1].Cause, nullptr);
    // The 200 arrives as the event, while the cause is null.
    EXPECT_EQ(machine.Runs[1].Event, 200);

    machine.Runs.clear();
    a->ExprSource = "x = 1; y = x x;";
    prog.CompileObject(*a, true);
    // Nothing runs after a failed compile, not even x = 1, which is correct by itself.
    EXPECT_TRUE(machine.Runs.empty());
}

TEST_F(CompileObject, RunAllStatementsStopsAtTheErrorFlag) {
    struct FailingMachine : RecordingMachine {
        TProgF* host = nullptr;
        void RunCode(TObj& part, std::int32_t entry, TObj* cause, std::int32_t event) override {
            // Records the run before raising the flag, so the failing statement is counted and the
            // expected number is 1, not 0.
            RecordingMachine::RunCode(part, entry, cause, event);
            host->CompileErrorFlag = true;  // as a run-time error report does
        }
    } failing;
    failing.host = &prog;
    Compile(a, "x = 1; y = 2;");
    SetMachineServices(&failing);
    prog.RunAllStatements(*a, false);
    EXPECT_EQ(failing.Runs.size(), 1u);
    // The failing machine is a local of this test, so the fixture's own must be back before it
    // goes out of scope.
    SetMachineServices(&machine);
}

TEST_F(CompileObject, RunAllStatementsRunsChildrenFirst) {
    TObj* child = Compile(Part(a, "C"), "v = 1;");
    a->ExprSource.clear();
    prog.CompileObject(*a, false);
    // A has no code of its own, so any run recorded below must come from the child.
    ASSERT_TRUE(a->CodeList.empty());
    prog.RunAllStatements(*a, false);
    EXPECT_TRUE(machine.Runs.empty());
    prog.RunAllStatements(*a, true);
    ASSERT_EQ(machine.Runs.size(), 1u);
    EXPECT_EQ(machine.Runs[0].Part, child);
}

TEST_F(CompileObject, CompileTreeCompilesChildrenFirstAndRunsWhenAsked) {
    TObj* child = Part(a, "C", "v = 1;");
    // C@v can only be resolved once C has its variable v, so the child must be compiled before A
    // for the message list to stay empty.
    a->ExprSource = "w = C@v;";
    prog.CompileTree(*a, true);
    EXPECT_TRUE(root->MessageList.empty());
    ASSERT_EQ(machine.Runs.size(), 2u);
    EXPECT_EQ(machine.Runs[0].Part, child);
    EXPECT_EQ(machine.Runs[1].Part, a);
}

TEST_F(CompileObject, ConnectorsStayBoundByName) {
    Compile(a, "t = 0; v = 1; w = 2;");
    TConnector* toW = AddConnector(*a, "w");
    TConnector* toV = AddConnector(*a, "v");
    // Each variable takes two places, so t is at 0, v at 2 and w at 4. Without t, w moves to 2.
    ASSERT_EQ(toW->VarIndex, 4);
    // t goes: the later pairs move down, the connectors follow their variables.
    Compile(a, "v = 1; w = 2;");
    EXPECT_EQ(toW->VarIndex, 2);
    EXPECT_EQ(toW->GetVariableName(), "w");
    EXPECT_EQ(toV->GetVariableName(), "v");
    Compile(a, "u = 0; v = 1; w = 2;");
    EXPECT_EQ(toW->GetVariableName(), "w");
    // w removed from the script: its connector is unbound.
    Compile(a, "u = 0; v = 1;");
    EXPECT_EQ(toW->VarIndex, -1);
    EXPECT_EQ(toV->GetVariableName(), "v");
}

TEST_F(CompileObject, RemovingAVariableUnbindsEveryConnectorOnIt) {
    Compile(a, "v = 1; w = 2;");
    TConnector* first = AddConnector(*a, "v");
    TConnector* second = AddConnector(*a, "v");
    TConnector* later = AddConnector(*a, "w");
    // Both connectors on v must be let go, not just the first one found, while the one on w
    // follows its variable to the new place.
    Compile(a, "w = 2;");
    EXPECT_EQ(first->VarIndex, -1);
    EXPECT_EQ(second->VarIndex, -1);
    EXPECT_EQ(later->GetVariableName(), "w");
}

TEST_F(CompileObject, ExecutionPartsUpdateTheirMode) {
    TObj* exe = new TObj(root.get(), "E", KindExe, -1);
    Compile(exe, "x = 1;");
    Compile(a, "x = 1;");
    // A is compiled as well but is no execution part, so it must not appear in the list.
    EXPECT_EQ(host.ExeUpdates, (std::vector<TObj*>{exe}));
}

TEST_F(CompileObject, CompileTimeIsStamped) {
    ui.clock.SetMsOfDay(((9 * 60 + 5) * 60 + 7) * 1000);
    Compile(a, "x = 1;");
    // The hour is padded with a space, minutes and seconds with a zero.
    EXPECT_EQ(prog.CompileTimeText, " 9:05:07");
}

TEST_F(CompileObject, CopyVariableValuesMatchesNamesAndRecurses) {
    TObj* source = Compile(Part(root.get(), "S"), "V = 1; k = 2;");
    TObj* sourceChild = Compile(Part(source, "C"), "q = 1;");
    Compile(a, "v = 1; other = 2;");
    TObj* child = Compile(Part(a, "C"), "q = 5;");
    Value(*source, "V")->SetNumber(7.5);
    Value(*source, "k")->SetNumber(8);
    Value(*sourceChild, "q")->SetNumber(3);
    Value(*a, "other")->SetNumber(-1);
    // Only variables found on both sides are copied: k has no partner in A, and other keeps its
    // -1. The children are paired as well, so q takes 3 from the source's C.
    prog.CopyVariableValues(*a, *source);
    EXPECT_EQ(Value(*a, "v")->GetFirstNumber(), 7.5) << "names match without regard to case";
    EXPECT_EQ(Value(*a, "other")->GetFirstNumber(), -1);
    EXPECT_EQ(Value(*child, "q")->GetFirstNumber(), 3);

    Value(*source, "V")->SetNumber(9);
    Value(*sourceChild, "q")->SetNumber(4);
    std::vector<TVarItem> exclusion;
    exclusion.emplace_back("v", MakeVariableFlags(RefOwn, 0, 0));
    exclusion.emplace_back("");
    // The source now holds 9 and 4. v is on the exclusion list and keeps 7.5, and the child's q
    // keeps 3 because this call does not descend.
    prog.CopyVariableValuesExcept(*a, *source, &exclusion);
    EXPECT_EQ(Value(*a, "v")->GetFirstNumber(), 7.5);
    EXPECT_EQ(Value(*child, "q")->GetFirstNumber(), 3) << "only the part itself";
}

TEST_F(CompileObject, PartTreeServicesReachTheCompiler) {
    a->ExprSource = "x = 1;";
    // Goes through the services that the part tree uses instead of calling prog directly, and must
    // end in the same compiler.
    ProgServices().CompileObject(*a, false);
    EXPECT_FALSE(a->CodeList.empty());
    EXPECT_EQ(ProgServices().UserSystemVariableId("x", false), sysvar::X);
}

// A script before an upgrade and the text expected after it.
struct UpgradeCase {
    const char* before;
    const char* after;
};

TEST_F(CompileObject, OldPropertyNamesAreUpgraded) {
    const UpgradeCase cases[] = {
        {"y = @POSX+@WIDTH;", "y = @X+@width;"},
        {"y = @HEIGHT * @MAGY;", "y = @height * @MY;"},
        {"@text = @posy;", "@T = @Y;"},
        {"@PAGENOX", "@PX"},  // plain text, not whole words
    };
    for (const auto& c : cases) {
        a->ExprSource = c.before;
        // Called on the root, so the upgrade has to find A below it. Old names match in either
        // case, as @posy shows, and the text around them keeps its spacing.
        prog.UpgradePropertyNames(*root);
        EXPECT_EQ(a->ExprSource, c.after) << c.before;
    }
}

TEST_F(CompileObject, UpgradedPropertyNamesAreNamesTheLanguageKnows) {
    a->ExprSource = "y = @POSX + @WIDTH + @HEIGHT + @TEXT;";
    prog.UpgradePropertyNames(*root);
    prog.CompileObject(*a, false);
    EXPECT_TRUE(root->MessageList.empty()) << a->ExprSource;
    EXPECT_EQ(prog.UserSystemVariableId("width", false), sysvar::Width);
}

// GET becomes # in either case but only as a whole word, so TARGET and GETx stay. The child lies
// two levels below the root, which shows that the upgrade walks the whole tree.
TEST_F(CompileObject, OldOperatorsAreUpgraded) {
    const UpgradeCase cases[] = {
        {"a = GET b;", "a = # b;"},     {"a = get(b);", "a = #(b);"}, {"GET", "#"},
        {"TARGET = 1;", "TARGET = 1;"}, {"a = GETx;", "a = GETx;"},   {"x := 1;", "x #= 1;"},
    };
    TObj* child = Part(a, "C");
    for (const auto& c : cases) {
        child->ExprSource = c.before;
        prog.UpgradeOldOperators(*root);
        EXPECT_EQ(child->ExprSource, c.after) << c.before;
    }
}

TEST_F(CompileObject, StringPlusIsCutAfterOneConfirmation) {
    a->ExprSource = "s = \"ab\" + c;";
    TObj* b = Part(root.get(), "B", "t = d + \"x\";");
    // The answer has to be waiting before the call, which asks its question while it runs.
    ui.boxes.Answer(platform::mrYes);
    // The result is 1 although two scripts change, so it does not count scripts.
    EXPECT_EQ(prog.UpgradeStringPlus(*root, true), 1);
    // The plus is replaced by a space and not removed, so the text after it keeps its columns.
    EXPECT_EQ(a->ExprSource, "s = \"ab\"   c;");
    EXPECT_EQ(b->ExprSource, "t = d   \"x\";");
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Texts()[0],
              "Board "
              "部品の古いバージョンの関係式において\r文字列定数の文字列加算に＋の演算子が使われている可能性が"
              "あります。"
              "\r+をカットした現バージョンの文字列加算の式に変換しますか？");
    // The compile that follows reports the two operands in a row.
    Compile(a, a->ExprSource);
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"変数、定数や関数が演算子なしで連続しています。"}));
}

TEST_F(CompileObject, DecliningStopsTheWholeUpgrade) {
    a->ExprSource = "s = \"ab\" + c;";
    TObj* b = Part(root.get(), "B", "t = d + \"x\";");
    ui.boxes.Answer(platform::mrNo);
    // A refusal gives -1 and leaves both scripts as they were, B's as well as A's.
    EXPECT_EQ(prog.UpgradeStringPlus(*root, true), -1);
    EXPECT_EQ(a->ExprSource, "s = \"ab\" + c;");
    EXPECT_EQ(b->ExprSource, "t = d + \"x\";");
}

}  // namespace
}  // namespace tallisk::test
