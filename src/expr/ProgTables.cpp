// The vocabulary of the relation-expression language.  Compiled code and recordings store these
// numbers, so every text, kind, precedence, argument count, opcode and id here is fixed.
#include <algorithm>

#include "expr/NameCompare.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"

namespace tallisk {
namespace {

// Turns constant tables into sorted, indexed lists of the language's tokens and system variables.
// BuildTokenTable merges five tables into tokens_, sorts them by text without regard to case,
// indexes the texts and points shortcuts_ at entries wanted by kind. BuildSystemVariableLists
// sorts and indexes two lists of variable names in the same way. In both, sorting has to come
// before indexing, because the indexes and shortcuts hold positions and addresses in the sorted
// vectors. TextLess supplies the one ordering that these sorts share.
struct TokenDef {
    const char* text;
    std::uint8_t kind;
    // Among the operators a smaller number goes with tighter binding, as in C: "*" has 4, "+" has
    // 5 and "||" has 14. kKeyword and kBracket lie outside that scale.
    std::int32_t precedence;
    // The part function entry has -1 here instead of a fixed count; the other entries have 0 or
    // more.
    std::int32_t argCount;
    // 0 where the entry names no opcode of its own, as with brackets, "if", "#", "?" and ":".
    std::int32_t opcode;
};

// Negative, so it can't coincide with an operator's precedence. BuildTokenTable also gives it to
// the entries of both function tables, which carry no precedence themselves.
constexpr std::int32_t kKeyword = -3;  // keywords, ";" and functions
// Above every operator precedence in these tables, the highest of which is 18 for the two colon
// kinds.
constexpr std::int32_t kBracket = 100;
// The comma entry has the same value, 16, written as a literal; changing only one of the two would
// alter how they rank against each other.
constexpr std::int32_t kAssignment = 16;

// Keywords, brackets, type words and the empty-text entries that only shortcuts reach.
constexpr TokenDef kBaseTokens[] = {
    {"", TkReserved0, 0, 0, 0},
    {"", TkReserved1, 0, 0, 0},
    {"", TkIdentifier, 0, 0, 0},
    {"", TkArrayName, 0, 0, 0},
    {"", TkPartFunction, 0, -1, 0},
    {"", TkIntConst, 0, 0, OpPushInt},
    {"", TkDoubleConst, 0, 0, OpPushDouble},
    {"", TkStringConst, 0, 0, OpPushString},
    {"", TkRangeColon, 18, 2, OpRange},
    {";", TkSemicolon, kKeyword, 0, 0},
    {",", TkComma, 16, 2, OpComma},
    {"(", TkOpenParen, kBracket, 0, 0},
    {")", TkCloseParen, kBracket, 0, 0},
    {"[", TkOpenBracket, kBracket, 0, 0},
    {"]", TkCloseBracket, kBracket, 0, 0},
    {"{", TkOpenBrace, kBracket, 0, 0},
    {"}", TkCloseBrace, kBracket, 0, 0},
    {"if", TkIf, kKeyword, 1, 0},
    {"else", TkElse, kKeyword, 1, 0},
    {"int", TkTypeInt, 0, 0, 0},
    {"double", TkTypeDouble, 0, 0, 0},
    {"string", TkTypeString, 0, 0, 0},
};

// Forms such as "+=" carry the opcode of the plain operator, here OpAdd, while "=+=" and its
// relatives carry separate accumulate opcodes. Both groups share TkCompoundAssign, so the kind
// alone does not tell them apart; the opcode does. Plain "=" is the one row with an argument count
// of 0.
constexpr TokenDef kAssignments[] = {
    {"=", TkAssign, kAssignment, 0, OpStore},
    {"#=", TkAssign, kAssignment, 2, OpStoreDelayed},
    {"*=", TkCompoundAssign, kAssignment, 2, OpMultiply},
    {"/=", TkCompoundAssign, kAssignment, 2, OpDivide},
    {"%=", TkCompoundAssign, kAssignment, 2, OpRemainder},
    {"+=", TkCompoundAssign, kAssignment, 2, OpAdd},
    {"-=", TkCompoundAssign, kAssignment, 2, OpSubtract},
    {"&=", TkCompoundAssign, kAssignment, 2, OpBitAnd},
    {"^=", TkCompoundAssign, kAssignment, 2, OpBitXor},
    {"<<=", TkCompoundAssign, kAssignment, 2, OpShiftLeft},
    {">>=", TkCompoundAssign, kAssignment, 2, OpShiftRight},
    {"=+=", TkCompoundAssign, kAssignment, 2, OpAccumulateAdd},
    {"=-=", TkCompoundAssign, kAssignment, 2, OpAccumulateSubtract},
    {"=*=", TkCompoundAssign, kAssignment, 2, OpAccumulateMultiply},
    {"=/=", TkCompoundAssign, kAssignment, 2, OpAccumulateDivide},
    {"=%=", TkCompoundAssign, kAssignment, 2, OpAccumulateRemainder},
    {"=&=", TkCompoundAssign, kAssignment, 2, OpAccumulateBitAnd},
    {"=^=", TkCompoundAssign, kAssignment, 2, OpAccumulateBitXor},
    {"|=", TkCompoundAssign, kAssignment, 2, OpBitOr},
    {"=|=", TkCompoundAssign, kAssignment, 2, OpAccumulateBitOr},
};

// Row order does not set precedence: "|" and "||" stand last, yet their 12 and 14 rank them around
// "&&" at 13. Row order does matter for equal texts: "+" and "-" each appear first as unary and
// then as binary, and the stable sort keeps them so. TkAndLike and TkOrLike cover several
// operators, which differ by precedence and opcode.
constexpr TokenDef kOperators[] = {
    {"+", TkUnaryPlus, 2, 1, OpUnaryPlus},
    {"-", TkUnaryMinus, 2, 1, OpNegate},
    {"!", TkNot, 2, 1, OpNot},
    {"~", TkBitNot, 2, 1, OpBitNot},
    {"??", TkTrace, 2, 1, OpTrace},
    {"#", TkNoDependency, 2, 1, 0},
    {"*", TkMultiply, 4, 2, OpMultiply},
    {"/", TkDivide, 4, 2, OpDivide},
    {"%", TkRemainder, 4, 2, OpRemainder},
    {"+", TkBinaryPlus, 5, 2, OpAdd},
    {"-", TkBinaryMinus, 5, 2, OpSubtract},
    {"!!", TkJoin, 6, 2, OpJoin},
    {"<<", TkShiftLeft, 7, 2, OpShiftLeft},
    {">>", TkShiftRight, 7, 2, OpShiftRight},
    {">", TkGreater, 8, 2, OpGreater},
    {"<", TkLess, 8, 2, OpLess},
    {">=", TkGreaterEqual, 8, 2, OpGreaterEqual},
    {"<=", TkLessEqual, 8, 2, OpLessEqual},
    {"==", TkEqual, 9, 2, OpEqual},
    {"!=", TkNotEqual, 9, 2, OpNotEqual},
    {"&", TkAndLike, 10, 2, OpBitAnd},
    {"^", TkAndLike, 11, 2, OpBitXor},
    {"&&", TkAndLike, 13, 2, OpLogicalAnd},
    {"?", TkQuestion, 15, 2, 0},
    {":", TkColon, 18, 2, 0},
    {"|", TkOrLike, 12, 2, OpBitOr},
    {"||", TkOrLike, 14, 2, OpLogicalOr},
};

// Has no kind or precedence, since these are the same for a whole table; BuildTokenTable fills
// them in when it adds the rows.
struct FunctionDef {
    const char* text;
    std::int32_t argCount;
    std::int32_t opcode;
};

// Overloads of one name are separate entries, listed in the order of the language's tables.
constexpr FunctionDef kFunctions[] = {
    {"Abs", 1, OpAbs},         {"ACos", 1, OpACos},         {"ACosh", 1, OpACosh},
    {"ASin", 1, OpASin},       {"ASinh", 1, OpASinh},       {"ATan", 1, OpATan},
    {"ATan2", 2, OpATan2},     {"ATanh", 1, OpATanh},       {"Ceil", 1, OpCeil},
    {"Cos", 1, OpCos},         {"Cosh", 1, OpCosh},         {"CoTan", 1, OpCoTan},
    {"Exp", 1, OpExp},         {"Fact", 1, OpFact},         {"Floor", 1, OpFloor},
    {"Hypot", 2, OpHypot},     {"Log", 1, OpLog},           {"Log2", 1, OpLog2},
    {"Log10", 1, OpLog10},     {"LogN", 2, OpLogN},         {"GetDays", 1, OpGetDays},
    {"GetDate", 1, OpGetDate}, {"Pow", 2, OpPow},           {"RandG", 2, OpRandG},
    {"Rand", 1, OpRand1},      {"Rand", 0, OpRand0},        {"Sin", 1, OpSin},
    {"Sinh", 1, OpSinh},       {"Sqrt", 1, OpSqrt},         {"Tan", 1, OpTan},
    {"Tanh", 1, OpTanh},       {"Str", 1, OpStr1},          {"Str", 2, OpStr2},
    {"StrF", 2, OpStrF},       {"StrH", 1, OpStrH1},        {"StrH", 2, OpStrH2},
    {"StrPos", 2, OpStrPos2},  {"StrPos", 3, OpStrPos3},    {"$", 1, OpCharsOfCode},
    {"Num", 1, OpNum},         {"CharCode", 1, OpCharCode}, {"SubString", 3, OpSubString},
    {"@", 0, OpEnumerator},    {"SimStop", 0, OpSimStop},   {"SimStart", 0, OpSimStart},
    {"SimEnd", 0, OpSimEnd},   {"Load", 2, OpLoad},         {"Line", 2, OpLine2},
    {"Line", 4, OpLine4},      {"Line", 5, OpLine5},        {"Line", 6, OpLine6},
};

// Overloads are not always listed by rising argument count: "@Run" goes 2, 1, 0 but "@Draw" goes
// 1, 2, 3. Code that walks equal texts must compare the count of each entry. Several names, such
// as "@GetImage", also occur in kUserVariables when case is ignored; the two live in separate
// lists, so they do not collide.
constexpr FunctionDef kObjectFunctions[] = {
    {"@GetImage", 3, OpGetImage},
    {"@GetBackImage", 4, OpGetBackImage},
    {"@GetViewImage", 4, OpGetViewImage},
    {"@Set", 2, OpSet2},
    {"@Set", 3, OpSet3},
    {"@Get", 1, OpGet1},
    {"@Get", 2, OpGet2},
    {"@SetPageTime", 2, OpSetPageTime2},
    {"@SetPageTime", 1, OpSetPageTime1},
    {"@Run", 2, OpRun2},
    {"@Run", 1, OpRun1},
    {"@Run", 0, OpRun0},
    {"@Stop", 0, OpStop},
    {"@Goto", 2, OpGoto2},
    {"@Goto", 1, OpGoto1},
    {"@Draw", 1, OpDraw1},
    {"@Draw", 2, OpDraw2},
    {"@Draw", 3, OpDraw3},
    {"@httpget", 1, OpHttpGet},
};

// Ids are unique across both variable tables and none is 0, because ResolvePartReference uses an
// id of 0 to mean a plain variable, not a system one.
struct NameIdDef {
    const char* name;
    SystemVariableId id;
};

// The id is what counts, not the row: "@error" has 43 although it stands between 35 and 37.
// ResolvePartReference tests a range of ids for position properties, so a new name needs an unused
// id and must not push the existing ones along.
constexpr NameIdDef kUserVariables[] = {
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

// Kept apart from the user names so that each list gets its own index. Names that differ by one
// trailing character are distinct entries: "@p1" is 132 and "@p1_" is 111.
constexpr NameIdDef kInternalVariables[] = {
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

// Texts that differ only in case count as equal here, so neither sorts before the other and a
// stable sort leaves them in the order they were added.
bool TextLess(std::string_view a, std::string_view b) { return CompareTextNoCase(a, b) < 0; }

}  // namespace

// Appends to tokens_ without clearing it, so it is meant to run once on an empty table. After it
// has run, tokens_ must not grow or be reordered, or the pointers in shortcuts_ and the stored
// positions would no longer match.
void TProgF::BuildTokenTable() {
    auto add = [this](const char* text, std::uint8_t kind, std::int32_t precedence, std::int32_t argCount,
                      std::int32_t opcode) {
        // Index is left alone here because the final position is known only after the sort.
        TokenRecord record;
        record.Kind = kind;
        record.Precedence = precedence;
        record.ArgCount = argCount;
        record.Opcode = opcode;
        tokens_.emplace_back(text, record);
    };
    for (const auto& d : kBaseTokens) add(d.text, d.kind, d.precedence, d.argCount, d.opcode);
    for (const auto& d : kAssignments) add(d.text, d.kind, d.precedence, d.argCount, d.opcode);
    for (const auto& d : kOperators) add(d.text, d.kind, d.precedence, d.argCount, d.opcode);
    // Both function tables get kKeyword as precedence; only the kind separates TkFunction from
    // TkObjectFunction.
    for (const auto& d : kFunctions) add(d.text, TkFunction, kKeyword, d.argCount, d.opcode);
    for (const auto& d : kObjectFunctions) add(d.text, TkObjectFunction, kKeyword, d.argCount, d.opcode);

    // Stable, so that overloads keep their table order among equal texts.
    std::stable_sort(tokens_.begin(), tokens_.end(),
                     [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });
    // Equal texts are added one after another with rising positions, since the sort has made them
    // neighbours. For "+" the unary entry has some position n and the binary entry n + 1.
    for (std::size_t i = 0; i < tokens_.size(); ++i) tokenIndex_.Add(tokens_[i].first, static_cast<int>(i));

    // Walking downwards leaves each shortcut on the first matching entry in table order.
    for (int i = static_cast<int>(tokens_.size()) - 1; i >= 0; --i) {
        TokenRecord& r = tokens_[i].second;
        r.Index = i;
        // Points into the vector's own storage, not at a copy, so the shortcut also sees the Index
        // set just above.
        const TokenRecord* p = &r;
        switch (r.Kind) {
            case TkIdentifier:
                shortcuts_.Identifier = p;
                break;
            case TkArrayName:
                shortcuts_.ArrayName = p;
                break;
            case TkPartFunction:
                shortcuts_.PartFunction = p;
                break;
            case TkIntConst:
                shortcuts_.IntConst = p;
                break;
            case TkDoubleConst:
                shortcuts_.DoubleConst = p;
                break;
            case TkStringConst:
                shortcuts_.StringConst = p;
                break;
            // Unary and binary plus share one text, so the kind is needed to reach the right
            // entry; the same holds for the two minus entries.
            case TkUnaryPlus:
                shortcuts_.UnaryPlus = p;
                break;
            case TkBinaryPlus:
                shortcuts_.BinaryPlus = p;
                break;
            case TkUnaryMinus:
                shortcuts_.UnaryMinus = p;
                break;
            case TkBinaryMinus:
                shortcuts_.BinaryMinus = p;
                break;
            case TkOpenParen:
                shortcuts_.OpenParen = p;
                break;
            case TkCloseParen:
                shortcuts_.CloseParen = p;
                break;
            case TkOpenBracket:
                shortcuts_.OpenBracket = p;
                break;
            case TkCloseBracket:
                shortcuts_.CloseBracket = p;
                break;
            case TkSemicolon:
                shortcuts_.Semicolon = p;
                break;
            case TkColon:
                shortcuts_.Colon = p;
                break;
            // The text ":" belongs to TkColon alone. The range colon has its own kind, argument
            // count and opcode, and is reached through this pointer.
            case TkRangeColon:
                shortcuts_.RangeColon = p;
                break;
            // Kinds without a shortcut, such as functions and comparison operators, still received
            // their Index above.
            default:
                break;
        }
    }
}

// Appends without clearing, so a second call would enter every name twice.
void TProgF::BuildSystemVariableLists() {
    for (const auto& d : kUserVariables) userVariables_.emplace_back(d.name, d.id);
    for (const auto& d : kInternalVariables) internalVariables_.emplace_back(d.name, d.id);
    // Compares names only; the id travels along inside the pair and has no influence on the order.
    auto byName = [](const auto& a, const auto& b) { return TextLess(a.first, b.first); };
    std::stable_sort(userVariables_.begin(), userVariables_.end(), byName);
    std::stable_sort(internalVariables_.begin(), internalVariables_.end(), byName);
    // The index stores the position in the sorted list, not the system variable id; the id is then
    // read from the pair at that position.
    for (std::size_t i = 0; i < userVariables_.size(); ++i)
        userIndex_.Add(userVariables_[i].first, static_cast<int>(i));
    for (std::size_t i = 0; i < internalVariables_.size(); ++i)
        internalIndex_.Add(internalVariables_[i].first, static_cast<int>(i));
}

}  // namespace tallisk
