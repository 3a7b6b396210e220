// The on-screen keypad: what each key does to the text being typed, and the keypad over a real
// table part, typing into its cells, moving on and closing.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestEnv.h"
#include "board/KeypadTyping.h"
#include "platform/ServiceSlot.h"
#include "platform/qt/QtTextRaster.h"
#include "run/RunNeighbours.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

using test::EngineEnv;

TEST(KeypadTyping, EachKeyChangesTheTypedText) {
    struct Case {
        TKeypadPad pad;
        const char* typed;
        const char* key;
        bool cellWasEmpty;
        TKeypadStep::TAction action;
        const char* result;
    };
    const auto N = TKeypadPad::Numeric;
    const auto K = TKeypadPad::Kana;
    // On the numeric pad one key does several jobs: a minus sign in an empty cell, a point after a
    // whole number, otherwise erasing. "12." becomes "1", as the point goes together with the
    // digit before it, while "12.5" just loses its 5. The "-" key moves on when something is typed
    // and closes the keypad when the text is empty or blank. On the kana pad the same "-" is an
    // ordinary character, and a voicing mark changes the last kana or, where none fits, nothing.
    const Case cases[] = {
        {N, "", "≪", true, TKeypadStep::Write, "-"},        {N, "", "≪", false, TKeypadStep::Write, ""},
        {N, "12", "≪", false, TKeypadStep::Write, "12."},   {N, "12.", "≪", false, TKeypadStep::Write, "1"},
        {N, "12.5", "≪", false, TKeypadStep::Write, "12."}, {N, "-", "≪", false, TKeypadStep::Write, ""},
        {N, "-", "7", false, TKeypadStep::Write, "-7"},     {N, "3", "-", false, TKeypadStep::NextCell, ""},
        {N, "", "-", false, TKeypadStep::Close, ""},        {N, " ", "-", false, TKeypadStep::Close, ""},
        {K, "か", "〝", false, TKeypadStep::Write, "が"},   {K, "ほ", "〝", false, TKeypadStep::Write, "ぼ"},
        {K, "は", "°", false, TKeypadStep::Write, "ぱ"},    {K, "か", "°", false, TKeypadStep::Write, "か"},
        {K, "あ", "〝", false, TKeypadStep::Write, "あ"},   {K, "", "〝", false, TKeypadStep::Write, ""},
        {K, "あい", "≪", false, TKeypadStep::Write, "あ"},  {K, "", "≪", true, TKeypadStep::Write, ""},
        {K, "-", "-", false, TKeypadStep::Write, "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " + " + c.key);
        const TKeypadStep step = KeypadPress(c.pad, c.typed, c.key, c.cellWasEmpty);
        EXPECT_EQ(step.Action, c.action);
        // A closing step types nothing, so its text is not compared.
        if (c.action != TKeypadStep::Close) {
            EXPECT_EQ(step.Text, c.result);
        }
    }
}

TEST(KeypadTyping, KeysAreNumberedRowByRow) {
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Numeric, 0), "7");
    // Three keys to a row: key 6 is the first of the third row.
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Numeric, 6), "1");
    // The label on the key is the full-width digit, while the text it types is the half-width one.
    EXPECT_EQ(KeypadKeyLabel(TKeypadPad::Numeric, 6), "１");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Numeric, 11), "-");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Numeric, 12), "");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 0), "ゃ");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 10), "あ");
    // Eleven keys to a row, so this is the fourth key of the fourth row. With five rows the last
    // valid index is 54.
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 3 * 11 + 3), "〝");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 4 * 11 + 1), "　");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 4 * 11 + 3), "°");
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 55), "");
    // An index past the last key gives an empty text on both pads instead of reading beyond the
    // table.
    EXPECT_EQ(KeypadKeyText(TKeypadPad::Kana, 10000), "");
}

