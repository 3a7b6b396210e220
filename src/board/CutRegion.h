#pragma once
// The region plane of a cut and the pixel work on it.  The plane has one byte per layer pixel:
// 0 and 128 inside, 192 and more the drawn border (inside, and a wall for the flood fill), a byte
// whose two low bits are both set outside.  Layer pixels are addressed from the layer's top-left;
// centred layer coordinates from its centre (halves rounded toward zero).
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TImg;
struct TObjMatrix;

inline constexpr std::uint8_t kRegionInside = 0;
inline constexpr std::uint8_t kRegionClosedInside = 0x80;
inline constexpr std::uint8_t kRegionBorder = 0xC0;
inline constexpr std::uint8_t kRegionOutside = 3;

inline bool IsOutsideRegion(std::uint8_t b) { return (b & 3) == 3; }

// A lasso stroke (bytes of 192 on zeros) turned into a region: the outside is flooded from the
// corner away from the stroke's rectangle (`strokeRect` in view pixels: a left or top below 1
// seeds on the far side); rows well above and below the stroke are walled off first.
void BuildLassoRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height,
                      const IntRect& strokeRect);
// Every pixel of the layer rectangle, inclusive on all sides, inside; the rest outside.
void BuildRectRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height, std::int32_t left,
                     std::int32_t top, std::int32_t right, std::int32_t bottom);
// The shape pen's figure: points in tenths of layer pixels, an odd count ending with the figure
// kind (2 rectangle, 3 circle; any other leaves everything outside).
void BuildFigureRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height,
                       const std::vector<std::int32_t>& points);
// The box of the bytes that are not outside (right and bottom one past); empty when none is inside.
IntRect RegionInsideBounds(const std::uint8_t* plane, std::int32_t width, std::int32_t height);
// No outside byte in the (2 r + 1)-square around (x, y) within `clip` (layer pixels).
bool RegionInteriorAt(const std::uint8_t* plane, std::int32_t width, const IntRect& clip, std::int32_t x,
                      std::int32_t y, std::int32_t r);

// Moves the canvas pixels inside the region into a new image and clears them on the canvas.  The
// canvas is placed in output pixels centred on the page; one output pixel covers kx by ky layer
// pixels.  With `crop` the result is the box of what was taken (grown toward 16 x 16 where the
// canvas allows), else the whole canvas.  Transparent pixels of the result take `background` as
// their colour so that smoothing blends toward the page.  Null when nothing was taken.
std::unique_ptr<TImg> ExtractCutPiece(const std::uint8_t* region, std::int32_t layerWidth,
                                      std::int32_t layerHeight, TImg& canvas, double kx, double ky, bool crop,
                                      std::uint32_t background);

// Clears the alpha of a part picture's pixels that lie inside the region, keeping a rim of two
// layer pixels along the region's edge.  `m` maps the picture's place coordinates to centred
// layer coordinates at layer density (its forward rows); `rect` bounds the work in layer pixels.
// With `crop` the result shrinks to its visible pixels (the image stays when none is left).
std::unique_ptr<TImg> EraseCutFromImage(const std::uint8_t* region, std::int32_t layerWidth,
                                        std::int32_t layerHeight, std::unique_ptr<TImg> image,
                                        const IntRect& rect, const TObjMatrix& m, bool crop);

// The drawn layer pixels inside the region over `rect` (layer pixels) as a picture placed on
// `rect`; with `erase`, pixels whose 3 x 3 neighbourhood holds no outside byte leave the layer
// (their flag byte set), so a one-pixel rim stays.  Null when no drawn pixel is inside.
std::unique_ptr<TImg> TakeDrawnPixels(std::uint8_t* layer, std::uint8_t* flags, std::int32_t layerWidth,
                                      std::int32_t layerHeight, const std::uint8_t* region,
                                      const IntRect& rect, bool erase);

// The picture's pixels inside `box`, as a new picture placed on `box`.
std::unique_ptr<TImg> CopyImageRect(const TImg& image, const IntRect& box);

}  // namespace tallisk
