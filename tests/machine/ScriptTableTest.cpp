// Whole scripts compiled by the compiler and run once on the machine, statement after statement,
// as a compile run does; each row names the variables and the values they must end with.
#include "OperatorsFixture.h"
#include "machine/UserFunctions.h"

namespace tallisk::test {
namespace script_table_test {

// One script with the results expected of it. The values are texts, one per element, so a single
// number is a list of one and an array lists its elements in order. Variables that aren't named
// here are not checked.
struct Row {
    // Used only in the trace message, to tell which row failed.
    const char* topic;
    const char* script;
    std::vector<std::pair<std::string, std::vector<std::string>>> values;
};

using V = std::vector<std::string>;

// Some results need working out. "7.9 % 2.9" cuts both sides first, so 7 % 2 gives 1. Texts that
// are both numbers compare as numbers, so "10" < "9" is 0, while "a10" < "a9" compares characters
// and is 1. A shift by -2 goes the other way: 16 >> -2 is 64. For a = 0, 2, 4, 6, 8, index 9 is
// held to the last element, 8, and index 1.5 lies halfway between 2 and 4, giving 3. "@" is the
// number of the repetition and "=+=" adds up all repetitions, so "@(4)" sums 0 to 3 to 6.
const Row kRows[] = {
    {"arithmetic",
     "a = 7 / 2; b = -7 % 2; c = 2 + 3 * 4; d = (2 + 3) * 4; e = 2 - 3 - 4; f = 7.9 % 2.9;",
     {{"a", V{"3.5"}}, {"b", V{"-1"}}, {"c", V{"14"}}, {"d", V{"20"}}, {"e", V{"-5"}}, {"f", V{"1"}}}},
    {"arithmetic on texts",
     "a = \"2\" + \"3\"; b = \"2\" !! \"3\"; c = -\"4\"; d = \"1.5\" * 2;",
     {{"a", V{"5"}}, {"b", V{"23"}}, {"c", V{"-4"}}, {"d", V{"3"}}}},
    {"precedence",
     "a = 1 + 2 << 3; b = 6 & 3 | 8; c = 1 < 2 == 1; d = !0 + 1; e = -2 * -3;",
     {{"a", V{"24"}}, {"b", V{"10"}}, {"c", V{"1"}}, {"d", V{"2"}}, {"e", V{"6"}}}},
    {"bits and shifts",
     "a = -8 >> 32; b = 1 << 31; c = ~5; d = 16 >> -2; e = 5 ^ 1; f = 0.5 && 1; g = 2 || 0;",
     {{"a", V{"0"}},
      {"b", V{"-2147483648"}},
      {"c", V{"-6"}},
      {"d", V{"64"}},
      {"e", V{"4"}},
      {"f", V{"0"}},
      {"g", V{"1"}}}},
    {"comparisons",
     "a = \"10\" < \"9\"; b = \"a10\" < \"a9\"; c = \"\" == 0; d = \"abc\" < \"abd\"; e = 2.5 >= \"2.5\";",
     {{"a", V{"0"}}, {"b", V{"1"}}, {"c", V{"1"}}, {"d", V{"1"}}, {"e", V{"1"}}}},
    {"strings",
     "s = \"abc\" !! 1.5; n = StrPos(s, \"1\"); t = SubString(s, 1, 2); u = Str(7) !! $(65); "
     "w = StrPos(\"abcabc\", \"c\", 3); x = SubString(\"abcdef\", -2, 3);",
     {{"s", V{"abc1.5"}}, {"n", V{"3"}}, {"t", V{"bc"}}, {"u", V{"7A"}}, {"w", V{"5"}}, {"x", V{"abc"}}}},
    {"declared types",
     "int i = 7 % 4; string s = 5 / 2; double d = \"12abc\";",
     {{"i", V{"3"}}, {"s", V{"2.5"}}, {"d", V{"12"}}}},
    {"ranges over arrays",
     "double a[5]; a[0:4] = @ * 2; s =+= a[]; m =+= a[1:3]; l = a[9]; h = a[1.5];",
     {{"a", V{"0", "2", "4", "6", "8"}}, {"s", V{"20"}}, {"m", V{"12"}}, {"l", V{"8"}}, {"h", V{"3"}}}},
    {"range with a step and open ends",
     "double a[6]; a[0:5:2] = 1; a[:0] = 5; double b[6]; b[4:] = 2;",
     {{"a", V{"5", "0", "1", "0", "1", "0"}}, {"b", V{"0", "0", "0", "0", "2", "2"}}}},
    {"two dimensions",
     "double m[2][3]; m[0:1][0:2] = @; t =+= m[1]; int k[3]; k[0:2] = m[0][] + m[1][];",
     {{"m", V{"0", "1", "2", "3", "4", "5"}}, {"t", V{"12"}}, {"k", V{"3", "5", "7"}}}},
    {"texts in arrays",
     "string s[3]; s[0:2] = $(65 + @); t = s[0] !! s[1] !! s[2]; int k[3]; k[0:2] = s[] == \"B\";",
     {{"s", V{"A", "B", "C"}}, {"t", V{"ABC"}}, {"k", V{"0", "1", "0"}}}},
    // An undeclared variable assigned in a repeating statement grows to one element per repetition.
    {"enumerator",
     "x = @(3, 5, 7); s =+= @(1, 2, 3) * 10; n =+= @(4);",
     {{"x", V{"3", "5", "7"}}, {"s", V{"60"}}, {"n", V{"6"}}}},
    {"if and else",
     "x = 5; if (x > 3) { y = 1; } else { y = 2; } if (x > 9) { z = 1; } else { z = 2; }",
     {{"y", V{"1"}}, {"z", V{"2"}}}},
    {"nested if",
     "x = 2; if (x > 1) { if (x > 5) { y = 1; } else { y = 2; } } else { y = 3; }",
     {{"y", V{"2"}}}},
    {"if over the elements of an array",
     "double a[4]; a[0:3] = @; double b[4]; if (a[] >= 2) { b[0:3] = 1; } else { b[0:3] = -1; }",
     {{"b", V{"-1", "-1", "1", "1"}}}},
    {"conditional expression",
     "x = 0.99; y = x ? 1 : 2; z = 3 > 2 ? \"yes\" : \"no\"; double a[4]; a[0:3] = @; string b[4]; "
     "b[0:3] = a[] % 2 == 0 ? \"even\" : \"odd\";",
     {{"y", V{"2"}}, {"z", V{"yes"}}, {"b", V{"even", "odd", "even", "odd"}}}},
    {"compound assignment",
     "a += 5; b -= 3; int c = 3; c *= 2; double d = 9; d /= 2; int e = 7; e %= 4; int f = 6; f &= 3; "
     "int g = 8; g |= 1; int h = 5; h ^= 1; int i = 1; i <<= 4; int j = -16; j >>= 2;",
     {{"a", V{"5"}},
      {"b", V{"-3"}},
      {"c", V{"6"}},
      {"d", V{"4.5"}},
      {"e", V{"3"}},
      {"f", V{"2"}},
      {"g", V{"9"}},
      {"h", V{"4"}},
      {"i", V{"16"}},
      {"j", V{"-4"}}}},
    {"compound assignment of an element",
     "double a[3]; a[0:2] = @ + 1; a[1] += 10; a[] *= 2;",
     {{"a", V{"2", "24", "6"}}}},
    {"dependent statements follow", "a = 10; b = a * 2; a += 5;", {{"a", V{"15"}}, {"b", V{"30"}}}},
    {"numeric functions",
     "a = Sqrt(Pow(3, 2) + Pow(4, 2)); b = Floor(7.8) + Ceil(0.2); c = Fact(5) / Fact(3); d = LogN(2, 8); "
     "e = Abs(-3) + Hypot(3, 4); f = ATan2(0, 0);",
     {{"a", V{"5"}}, {"b", V{"8"}}, {"c", V{"20"}}, {"d", V{"3"}}, {"e", V{"8"}}, {"f", V{"0"}}}},
    {"user functions",
     "area = area_1 * area_2; y = area(3, 4) + 1; j = j_1 !! j_2; z = j(\"a\", 2.5);",
     {{"y", V{"13"}}, {"z", V{"a2.5"}}}},
    {"date and text functions",
     "c = GetDate(GetDays(20240229) + 1); d = StrH(CharCode(\"A\"), 4); e = GetDays(20000101); "
     "f = Num(\"12abc\") + 1; g = Str(\"1.50\", 8);",
     {{"c", V{"20240301"}}, {"d", V{"0041"}}, {"e", V{"36525"}}, {"f", V{"13"}}, {"g", V{"1.50"}}}},
};

class ScriptTableTest : public ScriptMachineTest {
protected:
    // The "user functions" row calls functions defined in the script, such as area(3, 4), which
    // needs these handlers.
    ScriptTableTest() { RegisterUserFunctionHandlers(); }
};

TEST_F(ScriptTableTest, ScriptsEndWithTheirWorkedOutValues) {
    for (const Row& row : kRows) {
        // Adds topic and script to each failure below, as all rows share the same assertions.
        SCOPED_TRACE(std::string(row.topic) + ": " + row.script);
        // Lines left by an earlier row would otherwise fail the check at the end of this one.
        forms.lines.clear();
        TObj& p = RunScript(row.script);
        for (const auto& [name, values] : row.values) EXPECT_EQ(Elements(p, name), values) << name;
        // The streamed part is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(Lines().empty()) << Lines().front();
    }
}

TEST_F(ScriptTableTest, AShownErrorStopsTheRestOfTheCompileRun) {
    TObj& p = RunScript("x = 5 / 0; y = 2;");
    // Division by zero still stores a result, 5E100 for 5 / 0, before the run is stopped.
    EXPECT_EQ(Elements(p, "x"), V{"5E100"});
    // Checks only that the second statement didn't run; what y holds instead is left open.
    EXPECT_NE(Elements(p, "y"), V{"2"});
    // RunScript provides the part, so the expected line takes the name from it.
    EXPECT_EQ(Lines(), V{"Board/" + p.Name + " >> ゼロ除算エラー"});
}

TEST_F(ScriptTableTest, AHiddenCalcErrorLetsTheRunGoOn) {
    // The opposite of the test above: with the message turned off, the same division doesn't end
    // the run, and the statements after it are carried out.
    RunShared().ShowCalcErrors = false;
    TObj& p = RunScript("x = 5 / 0; y = 2; z = 7 % 0;");
    EXPECT_EQ(Elements(p, "x"), V{"5E100"});
    EXPECT_EQ(Elements(p, "y"), V{"2"});
    // The remainder by zero gives 0, unlike the division, which gives 5E100.
    EXPECT_EQ(Elements(p, "z"), V{"0"});
    EXPECT_TRUE(Lines().empty());
}

}  // namespace script_table_test
}  // namespace tallisk::test
