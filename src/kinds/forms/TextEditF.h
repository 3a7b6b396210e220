#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "imaging/Rect.h"
#include "kinds/TextEdit.h"

class QComboBox;
class QKeyEvent;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QToolButton;

namespace tallisk {

class TObj;
class TColorComboBox;

// The text editor window: a rich-text editing area over the part's own document, the two-row tool
// panel (font, size, colour, styles, alignment, spacing, vertical writing, automatic size), the
// status bar that resizes it, OK and the calculation button.  Every change goes through TTextEdit,
// which pushes it into the part at once.
class TTextEditF : public QWidget {
    Q_OBJECT
public:
    explicit TTextEditF(QWidget* owner);
    ~TTextEditF() override;

    TTextEdit& Edit() { return edit_; }
    // Points the editor at a part and shows it beside the part's screen rectangle.
    void OpenFor(TObj* board, TObj& part, const IntRect& anchor);
    // Points the open editor at another part (none, or a part that is no text part, ends the edit)
    // without moving or activating the window.
    void SetTarget(TObj* part);
    // OK: the last change is applied and the window closes.
    void ApplyAndClose();
    // The calculation button: the last change, the part made a table when it qualifies, closed.
    void ApplyAndCalculate();

    // The effect and frame buttons open the main window's dialogs on the working part.
    std::function<void(TObj&)> OpenEffectDialog;
    std::function<void(TObj&)> OpenFrameDialog;
    // The window previews its keys: each key press goes to the main window's key routing first,
    // which answers true when it took the key.
    std::function<bool(const QKeyEvent&)> ForwardKeyDown;
    // The board setting that closes the editor when it loses the activation.
    std::function<bool()> CloseOnDeactivate;

    QTextEdit* RichEdit() const { return richEdit_; }
    QToolButton* StyleButton(int bit) const;
    QToolButton* AlignButton(int tag) const;
    QWidget* ToolPanel() const { return tools_; }
    QWidget* StatusBar() const { return statusBar_; }
    QComboBox* FontSizeBox() const { return fontSize_; }
    QComboBox* FontNameBox() const { return fontName_; }
    TColorComboBox* ColorBox() const { return colorBox_; }
    QSpinBox* LineSpaceBox() const { return lineSpace_; }
    QSpinBox* CharSpaceBox() const { return charSpace_; }
    QToolButton* VerticalButton() const { return verticalBtn_; }
    QToolButton* AutoSizeButton() const { return autoSizeBtn_; }
    QToolButton* GrayButton() const { return grayBtn_; }

    // The size box's number + 1 (Ctrl+Up) or - 1 (Ctrl+Down), applied to the selection.
    void StepFontSize(bool larger);
    // The colour entry 0..8 as the colour menu and Ctrl with a keypad digit choose it; `all`
    // selects the whole text first.
    void ChooseColor(int entry, bool all);
    // The clear button: the built-in attributes through the controls, then the part's plain look.
    void ClearAttributes();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTools();
    void BuildMenu();
    QToolButton* ToolButton(const char* name, const QString& caption, bool checkable);
    void ShowDocument();
    void TakeDocument();
    void LoadControls();
    void RichEditChange();
    void SelectionChange();
    void UpdateCaption();
    void StyleClick(int bit, bool down);
    void AlignClick(int tag);
    // Runs a formatting command on the selection (the whole text in default-attributes mode),
    // then the change flow.
    void FormatSelection(const std::function<void()>& apply);
    void ApplyFontSize();
    void FontNameSelect(int index);
    void ApplyColour(std::uint32_t colour);
    void TakeModelLook(TObj& model);
    void SpacingChange();
    void Relayout();
    void Paste();
    void FontDialog();
    void OpenDialog(const std::function<void(TObj&)>& open);
    bool RichEditKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    bool GripEvent(QEvent* event);
    std::int32_t Percent() const;

    TTextEdit edit_;
    QWidget* tools_ = nullptr;
    QTextEdit* richEdit_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QToolButton* styleButtons_[4] = {};
    QToolButton* alignButtons_[3] = {};
    QToolButton* grayBtn_ = nullptr;
    QToolButton* verticalBtn_ = nullptr;
    QToolButton* autoSizeBtn_ = nullptr;
    QToolButton* clrAttrBtn_ = nullptr;
    QComboBox* fontName_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    TColorComboBox* colorBox_ = nullptr;
    QSpinBox* lineSpace_ = nullptr;
    QSpinBox* charSpace_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* calcBtn_ = nullptr;
    bool loading_ = false;
    bool firstShow_ = true;
    // The status-bar grip: dragging, the side, the cursor and the window rectangle at the press.
    bool gripDragging_ = false;
    bool gripLeft_ = false;
    QPoint gripPress_;
    QRect gripRect_;
};

}  // namespace tallisk
