#include "mainwindow/TextEditorLink.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "kinds/EditorRules.h"
#include "kinds/forms/EffectEdit.h"
#include "kinds/forms/TextBkColorEdit.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PartTextEditor.h"
#include "mainwindow/QtKeys.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

bool ForwardEditorKey(const QKeyEvent& event) {
    std::int32_t key = VirtualKeyOf(event.key(), event.modifiers() & Qt::KeypadModifier);
    if (!MainForRunF || key == 0) return false;
    MainForRunF->Keys().ForwardKeyDown(key, true, KeyShiftOf(event));
    return key == 0;
}

TTextEditorLink::TTextEditorLink() = default;
TTextEditorLink::~TTextEditorLink() = default;

TTextEditF& TTextEditorLink::Editor() {
    if (editor_) return *editor_;
    editor_ = std::make_unique<TTextEditF>(nullptr);
    editor_->OpenEffectDialog = [this](TObj& part) { ShowEffectEditor(part); };
    editor_->OpenFrameDialog = [this](TObj& part) { ShowTextBackgroundEditor(part); };
    editor_->ForwardKeyDown = ForwardEditorKey;
    // "ﾃｷｽﾄ編集を自動で閉じる": a click elsewhere ends the edit.
    editor_->CloseOnDeactivate = [] { return QzExeDM && (QzExeDM->Settings.MediaFlags & 0x40) != 0; };
    // The clear button gives a part the look of the board tools' default text part.
    editor_->Edit().SetModelSource(
        [] { return DrawingModuleServices().FindTextStyleSource(nullptr, 0, nullptr); });
    // Text typed without a part lands where the pointer is on the board.
    editor_->Edit().SetNewPartPlacer([](TObj& board, double& x, double& y) {
        std::int32_t px = 0, py = 0;
        MainWindowServices().CursorInClient(px, py);
        NewTextPartPosition(px, py, ViewOriginX, ViewOriginY, ViewScaleX, ViewScaleY, board.Width,
                            board.Height, false, x, y);
    });
    return *editor_;
}

void TTextEditorLink::OpenTextEditorFor(TObj* board, TObj& part, const IntRect& anchor) {
    Editor().OpenFor(board, part, anchor);
}

void TTextEditorLink::EditTextPart(TObj& part, const IntRect& anchor) {
    // The parts that count as alive are the running board's.
    TObj* board = SimMainF && SimMainF->Root ? SimMainF->Root : MainWindowServices().OpenBoard();
    OpenTextEditorFor(board, part, anchor);
    SimMainServices().SelectRunObject(&part);
}

void TTextEditorLink::EditPartText(TObj& part, const IntRect& anchor) {
    if (!partText_) partText_ = std::make_unique<TPartTextEditF>(nullptr);
    partText_->OpenFor(part, anchor);
}

void TTextEditorLink::ShowEffectEditor(TObj& part) {
    if (!effect_) effect_ = std::make_unique<TEffectEditF>(nullptr);
    effect_->SetPart(&part);
    effect_->exec();
    BoardUpdatePending = true;
}

void TTextEditorLink::ShowTextBackgroundEditor(TObj& part) {
    if (!frame_) frame_ = std::make_unique<TTextBkColorEditF>(nullptr);
    frame_->TargetPart = &part;
    frame_->exec();
    BoardUpdatePending = true;
}

void TTextEditorLink::OpenTextEditor(std::intptr_t /*editor*/, TObj& part) {
    // Command 16: the editor's pending change is laid out into its part.
    if (editor_ && &editor_->Edit().WorkingPart() == &part) editor_->Edit().ApplyToPart();
}

void TTextEditorLink::ApplyTextEdit(bool calculate) {
    if (!editor_) return;
    if (calculate) {
        editor_->ApplyAndCalculate();
    } else {
        editor_->ApplyAndClose();
    }
}

void TTextEditorLink::MoveTextCaretToEnd() {
    if (!editor_ || !editor_->isVisible()) return;
    QTextCursor c = editor_->RichEdit()->textCursor();
    c.movePosition(QTextCursor::End);
    editor_->RichEdit()->setTextCursor(c);
}

void TTextEditorLink::ForgetTextPart(TObj& part) {
    // Undo, a peer or a deletion took the edited part away: the window would go on showing its
    // old text and typing into it would reach no part, so the edit ends with it.
    if (editor_ && editor_->Edit().ForgetPart(part) && editor_->isVisible()) editor_->hide();
    if (partText_) partText_->ForgetPart(part);
}

}  // namespace tallisk
