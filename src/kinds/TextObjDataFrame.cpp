// The frame records of a text part: which record serves a page, the text alpha they give, the
// rectangle they occupy and how they follow page deletions and moves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "platform/Codec.h"

namespace tallisk {

namespace {

constexpr std::int32_t kPercentCode = 0x1000000;

// A margin is pixels, or with the percentage code p × the part's extent ÷ 200.
std::int64_t Margin(std::int32_t value, std::int32_t extent) {
    // A code of 0x1000000 + 50 on an extent of 400 gives 50 * 400 / 200 = 100 pixels; the product
    // is taken in 64 bits. A negative value is plain pixels and pulls the edge inwards.
    if (value >= kPercentCode) return std::int64_t{value - kPercentCode} * extent / 200;
    return value;
}

std::int32_t TextAlphaOf(const TTextBkColorData& r) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(r.BkType) >> 24) & 0xFF);
}

std::int32_t ClampInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Joins the outer rectangles of both records, so the result does not depend on the page that is
// open. It starts from the part's own box and so never gets smaller than that, even with negative
// margins. DrawFrameAndBackground clips to this rectangle, so whatever it draws must lie within it
// to be seen.
IntRect TTextObjData::GetOuterRect() {
    const TObj& owner = Owner();
    const IntRect box = CentredRect(owner.Width, owner.Height);
    IntRect out = box;
    for (const TTextBkColorData* r : {Page0Frame.get(), OtherPageFrame.get()}) {
        if (!r) continue;
        const std::int64_t grow = r->FrameType != 0 ? r->FrameLineSize : 0;
        const std::int64_t shadow = r->ShadowLength & 0xFFFF;
        const IntRect o{ClampInt(box.left - grow - Margin(r->FrameAddSizeL, owner.Width)),
                        ClampInt(box.top - grow - Margin(r->FrameAddSizeT, owner.Height)),
                        ClampInt(box.right + grow + Margin(r->FrameAddSizeR, owner.Width) + shadow),
                        ClampInt(box.bottom + grow + Margin(r->FrameAddSizeB, owner.Height) + shadow)};
        out = {std::min(out.left, o.left), std::min(out.top, o.top), std::max(out.right, o.right),
               std::max(out.bottom, o.bottom)};
    }
    return out;
}

namespace {

std::uint32_t AlphaOf(std::uint32_t c) { return c >> 24; }

// Per channel (A, R, G, B): trunc((1 - p) x + p y).
std::uint32_t MixColour(std::uint32_t x, std::uint32_t y, double p) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double v = (1 - p) * ((x >> shift) & 0xFF) + p * ((y >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(v), 0, 255)) << shift;
    }
    return out;
}

// ((limit - g) c1 + g c2) / limit per channel.
std::uint32_t Grade(std::uint32_t c1, std::uint32_t c2, std::int64_t g, std::int64_t limit) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::int64_t v = ((limit - g) * ((c1 >> shift) & 0xFF) + g * ((c2 >> shift) & 0xFF)) / limit;
        out |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)) << shift;
    }
    return out;
}

