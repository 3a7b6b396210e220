#pragma once
// A dialog of this folder placed through the shared dialog placement.
#include <QDialog>

#include "common/Placement.h"

namespace tallisk {

class TPlacedQDialog final : public PlacedDialog {
public:
    explicit TPlacedQDialog(QDialog& dialog) : dialog_(dialog) {}
    int Width() const override { return dialog_.frameGeometry().width(); }
    int Height() const override { return dialog_.frameGeometry().height(); }
    void SetPosition(int left, int top) override { dialog_.move(left, top); }

private:
    QDialog& dialog_;
};

}  // namespace tallisk
