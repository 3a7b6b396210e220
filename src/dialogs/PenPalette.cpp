/*
 * Holds the pen palette's rules: what a press does to the selected kind, size and options, and how
 * the buttons should then look. PressTypeOrSize and the two option functions change a
 * TPenPaletteState; the look functions only read a kind and an options word, so the caller asks
 * them again after a press. The options word is shared ground: bits 8 to 15 hold the straight line
 * width and bits 16 to 30 the line settings, so each writer masks out its own field and keeps the
 * rest. Palette colours and the eraser's enabled states are worked out apart from this.
 */
#include "dialogs/PenPalette.h"

#include <algorithm>

#include "common/NumberText.h"

namespace tallisk {

namespace {

// The pen kinds of the tool slots.
enum : std::int32_t {
    // Kinds are not type button numbers: KindHide is 5 but sits on button 4, and KindTransparent
    // is 10 on button 5. TypeButtonOfKind does the mapping.
    KindPen = 1,
    KindMarker = 2,
    KindLine = 3,
    KindLineMarker = 4,
    KindHide = 5,
    KindShape = 6,
    KindBucket = 7,
    KindText = 8,
    KindPseudoPressure = 9,
    KindTransparent = 10,
};

// Width 0 in these bits means the straight line is off; there is no separate flag for it.
constexpr std::uint32_t kWidthMask = 0xFF00u;
// Switching the straight line on starts at the fifth width.
constexpr std::uint32_t kWidthOn = 5u << 8;

// Blue is in the lowest byte here, while PaletteSquareColor puts it in bits 16 to 23, so the two
// sets of colours cannot be mixed without swapping bytes.
constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

constexpr std::uint32_t Grey(std::uint32_t level) { return level << 16 | level << 8 | level; }

bool IsFreePen(std::int32_t kind) {
    return kind == KindPen || kind == KindMarker || kind == KindPseudoPressure;
}
bool IsLinePen(std::int32_t kind) { return kind == KindLine || kind == KindLineMarker; }

void SetBit(std::uint32_t& options, std::uint32_t bit, bool on) {
    options = on ? options | bit : options & ~bit;
}

// The size a pen starts with when the type buttons switch it from `from` to `to`.
void AdjustForNewKind(TPenPaletteState& s, std::int32_t from, std::int32_t to) {
    // A change within a family keeps the chosen size: pen to marker keeps it, line to pen resets
    // it to 1.
    if (IsFreePen(to)) {
        if (!IsFreePen(from)) s.PenSize = 1;
    } else if (IsLinePen(to)) {
        if (!IsLinePen(from)) s.PenSize = 4;
    } else if (to == KindHide) {
        // Size 7 is the black swatch of the shade column. The width is cleared so that the pen
        // starts in shade mode, not as a straight line.
        s.PenSize = 7;
        s.PenOptions &= ~kWidthMask;
    } else if (to == KindShape) {
        s.PenSize = 1;
    } else if (to == KindBucket || to == KindText) {
        s.PenSize = 0;
    } else if (to == KindTransparent) {
        // Size 0 is the white swatch, so this pen starts at the opposite end of the shade column
        // from KindHide.
        s.PenSize = 0;
        s.PenOptions &= ~kWidthMask;
    }
}

void ToggleStraightLine(std::uint32_t& options) {
    // The old width is not remembered: 3 goes to 0, and the next toggle gives 5.
    options = (options & kWidthMask) != 0 ? options & ~kWidthMask : (options & ~kWidthMask) | kWidthOn;
}

TSizeColumnLook Column(const char* caption, const char* glyph, const std::array<std::int32_t, 8>& heights,
                       std::uint32_t colour) {
    TSizeColumnLook look;
    look.Caption = caption;
    for (std::size_t i = 0; i < 8; ++i) look.Buttons[i] = {glyph, heights[i], colour, 0};
    return look;
}

constexpr std::array<std::int32_t, 8> kDotHeights{4, 6, 8, 10, 12, 20, 25, 30};
// The last height breaks the rising row because SizeColumnLook gives that button a diamond instead
// of a bar.
constexpr std::array<std::int32_t, 8> kBarHeights{4, 8, 12, 16, 20, 24, 28, 15};
constexpr std::array<std::int32_t, 8> kEvenHeights{20, 20, 20, 20, 20, 20, 20, 20};
constexpr std::array<std::int32_t, 8> kWidthHeights{16, 18, 20, 22, 24, 26, 28, 30};
// Fills buttons 1 to 6 of the shade column, between white on button 0 and the full colour on
// button 7.
constexpr std::array<std::uint32_t, 6> kShadeLevels{224, 192, 160, 128, 96, 64};

// Each glyph appears twice; the button heights 20 and 30 tell the pair apart.
const char* const kShapeGlyphs[8] = {"―", "―", "□", "□", "○", "○", "◇", "◇"};

TOptionButtonLook Option(const char* caption, const char* hint, bool pressed) {
    return {true, caption, hint, pressed};
}

const char* const kPressureHint =
    "筆圧\nﾍﾟﾝの筆圧によってﾍﾟﾝ幅を変化させます。対応しているﾀﾌﾞﾚｯﾄ使用時にのみ有効です。";
const char* const kOperateHint =
    "操作あり\rペンでクリックやドラッグ操作を行ないます。チェックを外すと操作なしになりどこでも書けるペンにな"
    "ります。";
const char* const kMarkerHint = "マーカー\n半透明で描画します。";
const char* const kStraightHint =
    "直線\n太さを設定した直線の描画になります。指定がない場合は、囲んだ範囲やL字や斜め線を含んだ範囲が対象に"
    "なります。";
const char* const kRepeatHint =
    "繰返し\n隠すと表示を繰り返します。指定がない場合はペンで表示後に書き込みが出来ます。矢印の場合は再度隠し"
    "ま"
    "す.";
const char* const kConnectorHint = "ｺﾈｸﾀ\n線の両端にコネクタを追加します。閉じた図形の場合は追加しません。";

// Evenly spaced by 0x55, so the top two bits of each level equal its index. PaletteSquareOf relies
// on this.
constexpr std::uint32_t kLevels[4] = {0x00, 0x55, 0xAA, 0xFF};

}  // namespace

std::int32_t StraightLineWidth(std::uint32_t options) {
    return static_cast<std::int32_t>((options >> 8) & 0xFF);
}

bool UsesStraightLineWidth(std::int32_t kind) { return kind == KindHide || kind == KindTransparent; }

// PenOptions is left alone, so option choices survive a reset. With PenKind at -1 no type counts
// as active, and the first type press is treated as a change of kind.
void ResetPaletteState(TPenPaletteState& state) {
    state.PaletteMode = PalettePenMode;
    state.ColorPressed = false;
    state.ResultCode = -1;
    state.PenKind = -1;
    state.PenSize = -1;
}

// Returns true when the press should close the palette. The type is handled before the size, and a
// value out of range for either one leaves that half out.
bool PressTypeOrSize(TPenPaletteState& s, std::int32_t typeButton, std::int32_t sizeIndex) {
    bool close = false;
    std::int32_t kind = -1;
    switch (typeButton) {
        case 1:
            kind = KindPen;
            // Operating is switched back on only when arriving from another kind; pressing the
            // active pen again keeps the flag as it was.
            if (s.PenKind != KindPen) s.PenOptions &= ~PenOptionNoOperate;
            break;
        case 2:
            // Flips between the two kinds of this button, starting with the marker. The result
            // differs from the active kind each time, so this button does not close the palette.
            // Button 3 works the same way.
            kind = s.PenKind == KindMarker ? KindPseudoPressure : KindMarker;
            break;
        case 3:
            kind = s.PenKind == KindLineMarker ? KindLine : KindLineMarker;
            break;
        case 4:
            kind = KindHide;
            // Toggles only when the kind is already active. On arrival from another kind,
            // AdjustForNewKind clears the width instead.
            if (s.PenKind == KindHide) ToggleStraightLine(s.PenOptions);
            break;
        case 5:
            kind = KindTransparent;
            if (s.PenKind == KindTransparent) ToggleStraightLine(s.PenOptions);
            break;
        case 6:
            kind = KindShape;
            if (s.PenKind == KindShape) s.PenOptions ^= PenOptionConnectors;
            break;
        case 7:
            kind = KindBucket;
            if (s.PenKind != KindBucket) s.PenOptions &= ~PenOptionNoOperate;
            break;
        case 8:
            kind = KindText;
            break;
        default:
            break;
    }
    // The active type again closes; the hide pens and the shape pen toggle an option instead.
    if (kind != -1 && kind == s.PenKind && typeButton != 4 && typeButton != 5 && typeButton != 6)
        close = true;
    if (kind != -1 && kind != s.PenKind) {
        // Must run before PenKind is overwritten, since the starting size depends on the kind
        // being left.
        AdjustForNewKind(s, s.PenKind, kind);
        s.PenKind = kind;
    }
    const bool hasIndex = sizeIndex >= 0 && sizeIndex < 8;
    // While a straight line width is on, the size buttons edit the width and PenSize keeps the
    // shade for when the line is switched off. Width is index + 1, as 0 means off: index 2 stores
    // width 3, and pressing index 2 again closes.
    if (UsesStraightLineWidth(s.PenKind) && StraightLineWidth(s.PenOptions) != 0) {
        if (hasIndex && StraightLineWidth(s.PenOptions) == sizeIndex + 1) {
            close = true;
        } else if (hasIndex) {
            s.PenOptions = (s.PenOptions & ~kWidthMask) | static_cast<std::uint32_t>(sizeIndex + 1) << 8;
        }
    } else if (hasIndex) {
        // The selected size again closes.
        if (sizeIndex == s.PenSize)
            close = true;
        else
            s.PenSize = sizeIndex;
    }
    return close;
}

// `pressed` is the button's new state. The marker and line kinds ignore it and swap to their
// partner, staying in the same family, so PenSize remains valid.
void PressOptionButton(TPenPaletteState& s, bool pressed) {
    switch (s.PenKind) {
        case KindPen:
            SetBit(s.PenOptions, PenOptionPressure, pressed);
            break;
        case KindMarker:
        case KindPseudoPressure:
            s.PenKind = s.PenKind == KindMarker ? KindPseudoPressure : KindMarker;
            break;
        case KindLine:
        case KindLineMarker:
            s.PenKind = s.PenKind == KindLine ? KindLineMarker : KindLine;
            break;
        case KindHide:
        case KindTransparent:
            // Switching on sets width 5 whatever was there before; switching off clears the field.
            s.PenOptions = (s.PenOptions & ~kWidthMask) | (pressed ? kWidthOn : 0u);
            break;
        case KindShape:
            SetBit(s.PenOptions, PenOptionConnectors, pressed);
            break;
        default:
            break;
    }
}

void PressOptionButton2(TPenPaletteState& s, bool pressed) {
    // Both flags here are stored as negatives, set while the button is up, so cleared bits mean
    // repeating and operating.
    if (UsesStraightLineWidth(s.PenKind)) SetBit(s.PenOptions, PenOptionNoRepeat, !pressed);
    if (s.PenKind == KindPen || s.PenKind == KindBucket) SetBit(s.PenOptions, PenOptionNoOperate, !pressed);
}

TSizeColumnLook SizeColumnLook(std::int32_t kind, std::uint32_t options) {
    const bool straight = StraightLineWidth(options) != 0;
    switch (kind) {
        case KindMarker:
            return Column("サイズ", "●", kDotHeights, kBlue);
        case KindLine:
        case KindLineMarker: {
            TSizeColumnLook look = Column("サイズ", "■", kBarHeights, kind == KindLine ? kBlack : kBlue);
            look.Buttons[7].Glyph = "◆";
            return look;
        }
        case KindHide:
        case KindTransparent: {
            const bool hide = kind == KindHide;
            // With a width on, the same eight buttons choose a width, so the shade swatches give
            // way to bars of rising height.
            if (straight) return Column("サイズ", "■", kWidthHeights, hide ? Grey(128) : kBlue);
            TSizeColumnLook look = Column("透明度", "◆", kEvenHeights, kWhite);
            // Button 0 keeps the white from Column. Level 224 becomes 0xE0E0E0 for the hide pen
            // and 0xE0E0FF for the transparent one, whose low byte stays at 0xFF for a blue tint.
            for (std::size_t i = 0; i < kShadeLevels.size(); ++i)
                look.Buttons[i + 1].Colour =
                    hide ? Grey(kShadeLevels[i]) : kShadeLevels[i] << 16 | kShadeLevels[i] << 8 | 0xFF;
            look.Buttons[7].Colour = hide ? kBlack : kBlue;
            return look;
        }
        case KindShape: {
            TSizeColumnLook look;
            look.Caption = "形状";
            const bool connectors = (options & PenOptionConnectors) != 0;
            for (std::size_t i = 0; i < 8; ++i) {
                TSizeButtonLook& b = look.Buttons[i];
                b.Height = i % 2 == 0 ? 20 : 30;
                b.Colour = kBlack;
                // Buttons 0 and 1 keep their line glyphs. From 2 on pictures take over, numbered
                // from 1: button 2 shows picture 1, button 7 picture 6.
                if (connectors && i >= 2)
                    b.Picture = static_cast<std::int32_t>(i) - 1;
                else
                    b.Glyph = kShapeGlyphs[i];
            }
            return look;
        }
        case KindBucket: {
            TSizeColumnLook look;
            look.Caption = "形状";
            // Neighbours share a glyph and a height here, and are told apart by colour: black on
            // even buttons, blue on odd ones.
            const char* const glyphs[8] = {"●", "●", "□", "□", "○", "○", "◇", "◇"};
            for (std::size_t i = 0; i < 8; ++i)
                look.Buttons[i] = {glyphs[i], i < 2 ? 10 : 30, i % 2 == 0 ? kBlack : kBlue, 0};
            return look;
        }
        case KindText: {
            TSizeColumnLook look = Column("背景", "■", kEvenHeights, kBlack);
            // The first button shows no swatch; the seven colours go to buttons 1 to 7.
            look.Buttons[0].Glyph = "  ";
            const std::uint32_t swatches[7] = {0x8080FF, 0x80FF80, 0x80FFFF, 0xFF8080,
                                               0xFF80FF, 0xFFFF80, 0xFFFFFF};
            for (std::size_t i = 0; i < 7; ++i) look.Buttons[i + 1].Colour = swatches[i];
            return look;
        }
        default:
            return Column("サイズ", "●", kDotHeights, kBlack);
    }
}

TOptionLook OptionLook(std::int32_t kind, std::uint32_t options, bool standaloneProgram) {
    TOptionLook look;
    // The look goes back as constructed, with no option filled in for any kind.
    if (standaloneProgram) return look;
    const bool operates = (options & PenOptionNoOperate) == 0;
    switch (kind) {
        case KindPen:
            look.First = Option("筆圧", kPressureHint, (options & PenOptionPressure) != 0);
            look.Second = Option("操作あり", kOperateHint, operates);
            break;
        case KindMarker:
        case KindLine:
        case KindLineMarker:
        case KindPseudoPressure:
            // Shown pressed for the two marker kinds, which matches the swap PressOptionButton
            // makes for these four kinds.
            look.First = Option("ﾏｰｶｰ", kMarkerHint, kind == KindMarker || kind == KindLineMarker);
            break;
        case KindHide:
        case KindTransparent:
            look.First = Option("直線", kStraightHint, StraightLineWidth(options) != 0);
            look.Second = Option("繰返し", kRepeatHint, (options & PenOptionNoRepeat) == 0);
            break;
        case KindShape:
            look.First = Option("ｺﾈｸﾀ", kConnectorHint, (options & PenOptionConnectors) != 0);
            look.LineSettingsVisible = true;
            break;
        case KindBucket:
            look.Second = Option("操作あり", kOperateHint, operates);
            break;
        default:
            break;
    }
    return look;
}

std::int32_t TypeButtonOfKind(std::int32_t kind) {
    switch (kind) {
        case KindPen:
            return 1;
        case KindMarker:
        case KindPseudoPressure:
            return 2;
        case KindLine:
        case KindLineMarker:
            return 3;
        case KindHide:
            return 4;
        case KindTransparent:
            return 5;
        case KindShape:
            return 6;
        case KindBucket:
            return 7;
        case KindText:
            return 8;
        // Covers the -1 left by ResetPaletteState: no type button is marked.
        default:
            return 0;
    }
}

std::int32_t PressedSizeIndex(const TPenPaletteState& s) {
    // Undoes the + 1 of PressTypeOrSize, so width 5 marks button 4. Otherwise the size is the
    // index, and it is -1 after a reset.
    if (UsesStraightLineWidth(s.PenKind) && StraightLineWidth(s.PenOptions) != 0)
        return StraightLineWidth(s.PenOptions) - 1;
    return s.PenSize;
}

bool TypeButtonVisible(std::int32_t typeButton, bool standaloneProgram) {
    return !standaloneProgram || typeButton == 1;
}

bool SizeColumnVisible(std::int32_t kind, bool standaloneProgram) {
    return !standaloneProgram || kind == KindPen;
}

std::uint32_t PaletteSquareColor(std::int32_t index) {
    // Row and column each carry one bit of blue above their two bits of red or green. Index 29 is
    // row 3, column 5: red 3, green 1, blue 1, giving 0x5555FF.
    const std::int32_t row = (index / 8) & 7, column = index % 8;
    const std::int32_t red = row % 4, green = column % 4, blue = (row / 4) * 2 + column / 4;
    return kLevels[blue] << 16 | kLevels[green] << 8 | kLevels[red];
}

void PaletteSquareOf(std::uint32_t color, std::int32_t& row, std::int32_t& column) {
    // Reads the top two bits of each channel, the reverse of PaletteSquareColor: 0x5555FF gives
    // row 3, column 5. Other colours fall to the level at or below them, so a channel of 0x7F
    // lands on 0x55.
    row = static_cast<std::int32_t>(((color >> 6) & 3) + 4 * ((color >> 23) & 1));
    column = static_cast<std::int32_t>(((color >> 14) & 3) + 4 * ((color >> 22) & 1));
}

TLineSettings LineSettingsOf(std::uint32_t options) {
    TLineSettings s;
    s.Shape = static_cast<std::int32_t>((options >> 24) & 3);
    s.Type = static_cast<std::int32_t>((options >> 26) & 3);
    s.Widen = static_cast<std::int32_t>((options >> 28) & 3);
    s.Arrows = (options >> 30) & 1;
    // The byte holds 255 minus the opacity, so options with no line settings read as fully opaque.
    s.Opacity = std::to_string(255 - static_cast<std::int32_t>((options >> 16) & 0xFF));
    return s;
}

std::uint32_t OptionsWithLineSettings(std::uint32_t options, const TLineSettings& s) {
    // The masks keep each value inside its two bits. Shape 1, Type 2, Widen 0 with arrows gives 1
    // + 8 + 64 = 73, or 0x49 in the top byte.
    const auto v = static_cast<std::uint32_t>((s.Shape & 3) + 4 * (s.Type & 3) + 16 * (s.Widen & 3) +
                                              (s.Arrows ? 64 : 0));
    // The opacity arrives as text and is clamped to fit one byte: "300" counts as 255, and "200"
    // is stored as 55.
    const std::int32_t opacity = std::clamp(TruncToInt32(TextToNumber(s.Opacity)), 0, 255);
    return v << 24 | static_cast<std::uint32_t>(255 - opacity) << 16 | (options & 0xFFFFu);
}

// Clearing the upper half is enough: LineSettingsOf reads zeros there as shape 0, type 0, no
// widening, no arrows and opacity 255. The straight line width in the lower half stays.
std::uint32_t DefaultLineSettings(std::uint32_t options) { return options & 0xFFFFu; }

bool EraserActionEnabled(TEraserAction action, const TEraserFacts& f) {
    switch (action) {
        case EraseFront:
            return !f.FrontEmpty;
        case ClearBackground:
            // A page with a non-zero PageKind can be cleared even when its background is blank.
            return !f.BackEmpty || f.PageKind != 0;
        case SwapFrontAndBackground:
            // Off only when there is nothing on either side to swap: both layers empty and
            // PageKind 0.
            return !(f.FrontEmpty && f.BackEmpty && f.PageKind == 0);
        case ClearUndo:
            return f.HasUndoOrRedo;
        default:
            return true;
    }
}

}  // namespace tallisk
