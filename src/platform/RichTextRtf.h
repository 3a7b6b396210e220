#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RichText.h"

namespace tallisk::platform {

// The most nested groups the reader follows; deeper input is refused.
inline constexpr std::int32_t kRtfMaxDepth = 128;
// The most font and colour table entries kept; later entries are read and dropped.
inline constexpr std::int32_t kRtfMaxTableEntries = 1024;

// The input starts like RTF ("{\rtf", blanks before it allowed).
bool LooksLikeRtf(std::string_view bytes);

// Reads the RTF a rich edit writes (font and colour tables, character attributes, paragraph
// alignment and tab stops, \u and \'hh characters) into the document, replacing its content and
// tab stops; everything else of RTF is skipped.  False, with the document emptied, for input that is no RTF,
// nests deeper than kRtfMaxDepth or holds more than RichDocument::kMaxLength characters.
bool LoadRtf(std::string_view bytes, RichDocument& doc);

// The document as RTF that LoadRtf reads back to the same characters, attributes, alignment and
// tab stops.
std::string SaveRtf(const RichDocument& doc);

}  // namespace tallisk::platform
