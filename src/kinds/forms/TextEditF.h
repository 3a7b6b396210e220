#pragma once
#include <QWidget>
#include <memory>

#include "imaging/Rect.h"
#include "kinds/TextEdit.h"

class QTextEdit;
class QToolButton;
class QPushButton;

namespace tallisk {

class TObj;

// The text editor window: a rich-text editing area over the part's own document, the style
// buttons and OK.  Every change goes through TTextEdit, which pushes it into the part at once.
class TTextEditF : public QWidget {
    Q_OBJECT
public:
    explicit TTextEditF(QWidget* owner);
    ~TTextEditF() override;

    TTextEdit& Edit() { return edit_; }
    // Points the editor at a part and shows it beside the part's screen rectangle.
    void OpenFor(TObj* board, TObj& part, const IntRect& anchor);
    // OK: the last change is applied and the window closes.
    void ApplyAndClose();

    QTextEdit* RichEdit() const { return richEdit_; }
    QToolButton* StyleButton(int bit) const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void ShowDocument();
    void TakeDocument();
    void RichEditChange();
    void SelectionChange();
    void StyleClick(int bit, bool down);

    TTextEdit edit_;
    QTextEdit* richEdit_ = nullptr;
    QToolButton* styleButtons_[4] = {};
    QPushButton* okBtn_ = nullptr;
    bool loading_ = false;
    bool firstShow_ = true;
};

}  // namespace tallisk