// The colour of each pixel line of a frame style, outermost first.
std::vector<std::uint32_t> FrameColours(std::int32_t style, std::int32_t w, std::uint32_t c1,
                                        std::uint32_t c2) {
    // Splits the width into n equal bands of at least one pixel. The table can differ from w in
    // length: width 8 in five bands gives 5 lines, width 2 in three bands gives 3. DrawFrameLine
    // therefore goes by the table's size.
    auto bands = [&](std::int32_t n, std::initializer_list<bool> second) {
        const std::int32_t f = std::max(1, w / n);
        std::vector<std::uint32_t> table;
        for (bool useSecond : second)
            table.insert(table.end(), static_cast<std::size_t>(f), useSecond ? c2 : c1);
        return table;
    };
    switch (style) {
        case 2:
            return bands(3, {false, true, false});
        case 3:
            return bands(5, {false, false, false, true, false});
        case 4:
            return bands(5, {false, true, false, false, false});
        case 5:
            return bands(5, {false, true, false, true, false});
        case 6:
            return bands(7, {false, true, false, false, false, true, false});
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: {
            // Two lines at least, since the gradients below divide by w - 1 and by w / 2.
            w = std::max(w, 2);
            std::vector<std::uint32_t> table(static_cast<std::size_t>(w));
            const std::int64_t t = w / 2;
            const std::int64_t u = std::max(1, w / 3);  // widths below 3 take the two-pixel form
            const double h = w / 2.0;
            for (std::int64_t i = 0; i < w; ++i) {
                // g is the share of c2 in 1024ths. For a width of 5, style 7 gives 0, 256, 512,
                // 768, 1024, style 8 gives 0, 512, 1024, 512, 1024 and style 9 gives 0, 512, 1024,
                // 512, 0.
                std::int64_t g = 0;
                if (style == 7) g = i * 1024 / (w - 1);
                if (style == 8) g = i <= t ? i * 1024 / t : 1024 - (w - 1 - i) * 1024 / t;
                if (style == 9) g = i <= t ? i * 1024 / t : (w - 1 - i) * 1024 / t;
                // Rises over the first third, stays at c2, then falls: width 9 gives 0, 341, 682,
                // 1024, 1024, 1024, 1024, 341, 0.
                if (style == 10) g = i <= u ? i * 1024 / u : i <= 2 * w / 3 ? 1024 : (w - 1 - i) * 1024 / u;
                // Follows a half circle: width 4 gives 0, 886, 1024, 886.
                if (style == 11)
                    g = static_cast<std::int64_t>(std::sqrt(std::max(0.0, h * h - (i - h) * (i - h))) / h *
                                                  1024);
                table[static_cast<std::size_t>(i)] =
                    Grade(c1, c2, std::clamp<std::int64_t>(g, 0, 1024), 1024);
            }
            return table;
        }
        default:
            return std::vector<std::uint32_t>(static_cast<std::size_t>(w), c1);
    }
}

void PutPixel(TImg& image, std::int64_t x, std::int64_t y, std::uint32_t value) {
    const IntRect& p = image.PlaceRect;
    if (x < p.left || y < p.top || x >= std::int64_t{p.left} + image.Width ||
        y >= std::int64_t{p.top} + image.Height)
        return;
    image.Row(static_cast<std::int32_t>(y - p.top))[x - p.left] = value;
}

std::uint32_t* PixelAt(TImg& image, std::int64_t x, std::int64_t y) {
    const IntRect& p = image.PlaceRect;
    if (x < p.left || y < p.top || x >= std::int64_t{p.left} + image.Width ||
        y >= std::int64_t{p.top} + image.Height)
        return nullptr;
    return image.Row(static_cast<std::int32_t>(y - p.top)) + (x - p.left);
}

