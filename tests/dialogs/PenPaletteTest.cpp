// The pen palette's rules: what the type and size buttons do to kind, size and options, the colour
// grid, the line settings in the options word and the eraser's actions.
#include <gtest/gtest.h>

#include "dialogs/PenPalette.h"

namespace tallisk {
namespace {

// Options default to 0, so a case spells the word out just where an option bit matters to it.
TPenPaletteState Pen(std::int32_t kind, std::int32_t size, std::uint32_t options = 0) {
    TPenPaletteState s;
    s.PenKind = kind;
    s.PenSize = size;
    s.PenOptions = options;
    return s;
}

// One call handles both button groups: type 0 stands for "no type button" and size -1 for "no size
// button", so the last row, with neither, must leave the state alone. The return value says
// whether the palette closes. The straight-line width sits in the options from bit 8 up as size
// plus one, with 0 for off: size 2 is stored as 0x0300 and size 4 as 0x0500.
TEST(PenPaletteRules, TypeAndSizePressesFollowTheStateTable) {
    const struct {
        const char* what;
        TPenPaletteState before;
        std::int32_t type, size;
        // The state expected afterwards. The kind is not the button number: button 3 gives kind 4
        // first and kind 3 on the next press, button 4 gives kind 5 and button 5 gives kind 10.
        std::int32_t kind, newSize;
        std::uint32_t options;
        bool closes;
    } cases[] = {
        {"pen 5 to marker keeps the size", Pen(1, 5), 2, -1, 2, 5, 0, false},
        {"bucket to pen starts at size 1", Pen(7, 0), 1, -1, 1, 1, 0, false},
        {"pen to the line button starts the line marker at 4", Pen(1, 2), 3, -1, 4, 4, 0, false},
        {"line marker to line keeps the size", Pen(4, 6), 3, -1, 3, 6, 0, false},
        {"to the hide pen: size 7, straight line off", Pen(1, 2, 0x0300), 4, -1, 5, 7, 0, false},
        {"to the transparent pen: size 0, straight line off", Pen(6, 2, 0x0200), 5, -1, 10, 0, 0, false},
        {"the active pen again closes", Pen(1, 3), 1, -1, 1, 3, 0, true},
        {"the marker button alternates and stays open", Pen(2, 3), 2, -1, 9, 3, 0, false},
        {"the hide pen again switches its straight line on", Pen(5, 7), 4, -1, 5, 7, 0x0500, false},
        {"the hide pen again switches it off", Pen(5, 7, 0x0300), 4, -1, 5, 7, 0, false},
        {"the shape pen again toggles its connectors", Pen(6, 1), 6, -1, 6, 1, PenOptionConnectors, false},
        {"to the bucket the pen operates parts again", Pen(1, 1, PenOptionNoOperate), 7, -1, 7, 0, 0, false},
        {"the selected size again closes", Pen(1, 3), 0, 3, 1, 3, 0, true},
        {"another size selects it", Pen(1, 3), 0, 4, 1, 4, 0, false},
        {"a straight-line width is kept in the options", Pen(5, 7, 0x0500), 0, 2, 5, 7, 0x0300, false},
        {"the selected straight-line width again closes", Pen(5, 7, 0x0500), 0, 4, 5, 7, 0x0500, true},
        {"no button only refreshes", Pen(8, 2), 0, -1, 8, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The press changes the state in place, so it works on a copy and the table row stays as
        // the record of what went in.
        TPenPaletteState s = c.before;
        EXPECT_EQ(PressTypeOrSize(s, c.type, c.size), c.closes);
        EXPECT_EQ(s.PenKind, c.kind);
        EXPECT_EQ(s.PenSize, c.newSize);
        EXPECT_EQ(s.PenOptions, c.options);
    }
}

// The second button works inversely: releasing it sets a bit (no operating, no repeating), so an
// options word of 0 means the button is down. For the marker the first button changes the kind
// from 2 to 9 and not a bit, which is why that check looks at PenKind.
TEST(PenPaletteRules, OptionButtonsChangeTheirBitOrTheKind) {
    TPenPaletteState pen = Pen(1, 1);
    PressOptionButton(pen, true);
    EXPECT_EQ(pen.PenOptions, PenOptionPressure);
    PressOptionButton2(pen, false);  // "操作あり" released: the pen no longer operates parts
    EXPECT_EQ(pen.PenOptions, PenOptionPressure | PenOptionNoOperate);
    TPenPaletteState marker = Pen(2, 1);
    PressOptionButton(marker, false);
    EXPECT_EQ(marker.PenKind, 9);
    TPenPaletteState hide = Pen(5, 7);
    PressOptionButton(hide, true);
    // Switching the straight line on stores 5, which the size column shows as size 4.
    EXPECT_EQ(StraightLineWidth(hide.PenOptions), 5);
    PressOptionButton2(hide, false);
    EXPECT_EQ(hide.PenOptions & PenOptionNoRepeat, PenOptionNoRepeat);
    EXPECT_TRUE(OptionLook(5, hide.PenOptions, false).First.Pressed);
    // The NoRepeat bit was set two steps earlier, and the set bit reads back as a button that is
    // not pressed.
    EXPECT_FALSE(OptionLook(5, hide.PenOptions, false).Second.Pressed);
    EXPECT_FALSE(OptionLook(1, 0, true).First.Visible);  // a standalone-program board offers none
    EXPECT_TRUE(OptionLook(6, 0, false).LineSettingsVisible);
    EXPECT_FALSE(OptionLook(8, 0, false).First.Visible || OptionLook(8, 0, false).Second.Visible);
}

// Colours here hold red in the low byte, so 0x0000FF is red and 0xE0E0FF a pale red. The eight
// buttons can stand for opacity, width, background or shape, depending on the kind and, for kinds
// 5 and 6, on the options word too.
TEST(PenPaletteRules, TheSizeColumnShowsWhatEachKindChooses) {
    const TSizeColumnLook hide = SizeColumnLook(5, 0);
    EXPECT_EQ(hide.Caption, "透明度");
    EXPECT_EQ(hide.Buttons[0].Glyph, "◆");
    EXPECT_EQ(hide.Buttons[0].Colour, 0xFFFFFFu);
    EXPECT_EQ(hide.Buttons[1].Colour, 0xE0E0E0u);
    EXPECT_EQ(hide.Buttons[7].Colour, 0x000000u);
    // The same kind 5 with a straight-line width set: the column now chooses a width, so its
    // caption changes from opacity to size.
    const TSizeColumnLook hideStraight = SizeColumnLook(5, 0x0500);
    EXPECT_EQ(hideStraight.Caption, "サイズ");
    EXPECT_EQ(hideStraight.Buttons[7].Height, 30);
    EXPECT_EQ(SizeColumnLook(10, 0).Buttons[1].Colour, 0xE0E0FFu);
    EXPECT_EQ(SizeColumnLook(3, 0).Buttons[7].Glyph, "◆");
    EXPECT_EQ(SizeColumnLook(4, 0).Buttons[0].Colour, 0x0000FFu);
    const TSizeColumnLook text = SizeColumnLook(8, 0);
    EXPECT_EQ(text.Caption, "背景");
    EXPECT_EQ(text.Buttons[0].Glyph, "  ");
    EXPECT_EQ(text.Buttons[1].Colour, 0x8080FFu);
    const TSizeColumnLook shape = SizeColumnLook(6, PenOptionConnectors);
    EXPECT_EQ(shape.Buttons[1].Glyph, "―");
    // With connectors on, button 1 still has a glyph, while buttons 2 and 7 carry pictures 1 and
    // 6, one below their own index.
    EXPECT_EQ(shape.Buttons[2].Picture, 1);
    EXPECT_EQ(shape.Buttons[7].Picture, 6);
    EXPECT_EQ(SizeColumnLook(6, 0).Buttons[6].Glyph, "◇");
    EXPECT_EQ(SizeColumnLook(7, 0).Buttons[1].Colour, 0x0000FFu);
}

TEST(PenPaletteRules, TheStraightLineWidthIsTheSizeShownPressed) {
    // 0x0300 holds 3, so button 2 is shown pressed although PenSize is 7. With the field at 0 the
    // size itself counts, and kind 1 ignores the field altogether.
    EXPECT_EQ(PressedSizeIndex(Pen(5, 7, 0x0300)), 2);
    EXPECT_EQ(PressedSizeIndex(Pen(5, 7)), 7);
    EXPECT_EQ(PressedSizeIndex(Pen(1, 3, 0x0300)), 3);
    // The way back from kind to button: kinds that share a button, such as 2 and 9, must both
    // light that one.
    EXPECT_EQ(TypeButtonOfKind(10), 5);
    EXPECT_EQ(TypeButtonOfKind(9), 2);
    EXPECT_FALSE(TypeButtonVisible(2, true));
    EXPECT_FALSE(SizeColumnVisible(2, true));
    EXPECT_TRUE(SizeColumnVisible(1, true));
}

// An index is row * 8 + column. Red comes from the row and green from the column, each modulo 4,
// in steps of 0x55. Blue takes its low bit from the column's upper half and its high bit from the
// row's, so index 4 (row 0, column 4) is 0x550000.
TEST(PenPaletteRules, ColourSquaresSitByTheirChannelLevels) {
    EXPECT_EQ(PaletteSquareColor(0), 0x000000u);
    EXPECT_EQ(PaletteSquareColor(8), 0x000055u);   // the first column: black to red
    EXPECT_EQ(PaletteSquareColor(24), 0x0000FFu);  // red, with red in the low byte
    EXPECT_EQ(PaletteSquareColor(3), 0x00FF00u);
    EXPECT_EQ(PaletteSquareColor(4), 0x550000u);
    EXPECT_EQ(PaletteSquareColor(63), 0xFFFFFFu);
    for (std::int32_t i = 0; i < 64; ++i) {
        // Starting at -1 makes the check fail if the function leaves a result unwritten.
        std::int32_t row = -1, column = -1;
        PaletteSquareOf(PaletteSquareColor(i), row, column);
        EXPECT_EQ(row * 8 + column, i);
    }
    std::int32_t row = -1, column = -1;
    // Red 0x10 gives level 0, green 0x40 level 1 and blue 0xC0 level 3. Blue 3 sets both of its
    // bits, hence row 0 + 4 and column 1 + 4, which is index 37.
    PaletteSquareOf(0x00C04010u, row, column);  // off the grid: its channels' top bits
    EXPECT_EQ(row, 0 + 4 * 1);
    EXPECT_EQ(column, 1 + 4 * 1);
}

// Opacity is kept inverted in bits 16 to 23, as 255 minus the value. The text is first cut to a
// whole number and held within 0 to 255: "300" counts as 255 and is stored as 0, "128.9" counts as
// 128 and is stored as 127, and text without a number counts as 0.
TEST(PenPaletteRules, LineSettingsPackIntoTheOptionsWord) {
    const struct {
        const char* opacity;
        std::uint32_t bits;
    } cases[] = {{"300", 0}, {"-5", 255}, {"128.9", 127}, {"abc", 255}, {"255", 0}, {"0", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        TLineSettings s;
        s.Opacity = c.opacity;
        const std::uint32_t options = OptionsWithLineSettings(0x1234, s);
        EXPECT_EQ((options >> 16) & 0xFF, c.bits);
        // The low half belongs to the pen options and must come through unchanged.
        EXPECT_EQ(options & 0xFFFF, 0x1234u);
    }
    TLineSettings s{1, 2, 3, true, "64"};
    const std::uint32_t options = OptionsWithLineSettings(0x0002, s);
    // Top byte: shape 1, type 2 times 4, widen 3 times 16 and 64 for the arrows make 121, or 0x79.
    // Opacity 64 is stored as 191, or 0xBF. The whole word is 0x79BF0002.
    EXPECT_EQ(options, (1u + 4 * 2 + 16 * 3 + 64) << 24 | (255u - 64) << 16 | 0x0002);
    const TLineSettings back = LineSettingsOf(options);
    EXPECT_EQ(back.Shape, 1);
    EXPECT_EQ(back.Type, 2);
    EXPECT_EQ(back.Widen, 3);
    EXPECT_TRUE(back.Arrows);
    EXPECT_EQ(back.Opacity, "64");
    // Going back to the defaults clears the upper half alone. Because opacity is stored inverted,
    // those zero bits read back as 255, fully opaque.
    EXPECT_EQ(DefaultLineSettings(options), 0x0002u);
    EXPECT_EQ(LineSettingsOf(0).Opacity, "255");
}

// Each later set of facts changes one field of the empty one, so an action that becomes enabled
// owes it to that field. Clearing the page needs no content, and swapping is enabled as soon as
// either side has something: ink in front or a page kind such as 3 behind.
TEST(PenPaletteRules, TheEraserOffersOnlyWhatHasSomethingToClear) {
    const TEraserFacts empty{};
    EXPECT_FALSE(EraserActionEnabled(EraseFront, empty));
    EXPECT_TRUE(EraserActionEnabled(ClearPage, empty));
    EXPECT_FALSE(EraserActionEnabled(ClearBackground, empty));
    EXPECT_FALSE(EraserActionEnabled(SwapFrontAndBackground, empty));
    EXPECT_FALSE(EraserActionEnabled(ClearUndo, empty));
    TEraserFacts inked = empty;
    inked.FrontEmpty = false;
    EXPECT_TRUE(EraserActionEnabled(EraseFront, inked));
    EXPECT_TRUE(EraserActionEnabled(SwapFrontAndBackground, inked));
    TEraserFacts camera = empty;
    camera.PageKind = 3;
    EXPECT_TRUE(EraserActionEnabled(ClearBackground, camera));
    EXPECT_TRUE(EraserActionEnabled(SwapFrontAndBackground, camera));
    TEraserFacts history = empty;
    history.HasUndoOrRedo = true;
    EXPECT_TRUE(EraserActionEnabled(ClearUndo, history));
}

}  // namespace
}  // namespace tallisk
