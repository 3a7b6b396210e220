// Linear equations compiled into equation statements and their records.
#include "CompilerFixture.h"
#include "parts/Equation.h"

namespace tallisk::test {
namespace {

class EquationCompiler : public OnePartTest {
protected:
    static std::vector<std::int32_t> Equation(std::vector<std::int32_t> body, std::int32_t firstToken) {
        std::vector<std::int32_t> words = Statement(std::move(body), firstToken);
        // An equation uses the ordinary statement frame with one high bit added to the length
        // word. A body of 8 words has length 12, so the word becomes 0x2000000C.
        words[1] |= 0x20000000;
        return words;
    }
};

// Judged from the tokens alone, without compiling. A single target on the left is an assignment,
// even with a "+" inside its index, while a leading minus makes an equation. A comma inside call
// parentheses is harmless, but one at the top level rules the equation out.
TEST_F(EquationCompiler, WhichStatementsAreEquations) {
    struct Case {
        const char* script;
        bool equation;
    } cases[] = {
        {"x = 2*y;", false},    {"x + y = 2;", true},       {"a[i+1] = 3;", false},
        {"-x = 1;", true},      {"x % y = 1;", false},      {"x + y #= 1;", false},
        {"x + y += 1;", false}, {"f(a, b) + c = 1;", true}, {"x, y + 1 = 2;", false},
    };
    for (const auto& c : cases) {
        a->ExprSource = c.script;
        TokenList tokens;
        prog.Tokenize(a, tokens, nullptr, {});
        EXPECT_EQ(TProgF::IsEquation(tokens, 0), c.equation) << c.script;
    }
}

TEST_F(EquationCompiler, CoefficientsUnknownsAndRightHandSide) {
    // double(0) x(1) ,(2) y(3) ;(4) 2(5) *(6) x(7) +(8) 3(9) *(10) y(11) =(12) 10(13) ;(14)
    Compile(a, "double x, y; 2*x + 3*y = 10;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    ASSERT_EQ(a->EquationList.size(), 1u);
    const TEquationData& e = *a->EquationList[0];
    // The declaration's body has 6 words, so its statement takes 10 and the equation starts at
    // word 10. The sign tests below skip the same 10 words.
    const std::vector<std::int32_t> declaration = Statement({6, 0, 6, 2, 2, 1}, 0);
    EXPECT_EQ(a->CodeList, Join({declaration, Equation({3, 2, 3, 3, 3, 10, 42, 0}, 5)}));
    EXPECT_EQ(e.CodeIndex, static_cast<std::int32_t>(declaration.size()));
    // Entry positions in the variable list: x is at 0 and y at 2, because a variable takes two
    // entries.
    EXPECT_EQ(e.VarRefs, (std::vector<std::int32_t>{0, 2}));
    // Two coefficients and the right-hand side. They are still zero because the script has been
    // compiled but not run.
    EXPECT_EQ(e.ValueCount, 3);
    EXPECT_EQ(e.Values, (std::vector<double>(3, 0.0)));
    EXPECT_TRUE(Value(*a, "x")->Flags & ValEquationUnknown);
    ASSERT_TRUE(Value(*a, "y")->Equations.has_value());
    EXPECT_EQ(*Value(*a, "y")->Equations, (std::vector<std::int32_t>{0}));
}

TEST_F(EquationCompiler, SignsBecomeUnitCoefficients) {
    Compile(a, "double x, y; x - y = 1;");
    // Terms without a written coefficient still need one value each, so the constants 1 and -1 are
    // put in before the right-hand side.
    EXPECT_EQ(std::vector<std::int32_t>(a->CodeList.begin() + 10, a->CodeList.end()),
              Equation({3, 1, 3, -1, 3, 1, 42, 0}, 5));
    Compile(a, "double x, y; -x + y = 1;");
    EXPECT_EQ(std::vector<std::int32_t>(a->CodeList.begin() + 10, a->CodeList.end()),
              Equation({3, -1, 3, 1, 3, 1, 42, 0}, 5));
    // A negative term with a coefficient is negated after it.
    Compile(a, "double x, y; x - 2*y = 1;");
    EXPECT_EQ(std::vector<std::int32_t>(a->CodeList.begin() + 10, a->CodeList.end()),
              Equation({3, 1, 3, 2, 19, 3, 1, 42, 0}, 5));
}

TEST_F(EquationCompiler, CoefficientsAndRightHandSideAreDependencies) {
    Compile(a, "double x, y; (a+b)*x - c*y = d;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    const std::int32_t at = a->EquationList[0]->CodeIndex;
    for (const char* name : {"a", "b", "c", "d"}) {
        const TValData* v = Value(*a, name);
        ASSERT_TRUE(v && v->Dependents) << name;
        // The dependency points to the start of the equation statement, whether the name stands in
        // a coefficient or on the right-hand side.
        EXPECT_EQ(v->Dependents->front().CodeIndex, at) << name;
    }
}

TEST_F(EquationCompiler, ArrayUnknownsCarryTheirIndices) {
    Compile(a, "double v[3]; v[0] + v[1] = 2;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // Both unknowns are elements of v, so they share entry 0 and only their indices tell them
    // apart. That raises the value count to 5: two coefficients, two indices and the right-hand
    // side.
    EXPECT_EQ(a->EquationList[0]->VarRefs, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(a->EquationList[0]->ValueCount, 5);
    // Undeclared names are accepted as unknowns when indexed, and the equation itself marks them
    // as declared doubles. Without an index they are rejected, as the error table shows.
    Compile(a, "x[0] + y[0] = 1;");
    EXPECT_TRUE(root->MessageList.empty());
    EXPECT_TRUE(Value(*a, "x")->Flags & ValDeclared);
    EXPECT_EQ(Value(*a, "x")->ElemType, ValDouble);
}

TEST_F(EquationCompiler, Errors) {
    struct Case {
        const char* script;
        const char* reason;
    } cases[] = {
        {"double x, y; x/2 + y = 3;", "方程式エラー \"/\"が方程式の文法に一致しません。"},
        {"x + y = 1;", "方程式エラー 方程式の変数が配列です。変数名[0]等を使用下さい"},
        {"int k; double y; k + y = 1;", "方程式エラー 方程式の変数がdouble型でありません"},
        {"double v[3]; double y; v + y = 1;", "方程式エラー 方程式の変数が配列です。変数名[0]等を使用下さい"},
        {"double x, y; x = 1; x + y = 2;", "方程式エラー 方程式の変数が既に代入で使用されています"},
        {"double y; c@x + y = 1;", "方程式エラー 方程式の変数には、他の部品の変数やｼｽﾃﾑ変数は使用出来ません"},
        {"double y; 2*3 + y = 1;", "方程式エラー *変数 が見つかりません"},
    };
    for (const auto& c : cases) {
        TObj* part = Part(root.get(), "P");
        // Gives the c@x case an existing child, so that the reference is refused for being foreign
        // and not for a missing part.
        Part(part, "c");
        Compile(part, c.script);
        ASSERT_FALSE(Reasons().empty()) << c.script;
        // Only the first message is compared, so a case may give further ones after it.
        EXPECT_EQ(Reasons().front(), c.reason) << c.script;
        prog.ClearObjectMessages(part, false);
    }
}

TEST_F(EquationCompiler, AcceptedForms) {
    // Near relatives of rejected scripts: division is allowed inside a bracketed coefficient but
    // not as x/2, and an unknown may be assigned after its equation but not before it.
    for (const char* script : {"double x, y; (1/2)*x + y = 3;", "double x, y; x + y = 2; x = 1;"}) {
        Compile(a, script);
        EXPECT_TRUE(root->MessageList.empty()) << script << ": " << (Messages().empty() ? "" : Messages()[0]);
    }
}

}  // namespace
}  // namespace tallisk::test
