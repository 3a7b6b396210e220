#pragma once
// The colour dialog's arithmetic: its nine number fields, the RGB and HSB pictures and their
// mouse steps.  Colours are 0x00RRGGBB, HSB values hue (tenths of a degree) << 16 | saturation << 8
// | brightness.
#include <cstdint>
#include <string>

namespace tallisk {

enum class TColorField { Red, Green, Blue, Hue, Saturation, Brightness };
// The depth axis of the RGB picture and of the HSB picture.
enum class TRgbAxis { Red, Green, Blue };
enum class THsbAxis { Hue, Saturation, Brightness };

// A colour together with the HSB value that keeps hue and saturation across greys.
struct TColorState {
    std::uint32_t colour = 0;
    std::uint32_t hsb = 0;
};

// The field's text read as a number (0 when it is none) and clamped to the field's range: hue
// 0..360, saturation and brightness 0..100, the channels 0..255.
std::int32_t ClampColorField(TColorField field, const std::string& text);
// A committed field value: a channel replaces its byte of the colour; a component replaces its
// part of the HSB value and the colour follows from it.
TColorState CommitColorField(TColorField field, std::int32_t value, TColorState state);
// The field as shown: right-aligned in three places; hue in degrees, the rest in per cent.
std::string ColorFieldText(TColorField field, TColorState state);

// The pictures are W × H pixels: a square of S = W − 16 columns, a three-column gap and the depth
// bar.  v(r) runs from 255 at the top row to 0, u(i) from 0 at the left column to 255.
struct TPictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t Square() const { return width - 16; }
};
std::int32_t PictureRowValue(std::int32_t row, std::int32_t height);
std::int32_t PictureColumnValue(std::int32_t column, std::int32_t square);

struct TPicturePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
// A picture's marker (centre of the circles in the square) and the depth pointer's height.
struct TPictureMarks {
    TPicturePoint marker;
    std::int32_t pointerY = 0;
};

// The RGB picture: the square's pixel, the bar's pixel, the marks for a colour.
std::uint32_t RgbSquarePixel(TRgbAxis depth, std::uint32_t colour, std::int32_t column, std::int32_t row,
                             TPictureSize size);
std::uint32_t RgbBarPixel(TRgbAxis depth, std::uint32_t colour, std::int32_t row, TPictureSize size);
TPictureMarks RgbMarks(TRgbAxis depth, std::uint32_t colour, TPictureSize size);
// A press or drag at (x, y): on the bar it sets the depth channel, in the square the other two.
std::uint32_t RgbPictureStep(TRgbAxis depth, std::uint32_t colour, std::int32_t x, std::int32_t y, bool onBar,
                             TPictureSize size);

// The HSB picture, likewise, from the remembered HSB value; the step returns the new HSB value.
std::uint32_t HsbSquarePixel(THsbAxis depth, std::uint32_t hsb, std::int32_t column, std::int32_t row,
                             TPictureSize size);
std::uint32_t HsbBarPixel(THsbAxis depth, std::uint32_t hsb, std::int32_t row, TPictureSize size);
TPictureMarks HsbMarks(THsbAxis depth, std::uint32_t hsb, TPictureSize size);
std::uint32_t HsbPictureStep(THsbAxis depth, std::uint32_t hsb, std::int32_t x, std::int32_t y, bool onBar,
                             TPictureSize size);

// The sample grid: columns that fit the width, rows that hold 256 samples.
struct TSampleGrid {
    std::int32_t columns = 1;
    std::int32_t rows = 256;
};
TSampleGrid SampleGridLayout(std::int32_t clientWidth, std::int32_t cellWidth);

}  // namespace tallisk
