/*
 * Checks the tables behind the expression language: tokens with their kind, precedence, argument
 * count and opcode, the delimiter characters, and the names and ids of system variables. A text is
 * turned into a position by FindToken, and the record and spelling are then read at that position.
 * Overloads of one name are neighbouring entries, so they are collected by stepping on from the
 * first. The expected values are written out here, so a changed table entry has to be changed here
 * as well. The last tests compare the hashed lookups with a plain binary search over the same
 * names, using exact, recased and damaged spellings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "expr/NameCompare.h"
#include "expr/Prog.h"

namespace tallisk {
namespace {

// Every test gets its own host, and with it freshly built tables.
class ProgTables : public ::testing::Test {
protected:
    TProgF prog;

    // Every entry of that text, argument count → opcode, found by stepping from the first.
    std::map<int, int> Overloads(const std::string& text, int kind) const {
        std::map<int, int> result;
        // An unknown name gives an empty map, so a missing function shows up as a failed
        // comparison and the table is never read at -1.
        const int first = prog.FindToken(text);
        if (first < 0) return result;
        // The position is checked before the text is read, since the last name may run up to the
        // end of the table. Stopping at the first different text is enough only because equal
        // texts stand side by side.
        for (int i = first; i < prog.TokenCount() && SameTextNoCase(prog.TokenText(i), text); ++i) {
            const TokenRecord& r = prog.TokenEntry(i);
            // One text can carry entries of different kinds. For "+", kind 26 gives {1: 18} and
            // skips the entry with two arguments; kind 31 gives {2: 116}.
            if (r.Kind == kind) result[r.ArgCount] = r.Opcode;
        }
        return result;
    }
};

// Only the fixture's construction comes before this check, so constructing the host must be what
// sets the global pointer.
TEST_F(ProgTables, HostIsReachableWhileItExists) { EXPECT_EQ(ProgF, &prog); }

struct TokenCase {
    const char* text;
    int kind;
    // A smaller number binds tighter among the operators: "*" has 4 and binary "+" has 5, so a + b
    // * c multiplies first.
    int precedence;
    int argCount;
    int opcode;
};

// Entries with a single meaning per text, one meaning each.
TEST_F(ProgTables, KeywordsOperatorsAndAssignments) {
    // A compound assignment shares the opcode of its plain operator, as "*=" and "*" both have 23,
    // while forms such as "=+=" have opcodes of their own. The kind alone does not tell operators
    // apart: "&", "^" and "&&" share 37 and differ in precedence and opcode.
    const TokenCase cases[] = {
        {";", 17, -3, 0, 0},     {",", 50, 16, 2, 41},   {"(", 18, 100, 0, 0},   {")", 19, 100, 0, 0},
        {"[", 20, 100, 0, 0},    {"]", 21, 100, 0, 0},   {"{", 22, 100, 0, 0},   {"}", 23, 100, 0, 0},
        {"if", 51, -3, 1, 0},    {"else", 53, -3, 1, 0}, {"int", 13, 0, 0, 0},   {"double", 14, 0, 0, 0},
        {"string", 15, 0, 0, 0}, {"=", 24, 16, 0, 14},   {"#=", 24, 16, 2, 16},  {"*=", 25, 16, 2, 23},
        {"/=", 25, 16, 2, 24},   {"%=", 25, 16, 2, 25},  {"+=", 25, 16, 2, 116}, {"-=", 25, 16, 2, 27},
        {"&=", 25, 16, 2, 30},   {"^=", 25, 16, 2, 31},  {"<<=", 25, 16, 2, 33}, {">>=", 25, 16, 2, 34},
        {"=+=", 25, 16, 2, 50},  {"=-=", 25, 16, 2, 51}, {"=*=", 25, 16, 2, 52}, {"=/=", 25, 16, 2, 54},
        {"=%=", 25, 16, 2, 65},  {"=&=", 25, 16, 2, 68}, {"=^=", 25, 16, 2, 72}, {"|=", 25, 16, 2, 32},
        {"=|=", 25, 16, 2, 71},  {"!", 28, 2, 1, 20},    {"~", 29, 2, 1, 21},    {"??", 30, 2, 1, 22},
        {"#", 48, 2, 1, 0},      {"*", 34, 4, 2, 23},    {"/", 35, 4, 2, 24},    {"%", 36, 4, 2, 25},
        {"!!", 32, 6, 2, 117},   {"<<", 40, 7, 2, 33},   {">>", 41, 7, 2, 34},   {">", 44, 8, 2, 37},
        {"<", 45, 8, 2, 38},     {">=", 46, 8, 2, 39},   {"<=", 47, 8, 2, 40},   {"==", 42, 9, 2, 35},
        {"!=", 43, 9, 2, 36},    {"&", 37, 10, 2, 30},   {"^", 37, 11, 2, 31},   {"&&", 37, 13, 2, 28},
        {"?", 52, 15, 2, 0},     {":", 54, 18, 2, 0},    {"|", 38, 12, 2, 32},   {"||", 38, 14, 2, 29},
    };
    for (const auto& c : cases) {
        const int i = prog.FindToken(c.text);
        // Stops the test here, because the next line would otherwise read the table at -1.
        ASSERT_GE(i, 0) << c.text;
        const TokenRecord& r = prog.TokenEntry(i);
        EXPECT_EQ(r.Kind, c.kind) << c.text;
        EXPECT_EQ(r.Precedence, c.precedence) << c.text;
        EXPECT_EQ(r.ArgCount, c.argCount) << c.text;
        EXPECT_EQ(r.Opcode, c.opcode) << c.text;
        EXPECT_EQ(r.Index, i) << c.text;
        EXPECT_EQ(prog.TokenText(i), c.text);
    }
}

TEST_F(ProgTables, SignsHaveAUnaryAndABinaryEntry) {
    // FindToken returns just one position per text, so the two meanings of a sign are told apart
    // by kind and argument count.
    EXPECT_EQ(Overloads("+", 26), (std::map<int, int>{{1, 18}}));
    EXPECT_EQ(Overloads("+", 31), (std::map<int, int>{{2, 116}}));
    EXPECT_EQ(Overloads("-", 27), (std::map<int, int>{{1, 19}}));
    EXPECT_EQ(Overloads("-", 33), (std::map<int, int>{{2, 27}}));
}

TEST_F(ProgTables, FunctionsWithTheirOverloads) {
    // Maps each name to its argument counts and their opcodes, so Rand is 96 with one argument and
    // 97 with none. "@" is entered with count 0 although a call such as @(a, 2) compiles.
    const std::map<std::string, std::map<int, int>> functions = {
        {"Abs", {{1, 74}}},
        {"ACos", {{1, 75}}},
        {"ACosh", {{1, 76}}},
        {"ASin", {{1, 77}}},
        {"ASinh", {{1, 78}}},
        {"ATan", {{1, 79}}},
        {"ATan2", {{2, 80}}},
        {"ATanh", {{1, 81}}},
        {"Ceil", {{1, 82}}},
        {"Cos", {{1, 83}}},
        {"Cosh", {{1, 84}}},
        {"CoTan", {{1, 85}}},
        {"Exp", {{1, 86}}},
        {"Fact", {{1, 87}}},
        {"Floor", {{1, 88}}},
        {"Hypot", {{2, 89}}},
        {"Log", {{1, 90}}},
        {"Log2", {{1, 91}}},
        {"Log10", {{1, 92}}},
        {"LogN", {{2, 93}}},
        {"GetDays", {{1, 111}}},
        {"GetDate", {{1, 112}}},
        {"Pow", {{2, 94}}},
        {"RandG", {{2, 95}}},
        {"Rand", {{1, 96}, {0, 97}}},
        {"Sin", {{1, 98}}},
        {"Sinh", {{1, 99}}},
        {"Sqrt", {{1, 100}}},
        {"Tan", {{1, 101}}},
        {"Tanh", {{1, 102}}},
        {"Str", {{1, 103}, {2, 69}}},
        {"StrF", {{2, 104}}},
        {"StrH", {{1, 109}, {2, 105}}},
        {"StrPos", {{2, 70}, {3, 73}}},
        {"$", {{1, 106}}},
        {"Num", {{1, 107}}},
        {"CharCode", {{1, 108}}},
        {"SubString", {{3, 120}}},
        {"@", {{0, 48}}},
        {"SimStop", {{0, 110}}},
        {"SimStart", {{0, 124}}},
        {"SimEnd", {{0, 125}}},
        {"Load", {{2, 126}}},
        {"Line", {{2, 127}, {4, 128}, {5, 129}, {6, 130}}},
    };
    for (const auto& [name, overloads] : functions) {
        // The maps must be equal, so an overload too many fails just like a missing one.
        EXPECT_EQ(Overloads(name, 5), overloads) << name;
        EXPECT_EQ(prog.TokenEntry(prog.FindToken(name)).Precedence, -3) << name;
    }
    // These are called on a part, as in c1@Set("x", 1), and have kind 6 instead of 5. Every name
    // here also stands in the list of system variables, which is why the user lookup further down
    // has to hide them.
    const std::map<std::string, std::map<int, int>> objectFunctions = {
        {"@GetImage", {{3, 49}}},
        {"@GetBackImage", {{4, 118}}},
        {"@GetViewImage", {{4, 119}}},
        {"@Set", {{2, 56}, {3, 57}}},
        {"@Get", {{1, 113}, {2, 114}}},
        {"@SetPageTime", {{2, 67}, {1, 66}}},
        {"@Run", {{2, 58}, {1, 60}, {0, 59}}},
        {"@Stop", {{0, 61}}},
        {"@Goto", {{2, 63}, {1, 62}}},
        {"@Draw", {{1, 131}, {2, 55}, {3, 64}}},
        {"@httpget", {{1, 132}}},
    };
    for (const auto& [name, overloads] : objectFunctions) {
        EXPECT_EQ(Overloads(name, 6), overloads) << name;
        EXPECT_EQ(prog.TokenEntry(prog.FindToken(name)).Precedence, -3) << name;
    }
}

TEST_F(ProgTables, LookupIgnoresCaseAndGivesTheFirstOfEqualTexts) {
    const int sin = prog.FindToken("SIN");
    ASSERT_GE(sin, 0);
    EXPECT_EQ(prog.TokenEntry(sin).Kind, 5);
    EXPECT_EQ(prog.TokenEntry(sin).Opcode, 98);
    // The text comes back in the table's spelling, not in the one searched for.
    EXPECT_EQ(prog.TokenText(sin), "Sin");
    EXPECT_EQ(prog.TokenEntry(prog.FindToken("Else")).Kind, 53);
    EXPECT_EQ(prog.TokenEntry(prog.FindToken("IF")).Kind, 51);
    EXPECT_EQ(prog.FindToken("@HTTPGET"), prog.FindToken("@httpget"));

    const int rand = prog.FindToken("rand");
    // Must be above 0, not just found, because the entry before it is read next. That entry has
    // another name, which proves that the search landed on the first of the two Rand entries.
    ASSERT_GT(rand, 0);
    EXPECT_NE(CompareTextNoCase(prog.TokenText(rand - 1), "Rand"), 0);
    EXPECT_EQ(Overloads("rand", 5), (std::map<int, int>{{1, 96}, {0, 97}}));
}

TEST_F(ProgTables, UnknownAndEmptyTextsAreNotFound) {
    // Entries with an empty text do exist, for instance the one for identifiers, but a search must
    // not reach them.
    EXPECT_EQ(prog.FindToken(""), -1);
    EXPECT_EQ(prog.FindToken("Sum"), -1);
    // System variables are kept apart from the tokens, so "@x" is unknown here while "@Set" is
    // not.
    EXPECT_EQ(prog.FindToken("@x"), -1);
    // A known name at the start of a longer word is no match.
    EXPECT_EQ(prog.FindToken("Sinus"), -1);
}

TEST_F(ProgTables, EqualTextsAreNeighboursAndIndicesArePositions) {
    // Holds the texts whose run of entries has ended. In the order a, b, a, c the first run of a
    // is noted when b arrives; when c arrives, a is inserted a second time, which fails and
    // reports the split.
    std::set<std::string> seen;
    std::string previous;
    for (int i = 0; i < prog.TokenCount(); ++i) {
        EXPECT_EQ(prog.TokenEntry(i).Index, i);
        std::string folded = prog.TokenText(i);
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
        // behaviour is undefined.
        for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (i > 0 && folded != previous) {
            EXPECT_TRUE(seen.insert(previous).second) << "text split: " << previous;
        }
        previous = folded;
    }
}

TEST_F(ProgTables, ShortcutsReachThePseudoEntries) {
    // The shortcuts lead to entries that a search by text cannot reach, or cannot tell apart, such
    // as the unary and binary signs.
    const TokenShortcuts& s = prog.Shortcuts();
    struct Case {
        const TokenRecord* entry;
        int kind;
        int precedence;
        int argCount;
        int opcode;
    };
    // RangeColon and Colon share precedence 18 but differ in kind, and only the range has an
    // opcode, 122. The unary signs have precedence 2 and so bind tighter than the binary ones with
    // 5.
    const Case cases[] = {
        {s.Identifier, 2, 0, 0, 0},     {s.ArrayName, 3, 0, 0, 0},      {s.PartFunction, 4, 0, -1, 0},
        {s.IntConst, 10, 0, 0, 3},      {s.DoubleConst, 11, 0, 0, 4},   {s.StringConst, 12, 0, 0, 5},
        {s.RangeColon, 49, 18, 2, 122}, {s.UnaryPlus, 26, 2, 1, 18},    {s.BinaryPlus, 31, 5, 2, 116},
        {s.UnaryMinus, 27, 2, 1, 19},   {s.BinaryMinus, 33, 5, 2, 27},  {s.OpenParen, 18, 100, 0, 0},
        {s.CloseParen, 19, 100, 0, 0},  {s.OpenBracket, 20, 100, 0, 0}, {s.CloseBracket, 21, 100, 0, 0},
        {s.Semicolon, 17, -3, 0, 0},    {s.Colon, 54, 18, 2, 0},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.entry, nullptr) << c.kind;
        EXPECT_EQ(c.entry->Kind, c.kind);
        EXPECT_EQ(c.entry->Precedence, c.precedence) << c.kind;
        EXPECT_EQ(c.entry->ArgCount, c.argCount) << c.kind;
        EXPECT_EQ(c.entry->Opcode, c.opcode) << c.kind;
        // Compares addresses: a shortcut must point at the entry inside the table, not at a copy
        // of it.
        EXPECT_EQ(&prog.TokenEntry(c.entry->Index), c.entry) << c.kind;
    }
    EXPECT_TRUE(prog.TokenText(s.Identifier->Index).empty());
}

TEST_F(ProgTables, DelimiterSet) {
    const std::string delimiters = " ?\";:+-*/%#,!=<>&|^~()[]{}";
    int count = 0;
    // Goes through all byte values, so bytes above 127 are covered too. They must not be
    // delimiters, or names in UTF-8 would be torn apart inside a character.
    for (int b = 0; b < 256; ++b) {
        const bool expected = delimiters.find(static_cast<char>(b)) != std::string::npos && b != 0;
        EXPECT_EQ(TProgF::IsDelimiter(static_cast<unsigned char>(b)), expected) << b;
        count += expected;
    }
    // The set string has 26 characters; the count would be lower if one of them were written
    // twice.
    EXPECT_EQ(count, 26);
}

