/*
 * Shows a list of colour swatches whose last entry stands for a freely picked colour. Filling the
 * list, SetColour and Choose all raise a flag while they change the entries, and Choose returns at
 * once while it is set. A choice updates the kept colour first, then the selection and last
 * swatch, and finally emits the signal.
 */
#include "kinds/forms/ColorCombo.h"

#include <QPainter>
#include <QPixmap>

#include "common/ColorPick.h"
#include "common/Colors.h"
#include "kinds/EditorRules.h"

namespace tallisk {

namespace {

QIcon Swatch(std::uint32_t colour) {
    QPixmap pixmap(28, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(QColor::fromRgb(colour & 0xFFFFFF));
    // With a one-pixel pen Qt draws the outline one pixel past the given size, so 27 by 11 just
    // fills the pixmap.
    painter.drawRect(0, 0, 27, 11);
    return QIcon(pixmap);
}

}  // namespace

TColorComboBox::TColorComboBox(QWidget* parent, const QString& dialogCaption)
    : QComboBox(parent), caption_(dialogCaption) {
    filling_ = true;
    for (int entry = 0; entry < 8; ++entry) addItem(Swatch(ColorComboColor(entry)), QString());
    addItem(Swatch(colour_), QStringLiteral("設定"));
    filling_ = false;
    connect(this, &QComboBox::activated, this, &TColorComboBox::Choose);
}

void TColorComboBox::Repaint() {
    filling_ = true;
    setItemIcon(8, Swatch(colour_));
    filling_ = false;
}

void TColorComboBox::SetColour(std::uint32_t colour) {
    // Drops the top byte, so the value matches the 0x00RRGGBB form.
    colour_ = colour & 0xFFFFFF;
    filling_ = true;
    setCurrentIndex(ColorComboIndex(colour_));
    filling_ = false;
    Repaint();
}

void TColorComboBox::Choose(int entry) {
    if (filling_) return;
    if (entry == 8) {
        hidePopup();
        // Cancelling keeps the previous colour, which is applied again.
        ColorPick().PickColor(colour_, caption_.toStdString());
    } else if (entry >= 0 && entry < 8) {
        colour_ = ColorComboColor(entry);
    }
    filling_ = true;
    setCurrentIndex(entry);
    filling_ = false;
    Repaint();
    emit ColourChosen(colour_);
}

}  // namespace tallisk
