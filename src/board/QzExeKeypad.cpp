// The on-screen keypad: a picture of keys over the board beside a table with input cells; each
// press types into the table's current cell at once.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/BoardWindow.h"
#include "board/KeypadTyping.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/TextRaster.h"
#include "run/RunNeighbours.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kKeypadBack = 0xFF808080;
constexpr std::uint32_t kKeyFace = 0xFFFFFFFF;
constexpr std::uint32_t kKeyPressed = 0xFF404040;

// KeypadPart is a bare pointer kept between calls, so the part's data is read only after the board
// has confirmed that it holds the part. A part that isn't a table gives null as well.
TTableObjData* TableOf(TObj* part, TObj* board) {
    if (!part || !board || !board->ContainsPart(part)) return nullptr;
    return dynamic_cast<TTableObjData*>(part->KindData.get());
}

TKeypadPad PadOf(std::int32_t kind) { return kind == 3 ? TKeypadPad::Numeric : TKeypadPad::Kana; }

// Black ink with the coverage as its alpha over the key face; the result is opaque.
void Ink(TImg& image, std::int32_t x, std::int32_t y, std::uint32_t coverage) {
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height || coverage == 0) return;
    std::uint32_t& p = image.Row(y)[x];
    const std::uint32_t keep = 255 - std::min<std::uint32_t>(coverage, 255);
    const auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * keep / 255) << shift; };
    p = 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// A label's coverage at the given text size: w x h values of 0..255.
struct LabelMask {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Alpha;
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
        return Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(x)];
    }
};

// A failure, such as no raster, empty text or a zero extent, returns a label of 0 x 0. The drawing
// loops then run zero times and the key shows a plain face.
LabelMask RenderLabel(const std::string& text, std::int32_t size) {
    LabelMask label;
    platform::TextRaster& raster = platform::CurrentTextRaster();
    if (!raster.Available() || text.empty() || size <= 0) return label;
    platform::FontSpec font;
    font.Height = size;
    const platform::TextExtent extent = raster.Measure(font, text);
    platform::CoverageMask mask;
    if (extent.Width <= 0 || extent.Height <= 0 || !mask.Create(extent.Width, extent.Height, 8)) return label;
    raster.DrawMask(mask, font, text, 0, 0);
    label.Width = mask.Width;
    label.Height = mask.Height;
    label.Alpha.resize(static_cast<std::size_t>(label.Width) * static_cast<std::size_t>(label.Height));
    for (std::int32_t y = 0; y < label.Height; ++y)
        for (std::int32_t x = 0; x < label.Width; ++x)
            label.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(label.Width) +
                        static_cast<std::size_t>(x)] =
                mask.Bits[static_cast<std::size_t>(y * mask.Stride() + x)];
    return label;
}

// The minus/point/erase key: "-." above "≪", each squeezed to half height.
LabelMask EraseKeyLabel(std::int32_t size) {
    const LabelMask upper = RenderLabel("-.", size);
    const LabelMask lower = RenderLabel("≪", size);
    LabelMask label;
    label.Width = std::max(upper.Width, lower.Width);
    label.Height = std::max(upper.Height, lower.Height);
    label.Alpha.assign(static_cast<std::size_t>(label.Width) * static_cast<std::size_t>(label.Height), 0);
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t a) {
        if (x < 0 || y < 0 || x >= label.Width || y >= label.Height) return;
        std::uint8_t& p = label.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(label.Width) +
                                      static_cast<std::size_t>(x)];
        // Halving the height puts two source rows on one target row; the maximum keeps thin
        // strokes that the second row would otherwise wipe out.
        p = std::max(p, a);
    };
    const std::int32_t h = label.Height;
    // With both labels 40 high, rows 4 to 39 of the upper one land on 0 to 17 and the lower one's
    // rows on 18 to 37, so they don't overlap. The shift right by a fifth can push columns past
    // the edge, where put drops them.
    for (std::int32_t y = h * 10 / 100; y < upper.Height; ++y)
        for (std::int32_t x = 0; x < upper.Width; ++x)
            put(x + upper.Width / 5, y / 2 - h * 5 / 100, upper.At(x, y));
    for (std::int32_t y = 0; y < lower.Height; ++y)
        for (std::int32_t x = 0; x < lower.Width; ++x) put(x, h * 45 / 100 + y / 2, lower.At(x, y));
    return label;
}

