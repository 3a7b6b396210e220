// Statements, if/else blocks and their guards.
#include "CompilerFixture.h"

namespace tallisk::test {
namespace {

// Extends the one-part fixture with a check of who reads a variable, since the code words alone do
// not show which statements a change would run again.
class Statements : public OnePartTest {
protected:
    // Looks the variable up on part a and searches its dependents for this part together with
    // exactly this code index. A statement is registered under the index of its first code word,
    // so one that follows a 13-word statement is found under 13. An unknown variable, or one with
    // no dependents list, gives false.
    bool Reads(const char* variable, std::int32_t codeIndex) {
        const TValData* v = Value(*a, variable);
        if (!v || !v->Dependents) return false;
        return std::any_of(v->Dependents->begin(), v->Dependents->end(),
                           [&](const TValDependent& d) { return d.Part == a && d.CodeIndex == codeIndex; });
    }
};

// Each expected statement opens with 0 and its length in words, frame included, and closes with 1
// and End(n), where n is the index of its first token. So End(1) belongs to the "(" of the
// condition and End(7) to b.
TEST_F(Statements, IfBlockCompilesToAConditionAndAGuardedStatement) {
    // if(0) ((1) a(2) >(3) 1(4) )(5) {(6) b(7) =(8) 2(9) ;(10) }(11)
    Compile(a, "if (a > 1) { b = 2; }");
    // The streamed text is evaluated only when the assertion fails, so element 0 is not requested
    // for an empty list.
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // The If-variable is named by its condition, written without the blanks. Names from the script
    // are numbered first and take two VarList entries apiece, hence 4 although the condition
    // stands before b.
    const int ifVar = Var(*a, "(a>1)");
    ASSERT_EQ(ifVar, 4);  // a 0, b 2
    EXPECT_EQ(Flags(*a, "(a>1)"), VariableFlags::NewIfVariable);
    EXPECT_EQ(Value(*a, "(a>1)")->ElemType, ValInt);
    EXPECT_EQ(Value(*a, "(a>1)")->DimCount, 1);
    EXPECT_FALSE(Value(*a, "(a>1)")->Dynamic);
    const std::vector<std::int32_t> condition{0, 13, 6, 0, 3, 1, 37, 2, 1, 44, 4, 1, End(1)};
    // The words 43, 1, 4 are the guard: one If-variable, number 4. They add three words to the 11
    // of a plain assignment, giving 14.
    const std::vector<std::int32_t> guarded{0, 14, 43, 1, 4, 8, 2, 3, 2, 14, 2, 1, 1, End(7)};
    EXPECT_EQ(a->CodeList, Join({condition, guarded}));
    EXPECT_TRUE(Reads("a", 0));
    EXPECT_TRUE(Reads("(a>1)", 13));
}

TEST_F(Statements, ElseBranchNegatesTheGuard) {
    Compile(a, "if (a > 1) { b = 2; } else { b = 3; }");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // The third statement starts after the condition (13 words) and b = 2 (14 words).
    const std::vector<std::int32_t> third(a->CodeList.begin() + 27, a->CodeList.end());
    // Adding 0x10000 to the variable number negates the guard, so the else block shares variable 4
    // and has no condition statement of its own.
    EXPECT_EQ(third,
              (std::vector<std::int32_t>{0, 14, 43, 1, 4 + 0x10000, 8, 2, 3, 3, 14, 2, 1, 1, End(14)}));
}

TEST_F(Statements, NestedBlocksListGuardsOutermostFirst) {
    // if(0) ((1) a(2) )(3) {(4) if(5) ((6) b(7) )(8) {(9) c(10) =(11) 1(12) ;(13) }(14) else(15) {(16)
    // c(17) =(18) 2(19) ;(20) }(21) }(22)
    Compile(a, "if (a) { if (b) { c = 1; } else { c = 2; } }");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    const int outer = Var(*a, "(a)");
    const int inner = Var(*a, "(b)");
    ASSERT_EQ(outer, 6);  // a 0, b 2, c 4
    ASSERT_EQ(inner, 8);
    const std::vector<std::int32_t> outerCondition{0, 10, 6, 0, 2, 1, 44, outer, 1, End(1)};
    // The inner condition carries no guard although it stands inside the outer block; only the two
    // assignments list both variables.
    const std::vector<std::int32_t> innerCondition{0, 10, 6, 2, 2, 1, 44, inner, 1, End(6)};
    const std::vector<std::int32_t> first{0, 15, 43, 2, outer, inner, 8, 4, 3, 1, 14, 2, 1, 1, End(10)};
    const std::vector<std::int32_t> second{0, 15, 43, 2, outer, inner + 0x10000, 8, 4, 3,
                                           2, 14, 2,  1, 1,     End(17)};
    EXPECT_EQ(a->CodeList, Join({outerCondition, innerCondition, first, second}));
}

TEST_F(Statements, SameConditionSharesItsIfVariable) {
    Compile(a, "if (a) { b = 1; } if (a) { c = 1; }");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    int ifVariables = 0;
    // Names sit at the even indexes, so a step of two visits each variable once, and a match adds
    // 1.
    for (std::size_t i = 0; i < a->VarList.size(); i += 2) ifVariables += a->VarList[i].Text == "(a)";
    EXPECT_EQ(ifVariables, 1);
}

TEST_F(Statements, IfVariableKeepsItsValueAcrossRecompiles) {
    Compile(a, "if (x == \"a b\") { y = 1; }");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // A string constant is written back in source form.
    TValData* ifValue = Value(*a, "(x==\"a b\")");
    ASSERT_NE(ifValue, nullptr);
    Compile(a, "if (x == \"a b\") { y = 2; }");
    // The same pointer must come back, because a new value object would lose what the variable
    // held. Once no statement has the condition, the variable goes too.
    EXPECT_EQ(Value(*a, "(x==\"a b\")"), ifValue);
    Compile(a, "y = 2;");
    EXPECT_EQ(Var(*a, "(x==\"a b\")"), -1);
}

TEST_F(Statements, BlockErrors) {
    struct Case {
        const char* script;
        const char* reason;
    } cases[] = {
        {"if (a) { b = 1; } else if (c) { d = 1; }", "else の後には、{文} が必要です。"},
        {"if (a) b = 1;", "if()の後には、{文} が必要です。"},
        {"x = 1; else { y = 1; }", "else に対応するifが見つかりません。"},
        {"{ x = 1;", "{} の数が一致していません。"},
        {"x = 1; }", "{} の数が一致していません。"},
        {"if x { y = 1; }", "if()内の式が正しくありません。"},
        {"if () { y = 1; }", "if()内の式が正しくありません。"},
        {"if (a)", "if()内の式が正しくありません。"},
    };
    // Clearing the part's messages after each script keeps Reasons() down to the one entry
    // expected of the current case.
    for (const auto& c : cases) {
        TObj* part = Compile(Part(root.get(), "P"), c.script);
        EXPECT_EQ(Reasons(), (std::vector<std::string>{c.reason})) << c.script;
        prog.ClearObjectMessages(part, false);
    }
}

// The if token ends the first statement and yields no code itself. "(b)" from token 4 is then an
// ordinary expression, and c = 2 from token 8 does not depend on it.
TEST_F(Statements, MissingSemicolonBeforeIfSwallowsTheIf) {
    // x(0) =(1) 1(2) if(3) ((4) b(5) )(6) {(7) c(8) =(9) 2(10) ;(11) }(12)
    Compile(a, "x = 1 if (b) { c = 2; }");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // x 0, b 2, c 4: three unguarded statements and no If-variable.
    EXPECT_EQ(a->CodeList, Join({Statement({8, 0, 3, 1, 14, 2, 1}, 0), Statement({6, 2, 2, 1}, 4),
                                 Statement({8, 4, 3, 2, 14, 2, 1}, 8)}));
    // Three names at two entries each; an If-variable would make it 8.
    EXPECT_EQ(a->VarList.size(), 6u);
}

TEST_F(Statements, LastStatementWithoutSemicolon) {
    Compile(a, "x = 1; y = 2");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    EXPECT_EQ(a->CodeList,
              Join({Statement({8, 0, 3, 1, 14, 2, 1}, 0), Statement({8, 2, 3, 2, 14, 2, 1}, 4)}));
}

TEST_F(Statements, TheStatementFrameStaysAroundAnExpressionError) {
    // The second statement's expression fails; its frame is written all the same.
    a->ExprSource = "x = 1; y = StrPos(x);";
    TokenList tokens;
    prog.Tokenize(a, tokens, nullptr, {});
    std::vector<std::string> conditions;
    prog.CompileDeclarations(*a, tokens, conditions);
    prog.CompileStatements(*a, tokens);
    EXPECT_TRUE(prog.CompileErrorFlag);
    ASSERT_GE(a->CodeList.size(), 4u);
    // x = 1 takes 11 words, seven of body and four of frame, so the failed statement starts at
    // word 11 and keeps its length in word 12.
    EXPECT_EQ(a->CodeList[11], 0);
    const std::int32_t length = a->CodeList[12];
    // Code that walks the list adds this length to reach the next statement, so it must be exact
    // even after an error.
    ASSERT_EQ(11u + static_cast<std::size_t>(length), a->CodeList.size());
    EXPECT_EQ(a->CodeList[a->CodeList.size() - 2], 1);
    EXPECT_EQ(a->CodeList.back(), End(4));
}

}  // namespace
}  // namespace tallisk::test
