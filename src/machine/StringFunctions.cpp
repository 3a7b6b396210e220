// The text functions: Str, StrF, StrH, StrPos, SubString, $, Num and CharCode.  Positions and
// lengths count characters, walked by the first byte of each UTF-8 sequence.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "common/NumberText.h"
#include "expr/Opcode.h"
#include "machine/Operators.h"
#include "machine/OperatorsInternal.h"

namespace tallisk {

using namespace op_internal;

namespace {

// Bytes of the character that begins with byte b.  Continuation bytes step 4, as the board
// always did, so a broken text is still walked to its end.
std::size_t CharStep(unsigned char b) {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 4;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

// Byte offset after `count` characters (may pass the end of the text; stops there).
std::size_t OffsetAfter(std::string_view s, std::int64_t count) {
    std::size_t offset = 0;
    for (std::int64_t i = 0; i < count && offset < s.size(); ++i)
        offset += CharStep(static_cast<unsigned char>(s[offset]));
    return offset;
}

// Characters the walk steps over to cover the first `bytes` bytes.
std::int32_t CharsCovering(std::string_view s, std::size_t bytes) {
    std::int32_t count = 0;
    for (std::size_t offset = 0; offset < bytes && offset < s.size(); ++count)
        offset += CharStep(static_cast<unsigned char>(s[offset]));
    return count;
}

void SetText(StackEntry& e, std::string text) {
    e.Kind = SkString;
    e.TextValue = std::move(text);
}

std::string Hex(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    std::string out;
    while (n > 0) out += buffer[--n];
    return out;
}

// Str (x): a text stays, numbers become their text.  Only a reference is resolved.
void Str1(TExecDM& m) {
    if (m.StackHeight > 0) --m.StackHeight;
    if (m.AboveTop().Kind == SkReference) m.ExpandRange();
    StackEntry& e = m.AboveTop();
    if (e.Kind == SkDouble || e.Kind == SkInt) {
        CoerceToText(e);
    } else if (e.Kind != SkString) {
        SetText(e, std::string());
    }
    KeepResult(m);
}

// Decimals of a text that ends in "." and digits only: their count, else 255 (free).
int DecimalsOf(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos || dot + 1 >= text.size()) return 255;
    for (std::size_t i = dot + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return 255;
    return static_cast<int>(std::min<std::size_t>(text.size() - dot - 1, 255));
}

// Str (x, w): the number within the width, with the decimals a text argument showed.
void Str2(TExecDM& m) {
    StackEntry& width = PopOperand(m);
    CoerceToInt(width);
    const std::int32_t w = width.IntValue;
    StackEntry& x = PopOperand(m);
    const double v = EntryNumber(x);
    const int d = x.Kind == SkString ? DecimalsOf(x.TextValue) : 255;
    SetText(x, FormatNumberToWidth(v, w, d));
    KeepResult(m);
}

void StrF(TExecDM& m) {
    StackEntry& x = PopOperand(m);
    StackEntry& mask = PopOperand(m);
    CoerceToTextAndDouble(mask, x);
    try {
        mask.TextValue = FormatNumberByMask(mask.TextValue, x.NumValue);
    } catch (const std::exception&) {
        mask.TextValue.clear();  // a layout that fails gives the empty text
    }
    KeepResult(m);
}

void StrH1(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    SetText(e, Hex(static_cast<std::uint32_t>(TruncateToInt32(EntryNumber(e)))));
    KeepResult(m);
}

void StrH2(TExecDM& m) {
    const std::int32_t n = TruncateToInt32(EntryNumber(PopOperand(m)));
    StackEntry& e = PopOperand(m);
    std::string t = Hex(static_cast<std::uint32_t>(TruncateToInt32(EntryNumber(e))));
    std::int64_t digits = n < 0 ? -static_cast<std::int64_t>(n) : n;
    if (digits != 0 && static_cast<std::int64_t>(t.size()) < digits) {
        digits = std::min<std::int64_t>(digits, 16);
        const std::string padded = std::string(16, '0') + t;
        t = padded.substr(padded.size() - static_cast<std::size_t>(digits));
    }
    SetText(e, std::move(t));
    KeepResult(m);
}

std::int32_t FindPosition(std::string& s, const std::string& p, std::int32_t k) {
    if (k != 0) {
        const std::size_t offset = k < 0 ? s.size() : OffsetAfter(s, k);
        if (offset >= s.size()) {
            s.clear();
        } else {
            s.erase(0, offset);
        }
    }
    std::size_t bytes = s.size();
    if (!p.empty()) {
        bytes = s.find(p);
        if (bytes == std::string::npos) return -1;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(k) + CharsCovering(s, bytes));
}

template <bool WithStart>
void StrPos(TExecDM& m) {
    std::int32_t k = 0;
    if (WithStart) {
        StackEntry& start = PopOperand(m);
        CoerceToInt(start);
        k = start.IntValue;
    }
    StackEntry& p = PopOperand(m);
    StackEntry& s = PopOperand(m);
    CoerceToText(s, p);
    SetInt(s, FindPosition(s.TextValue, p.TextValue, k));
    KeepResult(m);
}

void SubString(TExecDM& m) {
    const std::int64_t n = TruncateToInt32(EntryNumber(PopOperand(m)));
    const std::int64_t k = TruncateToInt32(EntryNumber(PopOperand(m)));
    StackEntry& e = PopOperand(m);
    CoerceToText(e);
    const std::int64_t end = k < 0 ? n : k + n;
    std::string& s = e.TextValue;
    if (end < 1) {
        s.clear();
    } else {
        const std::size_t from = OffsetAfter(s, std::max<std::int64_t>(k, 0));
        const std::size_t to = std::min(OffsetAfter(s, end), s.size());
        s = from < to ? s.substr(from, to - from) : std::string();
    }
    KeepResult(m);
}

// $ (c): the bytes of the code, most significant first, up to the first zero byte.
void CharsOfCode(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToInt(e);
    const auto u = static_cast<std::uint32_t>(e.IntValue);
    const int length = u < 0x100 ? 1 : u < 0x10000 ? 2 : u < 0x1000000 ? 3 : 4;
    std::string text;
    for (int i = length - 1; i >= 0; --i) {
        const auto byte = static_cast<char>((u >> (8 * i)) & 0xFF);
        if (byte == 0) break;
        text += byte;
    }
    SetText(e, std::move(text));
    KeepResult(m);
}

void Num(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToText(e);
    SetDouble(e, TextToNumber(e.TextValue));
    KeepResult(m);
}

// CharCode (s): the bytes of the first character packed into an int32 (missing bytes are 0).
void CharCode(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToText(e);
    const std::string& s = e.TextValue;
    auto byte = [&](std::size_t i) -> std::uint32_t {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
    };
    const std::uint32_t a = byte(0);
    std::uint32_t code;
    if (a < 0x80) {
        code = a;
    } else if (a >= 0xC0 && a < 0xE0) {
        code = a << 8 | byte(1);
    } else if (a >= 0xE0 && a < 0xF0) {
        code = a << 16 | byte(1) << 8 | byte(2);
    } else {
        code = a << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }
    SetDouble(e, static_cast<double>(static_cast<std::int32_t>(code)));
    KeepResult(m);
}

}  // namespace

namespace op_internal {

void RegisterStringFunctions() {
    SetOpHandler(OpStr1, Str1);
    SetOpHandler(OpStr2, Str2);
    SetOpHandler(OpStrF, StrF);
    SetOpHandler(OpStrH1, StrH1);
    SetOpHandler(OpStrH2, StrH2);
    SetOpHandler(OpStrPos2, StrPos<false>);
    SetOpHandler(OpStrPos3, StrPos<true>);
    SetOpHandler(OpSubString, SubString);
    SetOpHandler(OpCharsOfCode, CharsOfCode);
    SetOpHandler(OpNum, Num);
    SetOpHandler(OpCharCode, CharCode);
}

}  // namespace op_internal
}  // namespace tallisk
