#pragma once
// What a pupil types into a text part on a running board is not always code the compiler takes:
// numbers written against names, words side by side, statements on separate lines without
// separators, a conditional without its second branch.  These helpers make such text compilable
// and write the scripts of the parts made from it.  The scripts are fixed texts that boards carry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

class TObj;

// A token of a typed text with the bytes of the source it stands for: from its start to the next
// token's start (the first token from the text's first byte), so it carries what follows it.
struct TTypedToken {
    std::string Text;
    std::uint8_t Kind = 0;
    std::string Slice;
    std::int32_t Start = 0;  // 0-based byte offset of the token
};

// The tokens of `text` (the part only gives the tokenizer its context).  Byte slices never split a
// character: the tokenizer starts tokens on character boundaries.
std::vector<TTypedToken> TokenizeTyped(TObj* part, const std::string& text);

// Not empty, and every character but the last is a digit, "+", "-" or "." ("e" or "E" only as the
// first).  Characters are whole UTF-8 characters: a kanji is never a digit.
bool TypedLooksNumeric(std::string_view text);

// The typed text made compilable: numbers against "@" become products, operands side by side are
// joined ("!!" on one line, "," or ";" across lines), a "," before "if", "{" or "}" becomes ";" and
// a conditional without second branch ending at a line break or ";" gets the empty string.
std::string NormalizeTypedText(TObj* part, const std::string& text);

// The expression of a function or store part: the token texts joined, the lone "@" written as
// `input`, string constants quoted again.
std::string JoinedBody(TObj* part, const std::string& expression, const char* input);

// The scripts of the parts made from typed text.
std::string FunctionPartScript(const std::string& body);
std::string StorePartScript(const std::string& body);
// A range button: the target counts from "from" to "to", one run step at a time, while ticked;
// `tokens` are the bare tokens of the rewritten expression, `assignment` the index of its "=".
std::string RangeTemplate(const std::string& target, const std::vector<TTypedToken>& tokens,
                          std::int32_t assignment);
// The script that keeps a range part's label and expression readable when the part is mirrored.
inline constexpr const char* kMirrorScript = "@mx=abs(#@mx)*((@@mx>=0)?1:-1)";
// What a button hands its parent: the typed lines as a "message".
std::string MessageButtonScript(const std::string& lines);

// The name classes that requalifying a value part's script tells apart.
enum class TReferenceClass { Plain, Parent, Sibling, OwnSystem, Child };
TReferenceClass ClassifyReference(std::string_view slice);

}  // namespace tallisk
