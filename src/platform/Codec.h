#pragma once
#include <string>
#include <string_view>

namespace tallisk::platform {

// Text inside the program is UTF-8.  UTF-16 comes from old records; CP932 (the Japanese system
// code page, which maps U+FF5E and U+005C differently from plain Shift-JIS) from fixed-width
// fields and exported text.  Undecodable input becomes U+FFFD; characters that CP932 cannot hold
// become '?'.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// Decodes one UTF-8 character at `pos`; returns its code point (U+FFFD when malformed) and
// advances `pos` past it (by one byte when malformed).
char32_t DecodeUtf8(std::string_view utf8, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tallisk::platform
