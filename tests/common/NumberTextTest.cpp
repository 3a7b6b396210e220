/*
 * Checks number parsing and formatting against exact expected results. Four of the five tests loop
 * over a table and compare one result per row, with SCOPED_TRACE naming the row's input when a
 * check fails. Rounding of halves differs between the formatters: the mask formatter moves them
 * upwards, while the decimals and picture formatters move them away from zero, so a change to one
 * cannot simply be copied to the others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/NumberText.h"
#include "common/PictureFormat.h"

namespace tallisk {
namespace {

TEST(TextToNumber, WorkedExamplesAndEdgeCases) {
    // Parsing takes the longest leading number and gives 0 when there is none. Commas are skipped,
    // so " -12,345.5e2" is -12345.5 × 100 = -1234550. Exponents stop at 200 either way: 1e999
    // becomes 1e200 and 1e-999 becomes 1e-200. Hexadecimal is read without a sign only; "-0x10"
    // ends at the x.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {" -12,345.5e2", -1234550},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", 0},
        {"3.5abc", 3.5},
        {"1e999", 1e200},
        {"1e", 1},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"+", 0},
        {"0x", 0},
        {".5", 0.5},
        {"1,000", 1000},
        {"1.2.3", 1.2},
        {"2e-3", 0.002},
        {"2e+3", 2000},
        {"\t+7", 7},
        {"- 5", 0},
        {"2.5e", 2.5},
        {"1e-999", 1e-200},
        {"12ab", 12},
        {"0xfg", 15},
        {"1e3x", 1000},
        {"1.5E1", 15},
        {"3e99999999999999999", 3e200},
        {"１２", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.expected);
    }
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(TextToNumber("-0x10")));
}

TEST(FormatNumberToWidth, WorkedExamples) {
    // The width limits the length of the text: 1234567 has seven digits, so width 5 gives "1.2E6",
    // and "?" appears when even the exponent form is too long, as 1E30 is for width 3. A negative
    // width also pads on the left to that length. With 255 decimals the width decides how many
    // places remain.
    const struct {
        double value;
        int width, decimals;
        const char* expected;
    } cases[] = {
        {3.14159, 6, 255, "3.1416"},
        {3.14159, 6, 2, "3.14"},
        {1234567, 5, 255, "1.2E6"},
        {0.000123, 8, 255, "0.000123"},
        {-5, -4, 255, "  -5"},
        {1e30, 3, 255, "?"},
        {99999.4, 4, 255, "1E5"},
        {3.25, 8, 255, "3.25"},
        {1, 0, 255, "?"},
        {-1234567, 6, 255, "-1.2E6"},
        {123.456, -8, 1, "   123.5"},
        {0, 5, 255, "0"},
        {42, 2, 255, "42"},
        {-42, 2, 255, "?"},
        {1e6, 40, 255, "1000000"},
        {123456, -3, 255, "1E5"},
        {NAN, 8, 255, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(FormatNumberToWidth(c.value, c.width, c.decimals), c.expected);
    }
}

TEST(FormatNumberByMask, MasksAndRounding) {
    // Halves go upwards, so -2.5 gives "-2" and 2.25 gives "2.3". Rounding can also move the
    // exponent: 0.000996 is 9.96e-4, which rounds to 10.0 and is written "1.0e-03".
    const struct {
        const char* mask;
        double value;
        const char* expected;
    } cases[] = {
        {"#.##", 0.5, "0.5"},
        {"0", -2.5, "-2"},
        {"0.0", -2.25, "-2.2"},
        {"0.00", 2.5, "2.50"},
        {"#", 0, "0"},
        {"##", 7.6, "8"},
        {".##", 0.25, "0.25"},
        {"0.0 cm", 2.25, "2.3 cm"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"0.00E0", 12345, "1.23E4"},
        {"0.0e00", 0.000996, "1.0e-03"},
        {"0.00E0", 0, "0.00E0"},
        {"0.00E+00", 12345, "1.23E+04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(FormatNumberByMask(c.mask, c.value), c.expected);
    }
    // An empty mask falls back to the width formatter with width 8.
    EXPECT_EQ(FormatNumberByMask("", 3.25), FormatNumberToWidth(3.25, 8, 255));
    // Just the leading digits are compared, because a double holds about 17 significant ones.
    EXPECT_EQ(FormatNumberByMask("0.00", 1e300).substr(0, 4), "1000");
}

TEST(FormatWithDecimals, OptionalAndFixedPlaces) {
    EXPECT_EQ(FormatWithOptionalDecimals(2.5, 0), "3");
    // The sum is slightly above 0.3; rounding to two places gives 0.30 and the optional zero is
    // dropped.
    EXPECT_EQ(FormatWithOptionalDecimals(0.1 + 0.2, 2), "0.3");
    EXPECT_EQ(FormatWithOptionalDecimals(-1.25, 1), "-1.3");
    EXPECT_EQ(FormatWithOptionalDecimals(7, 3), "7");
    EXPECT_EQ(FormatWithFixedDecimals(1.5, 3), "1.500");
    EXPECT_EQ(FormatWithFixedDecimals(0.004, 2), "0.00");
    // The number of places is capped at 30.
    EXPECT_EQ(FormatWithFixedDecimals(1, 40), "1." + std::string(30, '0'));
}

TEST(FormatByPicture, PictureFeatures) {
    // The sections are positive;negative;zero. 0.01 rounds to 0.0 and therefore takes the zero
    // section, while an empty negative section falls back to the first one with a minus sign.
    const struct {
        const char* picture;
        double value;
        const char* expected;
    } cases[] = {
        {"#,##0", 1234567, "1,234,567"},
        {"00000", 42, "00042"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"'x='0", 5, "x=5"},
        {"\"[\"0.0\"]\"", 2, "[2.0]"},
        {"0.##", 5, "5"},
        {"0.0;(0.0);zero", -1.25, "(1.3)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0);zero", 0.01, "zero"},
        {"0.0;;zero", -3, "-3.0"},
        {"0", 999.5, "1000"},
        {"0.000", 1e-10, "0.000"},
        {"0", 123456789012.0, "123456789012"},
        {"#,##0", -1000, "-1,000"},
        {"00.0E+0", 1234, "12.3E+2"},
        {"", 0.5, "0.5"},
        {"0", INFINITY, "INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatByPicture(c.picture, c.value), c.expected);
    }
}

}  // namespace
}  // namespace tallisk