// The anti-aliased arc of one corner; (cx, cy) is the arc's centre.
void DrawCorner(TImg& image, const std::vector<std::uint32_t>& table, std::int64_t x0, std::int64_t y0,
                std::int64_t q, std::int64_t cx, std::int64_t cy) {
    const auto w = static_cast<std::int64_t>(table.size());
    // Pixels nearer the centre than this lie inside the frame line and keep the background. When
    // the line reaches the centre, inner is 0 and none are skipped.
    const std::int64_t innerEdge = q - w - 1;
    const std::int64_t inner = innerEdge > 0 ? innerEdge * innerEdge : 0;
    const IntRect& p = image.PlaceRect;
    const std::int64_t left = std::max<std::int64_t>(x0, p.left);
    const std::int64_t top = std::max<std::int64_t>(y0, p.top);
    const std::int64_t right = std::min<std::int64_t>(x0 + q, std::int64_t{p.left} + image.Width);
    const std::int64_t bottom = std::min<std::int64_t>(y0 + q, std::int64_t{p.top} + image.Height);
    for (std::int64_t y = top; y < bottom; ++y) {
        for (std::int64_t x = left; x < right; ++x) {
            std::uint32_t* px = PixelAt(image, x, y);
            const std::int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // The limit is q + 1, not q, because the pixel beyond the radius still carries the
            // faded outer edge.
            if (d2 > (q + 1) * (q + 1)) {
                *px = 0;  // outside the arc: the background and shadow are cut too
                continue;
            }
            if (d2 < inner) continue;
            const double e = static_cast<double>(q) - std::sqrt(static_cast<double>(d2));
            const auto k = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(e)), w - 1);
            double f = e - static_cast<double>(k);
            const std::uint32_t a = k < 0 ? table[0] & 0x00FFFFFFu : table[static_cast<std::size_t>(k)];
            const bool innermost = k + 1 >= w;
            std::uint32_t b = 0;
            if (!innermost) {
                b = table[static_cast<std::size_t>(k + 1)];
            } else {
                b = table[static_cast<std::size_t>(k)] & 0x00FFFFFFu;
                // f runs from the start of the last line and can reach 2: below 0.5 its colour is
                // full, from 0.5 to 1.5 it fades to transparent, and beyond that the background
                // stays.
                if (f >= 1.5) continue;
                f = f < 0.5 ? 0 : f - 0.5;
            }
            const auto g = static_cast<std::int64_t>(f * 256);
            const std::uint32_t mix = Grade(a, b, g, 256);
            if (innermost && AlphaOf(mix) != 255) {
                const std::uint32_t old = *px;
                const std::uint32_t ma = AlphaOf(mix);
                const std::uint32_t oa = AlphaOf(old);
                // Both fully transparent: the weighted mean below would divide by zero.
                if (ma + oa == 0) {
                    *px = 0;
                    continue;
                }
                // The alphas weigh the colours and the larger one is kept, so the fading inner
                // edge does not punch a hole into an opaque background.
                std::uint32_t out = std::max(ma, oa) << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= (((mix >> shift) & 0xFF) * ma + ((old >> shift) & 0xFF) * oa) / (ma + oa) << shift;
                *px = out;
            } else {
                *px = mix;
            }
        }
    }
}

// The comparisons are exact: a pure shift by whole pixels lets DrawFrameAndBackground copy without
// resampling, and the smallest scale or fraction rules it out. The bound of 1e9 keeps the later
// conversion to 32-bit integers in range.
bool IsWholeTranslation(const TObjMatrix& t) {
    return t.m[0] == 1 && t.m[1] == 0 && t.m[3] == 0 && t.m[4] == 1 && t.m[2] == std::floor(t.m[2]) &&
           t.m[5] == std::floor(t.m[5]) && std::abs(t.m[2]) < 1e9 && std::abs(t.m[5]) < 1e9;
}

// All four corners are mapped because under rotation any of them can be the outermost. low and
// high widen the result by whole pixels on top of the outward rounding.
IntRect MappedBounds(const IntRect& r, bool inverse, const TObjMatrix& t, std::int32_t low,
                     std::int32_t high) {
    double xs[4], ys[4];
    const double cx[4] = {double(r.left), double(r.right), double(r.left), double(r.right)};
    const double cy[4] = {double(r.top), double(r.top), double(r.bottom), double(r.bottom)};
    for (int i = 0; i < 4; ++i) {
        xs[i] = inverse ? t.InverseX(cx[i], cy[i]) : t.ForwardX(cx[i], cy[i]);
        ys[i] = inverse ? t.InverseY(cx[i], cy[i]) : t.ForwardY(cx[i], cy[i]);
    }
    auto lim = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    return {lim(std::floor(*std::min_element(xs, xs + 4))) - low,
            lim(std::floor(*std::min_element(ys, ys + 4))) - low,
            lim(std::ceil(*std::max_element(xs, xs + 4))) + high,
            lim(std::ceil(*std::max_element(ys, ys + 4))) + high};
}

// The rectangle in a frame whose pixels are `k` times larger.
IntRect Coarser(const IntRect& r, double k) {
    auto lim = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    return {lim(std::floor(r.left / k)), lim(std::floor(r.top / k)), lim(std::ceil(r.right / k)),
            lim(std::ceil(r.bottom / k))};
}

// Decorations drawn far smaller than they are (a dialog's preview, a board zoomed far out) would
// need the scratch image of the part's whole frame at full size, gigabytes for wide margins: past
// this many pixels the scratch takes the resolution of the view instead.
constexpr double kFullSizeScratchPixels = 4.0 * 1024 * 1024;

}  // namespace

