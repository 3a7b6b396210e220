#pragma once
// Pictures that the style kinds (pen and bucket fill) share: their children rendered as a tile or
// tip, the icon they show in part lists, and the small pictures those icons are made from.
#include <cstdint>
#include <memory>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;
struct TObjMatrix;

// Renders the part's current page (its children, not the part itself) into `image` at the view
// scales, with the part's kind, position, angle and alpha set to the given values for the time of
// the rendering and restored afterwards.  Kind 0 keeps the part's own draw out of it.
struct TChildrenPose {
    double X = 0;
    double Y = 0;
    double Angle = 0;
    std::int32_t Alpha = 255;
    bool KeepAngle = false;
    bool KeepAlpha = true;
};
void RenderChildrenPicture(TObj& part, TImg& image, const TChildrenPose& pose, double scaleX, double scaleY);

// Every pixel laid over an opaque background colour (0x00RRGGBB) and made opaque.
void LayOverBackground(TImg& image, std::uint32_t background);

// A 32 x 32 icon: `preview` blended centred at (px, py), then the opaque pixels of `picture`
// whose colour differs from its key pixel, those of the marker colour in `tint`; with `reduced`
// a small black triangle at the bottom right says the preview is shown smaller than it is.  The
// icon is drawn through the transform into the target at the alpha.
struct TIconPicture {
    const TImg* Picture = nullptr;
    std::int32_t KeyX = 0, KeyY = 0;
    std::int32_t MarkX = 0, MarkY = 0;
    std::uint32_t Tint = 0;
};
void DrawKindIcon(TImg& target, const TObjMatrix& transform, std::int32_t alpha, const TImg* preview,
                  std::int32_t px, std::int32_t py, const TIconPicture& picture, bool reduced);

// The pen picture of a pen type: 32 x 32, (0, 31) the transparent key, (12, 20) the tint key.
const TImg& PenTypePicture(std::int32_t penType);
// The bucket picture of a fill mode: 32 x 32, (0, 0) the key, (8, 15) the marker colour.
const TImg& BucketPicture(std::int32_t fillMode);

}  // namespace tallisk
