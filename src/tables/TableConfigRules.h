#pragma once
// The plain decisions of the display settings dialog of table parts: the texts of its lists, which
// controls a display type uses, the pure colours of the colour boxes, the room kept for shown
// scales, the limits of its numbers and the preview's scale.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

struct TTableDisplay;

// The column and row lists: start "D0".."Dn-1" / "0".."n-1"; end "最後" first; the name column
// "なし" first; the selection column "なし" then "D<i> > 0".
std::vector<std::string> ColumnStartItems(std::int32_t columns);
std::vector<std::string> ColumnEndItems(std::int32_t columns);
std::vector<std::string> RowStartItems(std::int32_t rows);
std::vector<std::string> RowEndItems(std::int32_t rows);
std::vector<std::string> ColumnNameItems(std::int32_t columns);
std::vector<std::string> SelectColumnItems(std::int32_t columns);

// An end index (0 = "最後") that is not past its start index moves to just past it.
std::int32_t AdjustedEndIndex(std::int32_t startIndex, std::int32_t endIndex);

// The six line styles, the background lists and the image list.
const std::vector<std::string>& LineStyleItems();
std::vector<std::string> BackgroundItems(const std::vector<std::string>& childNames);
std::vector<std::string> ImageItems(const std::vector<std::string>& childNames);

// What changes with the display type: the line list's label and items, the captions of the Y
// scale's two hide boxes and the X scale's alignment items.
struct TTypeCaptions {
    std::string lineLabel;
    std::vector<std::string> lineItems;
    std::string hideScale;
    std::string hideLattice;
    std::vector<std::string> xAlignItems;
};
TTypeCaptions CaptionsForType(std::int32_t disptype);

// The controls whose use depends on the display type.
enum class TTypeControl {
    ColumnName,
    ChangeColor1,
    ChangeColor2,
    LineWidth,
    ImageSize,
    XInnerScale,
    XHideScale,
    YInnerScale,
    XHideLattice,
    YHideScale,
    YHideLattice,
    LineColorEnd,
    XScaleAlign,
    YScaleAlign,
    YScaleFormat,
    XScaleFormat,
    Stack,
    HorzDisp,
    XMin,
    XMax,
    XInc,
    XAxisPos,
    YMin,
    YMax,
    YInc,
    YAxisPos,
};
bool ControlEnabled(TTypeControl control, std::int32_t disptype);

// Display positions 0..100 become 10..90 where a chart shows a scale, so the scale has room.
void KeepScaleRoom(TTableDisplay& display);

// The signed byte fields take -128..127 whatever the up-down offers.
std::int8_t ClampToSignedByte(std::int32_t value);

// The preview shows the whole part centred: part pixels per preview pixel, and whether it draws
// with nearest-pixel sampling (an enlargement) rather than bilinear.
struct TPreviewScale {
    double partPerPreview = 1.0;
    bool nearest = true;
};
TPreviewScale PreviewScale(std::int32_t partWidth, std::int32_t partHeight, std::int32_t width,
                           std::int32_t height);

}  // namespace tallisk