// Draws the table's lines from the rectangle's edge inwards, straight sides here and rounded
// corners through DrawCorner. Pixels of the sides are replaced, not blended, so background and
// shadow have to be in the image before.
void TTextObjData::DrawFrameLine(TImg& image, const IntRect& rect, std::int32_t style, std::int32_t width,
                                 std::int32_t radius, std::uint32_t colour1, std::uint32_t colour2) {
    if (width <= 0 || rect.IsEmpty()) return;
    // Wider than half the frame there is nothing left to frame.
    const auto half = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(rect.Width(), rect.Height()), 20000) / 2 + 2);
    const std::vector<std::uint32_t> table = FrameColours(style, std::min(width, half), colour1, colour2);
    const auto w = static_cast<std::int64_t>(table.size());
    // At most half the shorter side, so that the corner squares do not overlap: radius 30 on 100 x
    // 40 becomes 20.
    const std::int64_t q = std::clamp<std::int64_t>(radius, 0, std::min(rect.Width(), rect.Height()) / 2);
    const std::int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const IntRect& p = image.PlaceRect;
    const std::int64_t pl = p.left, pt = p.top, pr = pl + image.Width, pb = pt + image.Height;
    for (std::int64_t k = 0; k < w; ++k) {
        const std::uint32_t c = table[static_cast<std::size_t>(k)];
        if (c == 0) continue;
        // With rounded corners the lines of a side stop at the corner squares; with square ones
        // line k is inset by k, giving nested rectangles. Clipping to the image beforehand saves
        // walking a long side that is mostly out of view.
        const std::int64_t rowFrom = std::max(q > 0 ? t + q : t + k, pt);
        const std::int64_t rowTo = std::min(q > 0 ? b - q : b - k, pb);
        for (std::int64_t y = rowFrom; y < rowTo; ++y) {
            PutPixel(image, l + k, y, c);
            PutPixel(image, r - 1 - k, y, c);
        }
        const std::int64_t colFrom = std::max(q > 0 ? l + q : l + k, pl);
        const std::int64_t colTo = std::min(q > 0 ? r - q : r - k, pr);
        for (std::int64_t x = colFrom; x < colTo; ++x) {
            PutPixel(image, x, t + k, c);
            PutPixel(image, x, b - 1 - k, c);
        }
    }
    if (q <= 0) return;
    DrawCorner(image, table, l, t, q, l + q, t + q);
    // r and b are exclusive, so the centre that mirrors l + q is r - 1 - q.
    DrawCorner(image, table, r - q, t, q, r - q - 1, t + q);
    DrawCorner(image, table, l, b - q, q, l + q, b - q - 1);
    DrawCorner(image, table, r - q, b - q, q, r - q - 1, b - q - 1);
}

