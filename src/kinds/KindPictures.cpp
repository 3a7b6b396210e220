/*
 * Draws the pictures that pen and bucket styles share: their children rendered under a temporary
 * pose, and the list icon built from small art. The pencil and bucket are computed pixel by pixel
 * once and then reused. They carry two reserved colours, a key for "leave out" and a marker for
 * "use the tint", which DrawKindIcon samples from the art at the positions given in TIconPicture.
 * Changing a shape therefore must not move those sample pixels to another colour.
 */
#include "kinds/KindPictures.h"

#include <array>
#include <cmath>

#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kKey = 0xFFFF00FFu;
constexpr std::uint32_t kTintKey = 0xFF808080u;
constexpr std::uint32_t kOutline = 0xFF202020u;

// Puts the part's fields back when the rendering ends, however it ends.
class PoseScope {
public:
    // The old values are saved in the initialiser list, before the body overwrites the part's
    // fields. With a Keep flag set, the part's own angle or alpha stays in force.
    PoseScope(TObj& part, const TChildrenPose& pose)
        : part_(part), kind_(part.Kind), x_(part.X), y_(part.Y), angle_(part.Angle), alpha_(part.Alpha) {
        part.Kind = KindBare;
        part.X = pose.X;
        part.Y = pose.Y;
        if (!pose.KeepAngle) part.Angle = pose.Angle;
        if (!pose.KeepAlpha) part.Alpha = pose.Alpha;
    }
    ~PoseScope() {
        part_.Kind = kind_;
        part_.X = x_;
        part_.Y = y_;
        part_.Angle = angle_;
        part_.Alpha = alpha_;
    }
    PoseScope(const PoseScope&) = delete;
    PoseScope& operator=(const PoseScope&) = delete;

private:
    TObj& part_;
    std::int8_t kind_;
    double x_, y_, angle_;
    std::int32_t alpha_;
};

void Put(TImg& image, std::int32_t x, std::int32_t y, std::uint32_t value) {
    if (x >= 0 && y >= 0 && x < image.Width && y < image.Height) image.Row(y)[x] = value;
}

// A pencil lying from its tip at the bottom left to its end at the top right; its body is the
// tint key, so the icon shows it in the pen's colour.
TImg MakePencil() {
    TImg image(32, 32);
    image.Fill(kKey);
    // Turns the pixel grid by 45 degrees around the tip at (3, 29): along runs up the pencil,
    // across measures the distance from its axis. Pixel (12, 20) has along about 12.7 and across
    // about 0.7, so it lies in the body and holds the tint key.
    const double r = std::sqrt(0.5);
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - 3.0, dy = y + 0.5 - 29.0;
            const double along = (dx - dy) * r;
            const double across = (dx + dy) * r;
            const double a = std::fabs(across);
            std::uint32_t value = kKey;
            if (along >= 7 && along <= 36 && a <= 3.3) {
                value = a > 2.3 || along > 35 ? kOutline : kTintKey;
            } else if (along >= 0 && along < 7 && a <= along * 0.5 + 0.3) {
                value = along < 2.6 ? kTintKey : a > along * 0.5 - 0.7 ? kOutline : 0xFFE8C890u;
            }
            Put(image, x, y, value);
        }
    }
    return image;
}

// A bucket with its paint (the marker colour) showing, tipped towards the left.
TImg MakeBucket(std::int32_t mode) {
    constexpr std::uint32_t kPaint = 0xFF2060E0u;
    TImg image(32, 32);
    image.Fill(kKey);
    for (std::int32_t y = 10; y < 30; ++y) {
        // The sides close in by one pixel every five rows: the top row spans x 5 to 23, the bottom
        // row 8 to 20.
        const std::int32_t inset = (y - 10) / 5;
        for (std::int32_t x = 5 + inset; x <= 23 - inset; ++x) {
            const bool edge = y == 10 || y == 29 || x == 5 + inset || x == 23 - inset;
            Put(image, x, y, edge ? kOutline : y < 20 ? kPaint : 0xFFD0D0D0u);
        }
    }
    // The handle.
    for (std::int32_t x = 8; x <= 20; ++x) Put(image, x, 6 + std::abs(x - 14) / 3, kOutline);
    // A transparent fill draws nothing: the paint is crossed out.
    if (mode == 3) {
        for (std::int32_t i = 0; i < 8; ++i) {
            Put(image, 10 + i, 11 + i, 0xFFE00000u);
            Put(image, 17 - i, 11 + i, 0xFFE00000u);
        }
    }
    // The marker colour is sampled at this pixel, so it has to hold the paint colour whatever is
    // drawn around it.
    Put(image, 8, 15, kPaint);
    return image;
}

}  // namespace

