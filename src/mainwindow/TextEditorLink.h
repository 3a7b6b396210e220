#pragma once
#include <memory>

#include "imaging/Rect.h"
#include "mainwindow/WindowNeighbours.h"

namespace tallisk {

class TObj;
class TTextEditF;

// The text editor's side of the main window's editor commands: the global text editor, made when
// first needed, opened on a text part, applied (command 16) and closed (commands 68 and 69).
class TTextEditorLink final : public TWindowEditors {
public:
    TTextEditorLink();
    ~TTextEditorLink() override;

    // Opens the global editor on a text part of `board`, beside the part's rectangle on the screen.
    void OpenTextEditorFor(TObj* board, TObj& part, const IntRect& anchor);
    TTextEditF* GlobalEditor() const { return editor_.get(); }

    void OpenTextEditor(std::intptr_t editor, TObj& part) override;
    void ApplyTextEdit(bool select) override;
    void MoveTextCaretToEnd() override;

private:
    std::unique_ptr<TTextEditF> editor_;
};

}  // namespace tallisk
