// The images of the on-board buttons: glyphs and icons, the pen slots' colours, sizes and option
// marks, and the live looks (recording time, page number, zoom, next page, network status).
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/ButtonArt.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "platform/TextRaster.h"

namespace tallisk {

namespace {

// DrawPenSlotImages looks for this opaque blue in a glyph to find the pen's tip, where the size
// mark is centred, and then paints the pixel over with the pen's colour.
constexpr std::uint32_t kTipMarker = 0xFF0000FFu;
// Opaque red in a glyph is a placeholder: pen slots replace it with the pen's colour, the arrow
// button with white.
constexpr std::uint32_t kPureRed = 0xFFFF0000u;

// Pixels are compared as whole 32-bit numbers with alpha in the top byte, so a clear pixel becomes
// exactly the minimum while a more opaque one stays as it is. Running it twice changes nothing
// further, which lets several painters apply it to the same image.
void RaiseToMinimum(TImg& image) {
    const std::uint32_t least = BoardWindowModes().MinimumPixelValue();
    if (least == 0 || !image.HasBuffer()) return;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) row[x] = std::max(row[x], least);
    }
}

template <typename Change>
void Recolour(TImg& image, Change&& change) {
    if (!image.HasBuffer()) return;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) row[x] = change(row[x]);
    }
}

// The whole value has to match, alpha included, so half-transparent or blended shades of the
// colour are left alone.
void ReplaceColour(TImg& image, std::uint32_t from, std::uint32_t to) {
    Recolour(image, [&](std::uint32_t p) { return p == from ? to : p; });
}

// Writes `dest` from `source` moved by (2, 2); the two first rows and columns become clear.
void CopyShifted(const TImg& source, TImg& dest) {
    // The two images must be different ones: row y is read from row y - 2, which an in-place copy
    // would already have overwritten. The last two rows and columns of an equally sized source
    // fall off the edge.
    if (!source.HasBuffer() || !dest.HasBuffer()) return;
    for (std::int32_t y = 0; y < dest.Height; ++y)
        for (std::int32_t x = 0; x < dest.Width; ++x)
            dest.Row(y)[x] = x >= 2 && y >= 2 && x - 2 < source.Width && y - 2 < source.Height
                                 ? source.Row(y - 2)[x - 2]
                                 : 0;
}

// Lines of text, each centred, drawn as one-bit ink into a 100 x 100 mask.
struct MaskLine {
    std::string text;
    std::int32_t top;
    std::int32_t height;
};
// Without a text raster the mask comes back without ink, so the buttons still get their background
// and just lack the figures.
platform::CoverageMask TextMask(std::initializer_list<MaskLine> lines) {
    platform::CoverageMask mask;
    mask.Create(100, 100, 1);
    platform::TextRaster& raster = platform::CurrentTextRaster();
    if (!raster.Available()) return mask;
    for (const MaskLine& line : lines) {
        platform::FontSpec font;
        font.Height = line.height;
        const platform::TextExtent extent = raster.Measure(font, line.text);
        raster.DrawMask(mask, font, line.text, (100 - extent.Width) / 2, line.top);
    }
    return mask;
}

// Bits run from the highest down within a byte, so x = 10 is bit 5 of byte 1. Positions outside
// the mask count as no ink, which spares callers the bounds check.
bool MaskInk(const platform::CoverageMask& mask, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= mask.Width || y >= mask.Height) return false;
    return (mask.Bits[static_cast<std::size_t>(y * mask.Stride() + x / 8)] >> (7 - x % 8)) & 1;
}

// The text at half resolution: a pixel whose 2 x 2 block holds ink takes the colour; a nearly
// clear pixel only takes its hue at a quarter of opacity more.
void CopyTextHalf(const platform::CoverageMask& mask, TImg& image, std::uint32_t colour) {
    for (std::int32_t y = 0; y < std::min(image.Height, 50); ++y) {
        for (std::int32_t x = 0; x < std::min(image.Width, 50); ++x) {
            if (!MaskInk(mask, 2 * x, 2 * y) && !MaskInk(mask, 2 * x + 1, 2 * y) &&
                !MaskInk(mask, 2 * x, 2 * y + 1) && !MaskInk(mask, 2 * x + 1, 2 * y + 1))
                continue;
            std::uint32_t& p = image.Row(y)[x];
            // The limit keeps the addition from overflowing, as alpha below 0x0C plus 0x40 stays
            // far under 0xFF. On a clear pixel the colour 0xFF0040FF gives 0x400040FF; on a more
            // opaque pixel it replaces the value outright.
            p = p < 0x0C000000u ? (p | (colour & 0xFFFFFFu)) + 0x40000000u : colour;
        }
    }
}

