// Statement texts, guard prefixes and run-cause texts of trace lines.
#include "CompilerFixture.h"

namespace tallisk::test {
namespace {

class Traces : public OnePartTest {
protected:
    // Code positions of the part's statements, in order.
    std::vector<int> Positions(const TObj& part) {
        std::vector<int> out;
        for (std::size_t at = 0; at + 1 < part.CodeList.size(); at += part.CodeList[at + 1] & 0x0FFFFFFF) {
            out.push_back(static_cast<int>(at));
        }
        return out;
    }
};

TEST_F(Traces, StatementTextWithLine) {
    Compile(a, "x = 1;\n  y = x +\n 2;\nz = 3;");
    ASSERT_TRUE(root->MessageList.empty());
    const std::vector<int> at = Positions(*a);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(prog.GetStatementText(*a, at[0], true, ""), "(1) x = 1");
    // Only the first line of a statement that spans several.
    EXPECT_EQ(prog.GetStatementText(*a, at[1], true, ""), "(2) y = x +");
    // The last statement stops before the last byte of the source.
    EXPECT_EQ(prog.GetStatementText(*a, at[2], true, ""), "(4) z = 3");
    EXPECT_EQ(prog.GetStatementText(*a, at[1], false, ""), "(2) ");
    EXPECT_EQ(prog.GetStatementText(*a, at[0], true, "P "), "(1) P x = 1");
}

TEST_F(Traces, PositionsOutsideAStatementGiveNoText) {
    Compile(a, "x = 1; y = 2;");
    EXPECT_EQ(prog.GetStatementText(*a, 2, true, ""), "");
    EXPECT_EQ(prog.GetStatementText(*a, 1000, true, ""), "");
    EXPECT_EQ(prog.GetStatementText(*a, -1, true, ""), "");
}

TEST_F(Traces, StatementsInBlocksShowTheirGuard) {
    Compile(a, "if (a > 1) { b = 2; }\nif (c) { d = 3; } else { d = 4; }\n");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    const std::vector<int> at = Positions(*a);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(TProgF::GetGuardPrefixText(*a, at[0]), "");
    EXPECT_EQ(TProgF::GetGuardPrefixText(*a, at[1]), "if((a>1)){");
    EXPECT_EQ(TProgF::GetGuardPrefixText(*a, at[4]), "if(!(c)){");
    // The condition statement shows the condition; the statement closing its block on the same
    // line shows its "}".
    EXPECT_EQ(prog.GetStatementText(*a, at[0], true, ""), "(1) (a > 1)");
    EXPECT_EQ(prog.GetStatementText(*a, at[1], true, TProgF::GetGuardPrefixText(*a, at[1])),
              "(1) if((a>1)){b = 2; }");
    EXPECT_EQ(prog.GetStatementText(*a, at[3], true, ""), "(2) d = 3; }");
}

TEST_F(Traces, NestedElseGuardPrefix) {
    Compile(a, "if (a) { if (b) { c = 1; } else { c = 2; } }");
    const std::vector<int> at = Positions(*a);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(TProgF::GetGuardPrefixText(*a, at[3]), "if((a)&&!(b)){");
}

TEST_F(Traces, BracesInsideQuotesStay) {
    Compile(a, "s = \"{\" !! t; { u = 1; }");
    const std::vector<int> at = Positions(*a);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(prog.GetStatementText(*a, at[0], true, ""), "(1) s = \"{\" !! t;");
}

TEST_F(Traces, TextsDoNotDisturbTheErrorFlag) {
    Compile(a, "x = 1;");
    a->ExprSource = "x = \"open";  // edited since the compile
    prog.CompileErrorFlag = false;
    prog.GetStatementText(*a, 0, true, "");
    EXPECT_FALSE(prog.CompileErrorFlag);
}

TEST_F(Traces, RunCauseTexts) {
    TObj* child = Compile(Part(a, "c1"), "v = 1;");
    TObj* sibling = Compile(Part(root.get(), "S"), "w = 1;");
    Compile(root.get(), "q = 1;");
    Compile(a, "x = v + c1@v + @@q + @S@w + @x + c1@y + @@t + @S@a;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*a, "v"), nullptr, 0), " << 変数 v による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*child, "v"), nullptr, 205),
              " << 変数 c1@v (ｺﾈｸﾀ)による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*root, "q"), nullptr, 206), " << 変数 @@q による遅延実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*sibling, "w"), nullptr, 207),
              " << 変数 @S@w (関数の引数)による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*a, "v"), nullptr, 208), " << 変数 v (関数の呼出)による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*a, "v"), nullptr, 209), " << If変数 v による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, Value(*a, "v"), nullptr, 210),
              " << 記録部品からの変数更新 v による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, nullptr, 0), " << 変数  による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, nullptr, 200), " << 関係式の更新による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, nullptr, 203), " << 方程式による実行");
    // Events: named after the pair that reads the property on the part where it happened.
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, a, sysvar::X), " << ｼｽﾃﾑ変数 @x による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, child, sysvar::Y), " << ｼｽﾃﾑ変数 c1@y による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, root.get(), sysvar::T), " << ｼｽﾃﾑ変数 @@t による実行");
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, sibling, sysvar::A), " << ｼｽﾃﾑ変数 @S@a による実行");
    // No pair on that part: the first pair with the id.
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, sibling, sysvar::X), " << ｼｽﾃﾑ変数 @x による実行");
    // No pair with the id at all: no text.
    EXPECT_EQ(TProgF::GetRunCauseText(*a, nullptr, a, sysvar::MouseClick), "");
}

TEST_F(Traces, QuoteToken) {
    const TokenList tokens{Token{"ab", nullptr}};
    EXPECT_EQ(TProgF::QuoteToken(tokens, 0), " \"ab\" ");
    EXPECT_EQ(TProgF::QuoteToken(tokens, 1), "");
    EXPECT_EQ(TProgF::QuoteToken(tokens, -1), "");
}

}  // namespace
}  // namespace tallisk::test
