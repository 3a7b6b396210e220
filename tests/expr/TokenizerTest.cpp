/*
 * Feeds short sources to the tokenizer and compares the texts, kinds, opcodes and byte positions
 * that come back. Most tests go through Read, which tokenizes without a part and leaves the
 * positions and the returned length in the fixture, where the next Read overwrites them. The tests
 * on appending and caching call the tokenizer directly, because they depend on lists or cache
 * entries that outlive one call. Kinds are mostly written as plain numbers, so renumbering them
 * means changing the tables here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/Prog.h"

namespace tallisk {
namespace {

struct Tok {
    std::string text;
    int kind;
    int opcode = -1;  // -1: not checked
    // An opcode counts only when both sides have one: {"a", 2} matches whatever opcode was read,
    // while {"+", 31, 116} also demands 116. Two tokens that both equal a third may therefore
    // still differ from each other.
    bool operator==(const Tok& o) const {
        return text == o.text && kind == o.kind && (opcode < 0 || o.opcode < 0 || opcode == o.opcode);
    }
};

// GoogleTest finds this operator through the namespace of Tok and uses it to print the lists when
// a comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{\"" << t.text << "\", " << t.kind << ", " << t.opcode << "}";
}

// GoogleTest builds a new fixture for each test, so the error flag and the token cache of prog are
// shared only by calls within one test.
class Tokenizer : public ::testing::Test {
protected:
    TProgF prog;
    std::vector<int> positions;
    int length = 0;

    // Starts with empty lists on each call, since Tokenize appends to what it is given. Check
    // positions and length before reading another source.
    std::vector<Tok> Read(const std::string& source) {
        TokenList tokens;
        PositionList pos;
        length = prog.Tokenize(nullptr, tokens, &pos, source);
        positions.assign(pos.begin(), pos.end());
        std::vector<Tok> out;
        // A token without an entry gets opcode 0, which is compared like a real opcode; only a
        // negative one switches the check off.
        for (const auto& t : tokens) out.push_back({t.Text, t.Kind(), t.Entry ? t.Entry->Opcode : 0});
        return out;
    }
};

// One row of the table; the name is printed when the row fails, and expected tokens may leave the
// opcode out.
struct Case {
    const char* name;
    std::string source;
    std::vector<Tok> tokens;
};

// Many rows show that a kind depends on the neighbours. A sign after an operand or closing bracket
// is binary (31, 33), otherwise unary (26, 27), so "a++b" gives 31 and then 26. A function name
// needs a following "(", with blanks allowed: sin is 5 in "sin(x)" but 2 in "sin 1". Likewise "!!"
// is one token only after an operand or ")". A decimal beyond 2147483647 turns from kind 10 to 11,
// while 0xFFFFFFFF stays 10.
TEST_F(Tokenizer, ReadsEveryTokenKind) {
    const Case cases[] = {
        {"signs after operand and operator", "a + - b", {{"a", 2}, {"+", 31, 116}, {"-", 27, 19}, {"b", 2}}},
        {"minus after assignment", "x = -1", {{"x", 2}, {"=", 24, 14}, {"-", 27}, {"1", 10, 3}}},
        {"signs after brackets",
         "(a)-[b]+1",
         {{"(", 18}, {"a", 2}, {")", 19}, {"-", 33}, {"[", 20}, {"b", 2}, {"]", 21}, {"+", 31}, {"1", 10}}},
        {"two pluses", "a++b", {{"a", 2}, {"+", 31}, {"+", 26}, {"b", 2}}},
        {"signed exponent", "1.5e-3+2E+5", {{"1.5e-3", 11, 4}, {"+", 31}, {"2E+5", 11}}},
        {"hex word ending in e", "0x1e+5", {{"0x1e", 10}, {"+", 31}, {"5", 10}}},
        {"largest int", "2147483647", {{"2147483647", 10}}},
        {"beyond int", "2147483648", {{"2147483648", 11, 4}}},
        {"hex", "0xFFFFFFFF", {{"0xFFFFFFFF", 10}}},
        {"fraction without digits before", ".5", {{".5", 11}}},
        {"digits with @", "1@x", {{"1@x", 2}}},
        {"nested block comment", "a /* x /* y */ z */ b", {{"a", 2}, {"b", 2}}},
        {"line comment", "a // c = 1;\nb", {{"a", 2}, {"b", 2}}},
        {"unterminated comment", "a /* b", {{"a", 2}}},
        {"hex escape", "\"\\x41\"", {{"A", 12, 5}}},
        {"other escape", "\"\\q\"", {{"q", 12}}},
        {"escapes", "\"a\\n\\r\\t\\\"\\\\\"", {{"a\n\r\t\"\\", 12}}},
        {"invalid hex pair consumes four bytes", "\"\\xg1-\"", {{"-", 12}}},
        {"delimiters inside a string", "\"a;b(c)\"", {{"a;b(c)", 12}}},
        {"function before (", "sin(x)", {{"sin", 5, 98}, {"(", 18}, {"x", 2}, {")", 19}}},
        {"function before blank and (", "Sin  (x)", {{"Sin", 5, 98}, {"(", 18}, {"x", 2}, {")", 19}}},
        {"function name without (", "sin 1", {{"sin", 2}, {"1", 10}}},
        {"part function", "foo(1)", {{"foo", 4}, {"(", 18}, {"1", 10}, {")", 19}}},
        {"qualified object function", "obj@Draw(1)", {{"obj@Draw", 6}, {"(", 18}, {"1", 10}, {")", 19}}},
        {"qualified enumerator", "obj@()", {{"obj@", 5, 48}, {"(", 18}, {")", 19}}},
        {"prefixed object function",
         "@obj@Set(1,2)",
         {{"@obj@Set", 6}, {"(", 18}, {"1", 10}, {",", 50}, {"2", 10}, {")", 19}}},
        {"object function demoted", "@Set;", {{"@Set", 2}, {";", 17}}},
        {"object function before [", "@Get[1]", {{"@Get", 3}, {"[", 20}, {"1", 10}, {"]", 21}}},
        {"system variable", "@x=@", {{"@x", 2}, {"=", 24}, {"@", 2}}},
        {"join after operand", "a!!b", {{"a", 2}, {"!!", 32, 117}, {"b", 2}}},
        {"join after )", "(a)!!b", {{"(", 18}, {"a", 2}, {")", 19}, {"!!", 32}, {"b", 2}}},
        {"double not at the start", "!!a", {{"!", 28}, {"!", 28}, {"a", 2}}},
        {"glued operators",
         "a==b!=c>=d<=e&&f||g",
         {{"a", 2},
          {"==", 42},
          {"b", 2},
          {"!=", 43},
          {"c", 2},
          {">=", 46},
          {"d", 2},
          {"<=", 47},
          {"e", 2},
          {"&&", 37, 28},
          {"f", 2},
          {"||", 38, 29},
          {"g", 2}}},
        {"shift assignments",
         "a<<=1>>=2",
         {{"a", 2}, {"<<=", 25, 33}, {"1", 10}, {">>=", 25, 34}, {"2", 10}}},
        {"accumulating assignments",
         "a=+=b=|=c=-=d",
         {{"a", 2}, {"=+=", 25, 50}, {"b", 2}, {"=|=", 25, 71}, {"c", 2}, {"=-=", 25, 51}, {"d", 2}}},
        {"equals then unary", "a=+b", {{"a", 2}, {"=", 24}, {"+", 26}, {"b", 2}}},
        {"three equals", "a===b", {{"a", 2}, {"==", 42}, {"=", 24}, {"b", 2}}},
        {"delayed assignment", "a#=b", {{"a", 2}, {"#=", 24, 16}, {"b", 2}}},
        {"no-dependency prefix", "#a", {{"#", 48}, {"a", 2}}},
        {"less then greater", "a<>b", {{"a", 2}, {"<", 45}, {">", 44}, {"b", 2}}},
        {"trace before question",
         "x???y:z",
         {{"x", 2}, {"?", 52}, {"??", 30}, {"y", 2}, {":", 54}, {"z", 2}}},
        {"colon after question", "a?b:c", {{"a", 2}, {"?", 52}, {"b", 2}, {":", 54}, {"c", 2}}},
        {"range colon", "a[1:2]", {{"a", 2}, {"[", 20}, {"1", 10}, {":", 49, 122}, {"2", 10}, {"]", 21}}},
        {"range with step",
         "a[0:1:0.1]",
         {{"a", 2}, {"[", 20}, {"0", 10}, {":", 49}, {"1", 10}, {":", 49}, {"0.1", 11}, {"]", 21}}},
        {"question inside brackets",
         "a[b?1:2]",
         {{"a", 2}, {"[", 20}, {"b", 2}, {"?", 52}, {"1", 10}, {":", 54}, {"2", 10}, {"]", 21}}},
        {"colon outside brackets", "x:y", {{"x", 2}, {":", 54}, {"y", 2}}},
        {"colon inside parentheses",
         "a[(1:2)]",
         {{"a", 2}, {"[", 20}, {"(", 18}, {"1", 10}, {":", 54}, {"2", 10}, {")", 19}, {"]", 21}}},
        {"open start", "a[:3]", {{"a", 2}, {"[", 20}, {"", 12}, {":", 49}, {"3", 10}, {"]", 21}}},
        {"open end", "a[2:]", {{"a", 2}, {"[", 20}, {"2", 10}, {":", 49}, {"", 12}, {"]", 21}}},
        {"negative bound",
         "a[1:-2]",
         {{"a", 2}, {"[", 20}, {"1", 10}, {":", 49}, {"-", 27}, {"2", 10}, {"]", 21}}},
        {"types",
         "int a;double b;string c",
         {{"int", 13}, {"a", 2}, {";", 17}, {"double", 14}, {"b", 2}, {";", 17}, {"string", 15}, {"c", 2}}},
        {"keywords in capitals",
         "IF(a){}ELSE{}",
         {{"IF", 51},
          {"(", 18},
          {"a", 2},
          {")", 19},
          {"{", 22},
          {"}", 23},
          {"ELSE", 53},
          {"{", 22},
          {"}", 23}}},
        {"control bytes between tokens", "a\t=\r\n1", {{"a", 2}, {"=", 24}, {"1", 10}}},
        {"multi-byte name", "高さ=1", {{"高さ", 2}, {"=", 24}, {"1", 10}}},
    };
    // A colon is a range colon (49) only directly inside "[ ]" with no "?" waiting for it; in
    // parentheses, after a "?" or outside brackets it is 54. A missing bound is filled with an
    // empty token of kind 12, so both sides of a range colon have an operand.
    for (const auto& c : cases) EXPECT_EQ(Read(c.source), c.tokens) << c.name;
}