// The sharing's state over the dialog button's glyph.
void DrawNetworkStatus(TImg& image, bool pressed, std::int32_t status) {
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < image.Width && y < image.Height) image.Row(y)[x] = c;
    };
    const std::int32_t send = (status >> 20) & 0xF;
    if (send != 0) {
        const std::uint32_t band = send == 1 ? 0xFF00C000u : 0xFF0000C0u;
        // The band narrows downwards: at i = 4 it is 40 pixels wide from x = 4, at i = 10 it is 28
        // wide from x = 10. The pressed look moves it one row down and three columns right.
        for (std::int32_t i = 4; i <= 10; ++i) {
            const std::int32_t row = pressed ? i + 1 : i, start = pressed ? i + 3 : i;
            for (std::int32_t x = start; x < start + 48 - 2 * i; ++x) put(x, row, band);
        }
    }
    const std::int32_t state = status & 0xFF;
    std::uint32_t light = 0xFFC0C0C0u, dark = 0xFF404040u;
    // The send band above is independent of the state, so it stays visible even when state 0 ends
    // the drawing here. Nonzero states without a colour of their own below keep the greys.
    if (state == 0) return;
    if (state == 3) light = 0xFFC0FFC0u, dark = 0xFF00C000u;
    if (state == 4) light = 0xFFC0C0FFu, dark = 0xFF0000FFu;
    if (state >= 6) light = 0xFFFFC0C0u, dark = 0xFFFF0000u;
    const std::int32_t peers = (status >> 8) & 0xFF, high = (status >> 12) & 0xF, low = (status >> 8) & 0xF;
    const bool alone = (status >> 16) & 1;
    const std::int32_t markTop = pressed ? 42 : 41, markBottom = 44, markLeft = pressed ? 24 : 22;
    for (std::int32_t y = markTop; y <= markBottom; ++y)
        for (std::int32_t x = markLeft; x < markLeft + 6; ++x) put(x, y, dark);
    const std::int32_t top = pressed ? 45 : 44, left = pressed ? 6 : 4;
    // Six cells, seven pixels wide, show the peers value: the first three stand for its high four
    // bits, the last three for its low four. A value of 0x21 marks cell 1 (high = 2) and cell 3
    // (low = 1). Digits above 3 match no cell.
    for (std::int32_t k = 0; k < 6; ++k) {
        const std::int32_t j = k % 3 + 1;
        std::uint32_t c = dark;
        if (k < 3) {
            const bool lit = peers > 15 && high == j;
            // The pressed look swaps light and dark, except that with fewer than 16 peers the high
            // cells are dark in both looks.
            c = pressed ? (peers < 16 || high == j ? dark : light) : (lit ? light : dark);
        } else if (low != 0 && low == j) {
            // In the low cells the alone flag turns the dark colour into neutral grey, whatever
            // the state's colour is.
            c = pressed ? (alone ? 0xFF404040u : dark) : light;
        } else {
            c = pressed ? light : (alone ? 0xFF404040u : dark);
        }
        for (std::int32_t y = top; y <= 49; ++y)
            for (std::int32_t x = left + 7 * k; x < left + 7 * k + 7; ++x) put(x, y, c);
    }
}

}  // namespace

// Numbers from 100 up are copied from tool icons through the table, 0 to 17 are cut from the glyph
// sheet. Any other number leaves the image as it was, so callers clear it first. The icon path
// returns before the minimum is applied, leaving that to the caller.
void TQzExeDM::PaintButtonGlyph(std::int32_t glyph, TImg& image) {
    if (!image.HasBuffer() || image.Width != 50 || image.Height != 50) return;
    static constexpr std::pair<std::int32_t, std::int32_t> kIconGlyphs[] = {{100, 10}, {101, 12}, {102, 2},
                                                                            {103, 0},  {109, 11}, {110, 13}};
    if (glyph >= 100) {
        for (const auto& [number, icon] : kIconGlyphs) {
            if (number != glyph) continue;
            const TImg& source = ToolIconPicture(icon);
            // Fifty full rows are copied, so the icon picture must be at least 50 x 50.
            if (source.HasBuffer())
                for (std::int32_t y = 0; y < 50; ++y) std::copy_n(source.Row(y), 50, image.Row(y));
        }
        return;
    }
    const std::vector<std::uint8_t>& sheet = GlyphSheet();
    if (glyph < 0 || glyph >= 18 || sheet.size() < std::size_t{kGlyphSheetWidth} * kGlyphSheetHeight) return;
    // The sheet holds nine glyphs a row, so glyph 11 starts at x = 100, y = 50. The pressed look
    // of a sheet glyph is nine numbers on, which is the cell directly below.
    const std::int32_t left = (glyph % 9) * 50, top = (glyph / 9) * 50;
    for (std::int32_t y = 0; y < 50; ++y) {
        for (std::int32_t x = 0; x < 50; ++x) {
            // Unlike the page layer, red comes from the low bits.
            const std::uint32_t b = sheet[static_cast<std::size_t>((top + y) * kGlyphSheetWidth + left + x)];
            // A sheet byte packs four two-bit channels, widened to 0, 85, 170 or 255. The byte
            // 0xC3 becomes 0xFFFF0000 and 0xF0 becomes 0xFF0000FF, so the red and blue
            // placeholders come out exact and can be matched by equality.
            image.Row(y)[x] = ((b >> 6) * 255 / 3) << 24 | ((b & 3) * 255 / 3) << 16 |
                              (((b >> 2) & 3) * 255 / 3) << 8 | ((b >> 4) & 3) * 255 / 3;
        }
    }
    // These are the normal and pressed glyphs of the dialog button. The status is read on every
    // painting, so repainting the glyph is enough to bring it up to date.
    if (glyph == 0 || glyph == 9) {
        TBoardNetServices& net = BoardNetServices();
        if (net.Exists()) DrawNetworkStatus(image, glyph == 9, net.StatusWord());
    }
    RaiseToMinimum(image);
}