// Chooses the page's record, composes shadow, background, child picture and frame in a scratch
// image in the part's coordinates, and draws that onto the destination with alpha. The text's
// alpha is returned even when nothing is drawn, and alpha is not multiplied into it.
std::int32_t TTextObjData::DrawFrameAndBackground(TImg& destination, const TObjMatrix& t,
                                                  std::int32_t alpha) {
    TObj& owner = Owner();
    TTextBkColorData* record = nullptr;
    double p = 0;
    const bool effect = owner.GetActiveAnimEffect() != 0;
    // p is the share of the other pages' record. On page 0 it follows the effect's progress; on
    // the last page it runs back towards page 0's look, a progress of 0.25 giving 0.75. Pages in
    // between do not fade.
    if (owner.CurPage == 0) {
        record = Page0Frame.get();
        if (record && effect) p = owner.GetEffectProgress();
    } else {
        record = OtherPageFrame ? OtherPageFrame.get() : Page0Frame.get();
        if (record && effect && owner.CurPage == owner.PageCount() - 1) {
            const double progress = owner.GetEffectProgress();
            p = progress <= 1e-8 ? 0.99999999 : 1 - progress;
        }
    }
    if (!record) return 255;
    const bool blend = p != 0 && OtherPageFrame;
    const TTextBkColorData& first = Page0Frame ? *Page0Frame : *OtherPageFrame;
    std::int32_t textAlpha = TextAlphaOf(*record);
    if (blend)
        textAlpha = std::clamp(
            static_cast<std::int32_t>((1 - p) * TextAlphaOf(first) + p * TextAlphaOf(*OtherPageFrame)), 0,
            255);

    // Margins, shadow and frame come from the chosen record as they stand; an effect cross-fades
    // just the text alpha and the background colour.
    const IntRect box = CentredRect(owner.Width, owner.Height);
    const IntRect R{ClampInt(box.left - Margin(record->FrameAddSizeL, owner.Width)),
                    ClampInt(box.top - Margin(record->FrameAddSizeT, owner.Height)),
                    ClampInt(box.right + Margin(record->FrameAddSizeR, owner.Width)),
                    ClampInt(box.bottom + Margin(record->FrameAddSizeB, owner.Height))};
    const std::int32_t S = record->ShadowLength;
    const IntRect shadowRect{ClampInt(std::int64_t{R.left} + S), ClampInt(std::int64_t{R.top} + S),
                             ClampInt(std::int64_t{R.right} + S), ClampInt(std::int64_t{R.bottom} + S)};
    const auto shadowColour = static_cast<std::uint32_t>(record->ShadowColor);
    const auto c1 = static_cast<std::uint32_t>(record->FrameColor1);
    const auto c2 = static_cast<std::uint32_t>(record->FrameColor2);
    const bool drawShadow = S != 0 && AlphaOf(shadowColour) != 0;
    const bool drawFrame =
        record->FrameType != 0 && record->FrameLineSize != 0 && (AlphaOf(c1) != 0 || AlphaOf(c2) != 0);
    const std::int32_t type = record->BkType & 0xFFFF;
    std::uint32_t fill = 0;
    TObj* child = nullptr;
    if (type == 1) {
        fill = static_cast<std::uint32_t>(record->BkColor);
        if (blend) {
            // Other pages without a background count as transparent, so the colour fades out
            // instead of turning into their unused BkColor.
            const std::uint32_t y = (OtherPageFrame->BkType & 0xFFFF) != 0
                                        ? static_cast<std::uint32_t>(OtherPageFrame->BkColor)
                                        : 0;
            fill = MixColour(static_cast<std::uint32_t>(first.BkColor), y, p);
        }
        if (AlphaOf(fill) == 0) fill = 0;
    } else if (type >= 2) {
        // BkType holds the child's index as a shortcut, and the name decides. If the child at that
        // index has another name, the children are searched and the found index is stored in the
        // low 16 bits, leaving the tiled bit and the text alpha above them as they were. An
        // unknown name leaves no picture.
        const std::string name = platform::Utf16ToUtf8(record->BkName);
        const std::size_t index = static_cast<std::size_t>(type - 2);
        if (index < owner.Children.size() && owner.Children[index]->Name == name) {
            child = owner.Children[index].get();
        } else {
            for (std::size_t i = 0; i < owner.Children.size(); ++i) {
                if (owner.Children[i]->Name != name) continue;
                child = owner.Children[i].get();
                if (i + 2 <= 0xFFFF)
                    record->BkType =
                        static_cast<std::int32_t>((static_cast<std::uint32_t>(record->BkType) & 0xFFFF0000u) |
                                                  static_cast<std::uint32_t>(i + 2));
                break;
            }
        }
    }
    if (!drawShadow && !drawFrame && fill == 0 && !child) return textAlpha;
    // With a shadow and no background, R is white so that the shadow shows only outside it.
    if (S != 0 && fill == 0 && !child) fill = 0xFFFFFFFFu;

    const bool whole = IsWholeTranslation(t);
    const IntRect& place = destination.PlaceRect;
    // For a whole shift these are added to go from destination to part coordinates and subtracted
    // to go back.
    const auto dx = whole ? static_cast<std::int32_t>(t.m[2]) : 0;
    const auto dy = whole ? static_cast<std::int32_t>(t.m[5]) : 0;
    IntRect q = whole ? IntRect{place.left + dx, place.top + dy, place.right + dx, place.bottom + dy}
                      : MappedBounds(place, true, t, 1, 2);
    q = Intersect(q, GetOuterRect());
    if (q.IsEmpty()) return textAlpha;
    IntRect dst = whole ? IntRect{q.left - dx, q.top - dy, q.right - dx, q.bottom - dy}
                        : MappedBounds(q, false, t, 1, 1);
    dst = Intersect(dst, place);
    if (dst.IsEmpty()) return textAlpha;

    // k part pixels to one scratch pixel: 1 unless the view is far smaller than the frame.
    double k = 1;
    if (!whole) {
        // A scratch of 16M pixels for a view of 1M gives k = 4, which brings the scratch down to
        // about 1M. Under a whole shift k stays 1, as the pixels are copied one to one.
        const double scratchPixels = static_cast<double>(q.Width()) * q.Height();
        const double viewPixels = std::max(1.0, static_cast<double>(dst.Width()) * dst.Height());
        if (scratchPixels > kFullSizeScratchPixels && scratchPixels > 4 * viewPixels)
            k = std::sqrt(scratchPixels / viewPixels);
    }
    const IntRect frameRect = k == 1 ? R : Coarser(R, k);
    TImg scratch(k == 1 ? q : Coarser(q, k));
    if (!scratch.HasBuffer()) return textAlpha;
    // The order sets what covers what: shadow, background, picture, then the frame.
    if (S != 0) scratch.FillRect(k == 1 ? shadowRect : Coarser(shadowRect, k), shadowColour);
    if (fill != 0) scratch.FillRect(frameRect, fill);
    // The background part is rendered over the frame only where the scratch shows it: a wide
    // frame would otherwise be rendered whole at every draw.
    const IntRect shown = Intersect(frameRect, scratch.PlaceRect);
    if (child && child->Width > 0 && child->Height > 0 && !shown.IsEmpty() && frameRect.Width() <= 20000 &&
        frameRect.Height() <= 20000) {
        // The picture's frame has its origin at the frame's centre, where the part is rendered.
        const auto fw = static_cast<std::int32_t>(frameRect.Width());
        const auto fh = static_cast<std::int32_t>(frameRect.Height());
        // Taking fw - fw / 2 for the right side keeps odd sizes whole: 101 gives -50..51.
        const IntRect centred{-(fw / 2), -(fh / 2), fw - fw / 2, fh - fh / 2};
        const std::int32_t ox = frameRect.left - centred.left, oy = frameRect.top - centred.top;
        TImg picture(IntRect{shown.left - ox, shown.top - oy, shown.right - ox, shown.bottom - oy});
        if (picture.HasBuffer()) {
            if (record->BkType & 0x10000) {
                child->RenderTiled(picture, centred, -1);
            } else {
                child->RenderPage(child, picture, -1, static_cast<double>(fw) / child->Width,
                                  static_cast<double>(fh) / child->Height);
            }
            picture.DrawOnto(scratch, shown, 255);
            // For a picture background the alpha byte of BkColor is its opacity: 128 turns an
            // opaque pixel's 255 into 128.
            const std::uint32_t bgAlpha = AlphaOf(static_cast<std::uint32_t>(record->BkColor));
            const IntRect& area = shown;
            for (std::int32_t y = area.top; y < area.bottom; ++y) {
                std::uint32_t* row = scratch.Row(y - scratch.PlaceRect.top);
                for (std::int32_t x = area.left; x < area.right; ++x) {
                    std::uint32_t& px = row[x - scratch.PlaceRect.left];
                    px = (px & 0x00FFFFFFu) | (AlphaOf(px) * bgAlpha / 255) << 24;
                }
            }
        }
    }
    // The colours' alpha is not tested here: even a fully transparent frame with a radius has
    // DrawCorner cut the background's corners.
    if (record->FrameType != 0 && record->FrameLineSize != 0) {
        const auto coarser = [k](std::int32_t v) {
            // A line or radius that is set stays at least 1: with k = 4, 12 becomes 3 and 1 stays
            // 1.
            return v == 0 ? 0 : std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(v / k)));
        };
        DrawFrameLine(scratch, frameRect, record->FrameType, coarser(record->FrameLineSize),
                      coarser(record->FrameLineRSize), c1, c2);
    }
    if (whole) {
        scratch.DrawOnto(destination, dst, alpha);
    } else {
        // A scratch pixel is k part pixels wide, so the mapping from destination to part is
        // divided by k in all six terms, offsets included.
        TDrawMatrix toScratch = t.Inverse();
        for (double* v :
             {&toScratch.m0, &toScratch.m1, &toScratch.m2, &toScratch.m3, &toScratch.m4, &toScratch.m5})
            *v /= k;
        scratch.DrawTransformed(destination, dst, toScratch, alpha, 0, 0);
    }
    return textAlpha;
}