// The next-cell key: an Enter arrow on a canvas of the size of "０".
LabelMask EnterKeyLabel(std::int32_t size) {
    LabelMask label = RenderLabel("０", size);
    std::fill(label.Alpha.begin(), label.Alpha.end(), 0);
    const std::int32_t w = label.Width, h = label.Height;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // On a canvas of 100 x 100 the bar takes rows 58 to 62 and columns 25 to 80, and the
            // stem columns 78 to 82 from row 28 down to 62. The head is a triangle with its tip at
            // column 10, row 60, widening to rows 45 to 75 at column 40.
            const bool bar = y >= h * 58 / 100 && y <= h * 62 / 100 && x >= w * 25 / 100 && x <= w * 80 / 100;
            const bool stem =
                y >= h * 28 / 100 && y <= h * 62 / 100 && x >= w * 78 / 100 && x <= w * 82 / 100;
            const std::int32_t d = h * 60 / 100 - y;
            const std::int32_t u = x - w * 10 / 100;
            const bool head = u >= 0 && u <= w * 30 / 100 && std::abs(2 * d) <= u;
            if (bar || stem || head)
                label.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(x)] = 255;
        }
    }
    return label;
}

}  // namespace

// Buttons side by side share a top, so the second one's width is the pitch; stacked ones use its
// height. The result is scaled from view to board: 40 in a view 600 high over a board 1200 high
// gives 80.
std::int32_t TQzExeDM::ToolButtonSizeOnBoard() {
    const IntRect& first = ButtonRects[0];
    const IntRect& second = ButtonRects[1];
    const std::int32_t pitch = first.top == second.top ? second.Width() : second.Height();
    if (!Board || ViewHeight <= 0) return pitch;
    return static_cast<std::int32_t>(std::int64_t{pitch} * Board->Height / ViewHeight);
}

double TQzExeDM::KeypadPitch() const {
    const IntRect& first = ButtonRects[0];
    const IntRect& second = ButtonRects[1];
    double s = first.top == second.top ? second.Width() : second.Height();
    if (s < 10) s = ButtonSize;
    return s * 1.2;
}

// Paints into KeypadImage and invalidates nothing, which is left to ShowKeypad. An index outside
// the pad is ignored, and ReleaseKeypadKey relies on that.
void TQzExeDM::DrawKeypadKey(std::int32_t index, bool pressed, double s) {
    const TKeypadPad pad = PadOf(KeypadKind);
    const std::int32_t columns = KeypadColumns(pad);
    if (!KeypadImage || index < 0 || index >= columns * KeypadRows(pad)) return;
    TImg& image = *KeypadImage;
    const std::int32_t column = index % columns, row = index / columns;
    // A margin of 5 % on each side leaves the grey back visible between keys: with s = 48, column
    // 1 begins at 48 and its face covers 50 to 92.
    const std::int32_t left = static_cast<std::int32_t>(column * s + 0.05 * s);
    const std::int32_t top = static_cast<std::int32_t>(row * s + 0.05 * s);
    const std::int32_t side = static_cast<std::int32_t>(0.9 * s);
    for (std::int32_t y = std::max(top, 0); y < std::min(top + side, image.Height); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + side, image.Width); ++x)
            image.Row(y)[x] = pressed ? kKeyPressed : kKeyFace;
    const std::int32_t size = static_cast<std::int32_t>(0.8 * s);
    LabelMask label;
    if (pad == TKeypadPad::Numeric && index == kKeypadEraseKey)
        label = EraseKeyLabel(size);
    else if (pad == TKeypadPad::Numeric && index == kKeypadNextCellKey)
        label = EnterKeyLabel(size);
    else
        label = RenderLabel(KeypadKeyLabel(pad, index), size);
    const std::int32_t lx = static_cast<std::int32_t>(column * s + 0.5 * s - label.Width / 2.0);
    const std::int32_t ly = static_cast<std::int32_t>(row * s + 0.5 * s - label.Height / 2.0);
    for (std::int32_t y = 0; y < label.Height; ++y)
        for (std::int32_t x = 0; x < label.Width; ++x) Ink(image, lx + x, ly + y, label.At(x, y));
}

IntRect TQzExeDM::KeypadKeyRect(std::int32_t index) const {
    if (!KeypadImage || index < 0) return {};
    const TKeypadPad pad = PadOf(KeypadKind);
    const std::int32_t columns = KeypadColumns(pad);
    if (index >= columns * KeypadRows(pad)) return {};
    const IntRect& place = KeypadImage->PlaceRect;
    // Taken from the placed width and not from KeypadPitch, so it fits a pad narrowed to the view.
    // The extra pixel in the result makes up for cut-off fractions: s = 48.5 gives column 1 the
    // range 48 to 97.
    const double s = static_cast<double>(place.Width()) / columns;
    const std::int32_t left = place.left + static_cast<std::int32_t>((index % columns) * s);
    const std::int32_t top = place.top + static_cast<std::int32_t>((index / columns) * s);
    return {left, top, left + static_cast<std::int32_t>(s) + 1, top + static_cast<std::int32_t>(s) + 1};
}

