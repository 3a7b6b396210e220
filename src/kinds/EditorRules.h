#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

// Values, clamps, layouts and hint texts that the text editor window and the text part dialogs
// decide; the Qt forms only carry them out, so everything here is tested without a display.

namespace tallisk {

// A control's hint: a short title and an explanation, shown as two lines.
struct ControlHint {
    const char* control;
    const char* title;  // empty: the hint is the explanation alone
    const char* explanation;
};
std::string HintText(const ControlHint& hint);
// The hint of the named control in a table; empty when the table has none.
std::string HintOf(const std::vector<ControlHint>& table, const std::string& control);

// The decimal integer at the start of a typed box text (blanks and one sign allowed), held to the
// int32 range; 0 when the text does not start with a number.
std::int32_t LeadingInteger(const std::string& text);

// The pixel colour 0x00RRGGBB of colour-box entry 0..7 (bit 0 red, bit 1 green, bit 2 blue).
std::uint32_t ColorComboColor(int entry);

// A layout length: the display percentage × n / 100 in integer arithmetic.
constexpr std::int32_t Scaled(std::int32_t percent, std::int32_t n) { return percent * n / 100; }

// ---- The text editor window ----

// The size of the window when it is first shown.
void TextEditFirstSize(std::int32_t percent, std::int32_t& width, std::int32_t& height);

// The window's top-left corner beside the anchor rectangle (the edited part on the screen), inside
// a work area of workWidth × workHeight: centred below, else above, else at the right or left.
void PlaceTextEdit(const IntRect& anchor, std::int32_t width, std::int32_t height, std::int32_t workWidth,
                   std::int32_t workHeight, std::int32_t percent, std::int32_t& x, std::int32_t& y);

// Left edges of the OK and calculation buttons for a client width.
void TextEditButtonsX(std::int32_t clientWidth, std::int32_t okWidth, std::int32_t calcWidth,
                      std::int32_t percent, std::int32_t& okX, std::int32_t& calcX);

// The tool panel: its height and the places of its right-hand group, which moves into a second row
// when the client is narrow.
struct ToolPanelPlace {
    const char* control;
    std::int32_t x, y;
};
struct ToolPanelLayout {
    std::int32_t panelHeight = 0;
    std::vector<ToolPanelPlace> places;
};
ToolPanelLayout TextEditToolLayout(std::int32_t clientWidth, std::int32_t percent);

// The window rectangle while the status-bar grip is dragged: the left or right edge and the bottom
// edge follow the cursor's movement since the press.
IntRect GripDragRect(const IntRect& atPress, bool leftSide, std::int32_t dx, std::int32_t dy);

// The hints of the editor's controls; the clear button's depends on default-attributes mode.
const std::vector<ControlHint>& TextEditHints();
ControlHint ClearAttributesHint(bool defaultAttributesMode);

// The caption: the mode or the part's path, then the caret's line and column counted from 1.
std::string TextEditCaption(bool defaultAttributesMode, bool hasTarget, const std::string& targetPath,
                            std::int32_t line, std::int32_t column);

// The size box's items and the sizes the size keys step to.
std::vector<std::string> FontSizeItems();
std::int32_t LargerFontSize(std::int32_t size);
std::int32_t SmallerFontSize(std::int32_t size);

// Where a text typed on an empty spot of the board goes: the pointer in view pixels through the
// view transform, held inside the board (to 80 % of its half size on an on-board tool button).
// The part's X is x and its Y is -y.
void NewTextPartPosition(std::int32_t px, std::int32_t py, double offsetX, double offsetY, double scaleX,
                         double scaleY, double boardWidth, double boardHeight, bool onToolButton, double& x,
                         double& y);

// A text that holds no character above U+001F (empty, or only line breaks and tabs): such a part is
// removed when its edit ends in run mode.
bool IsBlankText(const std::string& utf8);

// How the part is resized after its text was measured: with automatic size to the measured
// rectangle, without it only growing.  Returns false when the size stays.
bool TextPartResizeRect(bool autoSize, const IntRect& measured, std::int32_t width, std::int32_t height,
                        IntRect& result);

}  // namespace tallisk
