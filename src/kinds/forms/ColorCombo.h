#pragma once
#include <QComboBox>
#include <cstdint>

namespace tallisk {

// The colour box of the text forms: eight pure colours (entry bit 0 red, bit 1 green, bit 2 blue)
// and a ninth entry "設定" that opens the colour dialog on the box colour.  The box keeps the
// colour last chosen as 0x00RRGGBB.
class TColorComboBox : public QComboBox {
    Q_OBJECT
public:
    TColorComboBox(QWidget* parent, const QString& dialogCaption);

    std::uint32_t Colour() const { return colour_; }
    // Selects the entry that shows the colour (a pure colour's own, else "設定") without signal.
    void SetColour(std::uint32_t colour);
    // Chooses an entry as the user does: 0..7 their colour, 8 the colour dialog.
    void Choose(int entry);

signals:
    // The user chose a colour (also the unchanged one when the colour dialog was cancelled).
    void ColourChosen(std::uint32_t colour);

private:
    void Repaint();

    QString caption_;
    std::uint32_t colour_ = 0;
    bool filling_ = false;
};

}  // namespace tallisk
