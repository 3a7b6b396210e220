#pragma once
// Whole-plane operations on layer buffers that several engine units share.
#include <cstdint>

#include "imaging/Rect.h"

namespace tallisk {

// The smallest rectangle (right and bottom one past) holding every byte that differs between two
// planes of width x height; empty when they are equal.  Rows are compared as blocks first.
IntRect DifferingRect(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width, std::int32_t height);

// Copies the rectangle's bytes from one plane to another of the same width.
void CopyPlaneRect(const std::uint8_t* from, std::uint8_t* to, std::int32_t width, const IntRect& rect);

// The rectangle's bytes row by row, and the way back.
void ReadPlaneRect(const std::uint8_t* plane, std::int32_t width, const IntRect& rect, std::uint8_t* out);
void WritePlaneRect(std::uint8_t* plane, std::int32_t width, const IntRect& rect, const std::uint8_t* in);

// The scan-line fill on a byte mask: every cell of value 1 reachable from (x, y) becomes 2.  The
// number of cells changed.
std::int64_t FloodFillMask(std::uint8_t* mask, std::int32_t width, std::int32_t height, std::int32_t x,
                           std::int32_t y);

// Every pixel inside `window` whose bit 1 is set gives itself and its eight neighbours bit 2; other
// bits stay.  The window lies at least one pixel inside the plane on every side.  True when a pixel
// of the window had bit 1.
bool MarkWrittenNeighbours(std::uint8_t* plane, std::int32_t width, const IntRect& window);

// The rectangle clipped to a width x height plane.
IntRect ClipToPlane(const IntRect& r, std::int32_t width, std::int32_t height);

}  // namespace tallisk
