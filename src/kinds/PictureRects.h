#pragma once
// The rectangles of a picture of a part drawn through the part's transform: which pixels of the
// picture can reach a target rectangle, and which target pixels they cover.
#include <cstdint>

#include "imaging/Rect.h"

namespace tallisk {

struct TObjMatrix;

// A rectangle moved by (dx, dy), kept well inside the int32 range.
IntRect Shifted(const IntRect& r, std::int64_t dx, std::int64_t dy);
// A placement offset rounded to whole pixels, kept well inside the int32 range.
std::int64_t RoundShift(double v);

// True when the first matrix only moves by whole pixels (the picture is copied, not resampled).
bool IsWholePixelShift(const TObjMatrix& transform);
// True when the first matrix's linear part is the identity.
bool HasIdentityLinearPart(const TObjMatrix& transform);

// For a w x h picture (top-left based pixels, centred on the part's origin) drawn into the target
// rectangle `target`: the picture rectangle that can reach it (its corners mapped, one pixel more
// at the low sides and two at the high ones) and the target rectangle that rectangle covers (one
// pixel more on every side), each clipped.  False when either is empty or not finite.
bool TransformedDrawRects(const IntRect& target, const TObjMatrix& transform, std::int32_t w, std::int32_t h,
                          IntRect& source, IntRect& dest);

}  // namespace tallisk