void TQzExeDM::PaintButtonGlyphs(std::int32_t normalGlyph, std::int32_t pressedGlyph, TImg& normal,
                                 TImg& pressed) {
    normal.Fill(0);
    pressed.Fill(0);
    PaintButtonGlyph(normalGlyph, normal);
    PaintButtonGlyph(pressedGlyph, pressed);
}

void TQzExeDM::DrawToolIcon(TImg& image, std::int32_t icon, bool pressed) const {
    if (icon < 0 || icon >= kToolIconCount) return;
    // Up to number 12 an icon's pressed picture is the one after it. Higher icons have no such
    // partner here and are drawn moved by two pixels instead, through a copy so that the shared
    // picture keeps its place.
    const bool pairIcon = icon <= 12;
    const TImg& source = ToolIconPicture(pressed && pairIcon ? icon + 1 : icon);
    if (!source.HasBuffer()) return;
    if (pressed && !pairIcon) {
        TImg shifted(source);
        shifted.PlaceRect = {source.PlaceRect.left + 2, source.PlaceRect.top + 2, source.PlaceRect.right + 2,
                             source.PlaceRect.bottom + 2};
        shifted.DrawOnto(image, image.PlaceRect, 255);
        return;
    }
    source.DrawOnto(image, image.PlaceRect, 255);
}

// Images are made on first use and stay owned by ButtonImages, with the normal look at 2 *
// position and the pressed one right after it. The returned pointers are borrowed, and both are
// null for a position out of range.
std::pair<TImg*, TImg*> TQzExeDM::PositionImages(std::int32_t position) {
    if (position < 0 || position >= ButtonPositions) return {nullptr, nullptr};
    auto& normal = ButtonImages[static_cast<std::size_t>(2 * position)];
    auto& pressed = ButtonImages[static_cast<std::size_t>(2 * position + 1)];
    if (!normal) normal = std::make_unique<TImg>(50, 50);
    if (!pressed) pressed = std::make_unique<TImg>(50, 50);
    return {normal.get(), pressed.get()};
}

std::int32_t TQzExeDM::ButtonImageIndex(std::int32_t id, bool pressed) const {
    const std::int32_t i = ButtonIndexOf(id);
    // This follows the same layout as PositionImages: the pressed look of the button at position 3
    // has index 7. An id that is not on the bar gives -1.
    return i < 0 ? -1 : 2 * i + (pressed ? 1 : 0);
}

