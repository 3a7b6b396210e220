#pragma once
// The property keywords of table and graph parts.  "@Set" and "@Get" accept them silently on
// parts of other kinds, so the machine knows them without the table parts; the table parts look
// their keywords up here too.
#include <cstdint>
#include <string_view>

namespace tallisk {

// How many keywords there are.
inline constexpr std::int32_t TableKeywordCount = 82;

// The slot 0..81 of the keyword in the sorted keyword list, letter case ignored; -1 when unknown.
std::int32_t FindTableKeyword(std::string_view keyword);

}  // namespace tallisk
