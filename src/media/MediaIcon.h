#pragma once
// The speaker and note icons of sound and MIDI parts: a share icon doubled to 64 x 64, tinted while
// the part animates, scaled to the part's size and drawn through the part's transform.
#include <cstdint>
#include <functional>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

class TImg;
class TObj;

// `tint` changes the 64 x 64 icon in place when the part's dispanim or loopanim is set.
void DrawMediaIcon(const TObj& part, int stoppedIcon, int playingIcon, const std::function<void(TImg&)>& tint,
                   TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha);

// The speed factor (4096 = normal) of a part's angle: turning clockwise speeds up, counter-clockwise
// slows down, half a turn doubling or halving.  At least 1.
std::int32_t SpeedFactorOfAngle(double angle);
// The pan 0..200 (100 = centre) of a part: its position across the board when mirrored vertically.
std::int32_t PanOfPart(const TObj& part);

}  // namespace tallisk
