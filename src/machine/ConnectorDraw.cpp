// Painting a connector: a translucent disc with a red anti-aliased rim and a red stroke whose
// direction tells the kind, rasterised straight into the image's pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/Image.h"
#include "machine/ConnectorGeometry.h"
#include "parts/Connector.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kRimColour = 0xC0FF0000;
constexpr std::uint32_t kLightFill = 0x40FFFFFF;
constexpr std::uint32_t kDarkFill = 0x40000000;
// Radii beyond this are not drawn larger: the square would not fit the int32 board range.
constexpr double kMaxRadius = 1 << 20;

// `colour`'s channels with alpha `a` over `pixel` (straight alpha).
std::uint32_t Blend(std::uint32_t colour, std::uint32_t a, std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    const std::uint32_t k = (255 - a) * alpha / 255;
    const std::uint32_t t = a + k;
    if (t == 0) return pixel;
    const std::uint32_t h = t / 2;
    auto channel = [&](int shift) {
        const std::uint32_t c = colour >> shift & 0xFF;
        const std::uint32_t p = pixel >> shift & 0xFF;
        return (c * a + p * k + h) / t << shift;
    };
    return std::max(a, alpha) << 24 | channel(16) | channel(8) | channel(0);
}

bool OnStroke(std::uint8_t kind, std::int64_t dx, std::int64_t dy) {
    switch (kind) {
        case ConnectAuto:
        case ConnectFixed:
            return dy == dx;
        case Deform:
            return dy == 0;
        case DeformRotate:
            return dx == 0;
        case FixInput:
        case FixOutput:
            return dx == -dy;
        default:
            return false;
    }
}

std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A centre coordinate, rounded, held where the square stays inside the int32 range.
std::int64_t RoundCentre(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::floor(v + 0.5), -4.0e9, 4.0e9));
}

}  // namespace

IntRect DrawConnector(const TConnector& q, TImg* image, const TObjMatrix& transform, double viewScale) {
    const double scaled = std::trunc(q.Radius * viewScale);
    const std::int64_t r =
        std::isnan(scaled) ? 0 : static_cast<std::int64_t>(std::clamp(scaled, 0.0, kMaxRadius));
    const std::int64_t cx = RoundCentre(transform.ForwardX(q.RelX, q.RelY));
    const std::int64_t cy = RoundCentre(transform.ForwardY(q.RelX, q.RelY));
    const IntRect square{ClampToInt32(cx - r), ClampToInt32(cy - r), ClampToInt32(cx + r + 1),
                         ClampToInt32(cy + r + 1)};
    if (!image) return square;
    const IntRect place = image->PlaceRect;
    const IntRect clipped = Intersect(square, place);
    if (clipped.IsEmpty() || !image->HasBuffer()) return {};

    const std::uint32_t fill = q.Kind == FixOutput ? kDarkFill : kLightFill;
    const std::int64_t inner = r * r;
    const std::int64_t outer = (r + 1) * (r + 1);
    const std::int64_t band = (r - 1) * (r - 1);
    const auto rd = static_cast<double>(r);
    for (std::int32_t y = clipped.top; y < clipped.bottom; ++y) {
        std::uint32_t* row = image->Row(y - place.top);
        const std::int64_t dy = y - cy;
        for (std::int32_t x = clipped.left; x < clipped.right; ++x) {
            const std::int64_t dx = x - cx;
            const std::int64_t d2 = dx * dx + dy * dy;
            if (d2 >= outer) continue;
            std::uint32_t& pixel = row[x - place.left];
            const std::uint32_t before = pixel;
            const bool inside = d2 < inner;
            if (inside) pixel = Blend(fill, fill >> 24, before);
            std::int64_t c;
            if (inside && OnStroke(q.Kind, dx, dy)) {
                c = 255;
            } else if (inside) {
                if (q.Kind == FixOutput || d2 < band) {
                    c = 0;
                } else {
                    c = static_cast<std::int64_t>(255 - (rd - std::sqrt(static_cast<double>(d2))) * 255);
                }
            } else {
                c = static_cast<std::int64_t>(255 - (std::sqrt(static_cast<double>(d2)) - rd) * 255);
            }
            if (c > 255 || c < 0) c = 255;
            if (c == 0) continue;
            // The rim goes over the pixel as it was, replacing the fill where both fall.
            const auto a = static_cast<std::uint32_t>(192 * c / 255);
            if (a != 0) pixel = Blend(kRimColour, a, before);
        }
    }
    return clipped;
}

}  // namespace tallisk
