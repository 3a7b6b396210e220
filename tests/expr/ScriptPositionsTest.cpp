// Positions in a script for the formula editor: token lengths, names and "if" conditions.
#include "CompilerFixture.h"
#include "expr/ScriptPositions.h"

namespace tallisk::test {
namespace {

constexpr int At(int line, int column) { return (line << 16) + column; }

using ScriptPositions = OnePartTest;

TEST_F(ScriptPositions, LinesAndColumnsCountBytes) {
    const std::string text = "ab\r\ncd\n\xE3\x81\x82x";
    struct Case {
        int position;
        int expected;
    } cases[] = {
        {1, At(1, 1)}, {3, At(1, 3)}, {4, At(1, 4)}, {5, At(2, 1)}, {8, At(3, 1)}, {11, At(3, 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(LineAndColumnOf(text, c.position), c.expected) << c.position;
}

TEST_F(ScriptPositions, TokenLengthAtAMessagePosition) {
    struct Case {
        const char* script;
        int position;
        int length;
    } cases[] = {
        // x@1 =@3 1@5 ;@6 y@9 =@11 22@13 ;@15
        {"x = 1;\r\ny = 22;", 1, 1},
        {"x = 1;\r\ny = 22;", 12, 2},
        {"x = 1;\r\ny = 22;", 13, 2},
        // Beyond the last token: the script's length less the last token's position.
        {"x = 1;\r\ny = 22;   ", 40, 18 - 15},
        // An empty string constant is passed over: s@1 =@3 ""@5 +@8 "ab"@10 ;@14
        {"s = \"\" + \"ab\";", 6, 1},
        {"s = \"\" + \"ab\";", 9, 2},
        // Carriage returns inside a string's text are not selected.
        {"s = \"a\\rb\";", 5, 2},
        {"", 1, 0},
        {"   ", 1, 3},
    };
    for (const Case& c : cases) {
        a->ExprSource = c.script;
        EXPECT_EQ(TokenLengthAt(prog, *a, c.position), c.length) << c.script << " @" << c.position;
    }
}

TEST_F(ScriptPositions, FindsTheNextOccurrenceOfAName) {
    // abc@1 =@5 1@7 ;@8 | x@10 =@12 abc@14 +@18 ABC@20 ;@23 | s@26 =@28 "abc"@30
    a->ExprSource = "abc = 1;\nx = abc + ABC;\ns = \"abc\";";
    struct Case {
        const char* name;
        int position;
        int result;
        int length;
    } cases[] = {
        {"abc", 0, At(1, 1), 3},
        {"abc", 1, At(2, 5), 3},
        {"aBc", 14, At(2, 11), 3},
        // Only before the cursor: found again at its first occurrence.
        {"abc", 20, At(1, 1), 3},
        {"x", 10, At(2, 1), 1},
        // Not there (a string constant does not count): -1 and the length as it was.
        {"nothing", 0, -1, 77},
        {"s", 26, At(3, 1), 1},
    };
    for (const Case& c : cases) {
        int length = 77;
        EXPECT_EQ(FindNameInScript(prog, *a, c.name, c.position, length), c.result)
            << c.name << " @" << c.position;
        EXPECT_EQ(length, c.length) << c.name << " @" << c.position;
    }
    a->ExprSource = "s = \"abc\";";
    int length = 5;
    EXPECT_EQ(FindNameInScript(prog, *a, "abc", 0, length), -1);
    EXPECT_EQ(length, 5);

    // Carriage returns advance the column.
    a->ExprSource = "\r\rab = 1;";
    EXPECT_EQ(FindNameInScript(prog, *a, "ab", 0, length), At(1, 3));
}

TEST_F(ScriptPositions, FindsTheConditionOfAnIf) {
    const std::string script = "if (a > (b + 1)) { x = 1; }\nif (c) y = 2;\nz = 3; if (d";
    a->ExprSource = script;
    const int second = static_cast<int>(script.find("if (c)")) + 1;
    const int third = static_cast<int>(script.find("if (d")) + 1;
    struct Case {
        int n;
        int result;
        int length;
    } cases[] = {
        // Up to the "{" at byte 18, which follows the condition's closing ")".
        {0, At(1, 1), 17},
        {1, At(2, 1), 7},
        // No token after an unfinished condition: the script's length less one.
        {2, At(3, 8), static_cast<int>(script.size()) - 1 - third},
        {3, At(1, 1), 99},
    };
    EXPECT_EQ(second, 29);
    for (const Case& c : cases) {
        int length = 99;
        EXPECT_EQ(FindIfStatement(prog, *a, c.n, length), c.result) << c.n;
        EXPECT_EQ(length, c.length) << c.n;
    }
}

}  // namespace
}  // namespace tallisk::test
