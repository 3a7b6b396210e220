#pragma once
// Small part operations that the cuts and the part makers of the board tools share.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TImg;
class TObj;

// A part of a cut with how it lies in the region (TPartCoverage).
struct TCutCandidate {
    TObj* Part = nullptr;
    std::int32_t Coverage = 0;
};

// The parts placed on the part's current page, bottom of the stacking order first.
std::vector<TObj*> PlacedOnCurrentPage(const TObj& part);
// The drag mode (low nibble of the drag byte).
std::int32_t DragModeOf(const TObj& part);
// A new image part under `parent` on its current page, named from `name` (made unique), sized
// as the picture and showing it on page 0.
TObj& NewImagePart(TObj& parent, const std::string& name, const TImg& picture);
// Sets the drag mode, keeping the drag byte's high nibble clear.
void SetDragMode(TObj& part, std::int32_t mode);
// Bit 0x10 of the first settings byte: the current image page comes first among the part's files.
void MarkImagePageFirst(TObj& part);
// A new part made by the board tools joins the run: prepared, put on its page, activated.
void TakeIntoRun(TObj& part);
// The board document's background colour (0x00RRGGBB).
std::uint32_t DocumentBackground(const TObj& part);
// The transparent-pen tint: covers the visible pixels of `mask` with `colour` at `opacity`,
// weighted by the mask's alpha.
void TintByMask(TImg& image, const TImg& mask, std::uint32_t colour, std::int32_t opacity);

// Bakes the part's scale (`scale`) or turn into its size, reported as code 61 for undo.
void BakePart(TObj& part, bool scale);

// The separate groups of set pixels of a width x height picture on a grid of 4 x 4 pixel cells:
// a cell holding a set pixel reaches the cells within `reach` (row offset d reaches columns
// -reach[|d|]..reach[|d|]), and reached cells that touch form one group.  Each group's pixel box;
// `labels` the group number (from 1) of each cell, the grid bordered by two cells.
std::vector<IntRect> PixelGroups(std::int32_t width, std::int32_t height,
                                 const std::function<bool(std::int32_t, std::int32_t)>& isSet,
                                 std::span<const std::int32_t> reach, std::vector<std::int32_t>& labels);

// The opacity of a hide or transparent pen's size code 0..7.
std::int32_t CoverOpacity(std::int32_t penSize);
// The separate drawings of a layer, grouped on a grid of 4 x 4 cells (drawings up to 8 empty cells
// apart join): each group's box of drawn pixels (empty when it holds none), and per grid cell
// ((width / 4 + 4) cells a row, a border of two) the group's number from 1, 0 outside every group.
std::vector<IntRect> DrawingGroups(const std::uint8_t* layer, std::int32_t width, std::int32_t height,
                                   std::vector<std::int32_t>& labels);

}  // namespace tallisk
