// The code the expression compiler emits, checked word for word against code written by hand
// from the opcode tables.
#include "CompilerFixture.h"

namespace tallisk::test {
namespace {

class ExprCompiler : public OnePartTest {
protected:
    // The code of a one-statement script whose first token is token 0.
    std::vector<std::int32_t> CodeOf(const std::string& script) {
        Compile(a, script);
        EXPECT_TRUE(root->MessageList.empty()) << (Messages().empty() ? "" : Messages()[0]);
        return a->CodeList;
    }
};

TEST_F(ExprCompiler, WorkedExampleOfTheStatementLayout) {
    // x at index 0, a at index 2, x the first token.
    EXPECT_EQ(CodeOf("x = a + 1"),
              (std::vector<std::int32_t>{0, 14, 8, 0, 6, 2, 3, 1, 116, 14, 2, 1, 1, End(0)}));
}

TEST_F(ExprCompiler, OneConstantIsEightWords) {
    EXPECT_EQ(CodeOf("5;"), (std::vector<std::int32_t>{0, 8, 3, 5, 2, 1, 1, End(0)}));
}

TEST_F(ExprCompiler, OperatorsBindByPrecedence) {
    struct Case {
        const char* script;
        std::vector<std::int32_t> body;  // y 0, a 2, b 4, c 6
    } cases[] = {
        {"y = a + b * c;", {8, 0, 6, 2, 6, 4, 6, 6, 23, 116, 14, 2, 1}},
        {"y = (a + b) * c;", {8, 0, 6, 2, 6, 4, 116, 6, 6, 23, 14, 2, 1}},
        {"y = a - b - c;", {8, 0, 6, 2, 6, 4, 27, 6, 6, 27, 14, 2, 1}},
        {"y = a < b == b < c;", {8, 0, 6, 2, 6, 4, 38, 6, 4, 6, 6, 38, 35, 14, 2, 1}},
        {"y = a && b || c;", {8, 0, 6, 2, 6, 4, 28, 6, 6, 29, 14, 2, 1}},
        {"y = a | b & c;", {8, 0, 6, 2, 6, 4, 6, 6, 30, 32, 14, 2, 1}},
        {"y = -a * b;", {8, 0, 6, 2, 19, 6, 4, 23, 14, 2, 1}},
        {"y = a - -b;", {8, 0, 6, 2, 6, 4, 19, 27, 14, 2, 1}},
        {"y = !a + ~b;", {8, 0, 6, 2, 20, 6, 4, 21, 116, 14, 2, 1}},
        {"y = a !! b;", {8, 0, 6, 2, 6, 4, 117, 14, 2, 1}},
        {"y = a << 2 + b;", {8, 0, 6, 2, 3, 2, 6, 4, 116, 33, 14, 2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf(c.script), Statement(c.body, 0)) << c.script;
    }
}

TEST_F(ExprCompiler, ChainedAssignmentStoresRightToLeft) {
    EXPECT_EQ(CodeOf("a = b = 1;"), Statement({8, 0, 8, 2, 3, 1, 14, 14, 2, 1}, 0));
    EXPECT_TRUE(Flags(*a, "a") & VariableFlags::Assigned);
    EXPECT_TRUE(Flags(*a, "b") & VariableFlags::Assigned);
    EXPECT_TRUE(Value(*a, "a")->Flags & ValAssigned);
    // Neither target is read by the statement.
    for (const char* name : {"a", "b"}) {
        for (const TValDependent& d : Value(*a, name)->Dependents.value_or(std::vector<TValDependent>{})) {
            EXPECT_EQ(d.CodeIndex, -1) << name;
        }
    }
}

TEST_F(ExprCompiler, CompoundAndDelayedAssignments) {
    EXPECT_EQ(CodeOf("x += 1;"), Statement({9, 0, 3, 1, 116, 123, 2, 1}, 0));
    EXPECT_EQ(CodeOf("x #= 1;"), Statement({8, 0, 3, 1, 16, 2, 1}, 0));
    EXPECT_EQ(CodeOf("x =+= 1;"), Statement({9, 0, 3, 1, 50, 123, 2, 1}, 0));
    // An element: its index first, then the element target.
    EXPECT_EQ(CodeOf("x[1] += 2;"), Statement({3, 1, 11, 0, 1, 3, 2, 116, 15, 2, 1}, 0));
    EXPECT_EQ(CodeOf("x[1] = 2;"), Statement({3, 1, 10, 0, 1, 3, 2, 15, 2, 1}, 0));
    EXPECT_EQ(CodeOf("x[1] #= 2;"), Statement({3, 1, 10, 0, 1, 3, 2, 17, 2, 1}, 0));
}

TEST_F(ExprCompiler, ConstantsOfTheThreeKinds) {
    EXPECT_EQ(CodeOf("s = \"ab\" !! \"cd\";"), Statement({8, 0, 5, 0, 5, 1, 117, 14, 2, 1}, 0));
    EXPECT_EQ(a->StringConsts, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(CodeOf("d = 1.5 + 2e3;"), Statement({8, 0, 4, 0, 4, 1, 116, 14, 2, 1}, 0));
    EXPECT_EQ(a->CodeRecords, (std::vector<double>{1.5, 2000.0}));
    EXPECT_EQ(CodeOf("h = 0x1F + 0X1f;"), Statement({8, 0, 3, 31, 3, 31, 116, 14, 2, 1}, 0));
    // Equal texts are not shared.
    EXPECT_EQ(CodeOf("s = \"q\" !! \"q\";"), Statement({8, 0, 5, 0, 5, 1, 117, 14, 2, 1}, 0));
}

TEST_F(ExprCompiler, FunctionsChooseTheOverloadByArgumentCount) {
    // y 0, a 2
    EXPECT_EQ(CodeOf("y = Sin(a) + Pow(a, 2);"),
              Statement({8, 0, 6, 2, 98, 6, 2, 3, 2, 94, 116, 14, 2, 1}, 0));
    EXPECT_EQ(CodeOf("y = StrPos(a, a);"), Statement({8, 0, 6, 2, 6, 2, 70, 14, 2, 1}, 0));
    EXPECT_EQ(CodeOf("y = StrPos(a, a, 1);"), Statement({8, 0, 6, 2, 6, 2, 3, 1, 73, 14, 2, 1}, 0));
    EXPECT_EQ(CodeOf("y = Rand() + Rand(a);"), Statement({8, 0, 97, 6, 2, 96, 116, 14, 2, 1}, 0));
    EXPECT_EQ(CodeOf("y = Str(Abs(a), 4);"), Statement({8, 0, 6, 2, 74, 3, 4, 69, 14, 2, 1}, 0));
    // "@" takes any number of arguments and carries their count.
    EXPECT_EQ(CodeOf("y = @(a, 2);"), Statement({8, 0, 6, 2, 3, 2, 48, 2, 14, 2, 1}, 0));
}

TEST_F(ExprCompiler, FunctionWithoutThatArgumentCountIsAnError) {
    Compile(a, "y = StrPos(a);");
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"引数の数が一致する StrPos 関数が見つかりません。"}));
    // The statement frame stays; the error flag keeps it from running.
    EXPECT_TRUE(prog.CompileErrorFlag);
    machine.Runs.clear();
    prog.CompileObject(*a, true);
    EXPECT_TRUE(machine.Runs.empty());
}

TEST_F(ExprCompiler, ObjectFunctionsCarryTheirPartTarget) {
    TObj* child = Part(a, "c1");
    Compile(child, "v = 1;");
    // The running part: -1.
    EXPECT_EQ(CodeOf("@Set(\"x\", 1);"), Statement({5, 0, 3, 1, 56, -1, 2, 1}, 0));
    // A child: the index of the pair that names it.
    const std::vector<std::int32_t> code = CodeOf("c1@Set(\"x\", 1);");
    const int pair = Var(*a, "c1@Set");
    ASSERT_GE(pair, 0);
    EXPECT_EQ(a->VarList[static_cast<std::size_t>(pair) + 1].Part, child);
    EXPECT_EQ(code, Statement({5, 0, 3, 1, 56, pair, 2, 1}, 0));
    EXPECT_EQ(CodeOf("@Run();"), Statement({59, -1, 2, 1}, 0));
}

TEST_F(ExprCompiler, PartReferencesLoadTheirPair) {
    TObj* child = Part(a, "c1");
    Compile(child, "v = 1;");
    EXPECT_EQ(CodeOf("s = c1@v + @x;"), Statement({8, 0, 6, 2, 6, 4, 116, 14, 2, 1}, 0));
    EXPECT_EQ(a->VarList[3].Value, Value(*child, "v"));
    EXPECT_EQ(a->VarList[5].Part, a);
    EXPECT_EQ(VarPropertyId(a->VarList[4].Code), sysvar::X);
}

TEST_F(ExprCompiler, RangesInsideBrackets) {
    // s 0, a 2
    EXPECT_EQ(CodeOf("s = a[1:3];"), Statement({8, 0, 3, 1, 3, 3, 122, 7, 2, 1, 14, 2, 1}, 0));
    // An index that begins with the colon gets an empty text before it.
    EXPECT_EQ(CodeOf("s = a[:3];"), Statement({8, 0, 5, 0, 3, 3, 122, 7, 2, 1, 14, 2, 1}, 0));
    EXPECT_EQ(a->StringConsts, (std::vector<std::string>{""}));
    // A step: the range joined to a further value.
    EXPECT_EQ(CodeOf("s = a[0:4:2];"), Statement({8, 0, 3, 0, 3, 4, 122, 3, 2, 122, 7, 2, 1, 14, 2, 1}, 0));
}

TEST_F(ExprCompiler, ConditionalsJumpOverTheirBranches) {
    // y 0, c 2
    EXPECT_EQ(CodeOf("y = c ? 1 : 2;"), Statement({8, 0, 6, 2, 45, 4, 3, 1, 46, 2, 3, 2, 14, 2, 1}, 0));
    // No second branch: the empty text when c is false.
    EXPECT_EQ(CodeOf("y = c ? 5;"), Statement({8, 0, 6, 2, 45, 4, 3, 5, 46, 2, 5, -1, 14, 2, 1}, 0));
    // No first branch: the empty text when c is true.
    EXPECT_EQ(CodeOf("y = c ? : 5;"), Statement({8, 0, 6, 2, 45, 4, 5, -1, 46, 2, 3, 5, 14, 2, 1}, 0));
    // Nested in the second branch.
    EXPECT_EQ(CodeOf("y = c ? 1 : c ? 2 : 3;"),
              Statement({8, 0, 6, 2, 45, 4, 3, 1, 46, 10, 6, 2, 45, 4, 3, 2, 46, 2, 3, 3, 14, 2, 1}, 0));
}

TEST_F(ExprCompiler, DeclarationsEmitArrayDeclarations) {
    // a 0, b 2
    EXPECT_EQ(CodeOf("int a[3], b;"), Statement({3, 3, 12, 0, 1, 6, 2, 2, 1}, 0));
    // a 0, n 2: the size is read, so the array follows n.
    EXPECT_EQ(CodeOf("int a[n];"), Statement({6, 2, 12, 0, 1, 2, 1}, 0));
    ASSERT_TRUE(Value(*a, "n")->Dependents.has_value());
    EXPECT_EQ(Value(*a, "n")->Dependents->front().CodeIndex, 0);
    // A declaration with an initial assignment.
    EXPECT_EQ(CodeOf("int a[2] = 5;"), Statement({3, 2, 13, 0, 1, 3, 5, 14, 2, 1}, 0));
    EXPECT_EQ(CodeOf("double d = 1, e[2];"), Statement({8, 0, 3, 1, 14, 3, 2, 12, 2, 1, 2, 1}, 0));
}

TEST_F(ExprCompiler, DependenciesLeaveOutTargetsAndHashOperands) {
    // x = x + 1 still reads x once.
    Compile(a, "x = x + 1;");
    ASSERT_TRUE(Value(*a, "x")->Dependents.has_value());
    EXPECT_EQ(Value(*a, "x")->Dependents->size(), 1u);
    EXPECT_EQ(Value(*a, "x")->Dependents->front().CodeIndex, 0);

    TObj* b = Compile(Part(root.get(), "B"), "y = #x + z;");
    auto statementReads = [&](const char* name) {
        const TValData* v = Value(*b, name);
        if (!v->Dependents) return false;
        return std::any_of(v->Dependents->begin(), v->Dependents->end(),
                           [](const TValDependent& d) { return d.CodeIndex == 0; });
    };
    EXPECT_TRUE(statementReads("z"));
    EXPECT_FALSE(statementReads("x"));
    EXPECT_FALSE(statementReads("y"));
    EXPECT_EQ(b->CodeList, Statement({8, 0, 6, 2, 6, 4, 116, 14, 2, 1}, 0));
}

TEST_F(ExprCompiler, PartFunctionCallNamesItsArgumentVariables) {
    Compile(a, "area = area_1 * area_2; r = area(w, h);");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // area 0, area_1 2, area_2 4, r 6, w 8, h 10; the second statement starts at word 14.
    const std::vector<std::int32_t> second(a->CodeList.begin() + 14, a->CodeList.end());
    EXPECT_EQ(second, Statement({8, 6, 6, 8, 6, 10, 47, 0, 2, 2, 4, 14, 2, 1}, 6));

    // A fresh part: a pair left from an earlier compile would still be found.
    Compile(Part(root.get(), "B"), "area = area_1; r = area(w, h);");
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"引数 area_2 が見つかりません。"}));
}