// Repaints the pictures of the whole bar from the current ids, without invalidating the screen.
// The message pump is held back during the work, so the function has to reach the resume call at
// its end.
void TQzExeDM::BuildToolButtonImages() {
    SuppressMessagePump();
    const std::int32_t count = std::clamp(ButtonCount, 0, ButtonPositions);
    for (std::int32_t i = 0; i < count; ++i) {
        // Plain variables rather than a structured binding: clang 14 cannot capture those.
        TImg* normal = nullptr;
        TImg* pressed = nullptr;
        std::tie(normal, pressed) = PositionImages(i);
        const std::int32_t id = ButtonIds[static_cast<std::size_t>(i)];
        const auto glyphs = [&](std::int32_t a, std::int32_t b) {
            PaintButtonGlyphs(a, b, *normal, *pressed);
        };
        switch (id) {
            case ToolRecord:
                // The recording and page number painters look up their position by id and return
                // early when there is no board or the drawing tools are off.
                DrawRecButton(BoardRecordingControl().RecordingTime(), false);
                break;
            case ToolDialog:
                glyphs(0, 9);
                break;
            case ToolZoom:
                DrawZoomButton(i);
                break;
            case ToolScissors:
                normal->Fill(0);
                pressed->Fill(0);
                DrawToolIcon(*normal, 0, false);
                DrawToolIcon(*pressed, 0, true);
                break;
            case ToolArrow:
                glyphs(2, 11);
                ReplaceColour(*normal, kPureRed, 0xFFFFFFFFu);
                ReplaceColour(*pressed, kPureRed, 0xFFFFFFFFu);
                break;
            case ToolEraser:
                glyphs(3, 12);
                break;
            case ToolPrevPage:
                glyphs(7, 16);
                break;
            case ToolPageNumber:
                DrawPageNumberButton();
                break;
            case ToolNextPage:
                // UpdateNextPageButton returns when the state has not changed. Adding 100 moves a
                // remembered 0, 1 or 2 out of that range, so the picture is sure to be painted
                // again.
                NextPageButtonState += 100;
                UpdateNextPageButton();
                break;
            case ToolUndo:
            case ToolRedo:
                PaintUndoRedoImages(id, *normal, *pressed);
                break;
            default:
                if (IsPenSlot(id)) {
                    DrawPenSlotImages(*normal, *pressed, id);
                } else {
                    normal->Fill(0);
                    pressed->Fill(0);
                    // The hint is taken from the call for the normal look; the result of the
                    // pressed call is not used.
                    ButtonHints[static_cast<std::size_t>(i)] =
                        ToolButtonCatalogue().RenderCustomButton(id, *normal);
                    ToolButtonCatalogue().RenderCustomButton(id, *pressed);
                }
                break;
        }
    }
    // This pass also covers pictures whose painters do not apply the minimum themselves, such as
    // the scissors, custom and icon-based buttons.
    for (std::int32_t i = 0; i < count; ++i) {
        for (std::int32_t k = 0; k < 2; ++k)
            if (TImg* image = ButtonImages[static_cast<std::size_t>(2 * i + k)].get()) RaiseToMinimum(*image);
    }
    UndoRedoImagesStale = false;
    ResumeMessagePump();
}

void TQzExeDM::PaintUndoRedoImages(std::int32_t id, TImg& normal, TImg& pressed) {
    PaintButtonGlyphs(id == ToolUndo ? 100 : 101, id == ToolUndo ? 109 : 110, normal, pressed);
    const bool available = id == ToolUndo ? CanUndo : CanRedo;
    // The arrow's own colour, yellow for undo and green for redo, turns grey when there is nothing
    // to undo or redo. Because the glyphs are painted afresh first, the colour returns once the
    // action is available again.
    const std::uint32_t grey = id == ToolUndo ? 0xFFFFFF00u : 0xFF00FF00u;
    if (!available) {
        ReplaceColour(normal, grey, 0xFFC0C0C0u);
        ReplaceColour(pressed, grey, 0xFFC0C0C0u);
    }
}

// A cheaper path than BuildToolButtonImages when just the undo and redo states have changed. The
// caller still has to invalidate the buttons on screen.
void TQzExeDM::BuildUndoRedoButtonImages() {
    UndoRedoImagesStale = false;
    const std::int32_t count = std::clamp(ButtonCount, 0, ButtonPositions);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t id = ButtonIds[static_cast<std::size_t>(i)];
        if (id != ToolUndo && id != ToolRedo) continue;
        TImg* normal = nullptr;
        TImg* pressed = nullptr;
        std::tie(normal, pressed) = PositionImages(i);
        PaintUndoRedoImages(id, *normal, *pressed);
        RaiseToMinimum(*normal);
        RaiseToMinimum(*pressed);
    }
}

