/*
 * Writes a number by a picture, working on decimal digit strings so that rounding and placement
 * don't go through binary arithmetic. FormatByPicture splits the picture into sections, picks one
 * by the sign of the value and has it parsed into tokens and placeholder counts. Layout then
 * rounds the magnitude to the places the section offers and cuts it into integer, fraction and
 * exponent text. Render walks the tokens in order and drops those digits into their places. Layout
 * also reports whether only zeros were left, which decides the minus sign and the zero section
 * afterwards.
 */
#include "common/PictureFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tallisk {
namespace {

// A non-negative decimal number: value = 0.digits × 10^point.
struct Decimal {
    std::string digits;  // no leading zeros; empty for zero
    // 12.5 is "125" with point 2, and 0.05 is "5" with point -1.
    int point = 0;
};

Decimal ToDecimal(double magnitude) {
    Decimal d;
    if (magnitude == 0) return d;
    char buffer[40];
    // 17 places after the first digit make 18 significant digits. A value such as 1.005 shows its
    // stored form, 1.00499999999999989, and so rounds to 1.00 at two decimals.
    std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
    for (const char* p = buffer; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    const char* e = std::strchr(buffer, 'e');
    // printf puts one digit before the point while Decimal has none there, hence the + 1.
    d.point = (e ? std::atoi(e + 1) : 0) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
Decimal RoundDigits(Decimal d, int keep) {
    if (d.digits.empty()) return d;
    // The first digit lies more than one place below the last kept one, so nothing can round up:
    // 0.004 at one decimal has keep -1 and becomes zero.
    if (keep < 0) return {};
    if (keep >= static_cast<int>(d.digits.size())) return d;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        // A run of nines carries leftward. If it passes the front, a new "1" is put there and the
        // point moves: 9.996 kept to 3 digits becomes "1" with point 2, which is 10. With keep 0
        // the same path turns 0.06 at one decimal into 0.1.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
    return d;
}

// The digit at decimal position `place` (0 = first digit before the point, -1 the first after).
char DigitAt(const Decimal& d, int place) {
    // Places outside the stored digits read as zero. For 12.5, place 0 is "2", place -1 is "5" and
    // place -2 is "0".
    const int index = d.point - 1 - place;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[index];
}

enum class TokenKind { Literal, IntDigit, Point, FracDigit, Exponent };

struct Token {
    TokenKind kind;
    std::string text;   // literal text, or "E+" style exponent marker
    bool zero = false;  // a "0" placeholder (or the exponent's digit count for Exponent)
    int expDigits = 0;
};

// What Parse learns about one section. "#,##0.0#" gives intCount 4, intFirstZero 3, fracCount 2,
// fracLastZero 1 and thousands set.
struct Section {
    std::vector<Token> tokens;
    int intCount = 0;
    int intFirstZero = -1;  // index among the integer placeholders of the first "0"
    int fracCount = 0;
    int fracLastZero = 0;  // placeholders up to the last "0" after the point
    bool thousands = false;
    bool scientific = false;
};

// Cuts the picture at ";" outside quotes. The quotes stay in the text because Parse still has to
// see them, and the result has at least one section, possibly empty.
std::vector<std::string> SplitSections(const std::string& picture) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : picture) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            // A third ";" ends the reading; whatever follows it is dropped.
            if (sections.size() == 3) break;
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

Section Parse(const std::string& text) {
    Section s;
    bool afterPoint = false;
    bool pointSeen = false;
    // Neighbouring literal characters are gathered into one token.
    auto literal = [&s](char c) {
        if (s.tokens.empty() || s.tokens.back().kind != TokenKind::Literal)
            s.tokens.push_back({TokenKind::Literal, "", false, 0});
        s.tokens.back().text.push_back(c);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t end = text.find(c, i + 1);
            // An unclosed quote runs to the end of the section.
            if (end == std::string::npos) end = text.size();
            for (std::size_t j = i + 1; j < end; ++j) literal(text[j]);
            i = end;
        } else if ((c == '0' || c == '#') && !s.scientific) {
            if (afterPoint) {
                ++s.fracCount;
                if (c == '0') s.fracLastZero = s.fracCount;
                s.tokens.push_back({TokenKind::FracDigit, "", c == '0', 0});
            } else {
                if (c == '0' && s.intFirstZero < 0) s.intFirstZero = s.intCount;
                ++s.intCount;
                s.tokens.push_back({TokenKind::IntDigit, "", c == '0', 0});
            }
        } else if (c == '.' && !s.scientific) {
            // Further points are dropped without a trace.
            if (!pointSeen) {
                pointSeen = afterPoint = true;
                s.tokens.push_back({TokenKind::Point, "", false, 0});
            }
        } else if (c == ',' && !s.scientific) {
            s.thousands = true;
        } else if ((c == 'E' || c == 'e') && !s.scientific && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            Token token{TokenKind::Exponent, std::string{c, text[i + 1]}, false, 0};
            i += 2;
            while (i < text.size() && text[i] == '0' && token.expDigits < 4) ++token.expDigits, ++i;
            // The loop's own ++i steps past the last consumed character, so one step is taken
            // back.
            --i;
            s.scientific = true;
            s.tokens.push_back(token);
        } else {
            literal(c);
        }
    }
    return s;
}

// Lays out integer digits `intDigits` and fraction digits `frac` (already trimmed) by the section.
std::string Render(const Section& s, std::string intDigits, const std::string& frac,
                   const std::string& exponent) {
    // Every place from the first "0" to the point must show a digit: "#00" has two such places, so
    // 5 becomes "05".
    const int minInt = s.intFirstZero < 0 ? 0 : s.intCount - s.intFirstZero;
    while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(intDigits.begin(), '0');
    const int n = static_cast<int>(intDigits.size());
    auto digits = [&](int from, int to) {  // digits [from, to) with their thousands separators
        std::string text;
        for (int i = from; i < to; ++i) {
            // The separator is counted from the right end of the whole number, so the grouping
            // stays right when the digits are spread over several slots: 1234567 gets commas
            // before the 2 and the 5.
            if (s.thousands && i > 0 && (n - i) % 3 == 0) text.push_back(',');
            text.push_back(intDigits[i]);
        }
        return text;
    };
    // The k-th placeholder from the right takes the k-th digit from the right; the leftmost one
    // takes every digit that is left over.
    std::vector<std::string> slots(s.intCount);
    for (int slot = s.intCount - 1, end = n; slot >= 0 && end > 0; --slot) {
        // 12345 in "00-00" fills the slots with "12", "3", "4" and "5", giving "123-45".
        const int from = slot == 0 ? 0 : end - 1;
        slots[slot] = digits(from, end);
        end = from;
    }
    std::string out;
    // Without integer placeholders the integer digits wait for the point, an exponent or the end:
    // 12.5 in ".00" is still "12.50".
    std::string unplaced = s.intCount == 0 ? digits(0, n) : std::string();
    auto point = [&]() {
        out += unplaced;
        unplaced.clear();
        // No point is written when the trimmed fraction is empty, so 2 in "0.##" is "2".
        if (!frac.empty()) out.push_back('.');
    };
    bool pointWritten = false;
    int intSlot = 0;
    int fracSlot = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
            case TokenKind::Literal:
                out += t.text;
                break;
            case TokenKind::Point:
                point();
                pointWritten = true;
                break;
            case TokenKind::IntDigit:
                out += slots[intSlot++];
                break;
            case TokenKind::FracDigit:
                if (fracSlot < static_cast<int>(frac.size())) out.push_back(frac[fracSlot]);
                ++fracSlot;
                break;
            case TokenKind::Exponent:
                out += unplaced;
                unplaced.clear();
                out += exponent;
                break;
        }
    }
    if (!pointWritten) out += unplaced;
    return out;
}

