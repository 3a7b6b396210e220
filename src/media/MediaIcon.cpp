/*
 * Draws the icon of a sound or MIDI part and turns the part's placement into playback values: its
 * angle into a speed factor and its position into a pan.
 */
#include "media/MediaIcon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {

void DrawMediaIcon(const TObj& part, int stoppedIcon, int playingIcon, const std::function<void(TImg&)>& tint,
                   TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) {
    if (alpha <= 0) return;
    TImg icon(64, 64);
    if (!icon.HasBuffer()) return;
    icon.Fill(0);
    if (CursorDM) CursorDM->DrawShareIcon2x(part.PagePos < 1 ? stoppedIcon : playingIcon, icon);
    if (part.Settings.DispAnim() || part.Settings.Bytes[3]) tint(icon);
    const IntRect target = Intersect(clip, image.PlaceRect);
    if (target.IsEmpty()) return;
    // A part at the icon's own size skips the scaled intermediate picture.
    if (part.Width == 64 && part.Height == 64) {
        icon.DrawTransformed(image, target, transform.Inverse(), alpha, 0, 0);
        return;
    }
    const TImg scaled(std::max(part.Width, 1), std::max(part.Height, 1), icon);
    scaled.DrawTransformed(image, target, transform.Inverse(), alpha, 0, 0);
}

std::int32_t SpeedFactorOfAngle(double angle) {
    // Half a turn one way (-pi) gives 2 * 4096 = 8192, half a turn the other way (pi) gives 4096 /
    // 2 = 2048, and both formulas meet at 4096 for angle 0.
    const double f =
        angle <= 0 ? (-angle / std::numbers::pi + 1) * 4096 : 4096 / (angle / std::numbers::pi + 1);
    // Written as a negated test so that NaN also ends up at 1.
    if (!(f >= 1)) return 1;
    return static_cast<std::int32_t>(std::min(f, 2147483647.0));
}

std::int32_t PanOfPart(const TObj& part) {
    if (part.ScaleY >= 0) return 100;
    double x = 0, y = 0;
    part.PointsToAncestor(part.Root, &x, &y, 1);
    const std::int32_t width = part.Root ? part.Root->Width : 0;
    // The part's origin is measured in root coordinates: on a root 799 wide, x = 400 gives 200, 0
    // gives 100 and -400 gives 0. The added 1 keeps the division valid without a root.
    const double p = x * 200 / (width + 1) + 100;
    if (!(p > 0)) return 0;
    return static_cast<std::int32_t>(std::min(p, 200.0));
}

}  // namespace tallisk