void RenderChildrenPicture(TObj& part, TImg& image, const TChildrenPose& pose, double scaleX, double scaleY) {
    // Has to be a named local: the pose then lasts through the rendering and is undone even on an
    // exception.
    PoseScope scope(part, pose);
    part.RenderPage(&part, image, -1, scaleX, scaleY);
}

void LayOverBackground(TImg& image, std::uint32_t background) {
    if (!image.HasBuffer()) return;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            std::uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t b = (background >> shift) & 0xFF;
                const std::uint32_t c = (p >> shift) & 0xFF;
                // Plain blending per channel: background 100 and colour 200 at alpha 128 give
                // 38300 / 255, which is 150. The top byte of the background is ignored.
                out |= ((b * (255 - a) + c * a) / 255) << shift;
            }
            row[x] = out;
        }
    }
}

void DrawKindIcon(TImg& target, const TObjMatrix& transform, std::int32_t alpha, const TImg* preview,
                  std::int32_t px, std::int32_t py, const TIconPicture& picture, bool reduced) {
    TImg icon(32, 32);
    if (!icon.HasBuffer()) return;
    // The preview goes in first, so the art covers it and shows it only through key-coloured
    // pixels.
    if (preview) icon.BlendCentred(px, py, *preview);
    // Picture must not be null here. Art smaller than 32 x 32 is skipped, leaving just the
    // preview.
    const TImg& art = *picture.Picture;
    if (art.HasBuffer() && art.Width >= 32 && art.Height >= 32) {
        const std::uint32_t key = art.Row(picture.KeyY)[picture.KeyX] & 0x00FFFFFFu;
        const std::uint32_t mark = art.Row(picture.MarkY)[picture.MarkX] & 0x00FFFFFFu;
        for (std::int32_t y = 0; y < 32; ++y) {
            const std::uint32_t* in = art.Row(y);
            std::uint32_t* out = icon.Row(y);
            for (std::int32_t x = 0; x < 32; ++x) {
                // Colours are compared without alpha; a key pixel is skipped and a marker pixel
                // takes the tint, both ending up opaque if written.
                const std::uint32_t c = in[x] & 0x00FFFFFFu;
                if (c == key) continue;
                out[x] = (c == mark ? picture.Tint & 0x00FFFFFFu : c) | 0xFF000000u;
            }
        }
    }
    if (reduced) {
        // Three rows of one, three and five pixels form the triangle.
        static constexpr std::array<std::array<std::int32_t, 2>, 9> kTriangle{
            {{29, 26}, {28, 27}, {29, 27}, {30, 27}, {27, 28}, {28, 28}, {29, 28}, {30, 28}, {31, 28}}};
        for (const auto& p : kTriangle) icon.Row(p[1])[p[0]] = 0xFF000000u;
    }
    icon.DrawTransformed(target, target.PlaceRect, transform.Inverse(), alpha, 0, 0);
}

// The same pencil serves every pen type. It is built on the first call, and the reference stays
// valid afterwards.
const TImg& PenTypePicture(std::int32_t /*penType*/) {
    static const TImg pencil = MakePencil();
    return pencil;
}

const TImg& BucketPicture(std::int32_t fillMode) {
    static const std::array<TImg, 4> buckets{MakeBucket(0), MakeBucket(1), MakeBucket(2), MakeBucket(3)};
    // An unknown mode falls back to bucket 0. Modes 0 to 2 look alike; only 3 has the cross.
    return buckets[static_cast<std::size_t>(fillMode >= 0 && fillMode < 4 ? fillMode : 0)];
}

}  // namespace tallisk
