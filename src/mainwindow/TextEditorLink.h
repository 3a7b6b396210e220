#pragma once
#include <memory>

#include "imaging/Rect.h"
#include "mainwindow/WindowNeighbours.h"

class QKeyEvent;

namespace tallisk {

class TObj;
class TTextEditF;
class TEffectEditF;
class TTextBkColorEditF;
class TPartTextEditF;

// A key press of the text editor through the main window's key routing (as from a dialog); true
// when the routing took the key.
bool ForwardEditorKey(const QKeyEvent& event);

// The text editor's side of the main window's editor commands: the global text editor, made when
// first needed, opened on a text part, applied (command 16) and closed (commands 68 and 69), and
// the effect and frame dialogs (commands 14 and 15), made once and kept.
class TTextEditorLink final : public TWindowEditors {
public:
    TTextEditorLink();
    ~TTextEditorLink() override;

    // Opens the global editor on a text part of `board`, beside the part's rectangle on the screen.
    void OpenTextEditorFor(TObj* board, TObj& part, const IntRect& anchor);
    TTextEditF* GlobalEditor() const { return editor_.get(); }
    TEffectEditF* EffectEditor() const { return effect_.get(); }
    TTextBkColorEditF* FrameEditor() const { return frame_.get(); }

    void EditTextPart(TObj& part, const IntRect& anchor) override;
    void EditPartText(TObj& part, const IntRect& anchor) override;
    TPartTextEditF* PartTextEditor() const { return partText_.get(); }
    void ShowEffectEditor(TObj& part) override;
    void ShowTextBackgroundEditor(TObj& part) override;
    void OpenTextEditor(std::intptr_t editor, TObj& part) override;
    void ApplyTextEdit(bool calculate) override;
    void MoveTextCaretToEnd() override;
    void ForgetTextPart(TObj& part) override;

private:
    TTextEditF& Editor();

    std::unique_ptr<TTextEditF> editor_;
    std::unique_ptr<TEffectEditF> effect_;
    std::unique_ptr<TTextBkColorEditF> frame_;
    std::unique_ptr<TPartTextEditF> partText_;
};

}  // namespace tallisk