// A system variable's full name, with its "@", and its id. The ids are neither in list order nor
// without gaps, so they cannot be worked out from a position.
struct NameId {
    const char* name;
    int id;
};

// The language's lists, name by name.
const NameId kUserList[] = {
    {"@p", 1},
    {"@x", 2},
    {"@y", 3},
    {"@r", 4},
    {"@a", 5},
    {"@mx", 6},
    {"@width", 7},
    {"@my", 8},
    {"@height", 9},
    {"@t", 10},
    {"@pagecount", 11},
    {"@", 12},
    {"@n", 13},
    {"@d", 14},
    {"@pagename", 15},
    {"@mousedown", 16},
    {"@mouseclick", 17},
    {"@mouseselect", 18},
    {"@mousedrag", 19},
    {"@keydown", 20},
    {"@keypress", 21},
    {"@keyup", 22},
    {"@mouseover", 23},
    {"@mousex", 24},
    {"@mousey", 25},
    {"@simstart", 26},
    {"@simtime", 27},
    {"@nowtime", 28},
    {"@nowdate", 29},
    {"@getimage", 30},
    {"@getbackimage", 31},
    {"@getviewimage", 32},
    {"@set", 33},
    {"@get", 34},
    {"@setpagetime", 35},
    {"@error", 43},
    {"@stop", 37},
    {"@goto", 38},
    {"@draw", 39},
    {"@run", 44},
    {"@httpget", 152},
};
// These names resolve in the general lookups but stay hidden from scripts. Several differ by a
// single trailing character, like "@PageUID" with 131 and "@PageUID_" with 103, so the whole name
// has to be compared.
const NameId kInternalList[] = {
    {"@CommToKXZoomData", 52},
    {"@PosZToNet", 53},
    {"@RunOrStop", 54},
    {"@m", 55},
    {"@RecMoveChildObjToPage2", 60},
    {"@SendApplyMag", 61},
    {"@AutoSizeAddjust", 62},
    {"@SendResize", 63},
    {"@SendPageNoToBoard", 64},
    {"@RecChangeObj", 90},
    {"@RecChangeObjImg", 91},
    {"@RecChangeObjVFile", 92},
    {"@RecChangeObjInfo", 93},
    {"@RecChangeObjName", 94},
    {"@RecChangePageNoList", 95},
    {"@MouseActionAndDrag", 96},
    {"@AnimJumpPageNo", 98},
    {"@AnimFlages", 99},
    {"@RecChangePageName", 102},
    {"@PageUID_", 103},
    {"@Connector", 104},
    {"@ParentChildData", 105},
    {"@p1_", 111},
    {"@x1", 112},
    {"@y1", 113},
    {"@r1", 114},
    {"@a1", 115},
    {"@mx1", 116},
    {"@PageUID", 131},
    {"@p1", 132},
    {"@p2", 133},
    {"@AnimEffectData", 97},
    {"@w1", 117},
    {"@my1", 118},
    {"@h1", 119},
    {"@p2_", 121},
    {"@x2", 122},
    {"@y2", 123},
    {"@r2", 124},
    {"@a2", 125},
    {"@mx2", 126},
    {"@w2", 127},
    {"@my2", 128},
    {"@h2", 129},
    {"@simspeed", 150},
    {"@dx", 134},
    {"@dy", 135},
    {"@da", 136},
};