void TQzExeDM::DrawPenSlotImages(TImg& normal, TImg& pressed, std::int32_t tool) {
    // Pen settings are indexed from the eraser, which is slot 0, so the tool must be a pen slot
    // id; BuildToolButtonImages checks that with IsPenSlot.
    const std::size_t slot = static_cast<std::size_t>(tool - ToolEraser);
    const std::int32_t kind = PenKind[slot], size = PenSize[slot], options = PenOptions[slot];
    const std::uint32_t colour = PenColour[slot] & 0xFFFFFFu;
    normal.Fill(0);
    pressed.Fill(0);
    // The pen kind chooses the base glyph pair. Icons 31 and 32 are already the two looks of the
    // text pen, so both are drawn with the pressed flag off.
    if (kind == PenKindBucket) {
        PaintButtonGlyph(6, normal);
        PaintButtonGlyph(15, pressed);
    } else if (kind == PenKindText) {
        DrawToolIcon(normal, 31, false);
        DrawToolIcon(pressed, 32, false);
    } else {
        PaintButtonGlyph(5, normal);
        PaintButtonGlyph(14, pressed);
    }
    // The contrast colour of the size marks: each channel of the pen's colour turned over.
    std::uint32_t contrast = 0xFF000000u;
    // A channel below 128 becomes 255 and any other becomes 0: the colour 0x20C040 gives
    // 0xFFFF00FF. The mark therefore stays visible against the pen's own colour.
    for (int shift = 0; shift <= 16; shift += 8)
        if (((colour >> shift) & 0xFF) < 128) contrast |= 0xFFu << shift;
    const std::uint32_t ink = 0xFF000000u | colour;

    for (TImg* image : {&normal, &pressed}) {
        const bool isPressed = image == &pressed;
        // The tip stays at -1 if the glyph has no marker pixel. Marks centred on the tip are then
        // left out, apart from the shape and bucket marks, which have fallback positions.
        std::int32_t tipX = -1, tipY = -1;
        for (std::int32_t y = 0; y < image->Height; ++y) {
            std::uint32_t* row = image->Row(y);
            for (std::int32_t x = 0; x < image->Width; ++x) {
                if (row[x] == kTipMarker) {
                    tipX = x;
                    tipY = y;
                    row[x] = ink;
                } else if (row[x] == kPureRed) {
                    row[x] = ink;
                } else if (kind == PenKindBucket && (size & 1) && row[x] == 0xFFFFFFFFu) {
                    row[x] = 0xFF00FFFFu;
                }
            }
        }
        // Callers give pixel coordinates from the top left corner, while the image's fills count
        // from its centre; 25 is half of the 50-pixel size.
        const auto fill = [&](const IntRect& r, std::uint32_t c) {
            image->FillRect({r.left - 25, r.top - 25, r.right - 25, r.bottom - 25}, c);
        };
        const auto diamond = [&](std::int32_t half, std::uint32_t c) {
            image->FillDiamond(
                {tipX - half - 25, tipY - half - 25, tipX + half + 1 - 25, tipY + half + 1 - 25}, c);
        };
        switch (kind) {
            case PenKindNone:
            case PenKindPen:
            case PenKindMarker:
            case PenKindPseudoPressure: {
                // Distances are compared squared, which avoids roots. With size 3 the outer limit
                // is 25 and the inner 9, a ring from radius 3 to 5. For the pen and
                // pseudo-pressure kinds the inner limit of -1 is below any distance, so the mark
                // is a filled disc.
                const std::int64_t outer = std::int64_t{size + 2} * (size + 2);
                const std::int64_t inner =
                    kind == PenKindPen || kind == PenKindPseudoPressure ? -1 : std::int64_t{size} * size;
                for (std::int32_t y = 0; y < image->Height && tipX >= 0; ++y)
                    for (std::int32_t x = 0; x < image->Width; ++x) {
                        const std::int64_t d =
                            std::int64_t{x - tipX} * (x - tipX) + std::int64_t{y - tipY} * (y - tipY);
                        if (d >= inner && d <= outer) image->Row(y)[x] = contrast;
                    }
                break;
            }
            case PenKindLine:
            case PenKindLineMarker:
            case PenKindHide:
            case PenKindTransparent: {
                if (tipX < 0) break;
                // With the pen's colour inside, the mark shows as an outline; with the contrast
                // colour inside, it merges with its border into one solid mark.
                const std::uint32_t inside =
                    kind == PenKindLineMarker || kind == PenKindTransparent ? ink : contrast;
                const bool region = kind == PenKindHide || kind == PenKindTransparent;
                if (region || size == 7) {
                    // The half width comes from bits 8 to 15 of the options plus one, and zero
                    // there falls back to 8. A value of 4 gives a diamond 11 pixels across with an
                    // inner one of 7.
                    std::int32_t half = ((options >> 8) & 0xFF) + 1;
                    if (half <= 1) half = 8;
                    diamond(half, contrast);
                    diamond(half - 2, inside);
                } else {
                    // For size 3 the half width is 5: an 11 x 11 square around the tip with a
                    // border two pixels thick and a 7 x 7 inside.
                    const std::int32_t half = size + 2;
                    fill({tipX - half, tipY - half, tipX + half + 1, tipY + half + 1}, contrast);
                    fill({tipX - half + 2, tipY - half + 2, tipX + half - 1, tipY + half - 1}, inside);
                }
                break;
            }
            case PenKindText:
                // For text the size is an index into the colour table rather than a width. Values
                // outside 1 to 7 draw no swatch and so never reach the table.
                if (size >= 1 && size <= 7) {
                    static constexpr std::uint32_t kTextColours[] = {0x8080FF, 0x80FF80, 0x80FFFF, 0xFF8080,
                                                                     0xFF80FF, 0xFFFF80, 0xFFFFFF};
                    fill({34, 23, 50, 47}, 0xFF000000u);
                    fill({36, 25, 48, 45}, 0xFF000000u | kTextColours[size - 1]);
                }
                break;
            case PenKindShape:
            case PenKindBucket: {
                if (tipX < 0) {
                    tipX = isPressed ? 27 : 25;
                    tipY = isPressed ? 30 : 35;
                }
                // The mark is a 16 x 16 square centred 25 pixels up and left of the tip: a tip at
                // (35, 35) puts it from 2 to 18 both ways.
                const IntRect mark{tipX - 33, tipY - 33, tipX - 17, tipY - 17};
                // The size packs two things: size / 2 selects the form and the lowest bit a
                // variant. Shape size 5 is an ellipse (5 / 2 = 2) with a border of 4 instead of 2.
                const std::int32_t inset = kind == PenKindShape && (size & 1) ? 4 : 2;
                const IntRect inner{mark.left + inset, mark.top + inset, mark.right - inset,
                                    mark.bottom - inset};
                const auto shape = [&](const IntRect& r, std::uint32_t c) {
                    const IntRect p{r.left - 25, r.top - 25, r.right - 25, r.bottom - 25};
                    switch (size / 2) {
                        case 1:
                            image->FillRect(p, c);
                            break;
                        case 2:
                            image->FillEllipse({p.left, p.top, p.right - 1, p.bottom - 1}, c);
                            break;
                        default:
                            image->FillDiamond(p, c);
                            break;
                    }
                };
                if (size / 2 == 0) {
                    // Form 0 is a plain bar, five rows high for an odd size and three for an even
                    // one. The bucket gets no mark in this case.
                    if (kind == PenKindShape)
                        fill({mark.left, size & 1 ? tipY - 27 : tipY - 26, mark.right,
                              size & 1 ? tipY - 22 : tipY - 23},
                             contrast);
                } else {
                    shape(mark, contrast);
                    shape(inner, ink);
                }
                break;
            }
            default:
                break;
        }
        const bool lineMark =
            kind == PenKindLine || kind == PenKindLineMarker || kind == PenKindShape ||
            ((kind == PenKindHide || kind == PenKindTransparent) && ((options >> 8) & 0xFF) != 0);
        if (lineMark) {
            // The sample line is a grey row above a black bar of 2 * h + 1 rows. In the normal
            // look a line pen has h = 3 and row = 9, so row 6 is grey and rows 7 to 13 are black.
            const std::int32_t t = kind != PenKindShape ? 6 : (size & 1) ? 4 : 2, h = t / 2;
            const std::int32_t row = isPressed ? 3 : 9, from = isPressed ? 10 : 25;
            fill({from, row - h, 45, row - h + 1}, 0xFF808080u);
            fill({from, row + 1 - h, 45, row + 1 + h + 1}, 0xFF000000u);
        }
        // The option box in the lower right corner.
        std::uint32_t box = 0;
        if ((kind == PenKindPen || kind == PenKindBucket) && !(options & 0x10))
            box = (options & 1) ? 0xFF606060u : 0xFFFFFFFFu;
        else if (kind == PenKindShape && (options & 2))
            box = 0xFFFFFFFFu;
        else if (kind == PenKindPseudoPressure)
            box = (options & 1) ? 0xFF606060u : 0xFFFF2020u;
        else if ((kind == PenKindHide || kind == PenKindTransparent) && !(options & 4))
            box = 0xFFFFFFFFu;
        if (box) {
            fill({40, 40, 49, 50}, 0xFF000000u);
            fill({42, 42, 48, 48}, box);
        }
    }
}

