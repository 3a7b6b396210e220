#include "mainwindow/TextEditorLink.h"

#include <QTextCursor>
#include <QTextEdit>

#include "kinds/forms/TextEditF.h"
#include "parts/Obj.h"

namespace tallisk {

TTextEditorLink::TTextEditorLink() = default;
TTextEditorLink::~TTextEditorLink() = default;

void TTextEditorLink::OpenTextEditorFor(TObj* board, TObj& part, const IntRect& anchor) {
    if (!editor_) editor_ = std::make_unique<TTextEditF>(nullptr);
    editor_->OpenFor(board, part, anchor);
}

void TTextEditorLink::OpenTextEditor(std::intptr_t /*editor*/, TObj& part) {
    // Command 16: the editor's pending change is laid out into its part.
    if (editor_ && &editor_->Edit().WorkingPart() == &part) editor_->Edit().ApplyToPart();
}

void TTextEditorLink::ApplyTextEdit(bool /*select*/) {
    if (editor_) editor_->ApplyAndClose();
}

void TTextEditorLink::MoveTextCaretToEnd() {
    if (!editor_ || !editor_->isVisible()) return;
    QTextCursor c = editor_->RichEdit()->textCursor();
    c.movePosition(QTextCursor::End);
    editor_->RichEdit()->setTextCursor(c);
}

}  // namespace tallisk
