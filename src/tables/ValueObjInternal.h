#pragma once
// Helpers the value-part worker's units share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

class TObj;
class TTextObjData;
class TTableObjData;
struct TPlacement;

namespace value_parts {

TTextObjData* TextData(TObj& part);
// A text part's plain text; other parts' text property.
std::string PartText(TObj& part);
// Sets and shows a text part's text (font size -1 keeps the size).
void SetPartText(TObj& part, const std::string& text, std::int32_t fontSize);
// The table settings of made value parts: font size (before and after the grid), grid, frame,
// text colour.
void SetupTable(TObj& part, double fontSize, std::int32_t cols, std::int32_t rows, std::int32_t colour);
// A display property on every display of a table part.
void SetDisplays(TObj& part, const char* keyword, const std::string& value);
// The first display's button edge, 10 without a display.
std::int32_t ButtonEdge(TObj& part);
bool BeginsWith(const std::string& text, const char* prefix);
// The name without its "@@" or "@" prefix, trimmed.
std::string WithoutPrefix(const std::string& name);
TPlacement* PlacementOn(TObj& parent, TObj& child);
// The parts placed on the parent's current page, bottom first.
std::vector<TObj*> CurrentPageParts(TObj& parent);
std::size_t CharCount(std::string_view text);
// A font size below 1 or wider than the board becomes 20.
std::int32_t SafeFontSize(std::int32_t size, const TObj& part);

}  // namespace value_parts
}  // namespace tallisk