void TQzExeDM::RefreshDialogButton() {
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i) {
        if (ButtonIds[static_cast<std::size_t>(i)] != ToolDialog) continue;
        const auto [normal, pressed] = PositionImages(i);
        PaintButtonGlyphs(0, 9, *normal, *pressed);
        // A button can be shown in two places, so both rectangles are marked for repainting.
        InvalidateBoardRect(ButtonRects[static_cast<std::size_t>(i)]);
        InvalidateBoardRect(ButtonRects2[static_cast<std::size_t>(i)]);
    }
}

// The time is in hundredths of a second, with -1 and -2 selecting fixed icons instead of the
// clock. BuildToolButtonImages passes false for `invalidate` because it repaints pictures without
// touching the screen.
void TQzExeDM::DrawRecButton(std::int32_t time, bool invalidate) {
    const std::int32_t position = ButtonIndexOf(ToolRecord);
    if (!Board || !DrawingToolsOn || position < 0) return;
    const auto [normal, pressed] = PositionImages(position);
    TImg scratch(50, 50);
    if (!scratch.HasBuffer()) return;
    if (time == -2 || time == -1) {
        DrawToolIcon(scratch, time == -2 ? 3 : 2, false);
    } else if (BoardRecording().IsRecordingArmed()) {
        // Armed but not started: the recording part's own picture.
        TImg icon(32, 32);
        // If the icon cannot be had, the scratch image stays clear and the button comes out empty.
        if (CursorDM && CursorDM->CopyShareIcon(20, icon)) {
            TImg large(48, 48, icon);
            large.PlaceRect = {-26, -26, 22, 22};
            large.DrawOnto(scratch, scratch.PlaceRect, 255);
        }
    } else {
        scratch.Fill(0x80000000u);
        char minutes[16], seconds[16];
        // A minute is 6000 units: 12345 gives 2 minutes, and 123 % 60 = 3 seconds, shown as "2"
        // above "03".
        std::snprintf(minutes, sizeof minutes, "%d", time / 6000);
        std::snprintf(seconds, sizeof seconds, "%02d", (time / 100) % 60);
        const platform::CoverageMask mask = TextMask({{minutes, 0, 58}, {seconds, 40, 58}});
        // Yellow with blue figures while the clock waits for the next segment to start.
        const bool waiting = BoardRecording().IsSegmentStartPending();
        scratch.FillRect({-21, -21, 19, 19}, waiting ? 0x8FFFF000u : 0x800FF000u);
        CopyTextHalf(mask, scratch, waiting ? 0xFF0040FFu : 0xFF000000u);
    }
    // A white glow around the picture in the pressed look.
    pressed->Fill(0);
    // The loops stop at 3 and 45, so the neighbours written at one pixel's distance stay between 2
    // and 46, inside the image.
    for (std::int32_t y = 3; y <= 45; ++y)
        for (std::int32_t x = 3; x <= 45; ++x)
            if (scratch.Row(y)[x] != 0)
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    for (std::int32_t dx = -1; dx <= 1; ++dx) pressed->Row(y + dy)[x + dx] = 0x80FFFFFFu;
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 2; x < 50; ++x)
            if (scratch.Row(y)[x] == 0) scratch.Row(y)[x] = pressed->Row(y)[x];
    CopyShifted(scratch, *normal);
    CopyShifted(scratch, *pressed);
    RaiseToMinimum(*normal);
    RaiseToMinimum(*pressed);
    if (invalidate) InvalidateButton(ToolRecord);
}

