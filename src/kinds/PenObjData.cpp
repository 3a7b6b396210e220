/*
 * Renders a pen's tip in two forms: a stamp for drawing lines, and a preview for the pen's icon.
 * Both size an image from the part, fill it with a flat colour or the part's children, then scale
 * its alpha through FadeFactor by softness and opacity. The stamp fades by row only, towards the
 * line's two edges, whereas the preview fades by distance from the centre. The settings are loaded
 * on construction and written back by Save in the same byte order.
 */
#include "kinds/PenObjData.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindPictures.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakePenData(TObj& owner) { return std::make_unique<TPenObjData>(owner); }

// A side of a picture: ceiling of the magnitude, held to sizes an image can have.
std::int32_t Side(double v) { return TruncToInt32(std::min(std::ceil(std::fabs(v)), 1e6)); }

// Stands in for a tip that cannot be drawn, so callers get an image and not null.
std::unique_ptr<TImg> EmptyTip() { return std::make_unique<TImg>(2, 2); }

// The alpha factor at distance d (half sizes of the tip) for an edge of width t inside `inner`.
std::int32_t FadeFactor(double d, double inner, double t, std::int32_t full) {
    // With inner = 1 - t the ramp falls from full to 0: full 255, t 0.5 and d 0.75 give 128. For a
    // t of 0 or less callers pass an inner above 1, so the division is not reached.
    if (d > 1) return 0;
    if (d < inner) return full;
    return static_cast<std::int32_t>(std::lround(full * (1 - d) / t));
}

void ScaleAlpha(std::uint32_t& pixel, std::int32_t factor) {
    const std::uint32_t a = (pixel >> 24) * static_cast<std::uint32_t>(std::clamp(factor, 0, 255)) / 255;
    pixel = (pixel & 0x00FFFFFFu) | a << 24;
}

}  // namespace

void RegisterPenKind() { RegisterKindData(KindPen, &MakePenData); }

TPenObjData::TPenObjData(TObj& owner) : TKindData(owner) { Load(); }

TPenObjData::~TPenObjData() = default;

void TPenObjData::Load() {
    std::uint8_t b[kRecordSize] = {};
    // On a failed read the fields keep their defaults or, on a later load, their previous values.
    if (!ReadRecordBytes(Owner(), "0", b, kRecordSize)) return;
    TipShape = b[0];
    PenType = b[1];
    Color = RecordU32(b + 2);
    BackColor = RecordU32(b + 6);
    Softness = RecordI16(b + 10);
    Tint = b[12];
    OnBackground = b[13];
    KeptByte = b[14];
    KeptWord = RecordI16(b + 15);
}

void TPenObjData::WriteRecord(TVFile& file) const {
    // The sequence must match the offsets in Load, 17 bytes in all; 16-bit values go low byte
    // first. KeptByte and KeptWord are carried through unchanged.
    file.WriteByte(TipShape);
    file.WriteByte(PenType);
    file.WriteInt(static_cast<std::int32_t>(Color));
    file.WriteInt(static_cast<std::int32_t>(BackColor));
    const std::uint8_t softness[2] = {static_cast<std::uint8_t>(Softness),
                                      static_cast<std::uint8_t>(static_cast<std::uint16_t>(Softness) >> 8)};
    file.Write(softness, 2);
    file.WriteByte(Tint);
    file.WriteByte(OnBackground);
    file.WriteByte(KeptByte);
    const std::uint8_t kept[2] = {static_cast<std::uint8_t>(KeptWord),
                                  static_cast<std::uint8_t>(static_cast<std::uint16_t>(KeptWord) >> 8)};
    file.Write(kept, 2);
}

void TPenObjData::Save() {
    WriteRecordThroughScratch(Owner(), "0", [this](TVFile& file) { WriteRecord(file); });
}

std::unique_ptr<TImg> TPenObjData::RenderLineStamp(double scale) {
    TObj& pen = Owner();
    std::int32_t w = Side(pen.Width * pen.ScaleX * scale);
    const std::int32_t h = Side(scale * pen.Height * pen.ScaleY);
    // Pen type 3 has no line stamp and ends in the empty tip.
    if (PenType == 3) w = 0;
    if (w == 0 || h == 0) return EmptyTip();
    // Halves round up, so w = 5 spans -3 to 2 and the pose below shifts by -0.5 to centre the
    // children.
    const auto rw = static_cast<std::int32_t>(std::lround(w / 2.0));
    const auto rh = static_cast<std::int32_t>(std::lround(h / 2.0));
    auto image = std::make_unique<TImg>(IntRect{-rw, -rh, w - rw, h - rh});
    if (!image->HasBuffer()) return EmptyTip();
    if (TipShape < 2) {
        image->Fill(Color | 0xFF000000u);
    } else {
        if (pen.Width > 0 && pen.Height > 0) {
            TChildrenPose pose;
            pose.X = (w - 2.0 * rw) / 2;
            pose.Y = (h - 2.0 * rh) / 2;
            RenderChildrenPicture(pen, *image, pose, static_cast<double>(w) / pen.Width,
                                  static_cast<double>(h) / pen.Height);
        }
        // Tinting comes before the background is laid under the tip; the other way round, the
        // background would take the pen's colour too.
        if (Tint) {
            for (std::int32_t y = 0; y < h; ++y)
                for (std::uint32_t& p : std::span(image->Row(y), static_cast<std::size_t>(w)))
                    p = (p & 0xFF000000u) | (Color & 0x00FFFFFFu);
        }
        if (OnBackground) LayOverBackground(*image, BackColor);
    }
    // Rows fade towards both edges of the line by the softness.
    const double t = Softness * 0.01;
    // An inner of 100 switches the fade off. Lines of one or two rows need this: at h = 1 the
    // single row has d = 1 and would vanish.
    const double inner = Softness == 0 || h <= 2 ? 100 : 1 - t;
    const std::int32_t full = std::clamp(pen.Alpha, 0, 255);
    for (std::int32_t i = 0; i < h; ++i) {
        // For h = 10, row 0 has d = 1, row 5 has 0 and row 9 has 0.8; at softness 50 row 9 keeps
        // 0.4 of the alpha.
        const double d = std::fabs(i - h / 2.0) * 2 / h;
        const std::int32_t factor = FadeFactor(d, inner, t, full);
        for (std::uint32_t& p : std::span(image->Row(i), static_cast<std::size_t>(w))) ScaleAlpha(p, factor);
    }
    return image;
}

