// The pen palette as a person meets it: a colour square closes it with that colour, the active type
// again closes it keeping kind and size, the eraser offers nothing to clear on an empty page, and its
// glyphs draw as real glyphs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QMouseEvent>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

#include "common/FormServices.h"
#include "dialogs/QzExePanel.h"

namespace tallisk {
namespace {

// The window side of a modal showing: the dialog runs its own loop.
class ModalForms final : public FormServicesNone {
public:
    int ShowModal(FormHandle form) override {
        auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(form));
        return dialog ? dialog->exec() : 0;
    }
};

class PenPalette : public ::testing::Test {
protected:
    PenPalette() { kept_ = std::exchange(platform::SlotOf<FormServices>().installed, &forms_); }
    ~PenPalette() override { platform::SlotOf<FormServices>().installed = kept_; }

private:
    ModalForms forms_;
    FormServices* kept_ = nullptr;
};

// Shows the palette through the board tools' road and, once it is up, does what `act` does.
TPenPanelValues ShowAndAct(TPenPalettes& palettes, TPenPanelValues values,
                           const std::function<void(TQzExePanelF&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, [&] {
        TQzExePanelF& palette = palettes.Palette();
        if (palette.isVisible()) act(palette);
        acted = true;
        // Whatever the act left open is closed, so that a failing test does not hang.
        if (palette.isVisible()) palette.close();
    });
    palettes.ShowPenPanel(values);
    EXPECT_TRUE(acted);
    return values;
}

TPenPanelValues PenValues(std::int32_t kind, std::int32_t size) {
    TPenPanelValues v;
    v.Colour = 0x00000000;
    v.Kind = kind;
    v.Size = size;
    v.Options = 0x11;
    return v;
}

TEST_F(PenPalette, ClickingTheRedSquareClosesItWithRed) {
    TPenPalettes palettes;
    bool closed = false;
    const TPenPanelValues out = ShowAndAct(palettes, PenValues(1, 2), [&](TQzExePanelF& palette) {
        EXPECT_EQ(palette.windowTitle().toStdString(), "ペン・バケツ");
        EXPECT_TRUE(palette.TypeButton(1)->isChecked());
        EXPECT_TRUE(palette.SizeButton(2)->isChecked());
        EXPECT_EQ(palette.PenSizeGroupBox->title().toStdString(), "サイズ");
        EXPECT_EQ(palette.PenOptionBtn->text().toStdString(), "筆圧");
        EXPECT_TRUE(palette.PenOptionBtn->isChecked());  // bit 0
        const QPoint red = palette.Colors->SquareCentre(24);
        const QPointF global = palette.Colors->mapToGlobal(QPointF(red));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(red), global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(palette.Colors, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(red), global, Qt::LeftButton, {}, {});
        QApplication::sendEvent(palette.Colors, &release);
        closed = !palette.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_NE(out.Result, -1);
    EXPECT_EQ(out.Colour, 0x000000FFu);  // red, in the panel's order
    EXPECT_EQ(out.Kind, 1);
    EXPECT_EQ(out.Size, 2);
    EXPECT_EQ(out.Options, 0x11);
}

TEST_F(PenPalette, TheActiveTypeAgainClosesAndAppliesWhatWasChosen) {
    TPenPalettes palettes;
    const TPenPanelValues out = ShowAndAct(palettes, PenValues(1, 2), [](TQzExePanelF& palette) {
        palette.SizeButton(5)->click();
        EXPECT_TRUE(palette.isVisible());
        palette.TypeButton(2)->click();  // the marker keeps the size
        EXPECT_TRUE(palette.isVisible());
        EXPECT_EQ(palette.PenOptionBtn->text().toStdString(), "ﾏｰｶｰ");
        palette.TypeButton(2)->click();  // and alternates with the pseudo-pressure pen
        EXPECT_TRUE(palette.isVisible());
        palette.TypeButton(1)->click();
        EXPECT_TRUE(palette.isVisible());
        palette.TypeButton(1)->click();
        EXPECT_FALSE(palette.isVisible());
    });
    EXPECT_EQ(out.Result, 0);  // the colour black: any value but -1 applies
    EXPECT_EQ(out.Kind, 1);
    EXPECT_EQ(out.Size, 5);
}

TEST_F(PenPalette, TheErasersClearingIsOfferedOnlyWhereThereIsSomethingToClear) {
    TPenPalettes palettes;
    TPenPanelValues in;
    in.EraserMode = true;
    in.Size = 4;
    const TPenPanelValues out = ShowAndAct(palettes, in, [](TQzExePanelF& palette) {
        EXPECT_EQ(palette.windowTitle().toStdString(), "消しゴム");
        EXPECT_TRUE(palette.EraseSizeButton(4)->isChecked());
        EXPECT_FALSE(palette.EraserActionButton(EraseFront)->isEnabled());  // no board, nothing drawn
        EXPECT_TRUE(palette.EraserActionButton(ClearPage)->isEnabled());
        EXPECT_FALSE(palette.EraserActionButton(SwapFrontAndBackground)->isEnabled());
        palette.EraseSizeButton(7)->click();
    });
    EXPECT_EQ(out.Result, -1);
    EXPECT_EQ(out.Size, 7);
    const TPenPanelValues cleared = ShowAndAct(
        palettes, in, [](TQzExePanelF& palette) { palette.EraserActionButton(ClearPage)->click(); });
    EXPECT_EQ(cleared.Result, ClearPage);
    EXPECT_EQ(cleared.Size, 4);
}

TEST_F(PenPalette, TheLineSettingsClampTheTransparencyText) {
    TQzExePanelF lines;
    lines.ResetState();
    lines.State.PaletteMode = PaletteLineMode;
    lines.State.PenOptions = 0x0000ABCD;
    lines.show();
    EXPECT_EQ(lines.windowTitle().toStdString(), "線の設定");
    EXPECT_EQ(lines.LineTrRateComboBox->currentText().toStdString(), "255");
    lines.LineTrRateComboBox->setEditText("300");
    EXPECT_EQ(lines.State.PenOptions, 0x0000ABCDu);
    lines.LineTrRateComboBox->setEditText("-5");
    EXPECT_EQ(lines.State.PenOptions, 0x00FFABCDu);
    lines.LineTypeComboBox->setCurrentIndex(2);
    EXPECT_EQ(lines.State.PenOptions, 0x08FFABCDu);
    lines.PenConfigResetBtn->click();
    EXPECT_EQ(lines.State.PenOptions, 0x0000ABCDu);
    EXPECT_EQ(lines.LineTypeComboBox->currentIndex(), 0);
    lines.close();
}

// Every glyph the palette shows on its buttons is drawn from a font that has it (no glyph 0, the
// missing-glyph box), in the font the button uses.
TEST_F(PenPalette, ItsGlyphsDrawAsRealGlyphs) {
    TQzExePanelF palette;
    for (const char* glyph : {"●", "■", "◆", "―", "□", "○", "◇", "Ｔ"}) {
        SCOPED_TRACE(glyph);
        QTextLayout layout(QString::fromUtf8(glyph), palette.SizeButton(0)->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs)
            for (const quint32 index : run.glyphIndexes()) EXPECT_NE(index, 0u);
    }
}

}  // namespace
}  // namespace tallisk
