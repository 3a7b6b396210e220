/*
 * Fills a figure's covered pixels with one colour, a gradient or a tiled picture of the part's
 * children, and draws the part's icon. FillMask picks the filler from FillStyle; the fillers walk
 * the mask through ForCovered, work out a colour and a weight per pixel and hand both to
 * BlendNormal. The settings come from the stored record on construction or reload and go back
 * through Save, while opacity, angle and scale are read from the owning part when drawing. Icons
 * take a separate path, from DrawIcon through MakePreview, so a change to how a style looks has to
 * be made in both.
 */
#include "kinds/PaintObjData.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/DrawMath.h"
#include "kinds/KindPictures.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakePaintData(TObj& owner) { return std::make_unique<TPaintObjData>(owner); }

std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The fill's blend of a colour with weight d (1..255) into a pixel: the colour counts d, the
// pixel's own colour what its alpha leaves over, and the alpha becomes the larger of both.
void BlendNormal(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t d) {
    // Callers skip a weight of 0, since d = 0 on a fully transparent pixel would make t zero and
    // divide by it; a weight above 255 would wrap 255 - d. With d = 128 on an opaque pixel, o is
    // 127 and t is 255, so the colours count about half each.
    const std::uint32_t a = pixel >> 24;
    const std::uint32_t o = a * (255 - d) / 255;
    const std::uint32_t t = d + o;
    std::uint32_t out = std::max(a, d) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((d * Channel(colour, shift) + Channel(pixel, shift) * o) / t) << shift;
    pixel = out;
}

// Per channel (a × p + b × (255 − p)) / 255.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
    // The result's top byte stays 0, whatever the top bytes of a and b hold; p must not exceed
    // 255, or 255 - p wraps.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((Channel(a, shift) * p + Channel(b, shift) * (255 - p)) / 255) << shift;
    return out;
}

// Calls `paint(x, y, k, pixel)` for every covered pixel of the rows the mask covers.
template <class Paint>
void ForCovered(TImg& target, const std::uint8_t* mask, const TFillGeometry& g, Paint paint) {
    // Rows are clipped to the target, so the geometry may reach beyond it; the default LastRow of
    // -1 visits nothing.
    const std::int32_t first = std::max(g.FirstRow, 0);
    const std::int32_t last = std::min(g.LastRow, target.Height - 1);
    for (std::int32_t y = first; y <= last; ++y) {
        // The mask has no row padding: its stride is the target's width.
        const std::uint8_t* m = mask + std::int64_t{y} * target.Width;
        std::uint32_t* row = target.Row(y);
        for (std::int32_t x = 0; x < target.Width; ++x) {
            if (m[x] != 0) paint(x, y, static_cast<std::uint32_t>(m[x]), row[x]);
        }
    }
}

}  // namespace

void RegisterPaintKind() { RegisterKindData(KindPaint, &MakePaintData); }

TPaintObjData::TPaintObjData(TObj& owner) : TKindData(owner) { Load(); }

TPaintObjData::~TPaintObjData() = default;

void TPaintObjData::Load() {
    std::uint8_t b[kRecordSize] = {};
    // A failed read leaves the fields as they are: the defaults on construction, the previous
    // settings on a reload.
    if (!ReadRecordBytes(Owner(), "0", b, kRecordSize)) return;
    // The byte is read as signed, so a stored 200 becomes -56, which FillMask treats as solid.
    FillStyle = static_cast<std::int8_t>(b[0]);
    FillMode = static_cast<std::int8_t>(b[1]);
    Color1 = RecordU32(b + 2);
    Color2 = RecordU32(b + 6);
    Reserved[0] = b[10];
    Reserved[1] = b[11];
    OneColor = b[12];
    TwoColor = b[13];
}

void TPaintObjData::WriteRecord(TVFile& file) const {
    // Order and widths must match the offsets in Load: two bytes, the colours at 2 and 6, then
    // four single bytes from 10. The reserved bytes go back as they were read.
    file.WriteByte(static_cast<std::uint8_t>(FillStyle));
    file.WriteByte(static_cast<std::uint8_t>(FillMode));
    file.WriteInt(static_cast<std::int32_t>(Color1));
    file.WriteInt(static_cast<std::int32_t>(Color2));
    file.WriteByte(Reserved[0]);
    file.WriteByte(Reserved[1]);
    file.WriteByte(OneColor);
    file.WriteByte(TwoColor);
}

void TPaintObjData::Save() {
    WriteRecordThroughScratch(Owner(), "0", [this](TVFile& file) { WriteRecord(file); });
}

