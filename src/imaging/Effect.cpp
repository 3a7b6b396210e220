// The effect settings record and the shadow, colour change and transform effects; the frame and
// the blur live in EffectEdges.cpp.
#include "imaging/Effect.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/Colors.h"
#include "common/MsgBox.h"
#include "container/VFile.h"
#include "imaging/EffectInternal.h"
#include "imaging/Image.h"

namespace tallisk {

using effect_internal::ClampedTrunc;
using effect_internal::OpaqueCopy;
using effect_internal::Usable;

// Holds a part's effect settings, moves them to and from a stream, and applies them to an image.
// Construction sets defaults, Read may replace them, and Apply runs the switched-on effects one
// after another on the same TImg. The shadow and the transform work from a copy, since they clear
// the image before rebuilding it, while the colour change rewrites pixels where they stand. Read
// and Write have to agree on field order and widths. Scale is not part of the record, so the
// caller sets it before applying at a zoom other than 1.
TEffect::TEffect() { SetDefaults(); }

// The defaults come first because Read returns early on an unknown tag and then changes nothing
// but Tag.
TEffect::TEffect(TVFile* stream) {
    SetDefaults();
    if (stream) Read(*stream);
}

// These values repeat the member initialisers in the class, so a changed default has to be changed
// in both places.
void TEffect::SetDefaults() {
    Shadow = false;
    ShadowAngle = 45;
    ShadowLen = 4;
    Reserved1 = 0;
    Reserved2 = 0;
    ShadowDrawRate = 128;
    ShadowColorOn = false;
    ShadowColor = 0;
    Frame = false;
    FrameOutWidth = 2;
    FrameInWidth = 0;
    FrameLight = 0;
    FrameShade = 0;
    FrameColorOn = false;
    FrameColor = 0;
    JustFrame = false;
    Shade = false;
    ShadeR = 1;
    ShadeRate = 10;
    ChangeColor = false;
    ColorType = 0;
    ColorParam1 = ColorParam2 = ColorParam3 = ColorParam4 = 0;
    Trans = false;
    TransType = 0;
    TransParam1 = TransParam2 = TransParam3 = TransParam4 = 0;
    for (std::string* text : {&ReservedText1, &ReservedText2, &ReservedText3, &ReservedText4, &ReservedText5,
                              &ReservedText6, &ReservedText7, &ReservedText8, &ReservedText9, &ReservedText10,
                              &ReservedText11, &ReservedText12, &ReservedText13, &ReservedText14})
        text->clear();
    ReservedFlag1 = 0;
    ReservedFlag2 = 0;
    ColorList.reset();
}

// Copying is deleted for the class, so this is the way to take over settings. Scale is left out so
// that the target keeps its own zoom. A new setting needs a line here as well as in SetDefaults,
// Read and Write.
void TEffect::Assign(const TEffect& other) {
    Shadow = other.Shadow;
    ShadowAngle = other.ShadowAngle;
    ShadowLen = other.ShadowLen;
    Reserved1 = other.Reserved1;
    Reserved2 = other.Reserved2;
    ShadowDrawRate = other.ShadowDrawRate;
    ShadowColorOn = other.ShadowColorOn;
    ShadowColor = other.ShadowColor;
    Frame = other.Frame;
    FrameOutWidth = other.FrameOutWidth;
    FrameInWidth = other.FrameInWidth;
    FrameLight = other.FrameLight;
    FrameShade = other.FrameShade;
    FrameColorOn = other.FrameColorOn;
    FrameColor = other.FrameColor;
    JustFrame = other.JustFrame;
    Shade = other.Shade;
    ShadeR = other.ShadeR;
    ShadeRate = other.ShadeRate;
    ChangeColor = other.ChangeColor;
    ColorType = other.ColorType;
    ReservedText1 = other.ReservedText1;
    ReservedText2 = other.ReservedText2;
    ReservedText3 = other.ReservedText3;
    ReservedText4 = other.ReservedText4;
    ColorParam1 = other.ColorParam1;
    ColorParam2 = other.ColorParam2;
    ColorParam3 = other.ColorParam3;
    ColorParam4 = other.ColorParam4;
    ReservedText5 = other.ReservedText5;
    ReservedText6 = other.ReservedText6;
    ReservedText7 = other.ReservedText7;
    ReservedText8 = other.ReservedText8;
    Trans = other.Trans;
    TransType = other.TransType;
    ReservedText9 = other.ReservedText9;
    ReservedText10 = other.ReservedText10;
    ReservedText11 = other.ReservedText11;
    ReservedText12 = other.ReservedText12;
    TransParam1 = other.TransParam1;
    TransParam2 = other.TransParam2;
    TransParam3 = other.TransParam3;
    TransParam4 = other.TransParam4;
    ReservedText13 = other.ReservedText13;
    ReservedText14 = other.ReservedText14;
    ReservedFlag1 = other.ReservedFlag1;
    ReservedFlag2 = other.ReservedFlag2;
    ColorList = other.ColorList;
}

// Fields carry no names or lengths of their own, so the order of these calls is the format. After
// a record made by Write, the stream is left standing before the two flag bytes.
void TEffect::Read(TVFile& stream) {
    // Past the stream's end every read gives zeros, so a short record leaves zeros behind.
    Tag = stream.ReadInt32();
    // Tag keeps the unknown value after this return, so a caller can tell such a record from one
    // that was read.
    if (Tag != CurrentTag && Tag != OldTag && Tag != OldDateTag) return;
    const bool doubles = Tag == CurrentTag;
    // Width matters as much as value here: the eight parameters take 64 bytes as doubles and 32 as
    // integers, and reading the wrong kind would shift the fields after them.
    auto param = [&]() { return doubles ? stream.ReadDouble() : static_cast<double>(stream.ReadInt32()); };

    Shadow = stream.ReadBool();
    ShadowAngle = stream.ReadInt32();
    ShadowLen = stream.ReadInt32();
    Reserved1 = stream.ReadInt32();
    Reserved2 = stream.ReadInt32();
    ShadowDrawRate = stream.ReadInt32();
    ShadowColorOn = stream.ReadBool();
    ShadowColor = stream.ReadInt32();
    Frame = stream.ReadBool();
    FrameOutWidth = stream.ReadInt32();
    FrameInWidth = stream.ReadInt32();
    FrameLight = stream.ReadInt32();
    FrameShade = stream.ReadInt32();
    FrameColorOn = stream.ReadBool();
    FrameColor = stream.ReadInt32();
    JustFrame = stream.ReadBool();
    Shade = stream.ReadBool();
    ShadeR = stream.ReadInt32();
    ShadeRate = stream.ReadInt32();
    ChangeColor = stream.ReadBool();
    ColorType = stream.ReadInt32();
    // The reserved texts have to be read even though no effect uses them, because they stand
    // between fields that are used; they are also kept for writing back.
    for (std::string* text : {&ReservedText1, &ReservedText2, &ReservedText3, &ReservedText4})
        *text = stream.ReadString();
    ColorParam1 = param();
    ColorParam2 = param();
    ColorParam3 = param();
    ColorParam4 = param();
    for (std::string* text : {&ReservedText5, &ReservedText6, &ReservedText7, &ReservedText8})
        *text = stream.ReadString();
    Trans = stream.ReadBool();
    TransType = stream.ReadInt32();
    for (std::string* text : {&ReservedText9, &ReservedText10, &ReservedText11, &ReservedText12})
        *text = stream.ReadString();
    TransParam1 = param();
    TransParam2 = param();
    TransParam3 = param();
    TransParam4 = param();
    ReservedText13 = stream.ReadString();
    ReservedText14 = stream.ReadString();
    // The flags and the colour list that follow are written only.
    ReservedFlag1 = 0;
    ReservedFlag2 = 0;
    ColorList.reset();
}

// The current form is written whatever was read, so an older record is converted on its first save
// and its integer parameters become doubles. Setting Tag is why the method is not const.
void TEffect::Write(TVFile& stream) {
    Tag = CurrentTag;
    stream.WriteInt32(Tag);
    stream.WriteBool(Shadow);
    stream.WriteInt32(ShadowAngle);
    stream.WriteInt32(ShadowLen);
    stream.WriteInt32(Reserved1);
    stream.WriteInt32(Reserved2);
    stream.WriteInt32(ShadowDrawRate);
    stream.WriteBool(ShadowColorOn);
    stream.WriteInt32(ShadowColor);
    stream.WriteBool(Frame);
    stream.WriteInt32(FrameOutWidth);
    stream.WriteInt32(FrameInWidth);
    stream.WriteInt32(FrameLight);
    stream.WriteInt32(FrameShade);
    stream.WriteBool(FrameColorOn);
    stream.WriteInt32(FrameColor);
    stream.WriteBool(JustFrame);
    stream.WriteBool(Shade);
    stream.WriteInt32(ShadeR);
    stream.WriteInt32(ShadeRate);
    stream.WriteBool(ChangeColor);
    stream.WriteInt32(ColorType);
    for (const std::string* text : {&ReservedText1, &ReservedText2, &ReservedText3, &ReservedText4})
        stream.WriteString(*text);
    for (const double p : {ColorParam1, ColorParam2, ColorParam3, ColorParam4}) stream.WriteDouble(p);
    for (const std::string* text : {&ReservedText5, &ReservedText6, &ReservedText7, &ReservedText8})
        stream.WriteString(*text);
    stream.WriteBool(Trans);
    stream.WriteInt32(TransType);
    for (const std::string* text : {&ReservedText9, &ReservedText10, &ReservedText11, &ReservedText12})
        stream.WriteString(*text);
    for (const double p : {TransParam1, TransParam2, TransParam3, TransParam4}) stream.WriteDouble(p);
    stream.WriteString(ReservedText13);
    stream.WriteString(ReservedText14);
    stream.WriteByte(ReservedFlag1);
    stream.WriteByte(ReservedFlag2);
    // The list is stored as a count followed by its values. A missing list and an empty one both
    // come out as a count of 0.
    if (ColorList) {
        stream.WriteInt32(static_cast<std::int32_t>(ColorList->size()));
        for (const std::int32_t v : *ColorList) stream.WriteInt32(v);
    } else {
        stream.WriteInt32(0);
    }
}

// Each step works on the pixels left by the one before. The shadow is therefore cast by the framed
// shape, the blur softens frame and shadow too, and the transform bends the finished result.
void TEffect::Apply(TImg& img) const {
    if (Frame) ApplyFrame(img);
    if (Shadow) ApplyShadow(img);
    if (Shade) ApplyBlur(img);
    if (ChangeColor) ApplyColorChange(img);
    if (Trans) ApplyTransform(img);
}

// Clears the image, paints a shifted silhouette of the copy into it, and then lays the copy on
// top.
void TEffect::ApplyShadow(TImg& img) const {
    if (!Usable(img)) return;
    const TImg copy = OpaqueCopy(img, 0);
    // Without the copy the picture would be lost; leave it as it is.
    if (!copy.HasBuffer()) return;
    img.Fill(0);

    const double theta = ShadowAngle * std::numbers::pi / 180.0;
    const double length = static_cast<double>(Scale) * ShadowLen;
    // Adding 0.5 before floor rounds to the nearest pixel for negative offsets too: -2.83 gives
    // -3. With angle 45, length 4 and Scale 1 both offsets are 2.83 and become 3, so the shadow
    // moves three columns and three rows.
    const std::int64_t dx = ClampedTrunc(std::floor(std::cos(theta) * length + 0.5));
    const std::int64_t dy = ClampedTrunc(std::floor(std::sin(theta) * length + 0.5));
    // The mask keeps a stored colour's high byte out of the alpha that is combined with it below.
    const std::uint32_t colour = static_cast<std::uint32_t>(ShadowColor) & 0x00FFFFFFu;
    const std::int64_t w = img.Width;
    const std::int64_t h = img.Height;
    for (std::int64_t y = 0; y < h; ++y) {
        // Positions are 64-bit, so a very large offset lands outside the range tests instead of
        // wrapping back into the picture.
        const std::int64_t ty = y + dy;
        if (ty >= 0 && ty < h) {
            const std::uint32_t* src = copy.Row(static_cast<std::int32_t>(y));
            std::uint32_t* dst = img.Row(static_cast<std::int32_t>(ty));
            for (std::int64_t x = 0; x < w; ++x) {
                const std::int64_t tx = x + dx;
                const std::uint32_t a = src[x] >> 24;
                // Fully transparent pixels cast no shadow, and shadow that would fall outside the
                // picture is cut off. The shift is the same for the whole picture, so no target
                // pixel is written twice.
                if (a == 0 || tx < 0 || tx >= w) continue;
                // Only the low byte of the shadow alpha is kept, as the record's rate is not range-checked.
                const auto alpha = static_cast<std::uint32_t>(std::int64_t{a} * ShadowDrawRate / 255);
                // A solid pixel at rate 128 gives alpha 255 * 128 / 255 = 128. A rate of 300 gives
                // 300, of which the shift keeps 300 - 256 = 44. Without ShadowColorOn the shadow
                // takes the colour of the pixel that casts it.
                dst[tx] = alpha << 24 | (ShadowColorOn ? colour : src[x] & 0x00FFFFFFu);
            }
        }
        PumpMessages();
    }
    copy.DrawOnto(img, img.PlaceRect, 255);
}

namespace {

// Limiting to 0..255 matters because the callers shift the result into place; a larger value would
// spill into the channel above.
std::uint32_t Channel(double v) { return static_cast<std::uint32_t>(ClampedTrunc(v, 0, 255)); }

// A percentage p (0..100) of a byte changed to trunc(p × percent × 0.01 + offset), kept in 0..100,
// and turned back into a byte.
std::uint32_t ChangedPercentByte(std::uint32_t byte, double percent, double offset) {
    // With percent 150 and offset 0, byte 128 becomes 50, then 75, then 75 * 255 / 100 = 191. The
    // limit of 100 keeps the returned value within a byte.
    const double p100 = static_cast<double>(byte * 100 / 255);
    const std::int64_t n = ClampedTrunc(p100 * percent * 0.01 + offset, 0, 100);
    return static_cast<std::uint32_t>(n * 255 / 100);
}

}  // namespace

// Types 0 and 1 treat the four parameters as alpha, red, green and blue. Types 2 to 4 use the
// first as a percentage and the second as an offset for hue, saturation or brightness, and keep
// alpha. Another type leaves the picture as it is.
void TEffect::ApplyColorChange(TImg& img) const {
    if (!Usable(img)) return;
    if (ColorType < 0 || ColorType > 4) return;
    const double p1 = ColorParam1, p2 = ColorParam2, p3 = ColorParam3, p4 = ColorParam4;
    // The product is formed in 64 bits, and the pixels are walked as one run without regard to
    // rows.
    const std::int64_t count = std::int64_t{img.Width} * img.Height;
    std::uint32_t* pixels = img.Pixels.get();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const std::uint32_t alpha = p & 0xFF000000u;
        switch (ColorType) {
            // Adding a double moves the sum out of unsigned arithmetic, so a negative offset
            // works: 10 with -20 gives -10, which Channel raises to 0.
            case 0:
                pixels[i] =
                    Channel(a + p1) << 24 | Channel(r + p2) << 16 | Channel(g + p3) << 8 | Channel(b + p4);
                break;
            case 1: {
                // A negative percentage inverts the channel by counting down from 255: at -100,
                // 200 becomes 55 and 0 becomes 255.
                auto scaled = [](std::uint32_t v, double percent) {
                    return Channel(v * percent * 0.01 + (percent < 0 ? 255 : 0));
                };
                pixels[i] = scaled(a, p1) << 24 | scaled(r, p2) << 16 | scaled(g, p3) << 8 | scaled(b, p4);
                break;
            }
            case 2: {
                const std::uint32_t hsb = ColorToHsb(p & 0x00FFFFFFu, 0);
                // The hue sits above bit 16 in tenths of a degree, and the division drops the
                // tenths: 1205 becomes 120. With p1 = 100 and p2 = 300 that gives 420, which is
                // brought back to 60 and stored as 600. A result of -30 becomes 330, while exactly
                // 360 stays.
                const double degrees = static_cast<double>((hsb >> 16) / 10);
                std::int64_t n = ClampedTrunc(degrees * p1 * 0.01 + p2);
                // Hue percentages above 100 can take the hue past a second turn, so the hue is
                // brought back into one turn whatever its size.
                if (n < 0) n = n % 360 + 360;
                if (n > 360) n %= 360;
                pixels[i] = alpha | HsbToColor(static_cast<std::uint32_t>(n * 10) << 16 | (hsb & 0xFFFFu));
                break;
            }
            case 3: {
                const std::uint32_t hsb = ColorToHsb(p & 0x00FFFFFFu, 0);
                const std::uint32_t s = ChangedPercentByte((hsb >> 8) & 0xFF, p1, p2);
                // The new saturation byte replaces bits 8 to 15 alone, so hue and brightness go
                // back unchanged.
                pixels[i] = alpha | HsbToColor((hsb & 0xFFFF00FFu) | s << 8);
                break;
            }
            case 4: {
                const std::uint32_t hsb = ColorToHsb(p & 0x00FFFFFFu, 0);
                // Brightness is the low byte, so it needs no shift on the way in or out.
                const std::uint32_t v = ChangedPercentByte(hsb & 0xFF, p1, p2);
                pixels[i] = alpha | HsbToColor((hsb & 0xFFFFFF00u) | v);
                break;
            }
        }
        if ((i & 255) == 255) PumpMessages();
    }
}

