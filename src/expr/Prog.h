#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/NameCompare.h"
#include "expr/SystemVariables.h"

namespace tallisk {

class TObj;
class TProgServices;
class TValData;
struct TVarItem;

// The kind byte of a token.  The numbers are those the compiler and the formula editor test.
enum TokenKind : std::uint8_t {
    TkReserved0 = 0,
    TkReserved1 = 1,
    TkIdentifier = 2,      // variable, system-variable or qualified name
    TkArrayName = 3,       // a demoted function-like word followed by "["
    TkPartFunction = 4,    // identifier followed by "("
    TkFunction = 5,        // built-in function
    TkObjectFunction = 6,  // "@Set", "@Draw" ...
    TkOperand7 = 7,        // no entry has it; treated as an operand
    TkIntConst = 10,
    TkDoubleConst = 11,
    TkStringConst = 12,
    TkTypeInt = 13,
    TkTypeDouble = 14,
    TkTypeString = 15,
    TkSemicolon = 17,
    TkOpenParen = 18,
    TkCloseParen = 19,
    TkOpenBracket = 20,
    TkCloseBracket = 21,
    TkOpenBrace = 22,
    TkCloseBrace = 23,
    TkAssign = 24,  // "=" and "#="
    TkCompoundAssign = 25,
    TkUnaryPlus = 26,
    TkUnaryMinus = 27,
    TkNot = 28,
    TkBitNot = 29,
    TkTrace = 30,  // "??"
    TkBinaryPlus = 31,
    TkJoin = 32,  // "!!"
    TkBinaryMinus = 33,
    TkMultiply = 34,
    TkDivide = 35,
    TkRemainder = 36,
    TkAndLike = 37,  // "&", "^", "&&"
    TkOrLike = 38,   // "|", "||"
    TkShiftLeft = 40,
    TkShiftRight = 41,
    TkEqual = 42,
    TkNotEqual = 43,
    TkGreater = 44,
    TkLess = 45,
    TkGreaterEqual = 46,
    TkLessEqual = 47,
    TkNoDependency = 48,  // "#" prefix
    TkRangeColon = 49,    // ":" inside "[ ]"
    TkComma = 50,
    TkIf = 51,
    TkQuestion = 52,
    TkElse = 53,
    TkColon = 54,
};

// One entry of the token table.
struct TokenRecord {
    std::int32_t Index = 0;  // position in the sorted table; equal texts are neighbours
    std::uint8_t Kind = 0;
    std::int32_t Precedence = 0;  // lower binds tighter; -3 keywords and functions, 100 brackets
    std::int32_t ArgCount = 0;    // -1: taken from the call (part functions)
    std::int32_t Opcode = 0;      // MachineOp emitted for the entry, 0 for none
};

// A token as read: its text (a string constant's content after escapes) and its table entry.
struct Token {
    std::string Text;
    const TokenRecord* Entry = nullptr;

    std::uint8_t Kind() const { return Entry ? Entry->Kind : std::uint8_t{0}; }
};

using TokenList = std::vector<Token>;
using PositionList = std::vector<std::int32_t>;  // 1-based byte offsets into the UTF-8 source

// Entries that the tokenizer and the compiler assign without a text lookup.
struct TokenShortcuts {
    const TokenRecord* Identifier = nullptr;    // kind 2
    const TokenRecord* ArrayName = nullptr;     // kind 3
    const TokenRecord* PartFunction = nullptr;  // kind 4
    const TokenRecord* IntConst = nullptr;      // kind 10
    const TokenRecord* DoubleConst = nullptr;   // kind 11
    const TokenRecord* StringConst = nullptr;   // kind 12
    const TokenRecord* UnaryPlus = nullptr;     // kind 26
    const TokenRecord* BinaryPlus = nullptr;    // kind 31
    const TokenRecord* UnaryMinus = nullptr;    // kind 27
    const TokenRecord* BinaryMinus = nullptr;   // kind 33
    const TokenRecord* OpenParen = nullptr;     // kind 18
    const TokenRecord* CloseParen = nullptr;    // kind 19
    const TokenRecord* OpenBracket = nullptr;   // kind 20
    const TokenRecord* CloseBracket = nullptr;  // kind 21
    const TokenRecord* Semicolon = nullptr;     // kind 17
    const TokenRecord* Colon = nullptr;         // kind 54
    const TokenRecord* RangeColon = nullptr;    // kind 49
};

// The formula editor's one-entry token cache.
struct TokenCache {
    std::string Source;
    TokenList Tokens;
    PositionList Positions;
};

// A tokenizer warning kept by a record part: the formatted line and the byte length of its token.
struct RecordWarningLine {
    std::string Text;
    std::int32_t TokenLength = 0;
};
using RecordWarningList = std::vector<RecordWarningLine>;

// Record parts keep their warning list in their kind data, which lives above this folder: the
// recording folder registers how to reach a record part's list (made when missing).  Without a
// registration the warnings are dropped.
using RecordWarningListAccess = RecordWarningList* (*)(TObj& part);
void SetRecordWarningListAccess(RecordWarningListAccess access);

// The compiler host: the language's vocabulary, the tokenizer and the compile messages.  One
// instance lives from start-up to exit and is reached through `ProgF`.
class TProgF {
public:
    TProgF();
    ~TProgF();