TEST_F(ProgTables, SystemVariableNamesAndIdsBothWays) {
    for (const auto& c : kUserList) {
        EXPECT_EQ(prog.SystemVariableIdByName(c.name), c.id) << c.name;
        EXPECT_EQ(prog.SystemVariableNameById(c.id), c.name) << c.id;
        // The user lookup takes the name without its "@", hence the step of one character. For the
        // entry "@" an empty name is left, which must give 12.
        EXPECT_EQ(prog.UserSystemVariableId(c.name + 1, true), c.id) << c.name;
    }
    for (const auto& c : kInternalList) {
        EXPECT_EQ(prog.SystemVariableIdByName(c.name), c.id) << c.name;
        EXPECT_EQ(prog.SystemVariableNameById(c.id), c.name) << c.id;
        // Even with every id allowed, an internal name must give 0.
        EXPECT_EQ(prog.UserSystemVariableId(c.name + 1, true), 0) << c.name;
    }
}

TEST_F(ProgTables, SystemVariableLookups) {
    EXPECT_EQ(prog.SystemVariableIdByName("@X"), 2);
    EXPECT_EQ(prog.SystemVariableIdByName("@commtokxzoomdata"), 52);
    EXPECT_EQ(prog.SystemVariableIdByName("@ERROR"), 43);
    EXPECT_EQ(prog.SystemVariableIdByName("x"), 0);
    EXPECT_EQ(prog.SystemVariableIdByName("@nothing"), 0);
    // Here an empty name is unknown, unlike in the user lookup, where it stands for "@".
    EXPECT_EQ(prog.SystemVariableIdByName(""), 0);
    EXPECT_EQ(prog.SystemVariableNameById(0), "");
    // The id 36 is a gap between 35 and 37, and 100000 lies far outside the list. Both must give
    // an empty name.
    EXPECT_EQ(prog.SystemVariableNameById(36), "");
    EXPECT_EQ(prog.SystemVariableNameById(100000), "");
}

