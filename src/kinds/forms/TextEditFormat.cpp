// The text editor's formatting commands: style, alignment, colour, font name and size, spacing,
// paste and the editing keys, and the controls that follow the selection.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "kinds/EditorRules.h"
#include "kinds/forms/ColorCombo.h"
#include "kinds/forms/TextEditF.h"
#include "parts/Obj.h"
#include "platform/RichText.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Any tag other than 1 and 2 gives left, so 0 and unknown tags need no case. For 0 to 2 this is
// the inverse of TagOfAlignment.
Qt::Alignment AlignmentOfTag(int tag) {
    switch (tag) {
        case 1:
            return Qt::AlignRight;
        case 2:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// The flags are tested one by one because a Qt alignment can carry vertical flags too, so
// comparing with == could miss. Justified text comes out as 0, like left.
int TagOfAlignment(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return 2;
    if (a & Qt::AlignRight) return 1;
    return 0;
}

}  // namespace

// Copies the format at the caret into the controls. While loading_ is set the command handlers
// return at once, so setting a control here does not format the text again; a nested call returns
// at the top and leaves the flag to the outer one.
void TTextEditF::SelectionChange() {
    if (loading_) return;
    loading_ = true;
    const QTextCharFormat f = richEdit_->currentCharFormat();
    const bool on[4] = {f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(), f.fontStrikeOut()};
    for (int i = 0; i < 4; ++i) styleButtons_[i]->setChecked(on[i]);
    // The box is left alone while the user types in it. Sizes are shown rounded, so 10.5 points
    // appears as 11.
    if (!fontSize_->hasFocus() && f.fontPointSize() > 0)
        fontSize_->setEditText(QString::number(static_cast<int>(f.fontPointSize() + 0.5)));
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        // A font missing from the list has no index to select, so its name goes into the edit line
        // instead.
        const int index = fontName_->findText(families.front());
        if (index >= 0 && index != fontName_->currentIndex()) fontName_->setCurrentIndex(index);
        if (fontName_->currentText() != families.front()) fontName_->setEditText(families.front());
    }
    // A format without a foreground of its own leaves the colour box at its previous colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) colorBox_->SetColour(f.foreground().color().rgb());
    if (QToolButton* align = AlignButton(TagOfAlignment(richEdit_->alignment()))) align->setChecked(true);
    loading_ = false;
    UpdateCaption();
}

// The bits are 1 bold, 2 italic, 4 underline and 8 strike-out. The format holds just the one
// property, so merging it leaves the other attributes of a mixed selection as they are.
void TTextEditF::StyleClick(int bit, bool down) {
    if (loading_) return;
    QTextCharFormat f;
    if (bit == 1) f.setFontWeight(down ? QFont::Bold : QFont::Normal);
    if (bit == 2) f.setFontItalic(down);
    if (bit == 4) f.setFontUnderline(down);
    if (bit == 8) f.setFontStrikeOut(down);
    FormatSelection([this, &f] { richEdit_->mergeCurrentCharFormat(f); });
}

// Runs a formatting command on the selection, or on the whole text in default-attributes mode,
// then reports the change. The command runs before this returns, so callers may capture their
// local format by reference.
void TTextEditF::FormatSelection(const std::function<void()>& apply) {
    // The default attributes are the whole sample text's.
    const bool whole = edit_.DefaultAttributesMode();
    if (whole) {
        // With loading_ set, a selection signal cannot make SelectionChange overwrite the control
        // whose value is about to be applied.
        loading_ = true;
        richEdit_->selectAll();
        loading_ = false;
    }
    apply();
    RichEditChange();
    if (whole) {
        QTextCursor c = richEdit_->textCursor();
        // The helper selection is dropped again, leaving the caret at the start of the text.
        c.setPosition(c.selectionStart());
        richEdit_->setTextCursor(c);
    }
}

void TTextEditF::AlignClick(int tag) {
    if (loading_) return;
    FormatSelection([this, tag] { richEdit_->setAlignment(AlignmentOfTag(tag)); });
    // Reads the alignment back, so the checked button agrees with the paragraph at the caret.
    SelectionChange();
}

