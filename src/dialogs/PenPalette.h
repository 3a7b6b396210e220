#pragma once
// The decisions of the pen palette, apart from its widgets: what the type and size buttons do to the
// pen's kind, size and options, what the size column and the option buttons show for each kind,
// where a colour sits in the 8 x 8 colour grid, the line settings packed into the options word, and
// which clearing actions the eraser offers.
#include <array>
#include <cstdint>
#include <string>

namespace tallisk {

// The palette's three faces.
enum TPaletteMode : std::int32_t { PalettePenMode = 0, PaletteEraserMode = 1, PaletteLineMode = 2 };

// What the palette edits.  The colour is in the palette's order 0x00BBGGRR (red in the low byte).
struct TPenPaletteState {
    std::int32_t PaletteMode = PalettePenMode;
    // -1: nothing to apply.  Pen mode: anything else applies (it holds the colour); eraser mode: the
    // clearing action chosen.
    std::int32_t ResultCode = -1;
    std::int32_t PenKind = -1;
    // Size index: 0..7 for pens (top to bottom), 0..9 for the eraser.
    std::int32_t PenSize = -1;
    std::uint32_t PenOptions = 0;
    std::uint32_t PenColor = 0;
    bool ColorPressed = false;
};

// Option bits of a pen slot.
inline constexpr std::uint32_t PenOptionPressure = 1u << 0;
inline constexpr std::uint32_t PenOptionConnectors = 1u << 1;
inline constexpr std::uint32_t PenOptionNoRepeat = 1u << 2;
inline constexpr std::uint32_t PenOptionNoOperate = 1u << 4;

// The straight-line width of the hide and transparent pens (bits 8..15): 0 off, n = size index n - 1.
std::int32_t StraightLineWidth(std::uint32_t options);
bool UsesStraightLineWidth(std::int32_t kind);

// The palette back to its opening state.
void ResetPaletteState(TPenPaletteState& state);

// A press on type button `typeButton` (1..8, 0 for none) or size button `sizeIndex` (0..7 from the
// top, -1 for none); both none refreshes only.  True when the press closes the palette.
bool PressTypeOrSize(TPenPaletteState& state, std::int32_t typeButton, std::int32_t sizeIndex);

// The two option buttons, pressed or released.
void PressOptionButton(TPenPaletteState& state, bool pressed);
void PressOptionButton2(TPenPaletteState& state, bool pressed);

// One size button: its glyph (empty for a picture), the glyph's height at 100 % display scale, its
// colour 0xRRGGBB, and for the shape pen with connectors the picture drawn instead (1..6, 0 none).
struct TSizeButtonLook {
    std::string Glyph;
    std::int32_t Height = 0;
    std::uint32_t Colour = 0;
    std::int32_t Picture = 0;
};
struct TSizeColumnLook {
    std::string Caption;
    std::array<TSizeButtonLook, 8> Buttons;
};
TSizeColumnLook SizeColumnLook(std::int32_t kind, std::uint32_t options);

struct TOptionButtonLook {
    bool Visible = false;
    std::string Caption;
    std::string Hint;
    bool Pressed = false;
};
struct TOptionLook {
    TOptionButtonLook First;
    TOptionButtonLook Second;
    // "線の設定": the shape pen's line settings.
    bool LineSettingsVisible = false;
};
TOptionLook OptionLook(std::int32_t kind, std::uint32_t options, bool standaloneProgram);

// The type button (1..8) that shows the kind pressed, 0 for none.
std::int32_t TypeButtonOfKind(std::int32_t kind);
// The size button pressed: the width's index for the straight-line hide pens, else the size.
std::int32_t PressedSizeIndex(const TPenPaletteState& state);
// In a standalone-program board only the plain pen, its sizes and the colours are offered.
bool TypeButtonVisible(std::int32_t typeButton, bool standaloneProgram);
bool SizeColumnVisible(std::int32_t kind, bool standaloneProgram);

// The colour grid: square `index` (0..63, rows of eight) in palette order, and the row and column
// whose square shows `color` (colours off the grid land on the square of their top channel bits).
std::uint32_t PaletteSquareColor(std::int32_t index);
void PaletteSquareOf(std::uint32_t color, std::int32_t& row, std::int32_t& column);

// The line settings of the shape pen held in the options word.
struct TLineSettings {
    std::int32_t Shape = 0;  // 0 round, 1 square
    std::int32_t Type = 0;   // 0 solid, 1 dashed, 2 dash-dot
    std::int32_t Widen = 0;  // 0..3 added to the width
    bool Arrows = false;
    std::string Opacity;  // 0 transparent .. 255 opaque, as text
};
TLineSettings LineSettingsOf(std::uint32_t options);
// The options with the line settings put in; the opacity text is read as a number, the fraction
// dropped, held to 0..255 (text that is no number counts as 0).
std::uint32_t OptionsWithLineSettings(std::uint32_t options, const TLineSettings& settings);
// "標準に戻す": round, solid, +0, no arrows, opaque.
std::uint32_t DefaultLineSettings(std::uint32_t options);

// The eraser's clearing actions and when each is offered.
enum TEraserAction : std::int32_t {
    EraseFront = 1,
    ClearPage = 3,
    ClearBackground = 5,
    SwapFrontAndBackground = 7,
    ClearUndo = 8,
};
struct TEraserFacts {
    bool FrontEmpty = true;
    bool BackEmpty = true;
    std::int32_t PageKind = 0;
    bool HasUndoOrRedo = false;
};
bool EraserActionEnabled(TEraserAction action, const TEraserFacts& facts);

}  // namespace tallisk
