#pragma once
#include <cstdint>
#include <functional>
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

// The text data of a text part; null for any other part and for none.
TTextObjData* TextDataOf(TObj* part);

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
    // A part leaves the board (deleted, or replaced by undo or by a peer): when the target is it or
    // lies inside it, the editor lets go of it without reporting an edit.  True when it did.
    bool ForgetPart(const TObj& part);
    // Default-attributes mode: the target is the board tools' default text part, kept off every
    // board; it stays the working part, its edit is saved and never reported as a board change.
    void SetDefaultAttributesMode(bool on) { defaults_ = on; }
    bool DefaultAttributesMode() const { return defaults_; }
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
    // The window was hidden: the edit ends and goes to the change hub.  In run mode a text part
    // left without a visible character is taken off the board.
    void Finish();
    // The window opens again on the part it last edited, or the text changes after it closed: the
    // edit that starts now goes back to the part as it is now, which may have been moved, turned
    // or resized since the window closed.
    void Resume();
    // The calculation, after the last change: the run engine selects the target and makes it a
    // table or value part when its text qualifies.
    void Calculate();

    bool ChangePending() const { return changePending_; }

    // Part-wide settings of a text working part, from the tool buttons and the spacing boxes.
    // Vertical writing without automatic size turns the part's box; both ask for a new layout.
    void SetVertical(bool on);
    void SetAutoSize(bool on);
    void SetGray(bool on);
    // False when the working part is no text part or the value stays; the caller then runs no
    // change flow.
    bool SetLineSpacing(std::int32_t pixels);
    bool SetCharSpacing(std::int32_t pixels);
    // The part's scale goes into its size (the text laid out at its displayed size), at angle 0.
    void BakeScale();
    // The clear button without a model part: no effect, no frames, the natural size on its parent,
    // upright, opaque and one page.  The characters' attributes are the window's to reset.
    void ClearLook();
    // The board tools' default text part, whose look the clear button gives the part; asked at
    // each use, since the settings may replace it.
    void SetModelSource(std::function<TObj*()> source) { model_ = std::move(source); }
    // The model part for the clear button: none in default-attributes mode, for a part that is
    // the model itself and without a source.
    TObj* ModelPart();
    // The clear button with a model part: the part takes the model's text record and effect (its
    // fonts, colours, settings, frames and background) and reads them in; it loses its local,
    // clip and lock flags, shows at its natural size upright and opaque, keeps no more pages than
    // the model, and the document shows its new content.  Putting its own text back is the
    // window's.
    void TakeModelLook(TObj& model);
    // A text part's own settings, for the controls.
    const TTextObjData* WorkingData();

    // Where a text typed without a target lands: the pointer as board coordinates (Y downward),
    // already held inside the board.  Without a placer the new part sits at the board's centre.
    using NewPartPlacer = std::function<void(TObj& board, double& x, double& y)>;
    void SetNewPartPlacer(NewPartPlacer placer) { placer_ = std::move(placer); }

private:
    void ReportEdit();
    void MakeNewPart();

    TObj* board_ = nullptr;
    TObj* target_ = nullptr;
    std::unique_ptr<TObj> scratch_;
    std::unique_ptr<TObj> undoCopy_;
    platform::RichDocument doc_;
    bool loading_ = false;
    bool changePending_ = false;
    // The window was hidden since the last edit began.
    bool finished_ = false;
    bool defaults_ = false;
    bool notYetLoaded_ = true;
    NewPartPlacer placer_;
    std::function<TObj*()> model_;
};

}  // namespace tallisk