// Gives page 0 a coloured cover with the text's alpha at 0, hence hidden text, and the other pages
// no background with opaque text. Both records are made here, so a page effect between them can
// cross-fade cover and text.
void TTextObjData::SetCoverColor(std::int32_t index, std::int32_t colour) {
    if (!Page0Frame) Page0Frame = std::make_unique<TTextBkColorData>();
    if (!OtherPageFrame) OtherPageFrame = std::make_unique<TTextBkColorData>();
    TTextBkColorData& r = index == 0 ? *Page0Frame : *OtherPageFrame;
    r.BkColor = colour;
    r.BkType = index == 0 ? 1 : static_cast<std::int32_t>(0xFF000000u);
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

// A missing record for the other pages is not created, as they fall back to page 0's. Type, tiling
// and text alpha are all overwritten: plain colour, opaque text.
void TTextObjData::SetBackgroundColor(std::int32_t colour) {
    if (!Page0Frame) Page0Frame = std::make_unique<TTextBkColorData>();
    for (TTextBkColorData* r : {Page0Frame.get(), OtherPageFrame.get()}) {
        if (!r) continue;
        r->BkColor = colour;
        r->BkType = static_cast<std::int32_t>(0xFF000001u);
    }
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

void TTextObjData::ClearFrames() {
    Page0Frame.reset();
    OtherPageFrame.reset();
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

void TTextObjData::OnPageDeleted(std::int32_t page) {
    // The page that moves up to first place keeps its look by taking over the other pages' record.
    // The move leaves OtherPageFrame null, and the remaining pages then fall back to the same
    // record.
    if (page == 0 && Page0Frame && OtherPageFrame) Page0Frame = std::move(OtherPageFrame);
    if (Owner().PageCount() == 2) OtherPageFrame.reset();
}

void TTextObjData::SwapFirstPageLook() { std::swap(Page0Frame, OtherPageFrame); }

void TTextObjData::FadeFirstPageLook() {
    if (!Page0Frame) {
        Page0Frame = std::make_unique<TTextBkColorData>();
        InitBkColorData(*Page0Frame);
    }
    // Copied before page 0 is faded; a later copy would inherit the reduced alphas.
    if (!OtherPageFrame) OtherPageFrame = std::make_unique<TTextBkColorData>(*Page0Frame);
    // A quarter of the other pages' alpha, rounded, over page 0's own lower 24 bits.
    const auto quarter = [](std::int32_t own, std::int32_t other) {
        // 255 gives 257 / 4 = 64, and 1 gives 0.
        const std::uint32_t alpha = (static_cast<std::uint32_t>(other) >> 24) + 2;
        return static_cast<std::int32_t>((alpha / 4) << 24 | (static_cast<std::uint32_t>(own) & 0x00FFFFFFu));
    };
    Page0Frame->BkColor = quarter(Page0Frame->BkColor, OtherPageFrame->BkColor);
    // The top byte of BkType is the text's alpha, so the text fades along with the background
    // while page 0 keeps its type and tiling.
    Page0Frame->BkType = quarter(Page0Frame->BkType, OtherPageFrame->BkType);
    Save(nullptr);
}

// Both records are checked whatever their background type, so a name left over from an earlier
// background still counts as used.
bool TTextObjData::UsesBackgroundPart(const std::string& name) const {
    const std::u16string wanted = platform::Utf8ToUtf16(name);
    return (Page0Frame && Page0Frame->BkName == wanted) ||
           (OtherPageFrame && OtherPageFrame->BkName == wanted);
}

}  // namespace tallisk