// Multi-byte characters advance the position by their bytes: αβ fills 1 to 4, so "=" after the
// blank is at 6. A string's position is that of its opening quote, here 8.
TEST_F(Tokenizer, PositionsAreOneBasedByteOffsets) {
    EXPECT_EQ(Read("αβ = \"é\" + y;"),
              (std::vector<Tok>{{"αβ", 2}, {"=", 24}, {"é", 12}, {"+", 31}, {"y", 2}, {";", 17}}));
    EXPECT_EQ(positions, (std::vector<int>{1, 6, 8, 13, 15, 16}));

    // Comments and line breaks give no tokens but still count: the comment fills bytes 5 to 11,
    // which puts b at 13, and c follows at 17.
    Read("  a /* c */ b\n  c");
    EXPECT_EQ(positions, (std::vector<int>{3, 13, 17}));

    Read("x<<=1");
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 5}));
}

TEST_F(Tokenizer, SwappedTraceTokensSwapTheirPositions) {
    Read("x???y");
    EXPECT_EQ(positions, (std::vector<int>{1, 4, 2, 5}));
}

// Both empty bounds and the colon itself share position 3, so equal neighbouring positions are
// valid.
TEST_F(Tokenizer, InsertedEmptyBoundsTakeTheColonsPosition) {
    Read("a[:]");
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 3, 3, 4}));
}

