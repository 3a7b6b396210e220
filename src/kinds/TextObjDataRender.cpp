// The text picture: rendered into the part's streams once per change, drawn from the raw cache,
// or laid out again at the view's zoom when drawing at high quality.
#include <algorithm>
#include <cmath>

#include "common/MsgBox.h"
#include "container/VFile.h"
#include "imaging/Animeffect.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"

namespace tallisk {

namespace {

// Limits used by LimitZoom: the longest side in pixels that an enlarged picture may have, and the
// largest zoom factor. The zoom is not taken below 1, so a part that is itself longer than the
// side limit is still laid out at its own size.
constexpr std::int32_t kMaxZoomedSide = 7372;
constexpr std::int32_t kMaxZoom = 4;

// Both rectangles are left empty when nothing of the part is visible, so callers test them before
// reading or drawing pixels.
struct MappedRects {
    IntRect source;  // picture pixels, (0, 0) at the part's top-left corner
    IntRect dest;    // destination place coordinates
};

// Takes the four mapped corners in any order, so a rotated or mirrored shape still gives an
// upright rectangle. Edges are rounded outwards and then grown to leave room for neighbouring
// pixels.
IntRect BoundsOf(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                 std::int32_t growLow, std::int32_t growHigh) {
    const double l = std::min({x0, x1, x2, x3});
    const double t = std::min({y0, y1, y2, y3});
    const double r = std::max({x0, x1, x2, x3});
    const double b = std::max({y0, y1, y2, y3});
    // Held well inside the 32-bit range so that the cast is defined and the growth added
    // afterwards cannot overflow.
    auto clampInt = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(std::floor(l)) - growLow, clampInt(std::floor(t)) - growLow,
            clampInt(std::ceil(r)) + growHigh, clampInt(std::ceil(b)) + growHigh};
}

// The general (not whole-pixel) mapping between the destination and the part's picture.
MappedRects MapGeneral(const TImg& dest, const TObjMatrix& t, std::int32_t width, std::int32_t height) {
    // Goes there and back: the destination's corners are taken into the picture and clipped to it,
    // then the remaining piece is taken forward and clipped to the destination. Each side is thus
    // reduced to what the other can use.
    const IntRect& p = dest.PlaceRect;
    // Integer division on purpose of matching Draw, which passes the same W / 2 and H / 2 as the
    // centre: a width of 101 gives 50 in both places.
    const double hx = width / 2;
    const double hy = height / 2;
    auto ix = [&](double x, double y) { return t.InverseX(x, y) + hx; };
    auto iy = [&](double x, double y) { return t.InverseY(x, y) + hy; };
    IntRect src = BoundsOf(ix(p.left, p.top), iy(p.left, p.top), ix(p.right, p.top), iy(p.right, p.top),
                           ix(p.left, p.bottom), iy(p.left, p.bottom), ix(p.right, p.bottom),
                           iy(p.right, p.bottom), 1, 2);
    src = Intersect(src, IntRect{0, 0, width, height});
    if (src.IsEmpty()) return {};
    auto fx = [&](double x, double y) { return t.ForwardX(x - hx, y - hy); };
    auto fy = [&](double x, double y) { return t.ForwardY(x - hx, y - hy); };
    IntRect dst = BoundsOf(fx(src.left, src.top), fy(src.left, src.top), fx(src.right, src.top),
                           fy(src.right, src.top), fx(src.left, src.bottom), fy(src.left, src.bottom),
                           fx(src.right, src.bottom), fy(src.right, src.bottom), 1, 1);
    dst = Intersect(dst, p);
    if (dst.IsEmpty()) return {};
    return {src, dst};
}

// Tests the entries that take destination points to picture offsets: no scaling or turning, and
// whole-number shifts. The size bound lets Draw add half the part's size and cast to 32 bits
// without overflow.
bool IsWholePixelTranslation(const TObjMatrix& t) {
    return t.m[0] == 1 && t.m[1] == 0 && t.m[3] == 0 && t.m[4] == 1 && t.m[2] == std::floor(t.m[2]) &&
           t.m[5] == std::floor(t.m[5]) && std::abs(t.m[2]) < 1e9 && std::abs(t.m[5]) < 1e9;
}

// Changes the pixels in place, so it is given a temporary image and its result does not reach the
// cache. The transition's state lives in the owner and carries over from one draw to the next.
void ApplyPageLook(TObj& owner, TImg& pixels) {
    const std::int32_t effect = owner.GetActiveAnimEffect();
    if (effect == 0 || !AnimEffectDM) return;
    const double progress = owner.GetEffectProgress();
    if (progress > 1e-8)
        AnimEffectDM->DrawTransition(pixels, nullptr, effect, progress, &owner.TransitionState);
}

}  // namespace

