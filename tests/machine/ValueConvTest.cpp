/*
 * Checks how the script machine converts and compares stack values: numbers to text, any kind to
 * int, double or text, the test for numeric text, byte order of texts, and truth. The coercions
 * change a StackEntry in place, setting its Kind and the matching value field, so the tests build
 * an entry, coerce it and read that field. Each test stands alone and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "machine/ValueConv.h"

namespace tallisk {
namespace {

StackEntry Double(double v) { return StackEntry::Double(v); }
StackEntry Int(std::int32_t v) { return StackEntry::Int(v); }
StackEntry Text(std::string v) { return StackEntry::Text(std::move(v)); }

TEST(NumberText, WorkedExamples) {
    // Numbers show at most 15 significant digits, so 0.1 + 0.2 prints as 0.3. The plain form holds
    // from 0.0001 up to 15 whole digits; 0.00001 and 1e15 switch to the exponent form, written
    // without a plus sign. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.25e-7, "1.25E-7"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0, "2"},
        {0.1, "0.1"},
        {100, "100"},
        {-2.5e20, "-2.5E20"},
        {1e100, "1E100"},
        {1e-300, "1E-300"},
        {0.1 + 0.2, "0.3"},
        {-123.456, "-123.456"},
        {0.000123, "0.000123"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(CoerceToInt, TruncatesAndKeepsTheLow32Bits) {
    // The fraction is cut toward zero, then the low 32 bits are kept: 2^32 + 1 gives 1. Values
    // beyond the int64 range give 0 instead of wrapping, since the low bits of 1e19 are
    // 0x89E80000, not zero. NaN and infinity give 0 too.
    const struct {
        double value;
        std::int32_t result;
    } cases[] = {
        {4294967297.0, 1},                // 2^32 + 1
        {2147483648.0, -2147483647 - 1},  // 2^31
        {-2.7, -2},
        {2.7, 2},
        {-0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e19, 0},
        {-1e19, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-9223372036854775808.0, 0},  // -2^63: low 32 bits are zero
    };
    for (const auto& c : cases) {
        StackEntry e = Double(c.value);
        CoerceToInt(e);
        EXPECT_EQ(e.Kind, SkInt);
        EXPECT_EQ(e.IntValue, c.result) << c.value;
    }
    // Leading blanks are skipped and reading stops at the x, leaving -12.9, which is cut to -12.
    StackEntry text = Text("  -12.9xyz");
    CoerceToInt(text);
    EXPECT_EQ(text.Kind, SkInt);
    EXPECT_EQ(text.IntValue, -12);
}

TEST(CoerceToText, FromEachKind) {
    StackEntry i = Int(-5);
    CoerceToText(i);
    EXPECT_EQ(i.Kind, SkString);
    EXPECT_EQ(i.TextValue, "-5");
    StackEntry d = Double(2.0);
    CoerceToText(d);
    EXPECT_EQ(d.TextValue, "2");
    StackEntry f = Double(0.1);
    CoerceToText(f);
    EXPECT_EQ(f.TextValue, "0.1");
    StackEntry s = Text("abc");
    CoerceToText(s);
    EXPECT_EQ(s.TextValue, "abc");
    // An unset entry may still carry text from earlier use; the coercion has to empty it rather
    // than hand it on.
    StackEntry unset;
    unset.Kind = SkUnset;
    unset.TextValue = "stale";
    CoerceToText(unset);
    EXPECT_EQ(unset.TextValue, "");
}

TEST(CoerceToDouble, FromEachKind) {
    StackEntry i = Int(-7);
    CoerceToDouble(i);
    EXPECT_EQ(i.Kind, SkDouble);
    EXPECT_EQ(i.NumValue, -7.0);
    // The comma is skipped as a thousands separator and the exponent applies: 1000.5 × 10 = 10005.
    StackEntry s = Text("1,000.5e1");
    CoerceToDouble(s);
    EXPECT_EQ(s.Kind, SkDouble);
    EXPECT_DOUBLE_EQ(s.NumValue, 10005.0);
    StackEntry hex = Text("0x1F");
    CoerceToDouble(hex);
    EXPECT_EQ(hex.NumValue, 31.0);
    StackEntry none = Text("abc");
    CoerceToDouble(none);
    EXPECT_EQ(none.NumValue, 0.0);
}

TEST(TwoOperandForms, ConvertBothEntries) {
    StackEntry a = Text("3");
    StackEntry b = Int(4);
    CoerceToDouble(a, b);
    EXPECT_EQ(a.Kind, SkDouble);
    EXPECT_EQ(b.Kind, SkDouble);
    EXPECT_EQ(a.NumValue + b.NumValue, 7.0);

    StackEntry c = Double(-1.5);
    StackEntry d = Text("9.9");
    CoerceToInt(c, d);
    EXPECT_EQ(c.IntValue, -1);
    EXPECT_EQ(d.IntValue, 9);

    // Joining the two texts shows that both were converted: "0.5" and "12" give "0.512", not the
    // sum 12.5.
    StackEntry e = Double(0.5);
    StackEntry f = Int(12);
    CoerceToText(e, f);
    EXPECT_EQ(e.TextValue + f.TextValue, "0.512");

    // The two operands are treated differently here: the first becomes text and the second a
    // double, so their order matters.
    StackEntry mask = Double(12);
    StackEntry value = Text("2.5");
    CoerceToTextAndDouble(mask, value);
    EXPECT_EQ(mask.Kind, SkString);
    EXPECT_EQ(mask.TextValue, "12");
    EXPECT_EQ(value.Kind, SkDouble);
    EXPECT_EQ(value.NumValue, 2.5);
}

TEST(LooksNumeric, KnownTexts) {
    // Only the start of the text counts: after blanks and a sign there must be a digit, or a point
    // followed by one. So "12abc" passes and "e5" does not. Empty text counts as numeric, and a
    // full-width digit does not.
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"12abc", true},    {"-.5", true}, {"", true},     {"  7  ", true}, {".5", true},  {"+1", true},
        {"\t-3\r\n", true}, {"0", true},   {"abc", false}, {"+", false},    {"-x", false}, {"e5", false},
        {".", false},       {"+.", false}, {"+.x", false}, {"１", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksNumeric(c.text), c.numeric) << c.text;
}

TEST(CompareTexts, UnsignedBytesAndPrefixFirst) {
    EXPECT_LT(CompareTexts("abc", "abd"), 0);
    EXPECT_LT(CompareTexts("abc", "abcd"), 0);
    EXPECT_GT(CompareTexts("abcd", "abc"), 0);
    EXPECT_EQ(CompareTexts("abc", "abc"), 0);
    // Byte 0xE3 must rank above "~" (0x7E). Compared as signed chars it would be negative and sort
    // first.
    EXPECT_GT(CompareTexts("\xE3\x81\x82", "~~~~"), 0);
    EXPECT_GT(CompareTexts("\xE3", "\x7F"), 0);
    EXPECT_LT(CompareTexts("", "a"), 0);
    EXPECT_NE(CompareTexts("A", "a"), 0);
}

// The threshold is 1, not "other than zero", so 0.5 and -3 are false. Text is judged by its
// number: "0.5" falls short and "yes" reads as 0.
TEST(Truth, AtLeastOneIsTrue) {
    EXPECT_FALSE(IsTrue(0.99));
    EXPECT_TRUE(IsTrue(1.0));
    EXPECT_FALSE(IsTrue(0.5));
    EXPECT_FALSE(IsTrue(-3.0));
    EXPECT_FALSE(IsTrue(Double(0.99)));
    EXPECT_TRUE(IsTrue(Double(1.0)));
    EXPECT_TRUE(IsTrue(Int(1)));
    EXPECT_FALSE(IsTrue(Int(0)));
    EXPECT_FALSE(IsTrue(Int(-1)));
    EXPECT_TRUE(IsTrue(Text("1")));
    EXPECT_FALSE(IsTrue(Text("0.5")));
    EXPECT_FALSE(IsTrue(Text("yes")));
}

}  // namespace
}  // namespace tallisk