// The result is the source length plus three bytes of padding, 2 + 3 for "ab", but 0 when the
// source is empty or blank.
TEST_F(Tokenizer, ResultIsThePaddedLength) {
    Read("ab");
    EXPECT_EQ(length, 5);
    EXPECT_TRUE(Read("").empty());
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(Read(" \t\r\n ").empty());
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(Read("/* only a comment */").empty());
    // A comment alone is not treated as blank: its 20 bytes plus 3 are returned although no token
    // comes out.
    EXPECT_EQ(length, 23);
}

TEST_F(Tokenizer, AppendsToTheGivenLists) {
    TokenList tokens;
    PositionList pos;
    prog.Tokenize(nullptr, tokens, &pos, "a");
    prog.Tokenize(nullptr, tokens, &pos, "-b");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].Kind(), TkUnaryMinus);  // the sign rule looks only at this call's tokens
    // Positions restart at 1 with each call, so after appending they no longer point into one
    // common text.
    EXPECT_EQ(pos, (PositionList{1, 1, 2}));
    TokenList without;
    // The position list is optional; with null the tokens are still produced.
    prog.Tokenize(nullptr, without, nullptr, "a b");
    EXPECT_EQ(without.size(), 2u);
}

// The flag is set even with no part passed in, so a caller must check it and not rely on the token
// count, which looks normal here.
TEST_F(Tokenizer, UnterminatedStringStillGivesItsTokenAndSetsTheErrorFlag) {
    EXPECT_FALSE(prog.CompileErrorFlag);
    const auto tokens = Read("a = \"abc");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[2].kind, 12);
    // Only the start is compared, as the open string may run on into the padding.
    EXPECT_EQ(tokens[2].text.substr(0, 3), "abc");
    EXPECT_TRUE(prog.CompileErrorFlag);
}

