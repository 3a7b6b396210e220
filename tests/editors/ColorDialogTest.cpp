// The colour dialog's own road: pick mode writes the caller's colour only on OK, typed values are
// clamped and rewritten, the eyedropper samples the screen and replaces the chosen sample.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "common/Colors.h"
#include "common/Globals.h"
#include "editors/ColorEditDialog.h"
#include "platform/ScreenPixels.h"

namespace tallisk {
namespace {

// A screen whose every pixel has one colour.
class OneColourScreen final : public platform::ScreenPixelsNone {
public:
    // The coordinates are ignored, so the tests need no real screen and can point the eyedropper
    // anywhere.
    std::optional<std::uint32_t> PixelAt(std::int32_t /*x*/, std::int32_t /*y*/) override { return colour; }
    std::uint32_t colour = 0x123456;
};

class ColorDialogTest : public ::testing::Test {
protected:
    ColorDialogTest() { platform::SlotOf<platform::ScreenPixels>().installed = &screen; }
    ~ColorDialogTest() override {
        platform::SlotOf<platform::ScreenPixels>().installed = nullptr;
        // The sample table is global and the eyedropper test writes to it, so every entry goes
        // back to the fixed palette for the tests that follow.
        for (int i = 0; i < 256; ++i) ColorSamples[static_cast<std::size_t>(i)] = FixedPaletteColor(i);
    }
    // Types into a field of the visible sheet and leaves it with Enter.
    void Type(TColorEditDialogF& dialog, TColorField field, const QString& text) {
        QLineEdit* edit = dialog.FieldEdit(field);
        edit->setFocus();
        edit->setText(text);
        // setText clears the modified flag, so it is set by hand to make the text count as typed.
        edit->setModified(true);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    }
    OneColourScreen screen;
};

TEST_F(ColorDialogTest, PickModeWritesTheColourOnlyWhenOkIsPressed) {
    std::uint32_t colour = 0x102030;
    {
        TColorEditDialogF dialog(nullptr);
        dialog.PickColor(colour, "");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("色設定"));
        dialog.SetColor(0xFF0000);
        // Run does not return until the dialog is closed, so the closing call is queued first and
        // fires inside its event loop. The same is done with PressOk below.
        QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
        EXPECT_FALSE(dialog.Run());
    }
    // SetColor changed the dialog's colour alone; the caller's variable was not touched on Cancel.
    EXPECT_EQ(colour, 0x102030u);
    TColorEditDialogF dialog(nullptr);
    dialog.PickColor(colour, "背景色");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("背景色"));
    dialog.SetColor(0x00FF00);
    QTimer::singleShot(0, &dialog, [&] { dialog.PressOk(); });
    EXPECT_TRUE(dialog.Run());
    EXPECT_EQ(colour, 0x00FF00u);
}

TEST_F(ColorDialogTest, TypedValuesAreClampedAndTheFieldRewritten) {
    std::uint32_t colour = 0x000000;
    TColorEditDialogF dialog(nullptr);
    dialog.PickColor(colour, "");
    dialog.show();
    dialog.ShowSheet(0);
    Type(dialog, TColorField::Red, "300");
    // 300 is held at 255, and the field then shows the value in use and not the typed text. Text
    // that is no number counts as 0 and is shown padded to three places.
    EXPECT_EQ(dialog.CurrentColor(), 0xFF0000u);
    EXPECT_EQ(dialog.FieldEdit(TColorField::Red)->text(), QStringLiteral("255"));
    Type(dialog, TColorField::Red, "abc");
    EXPECT_EQ(dialog.CurrentColor(), 0x000000u);
    EXPECT_EQ(dialog.FieldEdit(TColorField::Red)->text(), QStringLiteral("  0"));
    // The arrow keys step from the typed value.
    QLineEdit* green = dialog.FieldEdit(TColorField::Green);
    green->setFocus();
    // Here the text is neither marked as modified nor confirmed, and the step still starts from
    // it: 10 goes to 11, which is 0x0B in the green byte.
    green->setText("10");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(green, &up);
    EXPECT_EQ(dialog.CurrentColor(), 0x000B00u);
    dialog.reject();
}

TEST_F(ColorDialogTest, TheDialogOpensOnTheSheetLastUsed) {
    std::uint32_t colour = 0;
    // Each round asks for a sheet other than that of the round before, so a remembered value that
    // was not updated would fail.
    for (const int sheet : {1, 2, 0}) {
        {
            TColorEditDialogF dialog(nullptr);
            dialog.PickColor(colour, "");
            dialog.show();
            dialog.ShowSheet(sheet);
            dialog.hide();
        }
        // A second dialog is opened after the first is destroyed, so the sheet has to be
        // remembered outside the dialog.
        TColorEditDialogF dialog(nullptr);
        dialog.PickColor(colour, "");
        dialog.show();
        EXPECT_EQ(dialog.Sheet(), sheet);
        dialog.hide();
    }
}

TEST_F(ColorDialogTest, TheEyedropperReplacesTheChosenSampleWithTheLeftButtonOnly) {
    std::uint32_t colour = 0;
    TColorEditDialogF dialog(nullptr);
    dialog.PickColor(colour, "");
    dialog.show();
    dialog.ShowSheet(1);
    // The chosen sample is the one the eyedropper will overwrite, so it is chosen before the
    // eyedropper starts.
    dialog.SelectSample(5);
    // Far away from the dialog's swatches.
    dialog.StartEyedropper();
    ASSERT_TRUE(dialog.EyedropperActive());
    dialog.EyedropperMove(5000, 5000);
    // Moving already takes the colour under the pointer into the dialog; the sample is written at
    // the release.
    EXPECT_EQ(dialog.CurrentColor(), 0x123456u);
    dialog.EyedropperRelease(true);
    EXPECT_EQ(ColorSamples[5], 0x123456u);
    // Another button writes no sample; in pick mode the sampled colour stays.
    screen.colour = 0x654321;
    dialog.StartEyedropper();
    dialog.EyedropperMove(5000, 5000);
    dialog.EyedropperRelease(false);
    EXPECT_EQ(ColorSamples[5], 0x123456u);
    EXPECT_EQ(dialog.CurrentColor(), 0x654321u);
    dialog.ResetSamples();
    EXPECT_EQ(ColorSamples[5], FixedPaletteColor(5));
    dialog.hide();
}

}  // namespace
}  // namespace tallisk
