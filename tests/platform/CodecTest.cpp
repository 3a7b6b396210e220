#include <gtest/gtest.h>

#include "ByteWriter.h"
#include "platform/Codec.h"

namespace tallisk::platform {
namespace {

struct CodecCase {
    const char* name;
    std::string cp932;
    std::string utf8;
};

// Both directions of the system code page, including the two characters where CP932 and
// plain Shift-JIS disagree.
TEST(Cp932, ConvertsBothWays) {
    const CodecCase cases[] = {
        {"ascii", "abc", "abc"},
        {"parts", "\x95\x94\x95\x69", "部品"},
        {"wave dash", "\x81\x60", "～"},
        {"backslash", "\x5C", "\\"},
        {"half-width katakana", "\xB6\xC5", "ｶﾅ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.name;
        EXPECT_EQ(test::Hex(Utf8ToCp932(c.utf8)), test::Hex(c.cp932)) << c.name;
    }
}

TEST(Cp932, InvalidInputNeverStopsTheConversion) {
    // A lone lead byte at the end, and a byte that no character uses.
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Cp932ToUtf8("\xA0z"), "\xEF\xBF\xBDz");
    // A stray UTF-8 continuation byte and a character CP932 lacks.
    EXPECT_EQ(Utf8ToCp932("x\x80y"), "x?y");
    EXPECT_EQ(Utf8ToCp932("\xF0\x9F\x98\x80"), "?");
}

TEST(Utf16, RoundTripsAndRepairs) {
    const std::string text = "部品 a\\～😀";
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 8u);  // the emoji takes a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide), text);

    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\xFFFD");        // truncated sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\xFFFD\xFFFD");  // overlong form
}

}  // namespace
}  // namespace tallisk::platform