// Uses the lengths of the two forward rows, so rotation does not affect the result. Each is
// rounded before the larger is taken: a scale of 1.4 gives 1 and Draw keeps to the cached picture,
// while 1.6 gives 2 and the text is laid out again.
std::int32_t TTextObjData::HighQualityZoom(const TObjMatrix& t) {
    const double x = std::round(std::hypot(t.m[6], t.m[7]));
    const double y = std::round(std::hypot(t.m[9], t.m[10]));
    return static_cast<std::int32_t>(std::clamp(std::max(x, y), 0.0, 1e6));
}

// A width of 3000 at zoom 4 would make 12000 pixels, so the zoom drops to 7372 / 3000 = 2; the
// height can then lower it further. A width of 8000 gives 0, which the final clamp raises to 1.
// The products are 64-bit because the requested zoom may be as high as a million.
std::int32_t TTextObjData::LimitZoom(std::int32_t zoom, std::int32_t width, std::int32_t height) {
    std::int64_t z = zoom;
    if (width > 0 && z * width > kMaxZoomedSide) z = kMaxZoomedSide / width;
    if (height > 0 && z * height > kMaxZoomedSide) z = kMaxZoomedSide / height;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(z, 1, kMaxZoom));
}

// Copies the first character's format, or the default format of an empty text, into the part's own
// fields, with the alignment of the first line.
void TTextObjData::ReadFirstCharacter() {
    const platform::RichDocument& edit = TextObjDataF().RichEdit;
    const platform::RichCharFormat& f = edit.Length() > 0 ? edit.FormatAt(0) : edit.DefaultFormat();
    FontSize = f.Size;
    FontColor = static_cast<std::int32_t>(f.Colour & 0xFFFFFF);
    Bold = f.Bold;
    Italic = f.Italic;
    Underline = f.Underline;
    StrikeOut = f.StrikeOut;
    Alignment = static_cast<std::int32_t>(edit.Alignment(0));
}

// With a destination the text is just laid out onto it. With null it is drawn on an image of the
// part's size, and the stored picture and raw cache are rewritten.
void TTextObjData::Render(TImg* destination) {
    // Without fonts the stored picture stays what the board shows; it is laid out where fonts are.
    if (!platform::CurrentRichText().Available()) return;
    RenderPending = false;
    // The line walk calls PumpMessages for each line. An early return added below would have to
    // call ResumeMessagePump first.
    SuppressMessagePump();
    LoadIntoRichEdit();
    ReadFirstCharacter();
    TObj& owner = Owner();
    std::unique_ptr<TImg> own;
    if (!destination) own = std::make_unique<TImg>(std::max(1, owner.Width), std::max(1, owner.Height));
    TImg& image = destination ? *destination : *own;
    TTextObjDataF& form = TextObjDataF();
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (Vertical) {
        form.UseVerticalFaces();
        form.LayoutVertical(image, LineSpace, CharSpace, 1.0, w, h);
    } else {
        form.LayoutHorizontal(image, LineSpace, CharSpace, 1.0, w, h);
    }
    // The effect goes in before saving, so the stored picture and the cache already contain it and
    // Draw does not apply it again on the cached path.
    if (own && owner.Root && owner.Root->PFile) {
        TPFile* container = owner.Root->PFile.get();
        TVFile effectFile(container, KindFileName(owner, "Effect"));
        if (effectFile.GetSize() > 0) {
            effectFile.Seek(0);
            TEffect effect(&effectFile);
            effect.Apply(image);
        }
        TVFile picture(container, KindFileName(owner, "1"));
        image.SaveStored(picture, 100);
        if (TVFile* cache = OpenCacheFile()) image.WritePixels(*cache, false);
    }
    ResumeMessagePump();
}

