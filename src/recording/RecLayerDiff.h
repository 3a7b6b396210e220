#pragma once
// Writing a pen-layer change (a blob of kind 7: the changed bytes of the layer, row by row, at the
// layer size it was recorded with) back into a page layer: for playback and received drawing
// (ApplyLayerDiff) and for undo and redo (ExchangeLayerDiff, which swaps the blob's bytes with the
// layer's).  A layer of another size is resampled; a record part nested in another part writes its
// strokes through that part's transform.
#include <cstdint>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TRecObjData;
class TRecArrayData;

// A region of recorded pixels as w x h pixel bytes followed by w x h mask bytes (1: the pixel
// comes from a run).
struct TLayerWork {
    IntRect region;
    std::vector<std::uint8_t> bytes;
    std::int32_t Width() const { return region.Width(); }
    std::int32_t Height() const { return region.Height(); }
    std::uint8_t* Pixels() { return bytes.data(); }
    std::uint8_t* Mask() { return bytes.data() + static_cast<std::size_t>(Width()) * Height(); }
};

// The 2 x 2 kernel of the layer bytes: top-left, top-right, bottom-left, bottom-right at the
// fractions fx and fy in sixteenths.
std::uint8_t BlendLayerBytes(std::uint8_t tl, std::uint8_t tr, std::uint8_t bl, std::uint8_t br,
                             std::int32_t fx, std::int32_t fy);

void ApplyLayerDiff(TRecObjData& r, std::int32_t page, TRecArrayData& blob);
void ExchangeLayerDiff(TRecObjData& r, std::int32_t page, TRecArrayData& blob);
// The layer (dw x dh) resampled to recorded pixels (rw x rh) over the region; empty when the
// region is empty.
TLayerWork SampleLayerRegion(const std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::int32_t rw,
                             std::int32_t rh, const IntRect& region);
void ResampleLayerRegion(const std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::int32_t rw,
                         std::int32_t rh, TLayerWork& work);
// Writes the masked work buffer into the layer at the layer's size (the changed map and the
// drawn-area map get 1 where written; either may be null).
void WriteScaledRegion(std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::uint8_t* changed,
                       std::uint8_t* drawn, std::int32_t rw, std::int32_t rh, TLayerWork& work);
// The same through the transform of the record part's parent; returns the written rectangle in
// layer pixels.
IntRect WriteTransformedRegion(TRecObjData& r, std::uint8_t* layer, std::int32_t dw, std::int32_t dh,
                               std::uint8_t* changed, std::int32_t rw, std::int32_t rh, TLayerWork& work);
// Resamples the recorder's layer snapshot and its drawn-area map to a new size.
void ResampleSnapshot(TRecObjData& r, std::int32_t width, std::int32_t height);

}  // namespace tallisk