// Drops trailing zeros but leaves at least the first `keep` digits when they are there: "50" with
// keep 1 becomes "5", and "00" becomes "0".
std::string TrimFraction(std::string frac, int keep) {
    while (static_cast<int>(frac.size()) > keep && frac.back() == '0') frac.pop_back();
    return frac;
}

bool AllZero(const std::string& a, const std::string& b) {
    for (char c : a)
        if (c != '0') return false;
    for (char c : b)
        if (c != '0') return false;
    return true;
}

// `zero` speaks of the rounded digits, not of the value: 0.001 laid out by "0.00" sets it.
struct Laid {
    std::string text;
    bool zero;
};

Laid Layout(const Section& s, double magnitude) {
    if (!s.scientific) {
        Decimal r = ToDecimal(magnitude);
        // The significant digits to keep are those before the point plus the section's places:
        // 1234.567 at two places keeps 4 + 2 and becomes 1234.57.
        r = RoundDigits(r, r.point + s.fracCount);
        std::string intDigits;
        // Below 1 this loop adds nothing; a leading "0" comes from the padding in Render.
        for (int place = r.point - 1; place >= 0; --place) intDigits.push_back(DigitAt(r, place));
        std::string frac;
        for (int place = -1; place >= -s.fracCount; --place) frac.push_back(DigitAt(r, place));
        const bool zero = AllZero(intDigits, frac);
        return {Render(s, intDigits, TrimFraction(frac, s.fracLastZero), ""), zero};
    }
    const int intCount = s.intCount > 0 ? s.intCount : 1;
    Decimal r = RoundDigits(ToDecimal(magnitude), intCount + s.fracCount);
    // The exponent is what remains after intCount digits stand before the point: 12345 in
    // "##0.0E+0" rounds to "1235" with point 5, so the exponent is 2 and the text "123.5E+2".
    int exponent = r.digits.empty() ? 0 : r.point - intCount;
    std::string intDigits;
    std::string frac;
    if (!r.digits.empty()) {
        for (int i = 0; i < intCount; ++i)
            intDigits.push_back(i < static_cast<int>(r.digits.size()) ? r.digits[i] : '0');
        for (int i = intCount; i < intCount + s.fracCount; ++i)
            frac.push_back(i < static_cast<int>(r.digits.size()) ? r.digits[i] : '0');
    } else {
        frac.assign(s.fracCount, '0');
    }
    const bool zero = r.digits.empty();
    std::string expText;
    for (const Token& t : s.tokens) {
        if (t.kind != TokenKind::Exponent) continue;
        expText.push_back(t.text[0]);
        // A minus is shown for either marker, a plus only for "E+" and "e+".
        if (exponent < 0)
            expText.push_back('-');
        else if (t.text[1] == '+')
            expText.push_back('+');
        std::string number = std::to_string(std::abs(exponent));
        while (static_cast<int>(number.size()) < t.expDigits) number.insert(number.begin(), '0');
        expText += number;
    }
    return {Render(s, intDigits, TrimFraction(frac, s.fracLastZero), expText), zero};
}

// 15 digits hide the binary tail, so 0.1 is written "0.1".
std::string General(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

}  // namespace

std::string FormatByPicture(const std::string& picture, double value) {
    // NaN and infinities have no digits to lay out, so they leave before any picture is looked at.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (picture.empty()) return General(value);
    const std::vector<std::string> sections = SplitSections(picture);
    auto has = [&sections](std::size_t i) { return sections.size() > i && !sections[i].empty(); };

    const bool negative = value < 0;
    std::size_t chosen = 0;
    // A missing or empty section falls back to the first one.
    if (negative && has(1)) chosen = 1;
    if (value == 0 && has(2)) chosen = 2;
    const Section section = Parse(sections[chosen]);
    Laid laid = Layout(section, std::fabs(value));
    // A value that rounds to nothing takes the zero section as well, though its sign first chose
    // another.
    if (laid.zero && value != 0 && has(2)) return Layout(Parse(sections[2]), 0).text;
    // The negative section brings its own sign marks, so -5 in "0;(0)" is "(5)". With the first
    // section the minus is added here, except when only zeros remain: -0.001 in "0.00" is "0.00".
    if (negative && chosen == 0 && !laid.zero) return "-" + laid.text;
    return laid.text;
}

}  // namespace tallisk
