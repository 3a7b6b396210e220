// Bucket-fill parts: the 14-byte record, the fill painters over a coverage mask, and the icon.
#include <gtest/gtest.h>

#include <vector>

#include "ByteWriter.h"
#include "DrawnKindsEnv.h"
#include "kinds/PaintObjData.h"

namespace tallisk::test {
namespace {

class PaintTest : public DrawnKindsEnv {
protected:
    TObj& NewPaint(const std::string& name = "paint") { return *new TObj(root.get(), name, KindPaint, 0); }
    static TPaintObjData& Paint(TObj& part) { return DataOf<TPaintObjData>(part); }

    // Fills a transparent w x h target whose mask covers everything.
    TImg Fill(TObj& part, std::int32_t w, std::int32_t h, const TFillGeometry& g) {
        TImg target(w, h);
        const std::vector<std::uint8_t> mask(static_cast<std::size_t>(w * h), 255);
        Paint(part).FillMask(target, mask.data(), g);
        return target;
    }
    static TFillGeometry Geometry(std::int32_t w, std::int32_t h) {
        TFillGeometry g;
        g.CentreX = w / 2;
        g.CentreY = h / 2;
        g.FirstRow = 0;
        g.LastRow = h - 1;
        g.Width = w;
        g.Height = h;
        return g;
    }
};

TEST_F(PaintTest, RecordReadsFromBytesWrittenByHandAndKeepsItsReservedBytes) {
    const std::string bytes =
        ByteWriter().U8(4).U8(2).U32(0xFF112233u).U32(0x00445566u).U8(7).U8(8).U8(1).U8(0).Bytes();
    Write("R/paint!0", bytes);
    TObj& part = NewPaint();
    const TPaintObjData& p = Paint(part);
    EXPECT_EQ(p.FillStyle, 4);
    EXPECT_EQ(p.FillMode, 2);
    EXPECT_EQ(p.Color1, 0xFF112233u);
    EXPECT_EQ(p.Color2, 0x00445566u);
    EXPECT_EQ(p.Reserved[0], 7);
    EXPECT_EQ(p.Reserved[1], 8);
    EXPECT_EQ(p.OneColor, 1);
    EXPECT_EQ(p.TwoColor, 0);
    Write("R/paint!0", "");
    Paint(part).Save();
    EXPECT_EQ(Hex(Read("R/paint!0")), Hex(bytes));
    const std::uint64_t version = Version("R/paint!0");
    Paint(part).Save();
    EXPECT_EQ(Version("R/paint!0"), version) << "an unchanged record is not written again";

    TObj& fresh = NewPaint("fresh");
    EXPECT_EQ(Paint(fresh).FillStyle, 0);
    EXPECT_EQ(Paint(fresh).Color1, 0u);
}

TEST_F(PaintTest, SolidFillTakesColourOneAtThePartsAlpha) {
    TObj& part = NewPaint();
    Paint(part).Color1 = 0xFF0080C0u;
    TImg full = Fill(part, 4, 4, Geometry(4, 4));
    EXPECT_EQ(At(full, 2, 2), 0xFF0080C0u);
    part.Alpha = 128;
    TImg half = Fill(part, 4, 4, Geometry(4, 4));
    EXPECT_EQ(At(half, 1, 3), 0x800080C0u);
    // Over an opaque pixel the colours mix by the weight.
    TImg target(1, 1);
    target.Fill(0xFF000000u);
    const std::uint8_t one = 255;
    Paint(part).FillMask(target, &one, Geometry(1, 1));
    EXPECT_EQ(At(target, 0, 0), 0xFF004060u);
    // A transparent fill mode fills nothing, whatever the style.
    Paint(part).FillMode = 3;
    for (std::int8_t style : {0, 2, 5}) {
        Paint(part).FillStyle = style;
        EXPECT_TRUE(Fill(part, 4, 4, Geometry(4, 4)).IsFullyTransparent()) << int(style);
    }
}

TEST_F(PaintTest, LinearGradientFadesColourOneOutOrRunsToColourTwo) {
    TObj& part = NewPaint();
    Paint(part).FillStyle = 1;
    Paint(part).Color1 = 0x00FF0000u;
    Paint(part).Color2 = 0x000000FFu;
    TImg fade = Fill(part, 20, 20, Geometry(20, 20));
    EXPECT_EQ(At(fade, 5, 0), 0xFFFF0000u) << "the top is colour 1";
    // Row 19: v = 9, P = trunc(255 * 9 / 20 + 128) = 242, q = 13.
    EXPECT_EQ(Alpha(At(fade, 5, 19)), 13u);
    Paint(part).TwoColor = 1;
    TImg two = Fill(part, 20, 20, Geometry(20, 20));
    EXPECT_EQ(At(two, 5, 0), 0xFFFF0000u);
    EXPECT_EQ(At(two, 5, 19), 0xFF0D00F2u) << "13 parts red, 242 parts blue";
    // Scale X twice scale Y doubles colour 1's weight, up to 255.
    Paint(part).TwoColor = 0;
    part.ScaleX = 2;
    TImg strong = Fill(part, 20, 20, Geometry(20, 20));
    EXPECT_EQ(Alpha(At(strong, 5, 19)), 26u);
    EXPECT_EQ(Alpha(At(strong, 5, 8)), 255u);
}

TEST_F(PaintTest, RadialGradientFillsOnlyItsEllipseAndFadesTheRim) {
    TObj& part = NewPaint();
    Paint(part).FillStyle = 3;
    Paint(part).Color1 = 0x0000FF00u;
    Paint(part).TwoColor = 1;
    Paint(part).Color2 = 0x00FF0000u;
    // The ellipse is half of 1.5 times the figure's 20 x 20 box: radius 15 around (20, 20).
    TFillGeometry g = Geometry(40, 40);
    g.Width = g.Height = 20;
    TImg image = Fill(part, 40, 40, g);
    EXPECT_EQ(At(image, 0, 0), 0u) << "corners stay empty";
    EXPECT_EQ(At(image, 20, 20), 0xFF00FF00u);
    EXPECT_EQ(At(image, 20 + 16, 20), 0u);
    // 14.3 pixels out: inside the ellipse, on its fading rim.
    EXPECT_GT(Alpha(At(image, 33, 26)), 0u);
    EXPECT_LT(Alpha(At(image, 33, 26)), 255u);
}

TEST_F(PaintTest, PatternRepeatsTheChildrenAroundTheFiguresCentre) {
    TObj& part = NewPaint();
    Paint(part).FillStyle = 4;
    part.ScaleX = part.ScaleY = 10.0 / 32;
    // A picture child: left half red, right half blue, over the part's 32 x 32 box.
    TObj& picture = *new TObj(&part, "pic", KindImage, 0);
    TImg halves(32, 32);
    halves.FillRect(IntRect{-16, -16, 0, 16}, 0xFFFF0000u);
    halves.FillRect(IntRect{0, -16, 16, 16}, 0xFF0000FFu);
    picture.KindData->SetPageImage(-1, halves, nullptr);
    TImg image = Fill(part, 40, 40, Geometry(40, 40));
    bool red = false, blue = false;
    for (std::int32_t x = 0; x < 30; ++x) {
        EXPECT_EQ(At(image, x, 7), At(image, x + 10, 7)) << x;
        red |= At(image, x, 7) == 0xFFFF0000u;
        blue |= At(image, x, 7) == 0xFF0000FFu;
    }
    EXPECT_TRUE(red && blue);
    // One colour: the pattern's alpha in colour 1.
    Paint(part).OneColor = 1;
    Paint(part).Color1 = 0x00123456u;
    EXPECT_EQ(At(Fill(part, 40, 40, Geometry(40, 40)), 3, 3), 0xFF123456u);
}

TEST_F(PaintTest, IconOfALargePatternCarriesTheReductionMark) {
    TObj& part = NewPaint();
    Paint(part).FillStyle = 4;
    part.ScaleX = part.ScaleY = 40.0 / 32;
    TImg other(32, 32);
    Paint(part).DrawIcon(other, other.PlaceRect, TObjMatrix::Identity(), 255);
    EXPECT_TRUE(other.IsFullyTransparent());
    TImg icon(32, 32);
    part.RenderIcon(icon, false);
    for (const auto& [x, y] : {std::pair{27, 28}, {29, 26}, {31, 28}}) EXPECT_EQ(At(icon, x, y), 0xFF000000u);
    // The bucket's paint shows the part's alpha as a blue-green tint.
    EXPECT_EQ(At(icon, 8, 15), 0xFF00FFFFu);
    // A solid fill shows its colour in the preview under the bucket.
    TObj& solid = NewPaint("solid");
    Paint(solid).Color1 = 0x00C08040u;
    TImg plain(32, 32);
    solid.RenderIcon(plain, false);
    EXPECT_EQ(At(plain, 1, 1), 0xFFC08040u);
    EXPECT_NE(At(plain, 29, 26), 0xFF000000u);
}

}  // namespace
}  // namespace tallisk::test
