#pragma once
// The board tools' own text editor for a part that is not a text part (a control's caption, a
// table's text): the part's plain text in a window beside the part, written back on OK, undoably.
#include <QWidget>

#include "imaging/Rect.h"

class QPlainTextEdit;
class QPushButton;

namespace tallisk {

class TObj;

class TPartTextEditF final : public QWidget {
public:
    explicit TPartTextEditF(QWidget* owner);

    // Points the editor at the part and shows it beside the part's rectangle on the screen.
    void OpenFor(TObj& part, const IntRect& anchor);
    // The part leaves the board: the editor lets go of it and closes.
    void ForgetPart(TObj& part);
    TObj* Target() const { return part_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* OKBtn() const { return ok_; }

private:
    void OKBtnClick();

    TObj* part_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tallisk