    // What the part tree asks of the compiler; the program's start-up installs it.
    TProgServices& PartServices() { return *services_; }
    TProgF(const TProgF&) = delete;
    TProgF& operator=(const TProgF&) = delete;

    // --- Token table ---------------------------------------------------------------------
    // Index of the first entry whose text equals `text` without regard to case, or -1.  The
    // entries of the same text follow it directly.  The empty text is never found.
    int FindToken(std::string_view text) const;
    int TokenCount() const { return static_cast<int>(tokens_.size()); }
    const std::string& TokenText(int index) const { return tokens_[index].first; }
    const TokenRecord& TokenEntry(int index) const { return tokens_[index].second; }
    const TokenShortcuts& Shortcuts() const { return shortcuts_; }

    // True for the 26 bytes that end words and make operators.
    static bool IsDelimiter(unsigned char b);

    // --- System variables ----------------------------------------------------------------
    // `name` without "@"; with `anyId` clear only ids below 30 and 43 count.  0 when unknown.
    SystemVariableId UserSystemVariableId(std::string_view name, bool anyId) const;
    // Full name with "@", scripts' names first, then the internal change codes.  0 when unknown.
    SystemVariableId SystemVariableIdByName(std::string_view name) const;
    // Full name, or empty.
    std::string SystemVariableNameById(SystemVariableId id) const;

    // --- Tokenizer -----------------------------------------------------------------------
    // Appends the tokens of `text` (or, when it is empty, of the part's script) and, when asked,
    // their positions.  Returns the padded source length, 0 when there is nothing but blanks.
    // An unterminated string is reported against the part's script (compile error) or, for a
    // given text, as a record-part warning.
    int Tokenize(TObj* part, TokenList& tokens, PositionList* positions, std::string_view text);
    // Tokens and positions of `source` from the one-entry cache, with every token that is
    // followed by "[" marked as an array name.
    const TokenCache& TokenizeCached(TObj* part, const std::string& source);

    // --- Compile messages ----------------------------------------------------------------
    // Positions of 1,000,000 and more name a line of `PostfixSources`.
    static constexpr int kPostfixPositionBase = 1000000;
    void AddCompileError(TObj* part, int position, const std::string& message);
    void AddRecordWarning(TObj* part, const std::string& source, int tokenIndex, const std::string& message,
                          int tokenLength);
    void ClearObjectMessages(TObj* part, bool recursive);

    // --- Variable declarations -----------------------------------------------------------
    // A qualified name split into its reference kind, part text and name (no trimming).
    struct QualifiedName {
        std::int32_t Kind = 1;
        std::string PartText;
        std::string Name;
    };
    static QualifiedName ParseQualifiedName(const TObj& part, std::string_view text);
    // Updates the part's variable list from its tokens; `keepNames` are the If-condition texts.
    void CompileDeclarations(TObj& part, TokenList& tokens, const std::vector<std::string>& keepNames);
    // Index of the pair with the same kind, part text and name; -1 when none.
    static int LookupVariable(const TObj& part, std::string_view text);
    // The lookup of editors and tools: the part text may select any kind; -1 when none.
    static int FindVariableEntry(const TObj& part, std::string_view text);
    // Dimensions written from the "[" at `start`: d, -d when the last is empty, -1 after an error.
    int CountArrayDimensions(TObj& part, const TokenList& tokens, int start);

    // --- Part references ---------------------------------------------------------------------
    // A resolved reference: a variable, or the part whose property it names; both null for none.
    struct RefTarget {
        TObj* Part = nullptr;
        TValData* Value = nullptr;
        bool Empty() const { return Part == nullptr && Value == nullptr; }
    };
    RefTarget ResolvePartReference(std::int32_t kind, TObj& part, const std::string& partText,
                                   const std::string& name, SystemVariableId& id);
    TValData* AddByReferenceVariable(TObj& target, const std::string& name);
    void DropByReferenceVariablesAround(TObj& part, const std::vector<TValData*>& values);
    void DropByReferenceVariables(TObj& target, const std::vector<TValData*>& values);
    // Cuts every target line that points at `value` in the part's children, parent and siblings.
    static void ClearTargetsOf(TObj& part, const TValData* value);
    void UpgradePropertyNames(TObj& root);
    void UpgradeOldOperators(TObj& root);
    // -1 when the user declined the conversion, else 1.
    int UpgradeStringPlus(TObj& root, bool ask);