void TQzExeDM::DrawPageNumberButton() {
    const std::int32_t position = ButtonIndexOf(ToolPageNumber);
    if (!Board || !DrawingToolsOn || position < 0) return;
    const auto [normal, pressed] = PositionImages(position);
    // While a press is being tracked, the number follows PageShown instead of the board's current
    // page.
    const std::int32_t page = PageAtPress != -1 ? PageShown : Board->CurPage;
    const std::uint32_t colour =
        PageButtonHighlight || BoardWindowModes().SlideShowRunning() ? 0xFF00C000u : 0xFF000000u;
    const std::string text = std::to_string(page);
    // Three or more digits would not fit at height 90, so they are drawn at 60 and start lower to
    // stay roughly centred.
    const platform::CoverageMask mask = page < 100 ? TextMask({{text, 5, 90}}) : TextMask({{text, 20, 60}});
    normal->Fill(0x40FFFFFFu);
    TBoardNetServices& net = BoardNetServices();
    const std::uint32_t frame = net.Exists() && !net.UpdatesPaused() ? 0x8000C000u : 0x80000000u;
    for (std::int32_t y = 1; y <= 48; ++y)
        for (std::int32_t x = 1; x <= 48; ++x)
            if (y <= 3 || y >= 46 || x <= 3 || x >= 46) normal->Row(y)[x] = frame;
    // Resetting the four outermost corner pixels to the background rounds off the frame.
    for (const auto& [x, y] : {std::pair{1, 1}, {48, 1}, {1, 48}, {48, 48}}) normal->Row(y)[x] = 0x40FFFFFFu;
    CopyTextHalf(mask, *normal, colour);
    // The pressed look is the finished normal one moved by two pixels, so this has to follow the
    // text. The strip cleared by the move is then raised to the minimum with the rest.
    CopyShifted(*normal, *pressed);
    RaiseToMinimum(*normal);
    RaiseToMinimum(*pressed);
}

void TQzExeDM::SetPageButtonHighlight(bool on) {
    if (PageButtonHighlight == on) return;
    // The flag is stored even while the drawing tools are off, so the next painting of the button
    // picks it up.
    PageButtonHighlight = on;
    if (!DrawingToolsOn) return;
    DrawPageNumberButton();
    if (ButtonsShown) InvalidateButton(ToolPageNumber);
}

void TQzExeDM::RefreshPageNumberButton() {
    if (!DrawingToolsOn) return;
    DrawPageNumberButton();
    InvalidateButton(ToolPageNumber);
}

void TQzExeDM::ClearPageAtPress() {
    if (PageAtPress == -1) return;
    PageAtPress = -1;
    // PageShown is brought back in line with the board before the button is redrawn.
    if (Board) PageShown = Board->CurPage;
    RefreshPageNumberButton();
}