void TTextEditF::ApplyFontSize() {
    if (loading_) return;
    const std::int32_t size = LeadingInteger(fontSize_->currentText().toStdString());
    // A box without a number leaves the size as it is.
    if (size < 1) return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    FormatSelection([this, &f] { richEdit_->mergeCurrentCharFormat(f); });
}

void TTextEditF::StepFontSize(bool larger) {
    const std::int32_t size = LeadingInteger(fontSize_->currentText().toStdString());
    // This writes the box's text; ApplyFontSize is what reads the box and formats the selection.
    fontSize_->setEditText(QString::number(larger ? LargerFontSize(size) : SmallerFontSize(size)));
}

void TTextEditF::FontNameSelect(int index) {
    // A combo box reports -1 when no entry is current.
    if (index < 0 || loading_) return;
    QTextCharFormat f;
    f.setFontFamilies({fontName_->itemText(index)});
    FormatSelection([this, &f] { richEdit_->mergeCurrentCharFormat(f); });
}

void TTextEditF::ApplyColour(std::uint32_t colour) {
    if (loading_) return;
    QTextCharFormat f;
    // The mask keeps the three colour bytes and drops whatever the top byte holds.
    f.setForeground(QColor::fromRgb(colour & 0xFFFFFF));
    FormatSelection([this, &f] { richEdit_->mergeCurrentCharFormat(f); });
}

void TTextEditF::ChooseColor(int entry, bool all) {
    // The selection is widened before the choice so that the colour covers the whole text, and it
    // stays widened afterwards.
    if (all) richEdit_->selectAll();
    colorBox_->Choose(entry);
}

void TTextEditF::SpacingChange() {
    if (loading_) return;
    // Both setters run before the test; joined in one condition, the second could be skipped when
    // the first reports a change.
    const bool line = edit_.SetLineSpacing(lineSpace_->value());
    const bool chars = edit_.SetCharSpacing(charSpace_->value());
    if (!line && !chars) return;
    // The spacing goes to edit_ and not through the document, so the modified flag is set by hand
    // before the change is reported.
    richEdit_->document()->setModified(true);
    RichEditChange();
}

// What command 16 does for a part-wide change: the part is laid out again.
void TTextEditF::Relayout() {
    if (edit_.ChangePending()) edit_.ApplyToPart();
}

