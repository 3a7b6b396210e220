#pragma once
// The token tests and constant readings that record text and network event lines share: both are
// statements of the same language, tokenized by the expression tokenizer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/NumberText.h"
#include "expr/Prog.h"
#include "recording/RecEvent.h"

namespace tallisk::rectext {

// Empty tokens appended after the last one, so that a statement can look ahead without checks.
inline constexpr std::int32_t kEndTokens = 10;

inline const char* const kNoVariable = "設定する変数が見つかりません。";
inline const char* const kNoValue = "設定する値が見つかりません。";
inline const char* const kMinusString = "文字列定数にマイナスは付けられません。";

inline bool IsName(const Token& t) { return t.Kind() >= TkIdentifier && t.Kind() <= TkOperand7; }
inline bool IsNumber(const Token& t) { return t.Kind() == TkIntConst || t.Kind() == TkDoubleConst; }
inline bool Is(const Token& t, const char* text) { return t.Entry && t.Text == text; }
inline bool IsMinus(const Token& t) { return t.Kind() == TkUnaryMinus || t.Kind() == TkBinaryMinus; }
inline bool IsPlus(const Token& t) { return t.Kind() == TkUnaryPlus || t.Kind() == TkBinaryPlus; }
inline bool IsBlobName(const Token& t) { return IsName(t) && (t.Text[0] == 'D' || t.Text[0] == 'd'); }

// An integer constant: its decimal reading; the texts that read as 0 that way ("0x1F") are read
// again as an unsigned 32-bit number in the base their prefix gives.  The sign applies to both.
inline double IntegerValue(const std::string& text) {
    double v = static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
    if (v == 0) v = static_cast<double>(static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 0)));
    return v;
}

inline double NumberValue(const Token& t) {
    return t.Kind() == TkIntConst ? IntegerValue(t.Text) : TextToNumber(t.Text);
}

// "D12" names blob 12: the letter and exactly the digits of the number.  `index` gets the number
// read after the letter (0 without one) in any case.
inline bool ParseBlobName(const std::string& name, std::int64_t& index) {
    index = 0;
    std::size_t i = 1;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && index <= RecPayloadMask) {
        index = index * 10 + (name[i] - '0');
        ++i;
    }
    return name.size() > 1 && name.size() == i && std::to_string(index) == name.substr(1);
}

inline std::string DecimalText(std::int64_t v) { return std::to_string(v); }

// The names of an assignment's target from token `i` on ("/" between them is passed over); -1
// first stands for the recorder's own part after "+/".  Returns the token after the last one.
template <class At>
std::int32_t ReadTargetNames(const At& at, std::int32_t i, bool ownName, std::vector<std::int32_t>& names) {
    if (ownName) names.push_back(-1);
    while (IsName(at(i)) || Is(at(i), "/")) {
        if (IsName(at(i))) names.push_back(i);
        ++i;
    }
    return i;
}

// The numbers after a first one from token `i` on: "," then an optional "-" and a constant, up to
// `most` numbers in all.  Returns the token after the last one read.
template <class At>
std::int32_t ReadMoreNumbers(const At& at, std::int32_t i, std::vector<double>& numbers, std::size_t most) {
    double nextSign = 1;
    while (numbers.size() < most) {
        const Token& more = at(i++);
        if (Is(more, ",")) continue;
        if (IsMinus(more)) {
            nextSign = -1;
            continue;
        }
        if (!IsNumber(more)) break;
        numbers.push_back(nextSign * NumberValue(more));
        nextSign = 1;
    }
    return i;
}

}  // namespace tallisk::rectext
