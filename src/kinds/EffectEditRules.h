#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kinds/EditorRules.h"

// What the effect dialog decides: its lists, the labels, ranges and reset values of each colour
// change and transform kind, the preview zoom, the first tab's reset, and its hints.

namespace tallisk {

class TEffect;

std::vector<std::string> ShadowAngleItems();
std::vector<std::string> ShadowLenItems();
std::vector<std::string> ShadowDrawRateItems();
std::vector<std::string> FrameWidthItems();  // outer and inner width, blur
std::vector<std::string> FrameLightItems();
std::vector<std::string> ShadeRItems();
std::vector<std::string> ShadeRateItems();
std::vector<std::string> ColorTypeItems();
std::vector<std::string> TransTypeItems();
std::vector<std::string> ZoomItems();
std::vector<std::string> EffectTabCaptions();

// The four track bars of a colour change or transform kind.
struct EffectParamBars {
    const char* labels[4];
    std::int32_t min[4];
    std::int32_t max[4];
    std::int32_t reset[4];
};
// False for a kind outside the lists.
bool ColorParamBars(std::int32_t kind, EffectParamBars& bars);
bool TransParamBars(std::int32_t kind, EffectParamBars& bars);
// A stored parameter as a track-bar position: truncated, held to the bar's range.
std::int32_t BarPosition(double stored, std::int32_t min, std::int32_t max);

// The preview zoom when the dialog opens: the fit of the part into the preview box, truncated to
// hundredths, held to 0.01..5.
double OpeningZoom(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t partWidth,
                   std::int32_t partHeight);
// The zoom after the zoom list picks entry `index` (0 standard, 1 double...): the current zoom,
// capped by the height fit, times index + 1, held to 0.01..5.
double ZoomAfterSelect(double zoom, std::int32_t index, std::int32_t clientHeight, std::int32_t partHeight);
// The preview control's left (or top) edge: centred when it is narrower than the box, else
// following the scroll position.
std::int32_t PreviewOffset(std::int32_t clientLength, std::int32_t controlLength, std::int32_t scroll);

// The first tab's settings set back to their reset values (the reset button).
void ResetFirstTab(TEffect& effect);

// The checkerboard behind the preview: 8 × 8 squares, the top-left one light grey.
std::uint32_t CheckerPixel(std::int32_t x, std::int32_t y);

const std::vector<ControlHint>& EffectEditHints();
// The form's own hint for a text part, and for any other part (which closes the dialog).
const char* EffectFormHint(bool textPart);
std::string EffectCaption(const std::string& partName);

}  // namespace tallisk