void TTextEditF::FontDialog() {
    bool confirmed = false;
    const QFont picked = QFontDialog::getFont(&confirmed, richEdit_->currentFont(), this);
    // After a cancel the dialog still returns a font, the initial one, so the flag has to decide.
    if (!confirmed) return;
    QTextCharFormat f;
    f.setFontFamilies({picked.family()});
    // pointSize() is -1 for a font given in pixels; the text then keeps its size.
    if (picked.pointSize() > 0) f.setFontPointSize(picked.pointSize());
    f.setFontWeight(picked.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(picked.italic());
    f.setFontUnderline(picked.underline());
    f.setFontStrikeOut(picked.strikeOut());
    richEdit_->mergeCurrentCharFormat(f);
    SelectionChange();
}

void TTextEditF::ClearAttributes() {
    if (loading_ || !edit_.WorkingData()) return;
    // With a model part its look replaces the fixed defaults, and none of the resetting below
    // runs.
    if (TObj* model = edit_.ModelPart()) {
        TakeModelLook(*model);
        return;
    }
    if (edit_.DefaultAttributesMode()) richEdit_->setPlainText(QStringLiteral("テキスト"));
    // The selection must cover the whole text before the font, colour and style steps, which act
    // on the selection.
    richEdit_->selectAll();
    // The buttons are clicked and not just set so that their click handlers run. A click toggles,
    // hence the test of the present state first.
    if (!autoSizeBtn_->isChecked()) autoSizeBtn_->click();
    if (verticalBtn_->isChecked()) verticalBtn_->click();
    lineSpace_->setValue(0);
    charSpace_->setValue(0);
    const int font = fontName_->findText(QStringLiteral("ＭＳ ゴシック"));
    if (font >= 0) {
        fontName_->setCurrentIndex(font);
        // Called directly because setCurrentIndex reports no change when the font is already the
        // current one.
        FontNameSelect(font);
    }
    fontSize_->setEditText(QStringLiteral("50"));
    ChooseColor(0, false);
    for (int bit : {1, 2, 4, 8}) {
        StyleButton(bit)->setChecked(false);
        // Clicking a button that is already off would turn the style on, so the button is set and
        // its handler called separately.
        StyleClick(bit, false);
    }
    AlignButton(0)->click();
    if (!grayBtn_->isChecked()) grayBtn_->click();
    edit_.ClearLook();
    QTextCursor c = richEdit_->textCursor();
    c.setPosition(c.selectionStart());
    richEdit_->setTextCursor(c);
    // Comes last so that a pending change is applied with all the resets in it.
    Relayout();
}

// The part takes the default text part's look and keeps its own text, which takes the look of the
// model's first character.
void TTextEditF::TakeModelLook(TObj& model) {
    // Kept before the model's look is loaded, since LoadControls can put another text into the
    // editing area.
    const QString text = richEdit_->toPlainText();
    edit_.TakeModelLook(model);
    LoadControls();
    if (richEdit_->toPlainText() == text) {
        richEdit_->document()->setModified(true);
        RichEditChange();
    } else {
        QTextCursor first(richEdit_->document());
        // A cursor's charFormat() describes the character before it, so the cursor steps past the
        // first character to read that one's look.
        first.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat look = first.charFormat();
        QTextCursor all(richEdit_->document());
        all.select(QTextCursor::Document);
        all.insertText(text, look);  // the editing area's change event runs the change flow
    }
    QTextCursor c = richEdit_->textCursor();
    c.setPosition(0);
    richEdit_->setTextCursor(c);
}

void TTextEditF::Paste() {
    // paste() returns nothing, so a refusal is recognised by the trimmed text being the same
    // before and after.
    const QString before = richEdit_->toPlainText().trimmed();
    richEdit_->paste();
    if (richEdit_->toPlainText().trimmed() == before) {
        // Text the editing area refuses comes in plain.
        const std::u16string plain = platform::CurrentRichText().ClipboardText();
        const QString text = QString::fromUtf16(plain.data(), static_cast<qsizetype>(plain.size()));
        if (!text.isEmpty()) richEdit_->insertPlainText(text);
    }
}

// Returns true when the key has been dealt with here and false when the editing area should handle
// it as usual.
bool TTextEditF::RichEditKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && richEdit_->toPlainText().trimmed().isEmpty()) {
        // An empty text turns the board's pages instead of moving the caret.
        TObj* root = SimMainF ? SimMainF->Root : nullptr;
        if (!root) return true;
        const std::int32_t last = root->PageCount() - 1;
        const double pos = root->PagePos;
        if (key == Qt::Key_PageDown && last > pos) {
            if (shift) {
                // Shift moves five pages, cut to a whole page and held to the last one: with ten
                // pages, 2.5 goes to 7 and 6 goes to 9.
                root->ChangePagePos(nullptr, -1, std::min(std::trunc(pos + 5), double(last)));
            } else {
                SimMainF->StepPage(*root, 1, nullptr);
            }
        } else if (key == Qt::Key_PageUp && pos > 0) {
            if (shift) {
                root->ChangePagePos(nullptr, -1, std::max(std::trunc(pos - 5), 0.0));
            } else {
                SimMainF->StepPage(*root, -1, nullptr);
            }
        }
        // The key counts as handled even at the first or last page, where nothing turns.
        return true;
    }
    // The editing area never switches to overwrite mode.
    if (key == Qt::Key_Insert && !shift && !ctrl && !alt) return true;
    if (ctrl && !alt && (modifiers & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int n = key - Qt::Key_0;
        // Ctrl with keypad 3 picks entry 3 for the selection; 9 selects the whole text and picks
        // entry 8.
        ChooseColor(n == 9 ? 8 : n, n == 9);
        return true;
    }
    if (key == Qt::Key_Tab && !ctrl && !alt) {
        // A space goes in, so the Tab key puts no tab character into the text.
        richEdit_->insertPlainText(QStringLiteral(" "));
        return true;
    }
    // The text test also catches key combinations that produce the escape character under another
    // key code.
    if (key == Qt::Key_Escape || text == QStringLiteral("\x1b")) {
        ApplyAndClose();
        return true;
    }
    return false;
}

}  // namespace tallisk
