/*
 * Turns typed numbers and picture positions into colours and back, without any state of its own.
 * Colours are handled as RGB bytes and as a packed HSB value whose hue runs 0..3600 and whose
 * saturation and brightness run 0..255. Field text goes through ClampColorField, then
 * CommitColorField, and becomes text again in ColorFieldText. The pixel functions and the step
 * functions share their row and column formulas, so a press takes the colour painted at that
 * point; the marks functions go the other way, from colour to position.
 */
#include "editors/ColorEditRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/Colors.h"

namespace tallisk {

namespace {

constexpr std::uint32_t Hue(std::uint32_t hsb) { return hsb >> 16; }
constexpr std::uint32_t Sat(std::uint32_t hsb) { return (hsb >> 8) & 0xFF; }
constexpr std::uint32_t Bri(std::uint32_t hsb) { return hsb & 0xFF; }
// Nothing is masked, so saturation and brightness have to be at most 255 or they run into the
// component above.
constexpr std::uint32_t Hsb(std::uint32_t h, std::uint32_t s, std::uint32_t b) {
    return (h << 16) | (s << 8) | b;
}

// The bit position of a channel in 0x00RRGGBB.
constexpr int Shift(TRgbAxis axis) { return axis == TRgbAxis::Red ? 16 : axis == TRgbAxis::Green ? 8 : 0; }
// The value must lie in 0..255, as it is not masked: a larger one would spill into other bits.
// Green 0xFF put into 0x102030 gives 0x10FF30.
constexpr std::uint32_t WithChannel(std::uint32_t colour, TRgbAxis axis, std::int32_t value) {
    return (colour & ~(0xFFu << Shift(axis))) | (static_cast<std::uint32_t>(value) << Shift(axis));
}
constexpr std::int32_t Channel(std::uint32_t colour, TRgbAxis axis) {
    return static_cast<std::int32_t>((colour >> Shift(axis)) & 0xFF);
}
// The square's vertical (Y) and horizontal (X) channels beside the depth channel.
constexpr TRgbAxis YAxis(TRgbAxis depth) {
    return depth == TRgbAxis::Green ? TRgbAxis::Red : TRgbAxis::Green;
}
// Together with YAxis this picks the two channels that are not the depth: red depth has green down
// and blue across, green depth has red and blue, blue depth has green and red.
constexpr TRgbAxis XAxis(TRgbAxis depth) { return depth == TRgbAxis::Blue ? TRgbAxis::Red : TRgbAxis::Blue; }

std::int32_t ReadInt(const std::string& text) {
    // Blanks around the number are the "%3d" padding; anything else makes the text no number.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    const auto last = text.find_last_not_of(' ');
    const std::string digits = text.substr(first, last - first + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // Anything left after the digits, as in "12a", makes the whole text 0 and not 12.
    if (end == digits.c_str() || *end != '\0') return 0;
    // Brings the long into range before it is narrowed. strtol stops at the limits of long, so an
    // overlong number ends as 1000000 here and then at the field's upper limit.
    return static_cast<std::int32_t>(std::clamp<long>(value, -1000000, 1000000));
}

std::int32_t Clamp(std::int32_t v, std::int32_t high) { return std::clamp(v, 0, high); }

}  // namespace

std::int32_t ClampColorField(TColorField field, const std::string& text) {
    const std::int32_t v = ReadInt(text);
    switch (field) {
        case TColorField::Hue:
            return Clamp(v, 360);
        case TColorField::Saturation:
        case TColorField::Brightness:
            return Clamp(v, 100);
        default:
            return Clamp(v, 255);
    }
}

// The value must already be clamped, since it is shifted in as it is. The RGB cases return early
// and leave hsb untouched; the HSB cases leave the switch to have the colour worked out anew.
TColorState CommitColorField(TColorField field, std::int32_t value, TColorState state) {
    const auto v = static_cast<std::uint32_t>(value);
    switch (field) {
        case TColorField::Red:
            state.colour = WithChannel(state.colour, TRgbAxis::Red, value);
            return state;
        case TColorField::Green:
            state.colour = WithChannel(state.colour, TRgbAxis::Green, value);
            return state;
        case TColorField::Blue:
            state.colour = WithChannel(state.colour, TRgbAxis::Blue, value);
            return state;
        case TColorField::Hue:
            state.hsb = (state.hsb & 0xFFFF) | ((v * 10) << 16);
            break;
        case TColorField::Saturation:
            // The truncation is made good by the rounding in ColorFieldText: 50 per cent becomes
            // 127, and (127 * 100 + 128) / 255 shows 50 again.
            state.hsb = (state.hsb & 0xFFFF00FF) | ((v * 255 / 100) << 8);
            break;
        case TColorField::Brightness:
            state.hsb = (state.hsb & 0xFFFFFF00) | (v * 255 / 100);
            break;
    }
    state.colour = HsbToColor(state.hsb);
    return state;
}

std::string ColorFieldText(TColorField field, TColorState state) {
    std::uint32_t v = 0;
    switch (field) {
        case TColorField::Red:
            v = (state.colour >> 16) & 0xFF;
            break;
        case TColorField::Green:
            v = (state.colour >> 8) & 0xFF;
            break;
        case TColorField::Blue:
            v = state.colour & 0xFF;
            break;
        case TColorField::Hue:
            // Tenths are rounded to whole degrees: 1234 shows 123 and 1235 shows 124.
            v = (Hue(state.hsb) + 5) / 10;
            break;
        case TColorField::Saturation:
            v = (Sat(state.hsb) * 100 + 128) / 255;
            break;
        case TColorField::Brightness:
            v = (Bri(state.hsb) * 100 + 128) / 255;
            break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%3u", v);
    return text;
}

// A rounded linear scale. With a height of 100, row 0 gives 255, row 50 gives 255 - 128 = 127, and
// 0 is reached at row 100, one past the last row. A height of 0 gives 255 and avoids the division.
std::int32_t PictureRowValue(std::int32_t row, std::int32_t height) {
    return height > 0 ? 255 - (row * 255 + height / 2) / height : 255;
}

std::int32_t PictureColumnValue(std::int32_t column, std::int32_t square) {
    return square > 0 ? (column * 255 + square / 2) / square : 0;
}

// Keeps the depth byte and replaces the other two. With red depth and colour 0x800000 the top left
// pixel is 0x80FF00.
std::uint32_t RgbSquarePixel(TRgbAxis depth, std::uint32_t colour, std::int32_t column, std::int32_t row,
                             TPictureSize size) {
    colour = WithChannel(colour, YAxis(depth), PictureRowValue(row, size.height));
    return WithChannel(colour, XAxis(depth), PictureColumnValue(column, size.Square()));
}

std::uint32_t RgbBarPixel(TRgbAxis depth, std::uint32_t colour, std::int32_t row, TPictureSize size) {
    return WithChannel(colour, depth, PictureRowValue(row, size.height));
}

// Adding 127 before dividing by 255 rounds to the nearest pixel. A channel of 255 puts its mark at
// y = 0, a channel of 0 at y = height.
TPictureMarks RgbMarks(TRgbAxis depth, std::uint32_t colour, TPictureSize size) {
    const std::int32_t h = size.height;
    TPictureMarks marks;
    marks.marker.x = (Channel(colour, XAxis(depth)) * size.Square() + 127) / 255;
    marks.marker.y = h - (Channel(colour, YAxis(depth)) * h + 127) / 255;
    marks.pointerY = h - (Channel(colour, depth) * h + 127) / 255;
    return marks;
}

std::uint32_t RgbPictureStep(TRgbAxis depth, std::uint32_t colour, std::int32_t x, std::int32_t y, bool onBar,
                             TPictureSize size) {
    // A drag outside the picture holds at its edge. The clamp lets height itself through, because
    // that is the row where the value surely reaches 0.
    const std::int32_t v = PictureRowValue(std::clamp(y, 0, size.height), size.height);
    if (onBar) return WithChannel(colour, depth, v);
    const std::int32_t s = size.Square();
    // std::clamp needs a lower bound no greater than the upper one, hence the max for a picture
    // narrower than 16 pixels.
    colour = WithChannel(colour, XAxis(depth), PictureColumnValue(std::clamp(x, 0, std::max(s, 0)), s));
    return WithChannel(colour, YAxis(depth), v);
}

std::uint32_t HsbSquarePixel(THsbAxis depth, std::uint32_t hsb, std::int32_t column, std::int32_t row,
                             TPictureSize size) {
    const auto v = static_cast<std::uint32_t>(PictureRowValue(row, size.height));
    const std::int32_t s = size.Square();
    // Across the square runs saturation when hue is the depth, and hue in tenths otherwise: column
    // 100 of 200 then gives 1800, which is 180 degrees.
    const std::uint32_t across =
        s > 0 ? static_cast<std::uint32_t>((column * (depth == THsbAxis::Hue ? 255 : 3600) + s / 2) / s) : 0;
    switch (depth) {
        case THsbAxis::Hue:
            return HsbToColor(Hsb(Hue(hsb), across, v));
        case THsbAxis::Saturation:
            return HsbToColor(Hsb(across, Sat(hsb), v));
        case THsbAxis::Brightness:
            return HsbToColor(Hsb(across, v, Bri(hsb)));
    }
    return 0;
}

std::uint32_t HsbBarPixel(THsbAxis depth, std::uint32_t hsb, std::int32_t row, TPictureSize size) {
    const std::int32_t h = size.height;
    const auto v = static_cast<std::uint32_t>(PictureRowValue(row, h));
    switch (depth) {
        // The hue bar leaves out the current saturation and brightness and shows full colours,
        // from 3600 at the top downwards.
        case THsbAxis::Hue:
            return HsbToColor(
                Hsb(static_cast<std::uint32_t>(3600 - (h > 0 ? (row * 3600 + h / 2) / h : 0)), 255, 255));
        case THsbAxis::Saturation:
            return HsbToColor(Hsb(Hue(hsb), v, Bri(hsb)));
        case THsbAxis::Brightness:
            return HsbToColor(Hsb(Hue(hsb), Sat(hsb), v));
    }
    return 0;
}

TPictureMarks HsbMarks(THsbAxis depth, std::uint32_t hsb, TPictureSize size) {
    const auto h = static_cast<std::int32_t>(Hue(hsb));
    const auto s = static_cast<std::int32_t>(Sat(hsb));
    const auto b = static_cast<std::int32_t>(Bri(hsb));
    const std::int32_t height = size.height;
    const std::int32_t square = size.Square();
    TPictureMarks marks;
    switch (depth) {
        case THsbAxis::Hue:
            marks.marker = {(square * s + 127) / 255, height - (height * b + 127) / 255};
            // Hue is divided by 3600, so the rounding term is 1800 in place of 127.
            marks.pointerY = height - (height * h + 1800) / 3600;
            break;
        case THsbAxis::Saturation:
            marks.marker = {(square * h + 1800) / 3600, (height * (255 - b) + 127) / 255};
            marks.pointerY = height - (height * s + 127) / 255;
            break;
        case THsbAxis::Brightness:
            marks.marker = {(square * h + 1800) / 3600, (height * (255 - s) + 127) / 255};
            marks.pointerY = height - (height * b + 127) / 255;
            break;
    }
    return marks;
}

// Returns HSB and not a colour, so the hue stays known while saturation or brightness is dragged
// to 0. Components that the press does not set are carried over unchanged.
std::uint32_t HsbPictureStep(THsbAxis depth, std::uint32_t hsb, std::int32_t x, std::int32_t y, bool onBar,
                             TPictureSize size) {
    const std::int32_t height = size.height;
    y = std::clamp(y, 0, height);
    const auto v = static_cast<std::uint32_t>(PictureRowValue(y, height));
    std::uint32_t h = Hue(hsb), s = Sat(hsb), b = Bri(hsb);
    if (onBar) {
        if (depth == THsbAxis::Hue)
            h = static_cast<std::uint32_t>(3600 - (height > 0 ? (y * 3600 + height / 2) / height : 0));
        if (depth == THsbAxis::Saturation) s = v;
        if (depth == THsbAxis::Brightness) b = v;
        return Hsb(h, s, b);
    }
    const std::int32_t square = std::max(size.Square(), 0);
    x = std::clamp(x, 0, square);
    const auto across255 = static_cast<std::uint32_t>(PictureColumnValue(x, square));
    const auto across3600 = static_cast<std::uint32_t>(square > 0 ? (x * 3600 + square / 2) / square : 0);
    switch (depth) {
        case THsbAxis::Hue:
            s = across255;
            b = v;
            break;
        case THsbAxis::Saturation:
            h = across3600;
            b = v;
            break;
        case THsbAxis::Brightness:
            h = across3600;
            s = v;
            break;
    }
    return Hsb(h, s, b);
}

TSampleGrid SampleGridLayout(std::int32_t clientWidth, std::int32_t cellWidth) {
    TSampleGrid grid;
    // At least one column, so that the next division is defined. A width of 300 with cells of 16
    // gives 300 / 17 = 17 columns and (17 + 255) / 17 = 16 rows, room for 272 cells.
    grid.columns = std::max(1, clientWidth / (cellWidth + 1));
    grid.rows = (grid.columns + 255) / grid.columns;
    return grid;
}

}  // namespace tallisk