TEST_F(Tokenizer, HexEscapeNeedsRoomBeforeTheEnd) {
    // The escape and its two digits are the last bytes of the text: the padding supplies the byte
    // after them, and the string stays open.
    const auto tokens = Read("\"\\x41");
    // The escape is still decoded to "A"; the missing closing quote is what sets the flag.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text.substr(0, 1), "A");
    EXPECT_TRUE(prog.CompileErrorFlag);
}

// Marking a name before "[" as an array name is the work of TokenizeCached: plain Tokenize leaves
// the same name an identifier.
TEST_F(Tokenizer, CacheMarksArrayNamesAndIsReusedForTheSameText) {
    const auto plain = Read("a[1]");
    EXPECT_EQ(plain[0].kind, TkIdentifier);

    const TokenCache& first = prog.TokenizeCached(nullptr, "a[1]+b");
    ASSERT_EQ(first.Tokens.size(), 6u);
    EXPECT_EQ(first.Tokens[0].Kind(), TkArrayName);
    EXPECT_EQ(first.Tokens[1].Kind(), TkOpenBracket);
    EXPECT_EQ(first.Positions, (PositionList{1, 2, 3, 4, 5, 6}));
    const TokenRecord* entry = first.Tokens[0].Entry;
    const TokenCache& again = prog.TokenizeCached(nullptr, "a[1]+b");
    // Comparing addresses shows that the cache itself came back; equal contents could also result
    // from tokenizing again.
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.Tokens[0].Entry, entry);

    // The earlier references are not read after this call, so the test does not require the entry
    // for the old text to survive a new one.
    const TokenCache& other = prog.TokenizeCached(nullptr, "c");
    EXPECT_EQ(other.Source, "c");
    ASSERT_EQ(other.Tokens.size(), 1u);
    EXPECT_EQ(other.Tokens[0].Kind(), TkIdentifier);
}

}  // namespace
}  // namespace tallisk