void TQzExeDM::UpdateNextPageButton() {
    if (!Board) return;
    // State 1 means that another page follows, 0 that this is the last one, and 2 that a live
    // camera page is shown, which overrides the other two.
    std::int32_t state = Board->CurPage < Board->PageCount() - 1 ? 1 : 0;
    // A frozen camera page turns like any other page.
    if (LiveCameraPageShown()) state = 2;
    if (state == NextPageButtonState) return;
    // The state is remembered even when the button is not on the bar, which is why a rebuilt bar
    // has to force the repaint. Nothing is invalidated here.
    NextPageButtonState = state;
    const std::int32_t position = ButtonIndexOf(ToolNextPage);
    if (position < 0) return;
    const auto [normal, pressed] = PositionImages(position);
    for (auto [glyph, image] : {std::pair{8, normal}, {17, pressed}}) {
        image->Fill(0);
        PaintButtonGlyph(glyph, *image);
        if (state == 0) continue;
        Recolour(*image, [&](std::uint32_t p) {
            // Black pixels, clear ones included, keep their value so that outlines survive. The
            // others are rebuilt from their green channel: opaque white becomes 0xFF007FFF in
            // state 1, and in state 2 a grey as bright as the green was.
            if ((p & 0xFFFFFFu) == 0) return p;
            const std::uint32_t g = (p >> 8) & 0xFF;
            return state == 1 ? (p & 0xFF000000u) | (g / 2) << 8 | g
                              : (p & 0xFF000000u) | g << 16 | g << 8 | g;
        });
    }
}

void TQzExeDM::DrawZoomButton(std::int32_t position) {
    // A pending zoom whose target is the entire view image is a return to full view, so it does
    // not count as zoomed by itself.
    const bool whole = ViewImage && ZoomTargetRect == ViewImage->PlaceRect;
    const std::int32_t zoomed = (ZoomPending && !whole) || IsZoomed() ? 1 : 0;
    // A negative position asks for a redraw only if the zoom state has changed, while an explicit
    // position paints regardless. If the button is not on the bar, the remembered state becomes
    // -1, which differs from 0 and 1 and so forces the next painting.
    if (position < 0) {
        if (zoomed == ZoomButtonDrawn) return;
        position = ButtonIndexOf(ToolZoom);
    }
    if (position < 0 || position >= ButtonPositions) {
        ZoomButtonDrawn = -1;
        return;
    }
    const auto [normal, pressed] = PositionImages(position);
    normal->Fill(0);
    pressed->Fill(0);
    PaintButtonGlyph(1, *normal);
    PaintButtonGlyph(10, *pressed);
    // Opaque white areas of the glyph become white at a quarter of opacity, letting the page show
    // through the button.
    ReplaceColour(*normal, 0xFFFFFFFFu, 0x40FFFFFFu);
    ReplaceColour(*pressed, 0xFFFFFFFFu, 0x40FFFFFFu);
    if (zoomed) {
        // A minus in the lens: one more click goes back to 1:1.
        normal->FillRect({17 - 25, 17 - 25, 33 - 25, 23 - 25}, 0xFFFFFF00u);
        pressed->FillRect({11 - 25, 18 - 25, 34 - 25, 25 - 25}, 0xFFFFFF00u);
    }
    RaiseToMinimum(*normal);
    RaiseToMinimum(*pressed);
    ZoomButtonDrawn = zoomed;
}

void TQzExeDM::RefreshZoomButton() {
    DrawZoomButton(-1);
    InvalidateButton(ToolZoom);
}

void TQzExeDM::DrawButtonBar(TImg& image, const IntRect& rect) {
    if (!ButtonsShown) return;
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const TImg* picture = ButtonImages[2 * k + (ButtonPressed[k] ? 1 : 0)].get();
        if (!picture || !picture->HasBuffer()) continue;
        // A pressed button is fully opaque. The idle setting is held between 1 and 255, so an idle
        // button cannot vanish entirely.
        const std::int32_t alpha = ButtonPressed[k] ? 255 : std::clamp(IdleButtonAlpha, 1, 255);
        // Both placements of a button share one picture, each with its own rectangle and
        // transform.
        for (const auto& [r, m] :
             {std::pair{&ButtonRects[k], &ButtonTransforms[k]}, {&ButtonRects2[k], &ButtonTransforms2[k]}}) {
            // Only the overlap with the area being repainted is drawn, and an unused or distant
            // placement drops out here as empty.
            const IntRect part = Intersect(*r, rect);
            if (part.IsEmpty()) continue;
            // The inverse transform leads from a place on the board back into the picture, and -25
            // is half the picture's 50-pixel size, making its centre the origin.
            picture->DrawTransformed(image, part, m->Inverse(), alpha, -25, -25);
        }
    }
}

}  // namespace tallisk