TEST_F(ProgTables, UserSystemVariableIdHidesObjectFunctionNames) {
    struct Case {
        const char* name;
        bool anyId;
        int id;
    };
    // With the flag off, names that are also object functions give 0, so "set" is hidden; with it
    // on, "set" gives 33. The flag does not open up internal names ("dx" stays 0), and a name that
    // still has its "@" is not found.
    const Case cases[] = {
        {"x", false, 2},      {"X", false, 2},        {"set", false, 0},      {"set", true, 33},
        {"error", false, 43}, {"nowdate", false, 29}, {"getimage", false, 0}, {"getimage", true, 30},
        {"run", false, 0},    {"httpget", false, 0},  {"httpget", true, 152}, {"", false, 12},
        {"unknown", true, 0}, {"dx", true, 0},        {"@x", false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(prog.UserSystemVariableId(c.name, c.anyId), c.id) << c.name;
}

// The lookup a sorted list answers by binary search with the comparison itself.
int PlainFind(const std::vector<std::string>& sorted, std::string_view text) {
    // Returns the first entry not below the text, hence the first of several equal ones. This
    // needs a list sorted by the same comparison.
    auto it = std::lower_bound(
        sorted.begin(), sorted.end(), text,
        [](const std::string& e, std::string_view t) { return CompareTextNoCase(e, t) < 0; });
    // The end is tested first because it must not be dereferenced. An entry may also be found that
    // is merely greater than the text, and that counts as no match.
    if (it == sorted.end() || CompareTextNoCase(*it, text) != 0) return -1;
    return static_cast<int>(it - sorted.begin());
}

// Each name in several cases and as near-misses: one character off, cut, lengthened, glued to a
// prefix, an ASCII letter in an overlong two-byte form, full-width, or with a cut-off byte.
std::vector<std::string> Variants(const std::string& name) {
    std::vector<std::string> out;
    const std::vector<std::function<char(char)>> cases = {
        [](char c) { return c; },
        [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); },
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); },
    };
    for (const auto& f : cases) {
        std::string v;
        for (char c : name) v.push_back(f(c));
        out.push_back(v);
    }
    // Raises every second character, starting with the first, so "Sin" becomes "SiN".
    std::string alternating = name;
    for (std::size_t i = 0; i < alternating.size(); i += 2)
        alternating[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(alternating[i])));
    out.push_back(alternating);
    // What follows reads the first and the last character, which an empty name does not have.
    if (name.empty()) return out;
    out.push_back(name.substr(0, name.size() - 1));
    out.push_back(name.substr(1));
    out.push_back(name + "x");
    out.push_back(name + name);
    out.push_back("@" + name);
    out.push_back(name + "\xE3");
    std::string bumped = name;
    // Moves the last byte on by one, so "Sin" becomes "Sio", a near-miss of the same length.
    bumped.back() = static_cast<char>(bumped.back() + 1);
    out.push_back(bumped);
    const auto first = static_cast<unsigned char>(name[0]);
    if (first < 0x80) {
        // Spreads the bits of one ASCII character over two bytes, a form that UTF-8 forbids: "S",
        // 0x53, becomes C1 93. The closing zero ends the array as a C string for the join below.
        const char overlong[] = {static_cast<char>(0xC0 | (first >> 6)),
                                 static_cast<char>(0x80 | (first & 0x3F)), 0};
        out.push_back(overlong + name.substr(1));
        const unsigned lower = std::tolower(first);
        const char lowerOverlong[] = {static_cast<char>(0xC0 | (lower >> 6)),
                                      static_cast<char>(0x80 | (lower & 0x3F)), 0};
        out.push_back(lowerOverlong + name.substr(1));
        // Only letters have a place in the full-width range computed below, so signs and "@" are
        // left out.
        if (std::isalpha(first)) {
            // Full-width capitals start at U+FF21. "S" is 18 letters after "A" and becomes U+FF33,
            // which is written as EF BC B3.
            const unsigned wide = 0xFF21 + (std::toupper(first) - 'A');
            const char fullWidth[] = {static_cast<char>(0xE0 | (wide >> 12)),
                                      static_cast<char>(0x80 | ((wide >> 6) & 0x3F)),
                                      static_cast<char>(0x80 | (wide & 0x3F)), 0};
            out.push_back(fullWidth + name.substr(1));
        }
    }
    return out;
}

