#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kinds/EditorRules.h"

// What the text frame and background dialog decides: its lists, how typed values are read and
// held, when a page setting is in use, and its hints.

namespace tallisk {

struct TTextBkColorData;

std::vector<std::string> BkRateItems();     // background and text transparency
std::vector<std::string> ShortRateItems();  // shadow and frame transparency
std::vector<std::string> ShadowLengthItems();
std::vector<std::string> FrameLineSizeItems();
std::vector<std::string> FrameCornerItems();
std::vector<std::string> MarginItems();
std::vector<std::string> FrameTypeItems();
// The ten-character sample pattern of frame style 1..11 ("*" black, "_" nothing, digit d grey of
// level d × 50); empty for other styles.
std::string FrameTypePattern(int style);

// A typed transparency held to 0..255; `text` is rewritten when the value changed.
std::int32_t ClampRateText(std::string& text);
// A typed width or margin: a "%" value outside 0..10000 drops its sign and stays as pixels.
void FixSizeText(std::string& text);
// The value stored for a typed margin: pixels, or 0x1000000 + percent for a percentage.
std::int32_t MarginValue(const std::string& text);
// The text shown for a stored margin.
std::string MarginText(std::int32_t value);

// Whether a page's record changes how the part looks; a record not in use is dropped on OK.
bool FrameRecordInUse(const TTextBkColorData& record);

const std::vector<ControlHint>& TextBkColorEditHints();

}  // namespace tallisk
