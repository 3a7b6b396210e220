/*
 * Decides which input source (mouse, pen, touch without pressure, Wintab) drives the drawing at
 * the moment. Presses go through NoteContactDown and other events through NoteInputSource; both
 * first ask BeginStep whether the event may be used at all, then move InputSource on. The active
 * tablet and stylus ids tell the leading contact from others, and a second contact can start
 * two-finger mode. Tool changes that follow from pen end or pressure are left to the host.
 */
#include "mainwindow/Stylus.h"

#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "common/MsgBox.h"

namespace tallisk {

std::int32_t TStylusDM::PressureOf(std::int64_t value, std::int64_t range) {
    if (range <= 0) return -1;
    // Scales to 0..4096, with values outside the range clamped first: 512 of 1023 gives 2050.
    // Without a usable range the result is -1.
    const std::int64_t pressure = (std::clamp<std::int64_t>(value, 0, range) << 12) / range;
    return static_cast<std::int32_t>(pressure);
}

void TStylusDM::TakeSample(double x, double y, std::int32_t pressure) {
    PenX = x;
    PenY = y;
    // Floor keeps the fraction from 0 up to 1 for negative positions too: -0.25 gives 0.75.
    SubPixelX = x - std::floor(x);
    SubPixelY = y - std::floor(y);
    Pressure = pressure;
}

void TStylusDM::SetCursorKind(std::int32_t kind) {
    // The first kind seen is only recorded, so the tool changes on a later switch to tip or eraser
    // and not on first contact.
    if (!kindSeen_) {
        kindSeen_ = true;
        CursorKind = kind;
        return;
    }
    if (kind == CursorKind) return;
    CursorKind = kind;
    if (kind == CursorTip || kind == CursorEraser) host_->SelectToolForPenEnd(kind == CursorEraser);
}

void TStylusDM::ResetInputSource() {
    InputSource = SourceIdle;
    // Written directly and not through SetPressureInput, so a reset does not make the host change
    // tools.
    PressureInput = false;
}

void TStylusDM::ResumeTabletInput() {
    // Lifts a suspension only; a source that is already active stays.
    if (InputSource == SourceSuspended) InputSource = SourceIdle;
}

void TStylusDM::MouseDown(bool left) {
    MouseSeen = true;
    if (!left) {
        InputSource = SourceSuspended;
        return;
    }
    NoteContactDown(FromMouse, -1, -1);
}

void TStylusDM::MouseUp(bool left, bool buttonsHeld) {
    // The button that suspended tablet input gives it back once nothing is held any more.
    if (!left && !buttonsHeld) ResumeTabletInput();
}

// False means the caller must drop the event. With the stylus option off that is the result for
// every event, though InputSource is still updated. A suspended source blocks everything until it
// is resumed or reset.
bool TStylusDM::BeginStep(bool contactDown, std::int32_t source, std::int64_t context) {
    if (!host_->StylusOptions().UseStylus) {
        // Wintab never lapses: it is not available here, so its last activity is long past.
        if (contactDown) {
            InputSource = SourceSuspended;
        } else if (source == FromWintab) {
            InputSource = SourceWintab;
        } else if (!PenDown) {
            InputSource = SourceSuspended;
        }
        return false;
    }
    if (InputSource == SourceSuspended) return false;
    if (InputSource == SourceTwoFinger) {
        // Two-finger mode ends for Wintab or for a pen or touch event from another tablet. Events
        // from the same tablet and from the mouse are dropped, so the gesture's own contacts
        // cannot break it off.
        const bool otherTablet = source >= FromNoPressure && context != ActiveTabletContext;
        if (source != FromWintab && !otherTablet) return false;
        EndTwoFingerMode(true);
    }
    // Wintab gives way to another source only while the pen is up, so a stroke is not taken over
    // midway.
    if (InputSource == SourceWintab && source != FromWintab && !PenDown) InputSource = SourceIdle;
    return true;
}

void TStylusDM::FollowContact(std::int64_t context, std::int32_t stylusId) {
    ActiveTabletContext = context;
    ActiveStylusId = stylusId;
}

void TStylusDM::NoteContactDown(std::int32_t source, std::int64_t context, std::int32_t stylusId) {
    // Pen and touch presses come without the mouse messages that would mark pointer input as
    // seen: any press counts.
    MouseSeen = true;
    if (!BeginStep(true, source, context)) return;
    const std::uint8_t state = InputSource;
    // A second contact while the first is down starts two-finger mode; with none down it leads.
    const auto pairOrFollow = [&] {
        if (PenDown && SecondContact(context, stylusId)) {
            BeginTwoFingerMode();
        } else if (!PenDown) {
            FollowContact(context, stylusId);
        }
    };
    if (source == FromWintab) {
        InputSource = SourceWintab;
    } else if (source == FromMouse) {
        // Pen and touch events of the window system stay on, so the mouse drives only what they
        // leave to it.
        if (state == SourceIdle && !host_->StylusOptions().UseStylus) InputSource = SourceMouse;
    } else if (source == FromNoPressure) {
        if (state == SourceIdle || state == SourceMouse) {
            FollowContact(context, stylusId);
        } else if (state == SourceNoPressure || state == SourcePen) {
            pairOrFollow();
        }
        // pairOrFollow may just have started two-finger mode, which must not be overwritten here.
        if (InputSource != SourceTwoFinger) InputSource = SourceNoPressure;
    } else {
        if (state == SourceIdle || state == SourceMouse || state == SourceNoPressure) {
            InputSource = SourcePen;
            FollowContact(context, stylusId);
        } else if (state == SourcePen) {
            pairOrFollow();
        }
    }
    if (source == FromMouse) return;
    if (InputSource == SourceWintab || InputSource == SourcePen) {
        SetPressureInput(true);
    } else if (InputSource != SourceMouse) {
        // Two-finger mode comes through here as well, so a gesture made with pen contacts also
        // turns pressure off.
        SetPressureInput(false);
    }
}

void TStylusDM::NoteInputSource(std::int32_t source, std::int64_t context, std::int32_t stylusId) {
    if (!BeginStep(false, source, context)) return;
    const std::uint8_t state = InputSource;
    if (source == FromWintab) {
        InputSource = SourceWintab;
    } else if (source == FromMouse) {
        if (state == SourceIdle && !host_->StylusOptions().UseStylus) InputSource = SourceMouse;
    } else if (source == FromNoPressure) {
        if (state == SourceIdle || state == SourceMouse || (state == SourcePen && !PenDown))
            InputSource = SourceNoPressure;
    } else if (state == SourceIdle || state == SourceMouse || (state == SourceNoPressure && !PenDown)) {
        InputSource = SourcePen;
    }
    if (source == FromMouse) return;
    // The leading contact changes only while the pen is up; during a stroke the ids stay with the
    // contact that began it.
    if (!PenDown && source != FromWintab) FollowContact(context, stylusId);
    // Only turns pressure on. Turning it off is left to a press or a reset.
    if ((InputSource == SourceWintab || InputSource == SourcePen) && !PressureInput) SetPressureInput(true);
}

void TStylusDM::SetPressureInput(bool on) {
    if (on == PressureInput) return;
    // Stored before the conditions are checked, so a change made while they fail is not passed to
    // the host later; the next change is.
    PressureInput = on;
    // A finger (no pressure) takes the eraser, the pen takes its slot back; only once pointer
    // input has gone through the module during a run.
    if (!host_->StylusOptions().PenByPressure || !BoardRunning || !MouseSeen) return;
    host_->SelectToolForPressure(on);
}

void TStylusDM::BeginTwoFingerMode() {
    // If this returns early, InputSource is unchanged and the first contact goes on leading.
    if (!host_->StylusOptions().PinchZoom || !PenDown) return;
    host_->BeginTwoFingerMode();
    PenDown = false;
    InputSource = SourceTwoFinger;
}

void TStylusDM::EndTwoFingerMode(bool putBack) {
    host_->EndTwoFingerMode(putBack);
    // Back to idle with no sub-pixel remainder, so the next event chooses the source afresh.
    SubPixelX = SubPixelY = 0;
    InputSource = SourceIdle;
}

void TStylusDM::EnumerateTablets(const std::vector<TTablet>& listed) {
    // Replaces the earlier list and keeps the first kMostTablets entries; the min keeps the end
    // iterator inside `listed`.
    Tablets.assign(listed.begin(),
                   listed.begin() + static_cast<std::ptrdiff_t>(std::min(listed.size(), kMostTablets)));
    if (listed.size() > kMostTablets) ShowErrorBox("スタイラスデバイスの数は最大32個までの対応になります。");
}

bool TStylusDM::OpenWintab(bool open) {
    // The result is false either way; only a request to open records the reason.
    if (!open) return false;
    wintabProblem_ = "Wintab is not available on this system";
    return false;
}

}  // namespace tallisk