// A negative a opens a pad, and a from 0 on presses that key on the open one. An opening or a
// changed size draws the whole picture; otherwise just the previous and the new key are repainted.
std::string TQzExeDM::ShowKeypad(TObj& part, std::int32_t a) {
    TTableObjData* table = TableOf(&part, Board);
    // Saved before CloseKeypad, which can deselect the table's cell; SetSelectedCell restores it
    // below.
    const std::int32_t row = table ? table->SelectedRow : -1;
    const std::int32_t column = table ? table->SelectedCol : -1;
    // A call for another part becomes an opening, so it presses no key. KeypadPart is set after
    // CloseKeypad because that clears it.
    if (KeypadPart && KeypadPart != &part) {
        CloseKeypad();
        KeypadPart = &part;
        a = -1;
    }
    bool full = a < 0;
    if (a < 0) {
        // A pad that is already open stays as it is, but with KeypadKey reset the next key starts
        // a new text.
        KeypadKey = -1;
        if (KeypadKind == 3 || KeypadKind == 4) return {};
        CloseKeypad();
        KeypadPart = &part;
        if (table) table->SetSelectedCell(row, column);
        KeypadKind = a == -1 ? 3 : 4;
    }
    const TKeypadPad pad = PadOf(KeypadKind);
    const std::int32_t columns = KeypadColumns(pad), rows = KeypadRows(pad);
    double s = KeypadPitch();
    std::int32_t w = static_cast<std::int32_t>(columns * s);
    std::int32_t h = static_cast<std::int32_t>(rows * s);
    // A pad wider than the view shrinks in proportion: w 600, h 300 and s 60 in a view 300 wide
    // become 300, 150 and 30. The new h needs the old w, so w is overwritten last.
    if (ViewWidth > 0 && ViewWidth < w) {
        s = s * ViewWidth / w;
        h = static_cast<std::int32_t>(std::int64_t{ViewWidth} * h / w);
        w = ViewWidth;
    }
    if (!full && !KeypadImage) return {};
    if (KeypadImage && (KeypadImage->Width != w || KeypadImage->Height != h)) full = true;
    const IntRect kept = KeypadImage ? KeypadImage->PlaceRect : IntRect{};
    if (full) {
        KeypadImage = std::make_unique<TImg>(IntRect{0, 0, w, h});
        KeypadImage->FillRect({0, 0, w, h}, kKeypadBack);
        for (std::int32_t k = 0; k < columns * rows; ++k) DrawKeypadKey(k, k == a, s);
    } else {
        if (KeypadKey >= 0 && KeypadKey != a) DrawKeypadKey(KeypadKey, false, s);
        DrawKeypadKey(a, true, s);
    }
    if (full) {
        // Beside the table: below or above a wide one, right or left of a tall one, else at the
        // view's edge.
        const IntRect r = PartScreenRect(&part, false);
        std::int32_t x = 0, y = 0;
        // In a view 600 high with a pad 240 high, a wide table ending at 200 gets the pad at y =
        // 200, and one from 400 to 500 gets it at 160.
        if (r.Width() > r.Height()) {
            if (r.bottom + h <= ViewHeight)
                y = r.bottom;
            else if (r.top - h >= 0)
                y = r.top - h;
            else
                y = ViewHeight - h;
            x = std::clamp(static_cast<std::int32_t>(r.left + s), 0, std::max(ViewWidth - w, 0));
        } else {
            if (r.right + w <= ViewWidth)
                x = r.right;
            else if (r.left - w >= 0)
                x = r.left - w;
            else
                x = ViewWidth - w;
            // The max with 0 matters for a pad higher than the view: std::clamp requires that its
            // upper bound isn't below the lower one.
            y = std::clamp(static_cast<std::int32_t>(r.top + s), 0, std::max(ViewHeight - h, 0));
        }
        KeypadImage->PlaceRect = {x, y, x + w, y + h};
        InvalidateBoardRect(KeypadImage->PlaceRect);
    } else {
        KeypadImage->PlaceRect = kept;
        // KeypadKey still names the previous key here, because KeypadInput updates it after this
        // call. An index that is no key gives an empty rectangle.
        InvalidateBoardRect(KeypadKeyRect(a));
        InvalidateBoardRect(KeypadKeyRect(KeypadKey));
    }
    return KeypadKeyText(pad, a);
}

