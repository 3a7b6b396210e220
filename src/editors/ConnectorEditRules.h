#pragma once
// The rules of the connector and figure-point editor that need no widgets: its list lines and
// position presets, how a typed position reads, the kind list's order, the arrow-key steps, the
// drag and the preview's pick.  Positions are shown with y upward and stored with y downward.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

struct TEditPoint {
    double x = 0;
    double y = 0;
};

// The y a position box shows for a stored y (tiny values show as 0).
double ShownY(double storedY);
// "x,y" with one decimal each, y shown upward.
std::string PositionText(double x, double storedY);
// A typed position as stored: the number before the first comma is x, the one after it the shown
// y; without a comma x is 0 and the whole text is y.  Whatever follows a number is ignored.
TEditPoint ReadPositionText(const std::string& text);
// A typed radius: its number truncated toward zero.
std::int32_t ReadRadiusText(const std::string& text);

// The connector list's line: index, position, radius, the kind's tag and the bound variable's name.
std::string ConnectorLine(std::int32_t index, double x, double storedY, std::int32_t radius,
                          std::uint8_t kind, const std::string& variable);
// The point list's line of a figure point.
std::string FigurePointLine(std::int32_t index, double x, double storedY, std::uint8_t kind);

// The position box's presets of a part of that size: empty, centre, left, right, above, below.
std::vector<std::string> ConnectorPresets(std::int32_t width, std::int32_t height);
// Figure mode's presets: empty and the centre.
std::vector<std::string> FigurePointPresets();

// The kind list in connector mode, by position, and the way between kinds and positions: a kind
// outside the list shows position 1; no position gives kind 2.
std::vector<std::string> ConnectorKindEntries();
std::int32_t KindListPosition(std::uint8_t kind);
std::uint8_t KindAtListPosition(std::int32_t position);
// Figure mode's kind list: move, line and arc points.
std::vector<std::string> FigurePointKindEntries();

enum class TEditArrow : std::int8_t { Left, Right, Up, Down };
// An arrow key's whole-unit step of a shown position (y upward): to the next whole number in the
// key's direction.
TEditPoint StepShownPosition(TEditPoint shown, TEditArrow arrow);

// Where a drag starts from: the element's position on the nearest half.
double DragStart(double value);
// The element's position while dragging by (dx, dy) preview pixels at s board units per pixel:
// the part moves under the pointer, so the element goes the other way.
TEditPoint DragPosition(TEditPoint start, std::int32_t dx, std::int32_t dy, double scale);

// The element nearest to a part point (the first of equal distances); -1 for an empty list.
std::int32_t NearestElement(const std::vector<TEditPoint>& elements, TEditPoint at);

// Board units per preview pixel for content bounds of that size (24 added on every side) shown in
// a client area of that size.
double PreviewScale(std::int64_t boundsWidth, std::int64_t boundsHeight, std::int32_t clientWidth,
                    std::int32_t clientHeight);
// The centre cross's pixel: half way toward green, opaque.
std::uint32_t CrossPixel(std::uint32_t pixel);

}  // namespace tallisk