void TPaintObjData::FillMask(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry) {
    if (FillMode == 3 || !mask || !target.HasBuffer()) return;
    if (FillStyle >= 1 && FillStyle <= 3) {
        FillGradient(target, mask, geometry);
    } else if (FillStyle >= 4) {
        FillPattern(target, mask, geometry);
    } else {
        FillSolid(target, mask, geometry);
    }
}

void TPaintObjData::FillSolid(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry) {
    const auto alpha = static_cast<std::uint32_t>(std::clamp(Owner().Alpha, 0, 255));
    ForCovered(target, mask, geometry,
               [&](std::int32_t, std::int32_t, std::uint32_t k, std::uint32_t& pixel) {
                   // Opacity times coverage, rounded: alpha 128 at full coverage gives 32768 / 255
                   // = 128. Alpha 1 at coverage 126 gives 254 / 255 = 0, and the pixel is left
                   // alone.
                   const std::uint32_t d = (alpha * k + 128) / 255;
                   if (d != 0) BlendNormal(pixel, Color1, d);
               });
}

void TPaintObjData::FillGradient(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry) {
    TObj& part = Owner();
    // A mirrored part strengthens its colour as much as an unmirrored one.
    const double sy = part.GetScaleY();
    // The ratio multiplies the strength q below: at ratio 2 a q of 128 already reaches 255. A
    // vertical scale of 0 would divide by zero, so a huge ratio stands in and saturates any q
    // above 0.
    const double ratio = sy != 0 ? std::fabs(part.GetScaleX() / sy) : 1e9;
    const double theta = part.Angle;
    const double c = std::cos(theta), s = std::sin(theta);
    std::int64_t w = geometry.Width, h = geometry.Height;
    // The ellipse ends at g = 0.5, so at 1.5 times the box an unturned box's corners lie at
    // hypot(1/3, 1/3) = 0.47, just inside it.
    if (FillStyle == 3) {
        w = Trunc64(w * 1.5);
        h = Trunc64(h * 1.5);
    } else if (theta != 0) {
        // A turned box reaches at most 0.71 of its longer side from the centre; a square of 1.5
        // times that side reaches 0.75, so the gradient does not wrap within the figure.
        w = h = Trunc64(1.5 * static_cast<double>(std::max(w, h)));
    }
    // Both extents are divisors below.
    if (w == 0 || h == 0) return;
    const double m = static_cast<double>(std::max(w, h));
    // In units of 2 × g, the last pixel of the radius m / 2: for m = 150 the rim starts at 0.987.
    const double rim = 1 - 2 / m;
    const auto alpha = static_cast<std::uint32_t>(std::clamp(part.Alpha, 0, 255));
    const double fw = static_cast<double>(w), fh = static_cast<double>(h);
    ForCovered(target, mask, geometry,
               [&](std::int32_t x, std::int32_t y, std::uint32_t k, std::uint32_t& pixel) {
                   const double dx = x - geometry.CentreX, dy = y - geometry.CentreY;
                   // The offset is turned into the gradient's own axes, so the style formulas need
                   // not know the angle.
                   const double u = dx * c - dy * s;
                   const double v = dx * s + dy * c;
                   std::int64_t p = 0;
                   double g = 0;
                   if (FillStyle == 1) {
                       // Runs from 0 at v = -fh / 2 through 128 at the centre to 255 at fh / 2;
                       // inverted below, colour 1 is strongest at the top of an unturned gradient.
                       p = Trunc64(255 * v / fh + 128);
                   } else if (FillStyle == 2) {
                       g = std::max(std::fabs(u / fw), std::fabs(v / fh));
                       p = Trunc64(510 * g);
                   } else {
                       g = std::hypot(u / fw, v / fh);
                       if (g > 0.5) return;
                       p = Trunc64(510 * g);
                   }
                   // Values past the extent wrap instead of going negative: p = 300 gives -45,
                   // then 211.
                   auto q = static_cast<std::uint32_t>(PositiveMod(255 - p, 256));
                   q = q * ratio < 255 ? static_cast<std::uint32_t>(q * ratio) : 255;
                   std::uint32_t colour = Color1;
                   std::uint32_t d = 0;
                   // With two colours q chooses the mix and the weight stays even; with one colour
                   // q goes into the weight, so the colour fades out.
                   if (TwoColor) {
                       colour = Mix(Color1, Color2, q);
                       d = (alpha * k + 128) / 255;
                       // Two-colour radial fills keep full weight up to the ellipse, so their last
                       // pixel is faded to avoid a jagged edge. With one colour q is already near
                       // 0 there.
                       if (FillStyle == 3 && 2 * g > rim)
                           d = static_cast<std::uint32_t>(d * std::max(0.0, (1 - 2 * g) / (1 - rim)));
                   } else {
                       // Three factors of up to 255 are divided by 255 × 255, with 32640 for
                       // rounding; the largest product, 16581375, fits in 32 bits.
                       d = (k * alpha * q + 32640) / 65025;
                   }
                   if (d != 0) BlendNormal(pixel, colour, std::min<std::uint32_t>(d, 255));
               });
}