class KeypadOnBoard : public ::testing::Test {
protected:
    // raster_ is declared before previous_, so it is already constructed when its address is
    // installed here and the earlier raster is kept for the destructor.
    KeypadOnBoard() : previous_(platform::SetTextRaster(&raster_)) {
        // The table kind has to be known before the part is made, otherwise its KindData would not
        // be the table object the cast below expects.
        RegisterTableKind();
        part = new TObj(env.board.get(), "T", KindTable, 0);
        part->Width = 120;
        part->Height = 40;
        table = dynamic_cast<TTableObjData*>(part->KindData.get());
        table->SetSize(2, 2, false);
        table->SetCell(0, 0, "9");
        // Typing goes to the selected cell, so one must be chosen before the keypad opens.
        table->SetSelectedCell(0, 0);
    }
    // The keypad is closed while the test's raster is still installed; after that the earlier
    // raster returns, before raster_ is destroyed.
    ~KeypadOnBoard() override {
        env.engine.CloseKeypad();
        platform::SetTextRaster(previous_);
    }
    // A press and release in the middle of a key.
    void Tap(std::int32_t key) {
        // In a helper this assertion leaves Tap alone, not the test, but it keeps the next line
        // from reading the image of a closed keypad.
        ASSERT_NE(env.engine.KeypadKind, 0);
        const IntRect place = env.engine.KeypadImage->PlaceRect;
        // Kind 3 is the numeric pad with 3 x 4 keys; the other one has 11 x 5.
        const std::int32_t columns = env.engine.KeypadKind == 3 ? 3 : 11;
        const std::int32_t rows = env.engine.KeypadKind == 3 ? 4 : 5;
        // The middle of column c is at (2c + 1) / (2 x columns) of the width, multiplied before
        // dividing to keep the precision. Numeric key 7, column 1 of row 2, is hit at half the
        // width and five eighths of the height.
        const std::int32_t x = place.left + (2 * (key % columns) + 1) * place.Width() / (2 * columns);
        const std::int32_t y = place.top + (2 * (key / columns) + 1) * place.Height() / (2 * rows);
        env.engine.KeypadInput(x, y);
        // This also runs after a press that closed the keypad, when KeypadImage is already null,
        // so releasing has to be harmless then.
        env.engine.ReleaseKeypadKey();
    }

    EngineEnv env{400, 300, 1};
    TObj* part = nullptr;
    TTableObjData* table = nullptr;

private:
    platform::QtTextRaster raster_;
    platform::TextRaster* previous_;
};

TEST_F(KeypadOnBoard, TypesIntoTheCellsAndClosesPastTheLastOne) {
    // The second argument picks the pad: -1 opens the numeric one, -2 the kana one.
    env.engine.ShowKeypad(*part, -1);
    ASSERT_EQ(env.engine.KeypadKind, 3);
    const IntRect place = env.engine.KeypadImage->PlaceRect;
    EXPECT_GT(place.Width(), 0);
    EXPECT_LE(place.right, 400);
    EXPECT_LE(place.bottom, 300);
    // 1, 2, minus/point/erase, 5: the first key replaces the old content.
    for (std::int32_t key : {6, 7, 9, 4}) Tap(key);
    EXPECT_EQ(table->CellText(0, 0), "12.5");
    // Next cell: row 1 of column 0, emptied at once.
    table->SetCell(1, 0, "old");
    // The cell holds text, so this key moves on and does not close the keypad. The cell it arrives
    // at is cleared straight away, before a digit is typed.
    Tap(11);
    EXPECT_EQ(table->SelectedRow, 1);
    EXPECT_EQ(table->CellText(0, 1), "");
    // Types 0 into row 1 of column 0; the next tap then has no further row to go to.
    Tap(10);
    Tap(11);
    // Past the last row: the first row of the next column.
    EXPECT_EQ(table->SelectedRow, 0);
    EXPECT_EQ(table->SelectedCol, 1);
    // CellText takes the column first: this is row 1 of column 0, where the 0 was typed before the
    // move.
    EXPECT_EQ(table->CellText(0, 1), "0");
    // Types 3 into row 0 of column 1, because an empty cell would make the next tap close the
    // keypad too early.
    Tap(8);
    Tap(11);
    Tap(1);
    Tap(11);
    // Past the last cell the keypad closes.
    EXPECT_EQ(env.engine.KeypadKind, 0);
    EXPECT_EQ(table->CellText(1, 1), "8");
    EXPECT_EQ(env.engine.KeypadImage, nullptr);
}

TEST_F(KeypadOnBoard, KanaPadVoicesAndShrinksToANarrowView) {
    env.engine.ShowKeypad(*part, -2);
    ASSERT_EQ(env.engine.KeypadKind, 4);
    Tap(9);           // か
    Tap(3 * 11 + 3);  // 〝
    Tap(10);          // あ
    // A voicing mark after あ, which has no voiced form, must leave the text as it is.
    Tap(3 * 11 + 3);
    EXPECT_EQ(table->CellText(0, 0), "があ");
    // Every label is a real glyph of the fonts in use, and each key shows ink.
    platform::FontSpec font;
    font.Height = 20;
    for (std::int32_t key = 0; key < 55; ++key) {
        const std::string text = KeypadKeyText(TKeypadPad::Kana, key);
        // The full-width space has nothing to draw, so it is left out of the glyph check.
        if (text == "　") continue;
        // Glyph index 0 is the font's sign for a missing character.
        for (std::uint32_t glyph : platform::CurrentTextRaster().GlyphIndexes(font, text))
            EXPECT_NE(glyph, 0u) << text;
    }
    env.engine.CloseKeypad();

    // Narrower than the keypad would like to be. It is closed and opened again so that its size is
    // worked out for the new width.
    env.engine.ViewWidth = 200;
    env.engine.ShowKeypad(*part, -2);
    EXPECT_EQ(env.engine.KeypadImage->Width, 200);
    // The keys stay square: 11 columns over 200 pixels with 5 rows give 200 x 5 / 11 = 90, and the
    // limit allows for rounding.
    EXPECT_LT(env.engine.KeypadImage->Height, 200 * 5 / 11 + 2);
}

