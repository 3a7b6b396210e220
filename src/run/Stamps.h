#pragma once
// "@Draw" stamps: requests of scripts to print a part into the current page's drawing layer,
// collected during a run step and applied at its end, and the rendered pictures of stamped parts
// kept until the part changes.
#include <cstdint>
#include <memory>

#include "imaging/Image.h"

namespace tallisk {

class TObj;

// One pending stamp: the part, its position in the frame of the part's parent (Y up) and the
// alpha (1..255 paints, below 0 erases under the part's visible pixels, 0 wipes its box).
struct TDrawStamp {
    TObj* Part = nullptr;
    double X = 0;
    double Y = 0;
    std::int32_t Alpha = 255;
};

// A part rendered alone at the layer's scale, its placement rectangle centred on (0, 0).
struct TStampImage {
    TObj* Part = nullptr;
    std::unique_ptr<TImg> Image;
};

inline constexpr std::size_t kMaxDrawStamps = 10;
inline constexpr std::size_t kMaxStampImages = 10;

}  // namespace tallisk