bool TTextObjData::RebuildCache() {
    TObj& owner = Owner();
    TVFile* cache = OpenCacheFile();
    if (!cache || owner.Width <= 0 || owner.Height <= 0) return false;
    const std::int64_t raw = std::int64_t{owner.Width} * 4 * owner.Height;
    // Size is the sole test of the cache: a 200 x 50 part needs 40000 bytes. New text in a part of
    // unchanged size is therefore not noticed here; it reaches the cache through Render.
    if (cache->GetSize() == raw) return true;
    TVFile picture(owner.Root->PFile.get(), KindFileName(owner, "1"));
    TImg image(owner.Width, owner.Height);
    // A stored picture of exactly the raw size is read as plain pixels; any other size goes
    // through LoadStored and is fitted to the part's present size.
    if (picture.GetSize() == raw) {
        image.ReadPixels(picture, image.PlaceRect);
    } else {
        picture.Seek(0);
        image.LoadStored(picture);
        if (image.Width != owner.Width || image.Height != owner.Height)
            image.ResizeCanvas(owner.Width, owner.Height);
        image.PlaceRect = image.FullRect = CentredRect(owner.Width, owner.Height);
    }
    if (!image.HasBuffer()) return false;
    image.WritePixels(*cache, false);
    return cache->GetSize() == raw;
}

void TTextObjData::Draw(TImg& image, const IntRect& /*clip*/, const TObjMatrix& transform, std::int32_t alpha,
                        double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    Draw(image, transform, alpha);
}

void TTextObjData::Draw(TImg& destination, const TObjMatrix& t, std::int32_t alpha) {
    if (alpha <= 0 || !destination.HasBuffer()) return;
    // The returned value acts as a second opacity out of 255: 200 with 128 gives 100. The frame
    // and background are drawn even when the text then turns out fully transparent.
    alpha = alpha * DrawFrameAndBackground(destination, t, alpha) / 255;
    if (alpha <= 0) return;
    TObj& owner = Owner();
    if (TextHighQuality && platform::CurrentRichText().Available()) {
        const std::int32_t z = HighQualityZoom(t);
        if (z > 1) {
            DrawZoomed(destination, t, alpha, z);
            return;
        }
    }
    // Must come before RebuildCache, which would accept an outdated cache of the right size.
    if (RenderPending) Render(nullptr);
    if (!RebuildCache()) return;
    const std::int32_t W = owner.Width;
    const std::int32_t H = owner.Height;
    const IntRect picture{0, 0, W, H};
    const std::int32_t hx = W / 2;
    const std::int32_t hy = H / 2;
    if (IsWholePixelTranslation(t)) {
        // With W = 101 and a shift of -30, dx is 20, so destination column -20 reads picture
        // column 0. Subtracting dx from the clipped source gives the place to draw it.
        const auto dx = static_cast<std::int32_t>(hx + t.m[2]);
        const auto dy = static_cast<std::int32_t>(hy + t.m[5]);
        const IntRect& p = destination.PlaceRect;
        const IntRect src = Intersect(IntRect{p.left + dx, p.top + dy, p.right + dx, p.bottom + dy}, picture);
        if (src.IsEmpty()) return;
        TImg pixels(*CacheFile, picture, src);
        ApplyPageLook(owner, pixels);
        const IntRect dst{src.left - dx, src.top - dy, src.right - dx, src.bottom - dy};
        pixels.DrawOnto(destination, dst, alpha);
        return;
    }
    const MappedRects r = MapGeneral(destination, t, W, H);
    if (r.source.IsEmpty() || r.dest.IsEmpty()) return;
    TImg pixels(*CacheFile, picture, r.source);
    ApplyPageLook(owner, pixels);
    pixels.DrawTransformed(destination, r.dest, t.Inverse(), alpha, hx, hy);
}