// Works backwards: for each target pixel it computes the source position and samples the copy
// there, so the result has no holes. The clearing comes before the type check, so an unknown type
// leaves a blank picture.
void TEffect::ApplyTransform(TImg& img) const {
    if (!Usable(img)) return;
    const TImg copy = OpaqueCopy(img, 0);
    if (!copy.HasBuffer()) return;
    img.Fill(0);
    if (TransType < 0 || TransType > 2) return;

    const double w = img.Width;
    const double h = img.Height;
    const double s = Scale;
    const double p1 = TransParam1, p2 = TransParam2, p3 = TransParam3, p4 = TransParam4;
    for (std::int32_t y = 0; y < img.Height; ++y) {
        std::uint32_t* row = img.Row(y);
        // Positions are measured from the centre and divided by Scale, so the formulas below see
        // the same coordinates at different zooms.
        const double ny = (y - h * 0.5) / s;
        for (std::int32_t x = 0; x < img.Width; ++x) {
            const double nx = (x - w * 0.5) / s;
            double sx, sy;
            if (TransType == 0) {
                // The factor k depends on the row, and a k above 1 squeezes that row towards the
                // centre. For a 100 by 100 picture at Scale 1 with p1 = 100 and p2 = 0, the middle
                // row has t = 50 and k = 100 / 51, about 1.96, while the top row has t = 0 and k =
                // 100. The added 1 keeps the divisor above zero in that case.
                const double t = w + (h * 0.5 - ny) * (-p1 * 0.01);
                const double k = w / (std::fabs(t) + 1) - p2 * 0.01;
                sx = k * nx;
                sy = ny;
            } else if (TransType == 1) {
                // p1 and p2 slant one axis by the other, while p3 and p4 stretch: p3 = 50 halves
                // the source distance, which doubles the width.
                sx = nx + ny * p1 * 0.01 - nx * p3 * 0.01;
                sy = ny + nx * p2 * 0.01 - ny * p4 * 0.01;
            } else {
                // p2 and p4 are the wave heights, while p1 and p3 set the angle in hundredths of a
                // radian per unit. With p1 = 10 a full wave takes about 63 rows.
                sx = std::sin(p1 * 0.01 * ny) * p2 + nx;
                sy = std::sin(p3 * 0.01 * nx) * p4 + ny;
            }
            // The sampler takes 1024 steps to a pixel, and w * 512 puts the origin back at the
            // left edge. With width 100 and Scale 1, an unchanged nx of 25 gives 25600 + 51200 =
            // 76800, which is column 75. The limits matter because converting a double outside the
            // int32 range is undefined.
            const auto sampleX =
                static_cast<std::int32_t>(ClampedTrunc(sx * 1024 * s + w * 512, INT32_MIN, INT32_MAX));
            const auto sampleY =
                static_cast<std::int32_t>(ClampedTrunc(sy * 1024 * s + h * 512, INT32_MIN, INT32_MAX));
            row[x] = copy.SampleBilinearClamped(sampleX, sampleY);
        }
        PumpMessages();
    }
}

}  // namespace tallisk