TEST_F(KeypadOnBoard, DrawsItsKeysWithLabelsOverTheBoard) {
    env.engine.ShowKeypad(*part, -1);
    const TImg& image = *env.engine.KeypadImage;
    // Each key's face is white with dark ink in the middle; the gaps show the grey back.
    EXPECT_EQ(image.Row(0)[0], 0xFF808080u);
    // The side of a square key, a third of the pad's width.
    const std::int32_t s = image.Width / 3;
    for (std::int32_t key = 0; key < 12; ++key) {
        const std::int32_t left = (key % 3) * s, top = (key / 3) * s;
        bool ink = false;
        // Searches the middle three fifths of the key, away from its border and the grey gaps, so
        // a dark pixel there can come from the label alone.
        for (std::int32_t y = top + s / 5; y < top + 4 * s / 5; ++y)
            for (std::int32_t x = left + s / 5; x < left + 4 * s / 5; ++x)
                ink = ink || (image.Row(y)[x] & 0xFF) < 0x80;
        EXPECT_TRUE(ink) << "key " << key;
        // A tenth of the way in is past the gap but still before the label, so it shows the plain
        // face.
        EXPECT_EQ(image.Row(top + s / 10)[left + s / 10], 0xFFFFFFFFu) << "key " << key;
    }
    // A tapped key is drawn pressed until released.
    env.engine.KeypadInput(image.PlaceRect.left + s / 2, image.PlaceRect.top + s / 2);
    // The same image object is read before and after: pressing and releasing repaint the key in
    // place.
    EXPECT_EQ(image.Row(s / 10)[s / 10], 0xFF404040u);
    env.engine.ReleaseKeypadKey();
    EXPECT_EQ(image.Row(s / 10)[s / 10], 0xFFFFFFFFu);
}

// Turned to a page without the table, the keypad types into the table that takes drops there, and
// closes when there is none.
TEST_F(KeypadOnBoard, AfterAPageTurnTypesIntoThePagesOwnTable) {
    struct PageTable final : TRunMainWindowNone {
        TObj* FindDropTargetPart(TObj* dragged, double x, double y, bool linkTargets) override {
            // Records whether the engine asked in the expected way: no dragged part, the point (0,
            // 0) and no link targets.
            asked = dragged == nullptr && x == 0 && y == 0 && !linkTargets;
            return target;
        }
        TObj* target = nullptr;
        bool asked = false;
    } window;
    platform::SlotOf<TRunMainWindow>().installed = &window;
    env.board->InsertPage(1, "", env.board->NewPageId());
    TObj* other = new TObj(env.board.get(), "U", KindTable, 1);
    auto* otherTable = dynamic_cast<TTableObjData*>(other->KindData.get());
    otherTable->SetSize(2, 2, false);
    otherTable->SetCell(0, 0, "old");
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found);
        // The round before ended on page 1, so each one has to go back to the table's own page
        // before opening the keypad.
        env.board->SetPagePos(0);
        env.engine.ShowKeypad(*part, -1);
        Tap(6);
        // The page turns while the keypad is open; the engine notices it at the next key, not
        // here.
        env.board->SetPagePos(1);
        window.target = found ? other : nullptr;
        Tap(7);
        EXPECT_TRUE(window.asked);
        // Still "1" and not "12": the key pressed after the turn did not reach the table on the
        // page left behind.
        EXPECT_EQ(table->CellText(0, 0), "1");
        if (found) {
            EXPECT_EQ(otherTable->CellText(0, 0), "2") << "the first key there replaces the cell";
            EXPECT_EQ(env.engine.KeypadPart, other);
            // Closed here so that the second round opens the keypad on the first table afresh.
            env.engine.CloseKeypad();
        } else {
            EXPECT_EQ(env.engine.KeypadKind, 0);
        }
    }
    // Emptied before the local window ends, as the slot would otherwise keep pointing at it.
    platform::SlotOf<TRunMainWindow>().installed = nullptr;
}

}  // namespace
}  // namespace tallisk