void TQzExeDM::KeypadInput(std::int32_t x, std::int32_t y) {
    if ((KeypadKind != 3 && KeypadKind != 4) || !KeypadImage) return;
    // After a page turn the keypad types into the table that takes drops on the page shown; without
    // one it closes.
    if (KeypadPart && Board && !Board->ShowsAtPagePos(KeypadPart, Board->PagePos)) {
        KeypadPart = RunMainWindow().FindDropTargetPart(nullptr, 0, 0, false);
        KeypadKey = -1;
    }
    TTableObjData* table = TableOf(KeypadPart, Board);
    if (!table) {
        CloseKeypad();
        return;
    }
    const TKeypadPad pad = PadOf(KeypadKind);
    const std::int32_t columns = KeypadColumns(pad), rows = KeypadRows(pad);
    const IntRect& place = KeypadImage->PlaceRect;
    if (place.Width() <= 0 || place.Height() <= 0) return;
    // With 5 columns and 4 rows on a pad of 240 x 192, the offset (100, 60) is column 2, row 1, so
    // index 7. The inner brackets matter: the row must be cut to a whole number before it is
    // multiplied by columns.
    const std::int32_t index =
        columns * (x - place.left) / place.Width() + columns * (rows * (y - place.top) / place.Height());
    // ShowKeypad may replace KeypadImage, and place refers into the old one, so place must not be
    // used after this call.
    const std::string key = ShowKeypad(*KeypadPart, index);
    // Without a selected cell (-1), typing goes to row 0 and column 0.
    const std::int32_t row = std::max(table->SelectedRow, 0);
    const std::int32_t column = std::max(table->SelectedCol, 0);
    // CellText takes the column first, while SetCell and SetSelectedCell take the row first.
    const bool cellWasEmpty = table->CellText(column, row).empty();
    // KeypadKey is -1 until a key is pressed after the pad opened, was asked for again or changed
    // tables; the text then starts empty. "≪" is excepted and works on KeypadText.
    const std::string typed = KeypadKey == -1 && key != "≪" ? std::string() : KeypadText;
    // Set this late because ShowKeypad and typed both need the previous key.
    KeypadKey = index;
    const TKeypadStep step = KeypadPress(pad, typed, key, cellWasEmpty);
    std::int32_t targetRow = row, targetColumn = column;
    // Goes down the column, then to the top of the next: with 3 rows and 2 columns, row 2 of
    // column 0 leads to row 0 of column 1, and row 2 of column 1 closes the pad.
    if (step.Action == TKeypadStep::NextCell) {
        targetRow = row + 1;
        if (targetRow >= table->rowcount) {
            targetRow = 0;
            ++targetColumn;
        }
        if (targetColumn >= table->colcount) {
            CloseKeypad();
            return;
        }
        table->SetSelectedCell(targetRow, targetColumn);
    } else if (step.Action == TKeypadStep::Close) {
        CloseKeypad();
        return;
    }
    KeypadText = step.Text;
    table->SetCell(targetRow, targetColumn, KeypadText);
}

// 10000 has to lie beyond the last key: ShowKeypad then paints the previous key as released and
// presses none. KeypadKey and KeypadText stay, so the next press continues the same text.
void TQzExeDM::ReleaseKeypadKey() {
    if (KeypadPart) ShowKeypad(*KeypadPart, 10000);
}

// KeypadKind is cleared first, so a nested call returns at once. The table is looked up before
// KeypadPart is cleared, and the rectangle is copied before the image that owns it is destroyed.
void TQzExeDM::CloseKeypad() {
    if (KeypadKind == 0) return;
    KeypadKind = 0;
    if (TTableObjData* table = TableOf(KeypadPart, Board)) table->SetSelectedCell(-1, -1);
    KeypadPart = nullptr;
    KeypadKey = -1;
    KeypadText.clear();
    if (KeypadImage) {
        const IntRect r = KeypadImage->PlaceRect;
        InvalidateBoardRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        KeypadImage.reset();
    }
    UpdateGridState();
}

// The corner of rect is pixel (0, 0) of image: with rect starting at 100 and the pad at 120, the
// pad's column 0 goes to column 20. Pixels are replaced without blending.
void TQzExeDM::DrawKeypad(TImg& image, const IntRect& rect) {
    if (KeypadKind == 0 || !KeypadImage) return;
    const IntRect& place = KeypadImage->PlaceRect;
    const IntRect r = Intersect(rect, place);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::copy_n(KeypadImage->Row(y - place.top) + (r.left - place.left), r.Width(),
                    image.Row(y - rect.top) + (r.left - rect.left));
}

}  // namespace tallisk
