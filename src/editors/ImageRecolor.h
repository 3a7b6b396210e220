#pragma once
// Recolouring a picture by the hue, saturation and brightness difference of two colours, its
// average colour and alpha, and rescaling its alpha to a wanted average.  Pixels are 0xAARRGGBB;
// a pixel is visible when its alpha is not 0.
#include <cstdint>
#include <optional>

namespace tallisk {

class TImg;

// Writes into `output` the colours of `reference` moved from colour `from` to colour `to`, keeping
// the output's own alpha.  With `oneColour` every pixel takes `to`'s hue.  Greys and black take
// `from`'s hue (and black its saturation), so a black-and-white picture is coloured.  False, and
// nothing written, when the two pictures differ in size.
bool RecolorPixels(const TImg& reference, TImg& output, std::uint32_t from, std::uint32_t to, bool oneColour);

// The average colour of the visible pixels among the first `limit` (all when negative); none when
// no pixel there is visible.
std::optional<std::uint32_t> AverageVisibleColor(const TImg& image, std::int64_t limit = -1);
// The average alpha of the visible pixels, 0 when none is visible.
std::int32_t AverageVisibleAlpha(const TImg& image);

// The factor that scales the reference's alphas to the wanted average `wanted` (0..255), with
// pixels that reach 255 leaving the rest of the difference to the others.
double OpacityFactor(const TImg& reference, std::int32_t wanted);
// `target` keeps its colours and takes the reference's alpha scaled to the average `wanted`;
// visible pixels stay visible with at least `minVisible`.  False, and nothing changed, when the
// two pictures differ in size.
bool ApplyOpacity(const TImg& reference, TImg& target, std::int32_t wanted, std::int32_t minVisible);

}  // namespace tallisk