void TTextObjData::DrawZoomed(TImg& destination, const TObjMatrix& t, std::int32_t alpha, std::int32_t zoom) {
    TObj& owner = Owner();
    const std::int32_t W = owner.Width;
    const std::int32_t H = owner.Height;
    if (W <= 0 || H <= 0) return;
    const std::int32_t z = LimitZoom(zoom, W, H);
    LoadIntoRichEdit();
    TTextObjDataF& form = TextObjDataF();
    if (Vertical) form.UseVerticalFaces();
    auto layout = [&](TImg& image, double scale, std::int32_t& w, std::int32_t& h) {
        if (Vertical) {
            form.LayoutVertical(image, LineSpace, CharSpace, scale, w, h);
        } else {
            form.LayoutHorizontal(image, LineSpace, CharSpace, scale, w, h);
        }
    };
    // The layout at scale 1 is made for its measured size alone; its pixels are dropped. Both
    // sizes come back as at least 1, so the divisions below are defined.
    std::int32_t w1 = 0, h1 = 0, wz = 0, hz = 0;
    {
        TImg scratch(W, H);
        layout(scratch, 1.0, w1, h1);
    }
    TImg image(z * W, z * H);
    if (!image.HasBuffer()) return;
    layout(image, z, wz, hz);
    double rx = static_cast<double>(wz) / w1;
    double ry = static_cast<double>(hz) / h1;
    if (rx > z || ry > z) {
        // Fonts do not grow in proportion: lay out again a little smaller.
        const double m = std::max(rx, ry);
        // Cleared because the second layout blends over whatever the first one left. If zoom 3
        // made the text 3.15 times as wide, the new scale is 9 / 3.15, about 2.86. The ratios are
        // then measured again, since this layout need not grow in proportion either.
        image.Fill(0);
        layout(image, z * z / m, wz, hz);
        rx = static_cast<double>(wz) / w1;
        ry = static_cast<double>(hz) / h1;
    }
    if (owner.Root && owner.Root->PFile) {
        TVFile effectFile(owner.Root->PFile.get(), KindFileName(owner, "Effect"));
        if (effectFile.GetSize() > 0) {
            effectFile.Seek(0);
            TEffect effect(&effectFile);
            // This image bypasses the stored picture, so the effect has to be applied here and
            // told the zoom.
            effect.Scale = z;
            effect.Apply(image);
        }
    }
    const MappedRects r = MapGeneral(destination, t, W, H);
    if (r.source.IsEmpty() || r.dest.IsEmpty()) return;
    ApplyPageLook(owner, image);
    image.PlaceRect = image.FullRect = IntRect{0, 0, image.Width, image.Height};
    // The rows giving picture offsets are multiplied by the measured growth, not by z, so that the
    // enlarged text covers the same area as the text at scale 1.
    TObjMatrix zoomed = t;
    for (int k = 0; k < 3; ++k) {
        zoomed.m[static_cast<std::size_t>(k)] *= rx;
        zoomed.m[static_cast<std::size_t>(3 + k)] *= ry;
    }
    for (std::size_t k = 6; k < 12; ++k) zoomed.m[k] /= z;
    image.DrawTransformed(destination, r.dest, zoomed.Inverse(), alpha, W * rx / 2, H * ry / 2);
}

}  // namespace tallisk