TEST_F(ProgTables, HashedLookupAnswersAsTheBinarySearchDoes) {
    std::vector<std::string> texts;
    // The texts keep the order of the table, so the positions from both searches can be compared
    // directly. The table therefore has to be sorted by CompareTextNoCase.
    for (int i = 0; i < prog.TokenCount(); ++i) texts.push_back(prog.TokenText(i));
    int found = 0;
    for (const std::string& text : texts) {
        for (const std::string& v : Variants(text)) {
            // FindToken refuses an empty text, whereas the plain search would find the entries
            // without one, so this case is set by hand.
            const int plain = v.empty() ? -1 : PlainFind(texts, v);
            ASSERT_EQ(prog.FindToken(v), plain) << "\"" << v << "\" from \"" << text << "\"";
            // Some of the changed spellings are tokens as well: "<" doubled is "<<". Counting the
            // hits makes sure that the two searches do not agree merely by finding nothing.
            found += plain >= 0;
        }
    }
    EXPECT_GT(found, 4 * prog.TokenCount());  // every case variant of every keyword is one
}

TEST(NameCompare, IndexFindsTheFirstEqualNameAsTheBinarySearchDoes) {
    std::vector<std::string> names = {"ＡＢｃ", "ΑΒΓ", "дом",   "ДОМ",      "Ёж",
                                      "Éte",    "été", "x",     "X",        "@PageUID",
                                      "@p2_",   "",    "a\xC3", "\xC3\xA9", "\xC3\x89t"};
    // A stable sort keeps equal names in their listed order, and the positions after sorting are
    // the values both searches must return.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; });
    NoCaseIndex index;
    // The names are added in sorted order with their positions, so for "x" and "X" the index must
    // return the smaller of two positions.
    for (std::size_t i = 0; i < names.size(); ++i) index.Add(names[i], static_cast<int>(i));
    std::vector<std::string> probes = {"ａｂＣ", "αβγ", "ёЖ", "ÉTÉ", "\xC3\xA9", "\xC3", "abc", "ёжx", "д"};
    for (const std::string& name : names)
        for (const std::string& v : Variants(name)) probes.push_back(v);
    // The probes include the empty text. It is a name in this list, so the index has to find it,
    // which FindToken would not do.
    for (const std::string& p : probes) EXPECT_EQ(index.Find(p), PlainFind(names, p)) << "\"" << p << "\"";
    EXPECT_EQ(NoCaseIndex().Find("x"), -1);
}

TEST(NameCompare, FoldsCaseBeyondAscii) {
    EXPECT_EQ(CompareTextNoCase("Sin", "sIN"), 0);
    EXPECT_EQ(CompareTextNoCase("ＡＢｃ", "ａｂＣ"), 0);
    EXPECT_EQ(CompareTextNoCase("ΑΒΓ", "αβγ"), 0);
    EXPECT_EQ(CompareTextNoCase("ДОМ", "дом"), 0);
    // Case is folded but width is not: a full-width letter stays different from its ASCII form.
    EXPECT_NE(CompareTextNoCase("ａ", "a"), 0);
    EXPECT_LT(CompareTextNoCase("abc", "abd"), 0);
    EXPECT_LT(CompareTextNoCase("ab", "abc"), 0);
    EXPECT_GT(CompareTextNoCase("b", "A"), 0);
    // Two different invalid bytes must stay different; replacing both with one substitute
    // character would make them equal.
    EXPECT_NE(CompareTextNoCase("\xff", "\xfe"), 0);
    // A character cut off after two of its three bytes must still compare equal to itself.
    EXPECT_EQ(CompareTextNoCase("\xe3\x81", "\xe3\x81"), 0);
}

}  // namespace
}  // namespace tallisk
