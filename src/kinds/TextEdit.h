#pragma once
#include <cstdint>
#include <memory>

#include "platform/RichText.h"

// The text editor's link to the text part it edits, without any window: the editing area's
// document, the target and the copy taken when the edit began, the change flow that pushes every
// change into the part at once, and the report of the whole edit to the change hub as one
// replacement (one undo step, one message to the linked machines).  The editor window shows
// `Document()` and calls these operations from its controls.

namespace tallisk {

class TObj;
class TTextObjData;

class TTextEdit {
public:
    TTextEdit();
    ~TTextEdit();
    TTextEdit(const TTextEdit&) = delete;
    TTextEdit& operator=(const TTextEdit&) = delete;

    // The board whose parts count as alive (the run engine's root); parts outside it are dropped.
    void SetBoard(TObj* board) { board_ = board; }

    // Points the editor at a text part (anything else counts as none); the edit of the previous
    // target ends and goes to the change hub.
    void SetTarget(TObj* part);
    TObj* Target() const { return target_; }
    // The target while it is still on the board, else the scratch part.
    TObj& WorkingPart();

    platform::RichDocument& Document() { return doc_; }
    // Fills the document from the working part.
    void LoadFromTarget();
    // The change flow: the document's content becomes the part's text at once.  Returns true when
    // the part must be laid out again (ApplyToPart).
    bool Change();
    // Lays the working part out again: its size follows the text (or only grows without automatic
    // size), it is marked changed and its record saved.
    void ApplyToPart();
    // The window was hidden: the edit ends and goes to the change hub.
    void Finish();

    bool ChangePending() const { return changePending_; }

private:
    TTextObjData* DataOf(TObj& part);
    void ReportEdit();

    TObj* board_ = nullptr;
    TObj* target_ = nullptr;
    std::unique_ptr<TObj> scratch_;
    std::unique_ptr<TObj> undoCopy_;
    platform::RichDocument doc_;
    bool loading_ = false;
    bool changePending_ = false;
    bool notYetLoaded_ = true;
};

}  // namespace tallisk