std::unique_ptr<TImg> TPenObjData::RenderTipPreview(double scale) {
    TObj& pen = Owner();
    TObjMatrix m;
    const IntRect bounds = pen.GetBoundsRect(pen.Parent ? pen.Parent : &pen, scale, &m);
    const std::int32_t hw = Side((static_cast<double>(bounds.Width()) - 1) / 2);
    const std::int32_t hh = Side((static_cast<double>(bounds.Height()) - 1) / 2);
    if (hw == 0 || hh == 0 || hw > 100000 || hh > 100000) return EmptyTip();
    auto image = std::make_unique<TImg>(IntRect{-hw, -hh, hw, hh});
    if (!image->HasBuffer()) return EmptyTip();
    // Lifts faint pens so the icon still shows them: alpha 1 becomes 64, 255 stays 255, and 0
    // stays invisible.
    const std::int32_t full = pen.Alpha != 0 ? std::clamp(pen.Alpha, 0, 255) * 3 / 4 + 64 : 0;
    if (TipShape < 2) {
        image->Fill(0xFF00FFFFu);
    } else {
        if (pen.Width > 0 && pen.Height > 0) {
            TChildrenPose pose;
            pose.KeepAngle = true;
            RenderChildrenPicture(pen, *image, pose, 2.0 * hw / pen.Width, 2.0 * hh / pen.Height);
        }
        if (OnBackground) LayOverBackground(*image, BackColor);
    }
    // Preview pixels in half sizes of the tip.
    const double sx = pen.Width != 0 ? 2.0 / pen.Width : 0;
    const double sy = pen.Height != 0 ? 2.0 / pen.Height : 0;
    // The matrix takes preview pixels to the part's axes, scaled so that the tip's edges lie at -1
    // and 1; a zero side gives factor 0 instead of a division by zero.
    const double m0 = m.m[0] * sx, m1 = m.m[1] * sx, m3 = m.m[3] * sy, m4 = m.m[4] * sy;
    // A hard tip still gets an edge about one pixel wide: with a smaller half side of 10, t is
    // 0.1.
    const double t = Softness == 0 ? 1.0 / std::min(hw, hh) : Softness * 0.01;
    const double inner = t > 0 ? 1 - t : 999;
    // Round tips measure straight distance and the others the larger axis, so the corner (1, 1) is
    // cut off at 1.41 in one and kept within the edge at 1 in the other.
    const bool round = TipShape == 0 || TipShape == 2;
    for (std::int32_t j = -hh; j < hh; ++j) {
        std::uint32_t* row = image->Row(j + hh);
        for (std::int32_t i = -hw; i < hw; ++i) {
            const double u = i * m0 + j * m1;
            const double v = i * m3 + j * m4;
            const double d = round ? std::sqrt(u * u + v * v) : std::max(std::fabs(u), std::fabs(v));
            ScaleAlpha(row[i + hw], FadeFactor(d, inner, t, full));
        }
    }
    return image;
}

void TPenObjData::DrawIcon(TImg& image, const IntRect& /*clip*/, const TObjMatrix& transform,
                           std::int32_t alpha) {
    // drawing_ blocks nested calls while the icon is made, so each path after it is set has to
    // reach the reset at the end.
    if (&image != IconRenderTarget || drawing_) return;
    drawing_ = true;
    TObj& pen = Owner();
    double s = 1;
    const double dw = pen.GetScaleX() * pen.Width;
    const double dh = pen.GetScaleY() * pen.Height;
    if (dw > 20) s = 20 / dw;
    // The second limit starts from the unscaled height, so it replaces the first factor rather
    // than adding to it.
    if (dh * s > 20) s = 20 / dh;
    const std::unique_ptr<TImg> preview = RenderTipPreview(s);
    std::uint32_t colour = Color;
    // White takes the place of the pen's colour for these types, and for tips drawn from children
    // that keep their own colours.
    if (PenType == 2 || PenType == 3 || PenType == 5 || (TipShape >= 2 && !Tint)) colour = 0xFFFFFF;
    TIconPicture picture;
    picture.Picture = &PenTypePicture(PenType);
    picture.KeyX = 0;
    picture.KeyY = 31;
    picture.MarkX = 12;
    picture.MarkY = 20;
    picture.Tint = colour;
    DrawKindIcon(image, transform, alpha, preview.get(), -7, -6, picture, s < 1);
    drawing_ = false;
}

}  // namespace tallisk
