#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// The conversion one character at a time: ASCII as it is, a lead byte with the byte after it,
// any other byte alone, each through its own iconv call; U+FFFD for what iconv refuses.
std::string CharacterByCharacter(std::string_view in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += in[i++];
            continue;
        }
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const std::size_t len = lead && i + 1 < in.size() ? 2 : 1;
        char buffer[16];
        char* inPtr = const_cast<char*>(in.data() + i);
        size_t inLeft = len;
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        i += len;
    }
    iconv_close(cd);
    return out;
}

TEST(Cp932, WholeBufferConversionMatchesCharacterByCharacter) {
    // Every pair of bytes, alone, between other text, and after a lead byte, so that every way the
    // characters can be cut and every refusal is met.
    for (int first = 0; first < 256; ++first) {
        std::string all;
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            all += pair + "a";
            for (const std::string& text : {pair, "x" + pair + "y", "\x88" + pair, pair + "\x95"}) {
                ASSERT_EQ(test::Hex(Cp932ToUtf8(text)), test::Hex(CharacterByCharacter(text)))
                    << test::Hex(text);
            }
        }
        ASSERT_EQ(Cp932ToUtf8(all), CharacterByCharacter(all)) << first;
    }
}

// A text of a megabyte or more is converted through a table of every character; after it, smaller
// texts are too.  Both give what the characters give one by one.
TEST(Cp932, LargeTextsAndTheTextsAfterThemMatchCharacterByCharacter) {
    std::string large;
    std::vector<std::string> small;
    for (int first = 0; first < 256; ++first) {
        std::string all;
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            all += pair + "a";
            large += "x" + pair + "y\x88" + pair + pair + "\x95";
        }
        small.push_back(all);
    }
    while (large.size() < (std::size_t{1} << 20)) large += "pad \x82\xa0";
    // A lead byte that ends the text has no byte after it.
    large += "\x88";
    const std::string converted = Cp932ToUtf8(large), expected = CharacterByCharacter(large);
    const auto [at, _] = std::mismatch(converted.begin(), converted.end(), expected.begin(), expected.end());
    ASSERT_EQ(converted, expected) << "first difference at output byte " << at - converted.begin();
    for (const std::string& text : small) ASSERT_EQ(Cp932ToUtf8(text), CharacterByCharacter(text)) << test::Hex(text);
    for (const std::string& text : {std::string("\x81"), std::string("a\xA0"), std::string("\xFF\xFE")})
        EXPECT_EQ(test::Hex(Cp932ToUtf8(text)), test::Hex(CharacterByCharacter(text)));
}

// Threads converting at the same time each get the whole of their own text, a refused character in
// one text leaving nothing behind for the next.
TEST(Cp932, ThreadsConvertSideBySide) {
    const CodecCase cases[] = {
        {"parts", "\x95\x94\x95\x69", "部品"},
        {"refused then kana", "\xA0\xB6\xC5", "\xEF\xBF\xBDｶﾅ"},
        {"lone lead", "x\x81", "x\xEF\xBF\xBD"},
    };
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round) {
                const CodecCase& c = cases[(t + static_cast<std::size_t>(round)) % std::size(cases)];
                if (Cp932ToUtf8(c.cp932) != c.utf8) failures[t] += std::string(c.name) + " to UTF-8; ";
                const std::string back = Utf8ToCp932("\xF0\x9F\x98\x80" + std::string("部品"));
                if (back != "?\x95\x94\x95\x69") failures[t] += "to CP932; ";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

TEST(Utf16, RoundTripsAndRepairs) {
    const std::string text = "部品 a\\～😀";
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 8u);  // the emoji takes a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide), text);

    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\xFFFD");            // truncated sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\xFFFD\xFFFD");  // overlong form
}

}  // namespace
}  // namespace tallisk::platform