struct ErrorCase {
    const char* script;
    const char* reason;
};

TEST_F(ExprCompiler, MalformedExpressionsAreReported) {
    const ErrorCase cases[] = {
        {"5 = x;", "代入先 \"5\" が変数ではありません。"},
        {"(x + 1) += 2;", "式の構文エラーです。"},
        {"@x #= 1;", "ｼｽﾃﾑ変数への#=での値のｾｯﾄは出来ません。"},
        {"x = (1 + 2;", "対応する')'がありません。"},
        {"x = 1 + 2);", "対応する'('がありません。"},
        {"x = a[1;", "対応する']'がありません。"},
        {"x = 1 : 2;", "'：'に対応する'？'がありません。"},
        {"int y; x = y[1][2];", "配列でない変数に[]を２回以上使用しています。"},
        {"int m[2]; x = m[1][2][3];", "[]の数が多すぎます。"},
        {"x = @d[1][2][3][4];", "[]の数が多すぎます。"},
        {"x = @x(1);", "ｼｽﾃﾑ変数は、関数としての使用は出来ません。"},
        {"* 2;", "演算子 * の計算が出来ません。"},
        {"x = (1)[2];", "\"[\"は、\"]\"か変数の後にしか書けません。"},
    };
    for (const ErrorCase& c : cases) {
        Compile(a, c.script);
        EXPECT_EQ(Reasons(), (std::vector<std::string>{c.reason})) << c.script;
        EXPECT_TRUE(a->CodeList.empty() || prog.CompileErrorFlag) << c.script;
    }
}

