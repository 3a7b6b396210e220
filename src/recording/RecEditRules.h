#pragma once
// The plain decisions of the record editor: the playback speed in percent and the angle that
// stores it, the speed box's text, and where a build warning lies in the record text.
#include <cstdint>
#include <string>

namespace tallisk {

// The angle a record part takes for playback at `percent` (0 stops it); 100 keeps `angle`, held to
// -2π..2π.
double AngleForSpeed(std::int32_t percent, double angle);
// The number at the start of the speed box's text, 0..99999.
std::int32_t SpeedFromText(const std::string& text);
// "100:標準", "75:低速", "250:高速".
std::string SpeedText(std::int32_t percent);

// The character offset (carriage returns not counted) of line `line`, column `column` (both
// from 1) in `text`.
std::int32_t TextOffsetOf(const std::string& text, std::int32_t line, std::int32_t column);
// The line and column a warning names: the numbers after its first "(" and the following ",";
// false when it names none.
bool WarningPosition(const std::string& warning, std::int32_t& line, std::int32_t& column);

}  // namespace tallisk
