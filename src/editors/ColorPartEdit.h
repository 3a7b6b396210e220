#pragma once
// The colour dialog's part mode without its widgets: which colour targets a part offers, reading
// and writing the current target live, the transparency, the two check boxes, and OK or Cancel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TImg;

// Target numbers; their order is the order of the list.
enum TColorTarget : std::int32_t {
    TargetNone = 0,
    TargetPart = 1,
    TargetChildren = 2,
    TargetPage = 3,
    TargetBackground = 4,
    TargetSound = 5,
    TargetMidi = 6,
    TargetRecording = 7,
    TargetIllustration = 8,
    TargetText = 16,
    TargetFrame = 17,
    TargetFrame2 = 18,
    TargetTextBack = 19,
    TargetShadow = 20,
    TargetPen = 21,
    TargetPen2 = 22,
    TargetBucket = 23,
    TargetBucket2 = 24,
    TargetWall = 25,
    TargetScale = 26,
    TargetLine = 27,
    TargetLine2 = 28,
    TargetFace = 29,
    TargetFace2 = 30,
    TargetPage0 = 31,  // .. 35: pages 0..4 of an image part
    TargetLast = 35,
};

// The target's name and hint body.
const char* ColorTargetName(std::int32_t target);
const char* ColorTargetHint(std::int32_t target);

// What the controls show for the current target.
struct TColorTargetView {
    std::uint32_t colour = 0;
    bool transparentEnabled = true;
    bool transparentTicked = false;
    std::string transparentHint;
    // The second box: "一色", "実行" or "継承".
    std::string secondCaption;
    std::string secondHint;
    bool secondEnabled = false;
    bool secondTicked = false;
    bool backgroundButtonEnabled = false;
};

class TColorPartEdit {
public:
    // Prepares the edit: finds the targets, saves what the dialog may change and makes the pen and
    // bucket children or the text background record that the edit needs.
    explicit TColorPartEdit(TObj& part);
    ~TColorPartEdit();
    TColorPartEdit(const TColorPartEdit&) = delete;
    TColorPartEdit& operator=(const TColorPartEdit&) = delete;

    TObj& Part() const;
    // The offered targets in number order, and the current one (0 none) and its list index.
    const std::vector<std::int32_t>& Targets() const;
    std::int32_t Current() const;
    std::int32_t CurrentIndex() const;
    // "色 - " with the part's name and the target's name.
    std::string Caption() const;

    // The current target's colour and the check boxes' state for it.
    TColorTargetView Read();
    // Writes a colour (0x00RRGGBB) into the current target, live.
    void Write(std::uint32_t colour);
    void TickTransparent(bool ticked);
    void TickSecond(bool ticked);
    // Makes the list's k-th target current (a page target shows its page).
    void SwitchTo(std::int32_t listIndex);
    // The transparency value of the current target (0..255) and its change.
    std::int32_t Transparency();
    void SetTransparency(std::int32_t value);
    // The board's background colour is taken out of the current image (page targets).
    void RemoveBackgroundColour();

    // OK: keeps the changes, extends the recolouring to the pages not shown, and records one undo
    // step.  Afterwards Restore changes nothing.
    void Confirm();
    // Closing without OK: everything saved goes back.
    void Restore();
    // The deep copy taken when the dialog is shown (parts with a parent).
    void TakeUndoCopy();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace tallisk
