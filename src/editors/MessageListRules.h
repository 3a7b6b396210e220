#pragma once
// The lines of the information window's message list: the header, the order of the variable lines
// and their marks, and what a line points at.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

// One list line and its tag: the variable entry's index (or 0xFF00 + a property id) with 0x10000
// for a variable line, 0x20000 watched and 0x40000 assigned by the part; 0 for the header and the
// messages.
struct TListLine {
    std::string Text;
    std::uint32_t Tag = 0;
};

// The first line: the number of compile messages and the time of the last compile, or none.
std::string HeaderLineText(std::int32_t messages, const std::string& compileTime);
// Appends the variable lines sorted by text (case ignored) with their two marks, then the lines of
// the hidden If variables (texts that begin with "(") as "if" lines.
void AppendVariableLines(std::vector<TListLine>& lines, std::vector<TListLine> variables);
// The line and column a compile message names: the numbers after its first "(" and the "," after it.
std::optional<std::pair<std::int32_t, std::int32_t>> MessageLinePosition(const std::string& text);
// The variable's name on a list line: after the two marks, before " =", "[" and "<", trimmed; empty
// for a line without "=".
std::string VariableLineName(const std::string& line);
// The go-to menu of a variable line: the name the line is about (marks removed, cut before "<",
// "(" and the first blank) and the captions of the names the line refers to, up to its first "=".
std::string GoToReferenceName(const std::string& line);
std::vector<std::string> GoToEntries(const std::string& line);
// A go-to caption's name and bracket ('(' a sibling's run cause, '<' a linked name, 0 a plain name).
struct TGoToToken {
    char Bracket = 0;
    std::string Name;
};
TGoToToken GoToToken(const std::string& caption);
// Where a plain go-to name leads: the part ("" the shown one, "@@" the parent, "@s" the sibling s,
// "c" the child c) and the variable there.
struct TGoToPlace {
    std::string Part;
    std::string Variable;
};
TGoToPlace GoToPlainPlace(const std::string& name);
// The text the target part's list line starts with for a variable of `owner` (after the marks):
// `relation` 0 same part, 1 owner is the target's child, 2 siblings, 3 target is the owner's child.
std::string GoToPendingText(std::int32_t relation, const std::string& ownerName, const std::string& variable);

// A (line << 16) + column pair of the compiler (byte columns, from 1) as a 1-based byte offset.
std::int32_t LineAndColumnToByte(const std::string& source, std::int32_t lineAndColumn);

}  // namespace tallisk