    // --- Dependencies ------------------------------------------------------------------------
    void RegisterDependencies(const std::vector<std::int32_t>& lines, TObj& part, std::int32_t codeIndex);
    void UnregisterDependencies(TObj& part);
    void UnregisterTree(TObj& part);
    static void ClearForeignReferences(TObj& part);
    // After the pair at `line` holding `value` left its owner's list.
    void UnregisterReferrer(std::int32_t line, const std::string& name, TValData* value,
                            std::vector<TObj*>* recompile);
    void DropPropertyReferrers(TObj& part, SystemVariableId id);
    void DetachObject(TObj& part);
    void DetachObjectTree(TObj& part);

    // --- Compiling ---------------------------------------------------------------------------
    void CompileObject(TObj& part, bool runAfterwards);
    void CompileTree(TObj& part, bool run);
    void RunAllStatements(TObj& part, bool recursive);
    void CheckAdjacency(TObj& part, const TokenList& tokens);
    void CollectIfConditionTexts(TObj& part, const TokenList& tokens, std::vector<std::string>& out);
    void RecompileReferrers(TObj& part);
    void CopyVariableValues(TObj& destination, TObj& source);
    void CopyVariableValuesExcept(TObj& destination, TObj& source, const std::vector<TVarItem>* exclusion);
    // The text of the condition from the "(" at `open` to its matching ")" (or the end).
    static std::string ConditionText(const TokenList& tokens, int open);

    // --- Statements and expressions ----------------------------------------------------------
    void CompileStatements(TObj& part, TokenList& tokens);
    int CompileStatement(TObj& part, TokenList& tokens, std::vector<std::int32_t>& dependencies, int start,
                         const std::vector<std::int32_t>* guard);
    int ToPostfix(TObj& part, const TokenList& tokens, TokenList& postfix, int start);
    int GenerateCode(const TokenList& postfix, TObj& part, std::vector<std::int32_t>& code,
                     std::vector<std::int32_t>& dependencies);
    static bool IsEquation(const TokenList& tokens, int start);
    int CompileEquation(TObj& part, TokenList& tokens, std::vector<std::int32_t>& dependencies, int start,
                        const std::vector<std::int32_t>* guard, bool makeRecord);

    // --- Statement texts for traces ----------------------------------------------------------
    std::string GetStatementText(TObj& part, int codePosition, bool withText, const std::string& prefix);
    // "if(" + the guarding If-variables + "){" for a statement in a block; empty otherwise.
    static std::string GetGuardPrefixText(const TObj& part, int codePosition);
    // `value` is the source of variable causes (0, 205..210), `sourcePart` that of events.
    static std::string GetRunCauseText(const TObj& part, const TValData* value, const TObj* sourcePart,
                                       std::int32_t cause);
    static std::string QuoteToken(const TokenList& tokens, int index);

    // --- Working state -------------------------------------------------------------------
    bool CompileErrorFlag = false;             // set by every message; stops the compile and statement runs
    std::string CompileTimeText;               // "%2d:%02d:%02d" of the last compile
    std::string ReferenceReason;               // left by reference resolution for declaration messages
    std::vector<std::int32_t> PostfixSources;  // source token index of each postfix entry

private:
    using NameIdList = std::vector<std::pair<std::string, SystemVariableId>>;

    void BuildTokenTable();
    void BuildSystemVariableLists();
    static SystemVariableId FindInList(const NameIdList& list, const NoCaseIndex& index,
                                       std::string_view name);
    void LineAndColumn(const std::string& source, const PositionList& positions, int tokenCount,
                       int tokenIndex, int& line, int& column) const;

    std::vector<std::pair<std::string, TokenRecord>> tokens_;
    NoCaseIndex tokenIndex_;  // over tokens_, which never change after the build
    TokenShortcuts shortcuts_;
    NameIdList userVariables_;
    NameIdList internalVariables_;
    NoCaseIndex userIndex_;
    NoCaseIndex internalIndex_;
    TokenCache cache_;
    // The tokens of the script the last compile error was found in: a script of many faults is
    // tokenized once for all of their places, not once for each.
    TokenCache errorTokens_;
    std::unique_ptr<TProgServices> services_;  // what the part tree asks of the compiler
    int errorDepth_ = 0;
    int warningDepth_ = 0;
    // The parts whose compile is under way, outermost first.  A part compiled again inside its
    // own compile repeats messages the outer compile has shown or will show.
    std::vector<const TObj*> compiling_;
};

// The compiler host while it exists.
extern TProgF* ProgF;

}  // namespace tallisk