void TPaintObjData::FillPattern(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry) {
    TObj& part = Owner();
    if (part.Width <= 0 || part.Height <= 0) return;
    const double tileW = std::floor(std::fabs(part.GetScaleX() * part.Width * geometry.MeanScale) + 0.5);
    const double tileH = std::floor(std::fabs(part.GetScaleY() * part.Height * geometry.MeanScale) + 0.5);
    // Written as a negated condition so that a NaN size is turned away too, before the casts to
    // integers.
    if (!(tileW >= 1 && tileH >= 1 && tileW <= 1e5 && tileH <= 1e5)) return;
    const auto tw = static_cast<std::int32_t>(tileW);
    const auto th = static_cast<std::int32_t>(tileH);
    TImg tile(IntRect{-(tw / 2), -(th / 2), tw - tw / 2, th - th / 2});
    if (!tile.HasBuffer()) return;
    TChildrenPose pose;
    // Odd sizes have no whole-pixel middle: tw = 5 spans -2 to 3, and the pose shifts by 0.5 to
    // centre the children; even sizes shift by 0.
    pose.X = (tw - 2.0 * (tw / 2)) / 2;
    pose.Y = -(th - 2.0 * (th / 2)) / 2;
    pose.KeepAlpha = false;
    RenderChildrenPicture(part, tile, pose, tileW / part.Width, tileH / part.Height);

    const double c = std::cos(part.Angle), s = std::sin(part.Angle);
    const auto alpha = static_cast<std::uint32_t>(std::clamp(part.Alpha, 0, 255));
    ForCovered(target, mask, geometry,
               [&](std::int32_t x, std::int32_t y, std::uint32_t k, std::uint32_t& pixel) {
                   const double dx = x - geometry.CentreX, dy = y - geometry.CentreY;
                   const double u = dx * c - dy * s;
                   const double v = dx * s + dy * c;
                   // The 1000 whole tiles keep the sum positive for ordinary offsets, so
                   // truncation acts as floor, and the half tile puts the tile's middle on the
                   // figure's centre: tw = 20 and u = -3 give 20007, column 7.
                   const std::int64_t col = PositiveMod(Trunc64(tw * 1000.5 + u), tw);
                   const std::int64_t row = PositiveMod(Trunc64(th * 1000.5 + v), th);
                   const std::uint32_t t = tile.Row(static_cast<std::int32_t>(row))[col];
                   const std::uint32_t a = t >> 24;
                   std::uint32_t colour = OneColor ? Color1 : t;
                   std::uint32_t d = 0;
                   // On a second colour the tile pixel is mixed over Color2 by its own alpha, so
                   // gaps in the pattern are filled too; otherwise that alpha goes into the weight
                   // and gaps leave the target as it was.
                   if (TwoColor) {
                       colour = Mix(colour, Color2, a);
                       d = (alpha * k + 128) / 255;
                   } else {
                       d = (k * a * alpha + 32640) / 65025;
                   }
                   if (d != 0) BlendNormal(pixel, colour, d);
               });
}

