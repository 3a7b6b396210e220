// The colour dialog's arithmetic and the image recolouring, checked on small hand-made cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Colors.h"
#include "editors/ColorEditRules.h"
#include "editors/ImageRecolor.h"
#include "imaging/Image.h"

namespace tallisk {
namespace {

// A packed HSB value holds the hue above bit 16, in tenths of a degree from 0 to 3600, then
// saturation and brightness as one byte each.
std::uint32_t HueOf(std::uint32_t colour) { return ColorToHsb(colour, 0) >> 16; }

// Makes an image one pixel high, so index i in the list is pixel i in the image.
TImg Pixels(const std::vector<std::uint32_t>& pixels) {
    TImg image(static_cast<std::int32_t>(pixels.size()), 1);
    for (std::size_t i = 0; i < pixels.size(); ++i) image.Pixels[static_cast<std::ptrdiff_t>(i)] = pixels[i];
    return image;
}

std::vector<std::uint32_t> Alphas(const TImg& image) {
    std::vector<std::uint32_t> out;
    for (std::int32_t i = 0; i < image.Width * image.Height; ++i) out.push_back(image.Pixels[i] >> 24);
    return out;
}

TEST(ColorFields, TypedValuesAreReadAsNumbersAndClampedToTheFieldsRange) {
    struct Case {
        TColorField field;
        const char* text;
        std::int32_t value;
    };
    // The whole text has to be a number: "12x" gives 0 and not 12, while leading blanks do no
    // harm. Channels end at 255, the hue at 360 degrees and the other two at 100 per cent.
    const Case cases[] = {
        {TColorField::Red, "300", 255},   {TColorField::Red, "abc", 0},
        {TColorField::Green, "-5", 0},    {TColorField::Blue, "  7", 7},
        {TColorField::Hue, "361", 360},   {TColorField::Saturation, "101", 100},
        {TColorField::Brightness, "", 0}, {TColorField::Red, "12x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampColorField(c.field, c.text), c.value) << c.text;
}

TEST(ColorFields, ChannelsReplaceTheirByteAndComponentsGoThroughHsb) {
    // Only the green byte is replaced: 0x66 in 0x336699 becomes 0x12.
    EXPECT_EQ(CommitColorField(TColorField::Green, 0x12, {0x336699, 0}).colour, 0x331299u);
    // Hue 360 gives the same colour as 0, and full saturation and brightness give pure red.
    const TColorState red{0, (0u << 16) | (255u << 8) | 255u};
    EXPECT_EQ(CommitColorField(TColorField::Hue, 360, red).colour, 0xFF0000u);
    EXPECT_EQ(CommitColorField(TColorField::Hue, 0, red).colour, 0xFF0000u);
    // Saturation 0 % is a grey, and the remembered HSB keeps the hue for the way back.
    const TColorState grey =
        CommitColorField(TColorField::Saturation, 0, {0x00FF00, (1200u << 16) | (255u << 8) | 255u});
    // At full brightness a saturation of 0 gives white, and white has no hue of its own. The state
    // therefore carries the HSB value along: its hue of 1200, which is 120 degrees, turns the
    // colour back into green below.
    EXPECT_EQ(grey.colour, 0xFFFFFFu);
    EXPECT_EQ(grey.hsb >> 16, 1200u);
    EXPECT_EQ(CommitColorField(TColorField::Saturation, 100, grey).colour, 0x00FF00u);
}

TEST(ColorFields, FieldsShowThreePlacesInDegreesAndPerCent) {
    const TColorState state{0x05FF80, (3599u << 16) | (128u << 8) | 255u};
    EXPECT_EQ(ColorFieldText(TColorField::Red, state), "  5");
    EXPECT_EQ(ColorFieldText(TColorField::Green, state), "255");
    // The fields round: 359.9 degrees reads as 360, and 128 of 255 is 50.2 per cent and reads as
    // 50.
    EXPECT_EQ(ColorFieldText(TColorField::Hue, state), "360");
    EXPECT_EQ(ColorFieldText(TColorField::Saturation, state), " 50");
    EXPECT_EQ(ColorFieldText(TColorField::Brightness, state), "100");
}

TEST(ColorPictures, TheRgbSquareSetsTheOtherTwoChannelsAndTheBarTheDepthChannel) {
    const TPictureSize size{116, 100};  // a square of 100 columns
    // Red as depth: green goes up the square, blue across it.
    EXPECT_EQ(RgbPictureStep(TRgbAxis::Red, 0x400000, 50, 0, false, size), 0x40FF80u);
    // With the bar flag set x does not matter: row 100 is the bottom, so red falls to 0 while
    // green and blue stay at 0.
    EXPECT_EQ(RgbPictureStep(TRgbAxis::Red, 0x400000, 50, 100, true, size), 0x000000u);
    // Points beyond the picture are clamped to its edges.
    EXPECT_EQ(RgbPictureStep(TRgbAxis::Blue, 0x000000, 500, -20, false, size), 0xFFFF00u);
    // With green as depth, red goes up the square and blue across it, so the top left corner has
    // full red, no blue and the given green.
    EXPECT_EQ(RgbSquarePixel(TRgbAxis::Green, 0x00AA00, 0, 0, size), 0xFFAA00u);
    // The way back from colour to marks: full blue puts the marker at the right edge, no green
    // puts it at the bottom, and full red puts the bar's pointer at the top.
    const TPictureMarks marks = RgbMarks(TRgbAxis::Red, 0xFF00FF, size);
    EXPECT_EQ(marks.marker.x, 100);
    EXPECT_EQ(marks.marker.y, 100);
    EXPECT_EQ(marks.pointerY, 0);
}

TEST(ColorPictures, TheHsbBarAtTheTopIsHue3600WhichShowsAsRed) {
    const TPictureSize size{116, 100};
    const std::uint32_t top =
        HsbPictureStep(THsbAxis::Hue, (1200u << 16) | (200u << 8) | 100u, 0, 0, true, size);
    // The top of the bar stays 3600 and is not folded to 0, though both show as red. Folding it
    // would make the pointer jump to the bottom of the bar. Saturation and brightness pass through
    // unchanged.
    EXPECT_EQ(top >> 16, 3600u);
    EXPECT_EQ(top & 0xFFFF, (200u << 8) | 100u);
    EXPECT_EQ(HsbToColor((3600u << 16) | 0xFFFF), 0xFF0000u);
    // In the square of the hue axis x is saturation and y brightness.
    EXPECT_EQ(HsbPictureStep(THsbAxis::Hue, 600u << 16, 100, 0, false, size),
              (600u << 16) | (255u << 8) | 255u);
}

TEST(ColorSamples, TheGridReflowsTheSamplesIntoMoreRowsWhenNarrow) {
    // 88 pixels hold 8 whole cells of 10, and 256 samples in 8 columns need 32 rows. With 3
    // columns it takes 86 rows, or 258 cells, of which two have no sample.
    EXPECT_EQ(SampleGridLayout(88, 10).columns, 8);
    EXPECT_EQ(SampleGridLayout(88, 10).rows, 32);
    EXPECT_EQ(SampleGridLayout(33, 10).columns, 3);
    EXPECT_EQ(SampleGridLayout(33, 10).rows, 86);  // the last row ends in white cells
    // Even without any width there is one column, so the row count never divides by zero.
    EXPECT_EQ(SampleGridLayout(0, 10).columns, 1);
}

TEST(Recolour, HueShiftsWrapAndKeepTheOutputsAlpha) {
    const std::uint32_t from = HsbToColor((0u << 16) | 0xFFFF);
    const std::uint32_t to = HsbToColor((200u << 16) | 0xFFFF);
    // The shift from hue 0 to 200 is added to the pixel's own 3500, and 3700 wraps round to 100.
    const TImg reference = Pixels({0xFF000000u | HsbToColor((3500u << 16) | 0xFFFF)});
    TImg output = Pixels({0x40123456});
    ASSERT_TRUE(RecolorPixels(reference, output, from, to, false));
    // Alpha comes from the output's old pixel, 0x40, and not from the opaque reference.
    EXPECT_EQ(output.Pixels[0] >> 24, 0x40u);
    // The hue is read back from rounded colour bytes, so a difference of up to one degree is
    // allowed.
    EXPECT_NEAR(static_cast<int>(HueOf(output.Pixels[0] & 0xFFFFFF)), 100, 10);
}

TEST(Recolour, AGreyPictureTakesTheTargetHueAndBrightnessDifference) {
    const TImg reference = Pixels({0xFF808080, 0xFF404040, 0x00FFFFFF});
    TImg output(reference);
    ASSERT_TRUE(RecolorPixels(reference, output, 0x808080, 0xFF0000, false));
    // Every pixel is red with full saturation; brightness rose by 127 (clamped at 255).
    EXPECT_EQ(output.Pixels[0], 0xFFFF0000u);
    // 0x40 is 64, and 64 + 127 is 191 or 0xBF. The third pixel is already at 255 and stays there;
    // it is recoloured as well, but keeps its alpha of 0.
    EXPECT_EQ(output.Pixels[1], 0xFFBF0000u);
    EXPECT_EQ(output.Pixels[2], 0x00FF0000u);
}

TEST(Recolour, OneColourGivesEveryPixelTheTargetHue) {
    const TImg reference = Pixels({0xFF00FF00, 0xFF0000FF});
    TImg output(reference);
    // Both colours are the same, so a mere shift would change nothing. The last argument is what
    // brings green and blue alike to hue 0.
    ASSERT_TRUE(RecolorPixels(reference, output, 0xFF0000, 0xFF0000, true));
    EXPECT_EQ(HueOf(output.Pixels[0] & 0xFFFFFF), 0u);
    EXPECT_EQ(HueOf(output.Pixels[1] & 0xFFFFFF), 0u);
}

TEST(Recolour, PicturesOfDifferentSizesAreLeftAlone) {
    const TImg reference = Pixels({0xFF00FF00, 0xFF0000FF});
    TImg output = Pixels({0xFF123456});
    // Two pixels against one: the call reports failure and must not have written anything before
    // it noticed.
    EXPECT_FALSE(RecolorPixels(reference, output, 0, 0xFF0000, false));
    EXPECT_EQ(output.Pixels[0], 0xFF123456u);
    EXPECT_FALSE(ApplyOpacity(reference, output, 100, 2));
    EXPECT_EQ(output.Pixels[0], 0xFF123456u);
}

TEST(Recolour, AveragesCountOnlyVisiblePixels) {
    const TImg image = Pixels({0xFF000000, 0x80FFFFFF, 0x00FF0000});
    // The third pixel has alpha 0 and is left out. The other two count equally whatever their
    // alpha, so black and white average 127.5, rounded up to 0x80. The alphas 255 and 128 average
    // 191.5 and give 192.
    EXPECT_EQ(AverageVisibleColor(image), 0x808080u);
    EXPECT_EQ(AverageVisibleColor(image, 1), 0x000000u);
    EXPECT_EQ(AverageVisibleAlpha(image), 192);
    // Without a visible pixel there is no average colour, which is reported as no value and not as
    // black; the average alpha is then simply 0.
    EXPECT_FALSE(AverageVisibleColor(Pixels({0x00FFFFFF})).has_value());
    EXPECT_EQ(AverageVisibleAlpha(Pixels({0x00FFFFFF})), 0);
}

TEST(Opacity, TheWantedAverageIsReachedAndVisiblePixelsStayVisible) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> reference;
        std::int32_t wanted;
        std::vector<std::uint32_t> alphas;
    };
    // In the half case 200 and 1 average about 100. Wanting 50 gives 99 and 2, as a visible pixel
    // may not fall below the minimum of 2. In the saturating case the first pixel is already at
    // 255, so the second rises from 64 to 144, and 399 over two pixels rounds to 200.
    const Case cases[] = {
        {"opaque", {0x80FFFFFF, 0x10FFFFFF, 0x00FFFFFF}, 255, {255, 255, 0}},
        {"cleared", {0x80FFFFFF, 0xFFFFFFFF}, 0, {0, 0}},
        {"invisible picture", {0x00000000, 0x00FFFFFF}, 100, {100, 100}},
        {"invisible below the minimum", {0x00000000}, 1, {0}},
        {"half keeps the faintest visible", {0xC8FFFFFF, 0x01FFFFFF}, 50, {99, 2}},
        // Pixels that reach 255 leave the rest of the difference to the others.
        {"saturating", {0xFFFFFFFF, 0x40FFFFFF}, 200, {255, 144}},
    };
    for (const Case& c : cases) {
        const TImg reference = Pixels(c.reference);
        TImg target(reference);
        // The minimum of 2 does not stop a wanted 0 from clearing the picture. A picture with
        // nothing visible takes the wanted value evenly, but stays invisible if that value is
        // below the minimum.
        ASSERT_TRUE(ApplyOpacity(reference, target, c.wanted, 2)) << c.name;
        EXPECT_EQ(Alphas(target), c.alphas) << c.name;
    }
}

}  // namespace
}  // namespace tallisk
