#pragma once
#include <string_view>

namespace tallisk {

// How the language compares keywords, function names, system variables and variable names:
// without regard to case, also for the full-width Latin, Latin-1, Greek and Cyrillic letters that
// a Japanese user may type.  Other characters compare by code point; a malformed UTF-8 byte
// compares as itself.  Returns <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);

inline bool SameTextNoCase(std::string_view a, std::string_view b) { return CompareTextNoCase(a, b) == 0; }

}  // namespace tallisk