std::unique_ptr<TImg> TPaintObjData::MakePreview(double scale) {
    TObj& part = Owner();
    const double theta = part.Angle;
    if (FillStyle >= 4) {
        const IntRect bounds = part.GetBoundsRect(part.Parent ? part.Parent : &part, scale, nullptr);
        const double hwd = std::ceil((static_cast<double>(bounds.Width()) - 1) * 0.5);
        const double hhd = std::ceil((static_cast<double>(bounds.Height()) - 1) * 0.5);
        // Sizes that cannot be drawn give an empty image rather than null.
        if (!(hwd >= 1 && hhd >= 1 && hwd <= 1e5 && hhd <= 1e5) || part.Width <= 0 || part.Height <= 0)
            return std::make_unique<TImg>(0, 0);
        const auto hw = static_cast<std::int32_t>(hwd);
        const auto hh = static_cast<std::int32_t>(hhd);
        auto image = std::make_unique<TImg>(IntRect{-hw, -hh, hw, hh});
        TChildrenPose pose;
        pose.KeepAngle = true;
        pose.KeepAlpha = false;
        RenderChildrenPicture(part, *image, pose, 2.0 * hw / part.Width, 2.0 * hh / part.Height);
        // Recolours before the background is added, so that Color2 keeps its own colour.
        if (OneColor && image->HasBuffer()) {
            for (std::int32_t y = 0; y < image->Height; ++y)
                for (std::int32_t x = 0; x < image->Width; ++x)
                    image->Row(y)[x] = (image->Row(y)[x] & 0xFF000000u) | (Color1 & 0x00FFFFFFu);
        }
        if (TwoColor) {
            auto back = std::make_unique<TImg>(IntRect{-hw, -hh, hw, hh});
            back->Fill((Color2 & 0x00FFFFFFu) | 0xFF000000u);
            back->BlendCentred(0, 0, *image);
            return back;
        }
        return image;
    }
    // 33 pixels a side, so that pixel 16 is an exact centre for the turned gradients.
    auto image = std::make_unique<TImg>(IntRect{-16, -16, 17, 17});
    if (!image->HasBuffer()) return image;
    if (FillStyle <= 0) {
        image->Fill((Color1 & 0x00FFFFFFu) | 0xFF000000u);
        return image;
    }
    // A one-colour gradient fades to transparent in a fill; the preview fades it to mid grey
    // instead.
    const std::uint32_t other = TwoColor ? Color2 : 0x808080u;
    const double c = std::cos(theta), s = std::sin(theta);
    for (std::int32_t j = -16; j <= 16; ++j) {
        std::uint32_t* row = image->Row(j + 16);
        for (std::int32_t i = -16; i <= 16; ++i) {
            const double u = i * c - j * s;
            const double v = i * s + j * c;
            // Leaves out pixels beyond the turned square; t, the share of colour 1, therefore
            // stays within 0..1.
            if (std::fabs(u) > 16 || std::fabs(v) > 16) continue;
            double t = 0;
            if (FillStyle == 1) {
                t = (16 - v) / 32;
            } else if (FillStyle == 2) {
                t = 1 - std::max(std::fabs(u), std::fabs(v)) / 16;
            } else {
                const double r = std::hypot(u, v) / 16;
                if (r > 1) continue;
                t = 1 - r;
            }
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |=
                    static_cast<std::uint32_t>(Channel(other, shift) * (1 - t) + Channel(Color1, shift) * t)
                    << shift;
            std::uint32_t a = 255;
            // Softens the circle's outer tenth: t = 0.05 gives alpha 127, and t = 0.1 meets the
            // full 255.
            if (FillStyle == 3 && t < 0.1) a = static_cast<std::uint32_t>(std::max(0.0, t * 2550));
            row[i + 16] = out | a << 24;
        }
    }
    return image;
}

void TPaintObjData::DrawIcon(TImg& image, const IntRect& /*clip*/, const TObjMatrix& transform,
                             std::int32_t alpha) {
    // Draws only into the icon target, and drawing_ stops a nested call while the preview is being
    // made. A return added further down must clear the flag, or this part would draw no more
    // icons.
    if (&image != IconRenderTarget || drawing_) return;
    drawing_ = true;
    TObj& part = Owner();
    const bool pattern = FillStyle >= 4;
    double s = 1;
    if (pattern) {
        const double dw = part.GetScaleX() * part.Width;
        const double dh = part.GetScaleY() * part.Height;
        // Fits the pattern into 20 × 20: 40 × 100 first gives 0.5, then the height, still 50,
        // lowers it to 0.2.
        if (dw > 20) s = 20 / dw;
        if (dh * s > 20) s = 20 / dh;
    }
    const std::unique_ptr<TImg> preview = MakePreview(s);
    const std::int32_t a = std::clamp(part.Alpha, 0, 255);
    // Keeps faint fills visible in the icon: alpha 1 gives 64 and 255 gives 255, while 0 stays 0.
    const std::uint32_t level = a == 0 ? 0 : static_cast<std::uint32_t>(0x40 + 3 * a / 4);
    TIconPicture picture;
    picture.Picture = &BucketPicture(FillMode);
    picture.MarkX = 8;
    picture.MarkY = 15;
    picture.Tint = level << 8 | level;
    DrawKindIcon(image, transform, alpha, preview.get(), pattern ? -7 : 0, pattern ? 6 : 0, picture, s < 1);
    drawing_ = false;
}

}  // namespace tallisk