TEST_F(ExprCompiler, OperandStackLimit) {
    auto nested = [](int terms) {
        std::string s;
        for (int i = 1; i < terms; ++i) s += "1+(";
        s += "1";
        s.append(static_cast<std::size_t>(terms - 1), ')');
        return s + ";";
    };
    Compile(a, nested(255));
    EXPECT_TRUE(root->MessageList.empty());
    EXPECT_FALSE(a->CodeList.empty());
    Compile(a, nested(256));
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"計算が複雑すぎます。"}));
}

TEST_F(ExprCompiler, TooManyOpenConditionalsAreRefused) {
    std::string s = "x = ";
    for (int i = 0; i < 300; ++i) s += "c ? ";
    Compile(a, s + "1;");
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"計算が複雑すぎます。"}));
}

TEST_F(ExprCompiler, GeneratorMessagesPointAtTheSourceToken) {
    Compile(a, "x = 1;\ny = q q;");
    // Two operands in a row are caught before declarations.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "** ｴﾗｰ ** Board/A (2,7) \"q\" << 変数、定数や関数が演算子なしで連続しています。 >>"}));
    Compile(a, "x = 1;\ny = 2 + Sin(1, 2);");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"** ｴﾗｰ ** Board/A (2,9) \"Sin\" << 引数の数が一致する Sin "
                                        "関数が見つかりません。 >>"}));
}

}  // namespace
}  // namespace tallisk::test
