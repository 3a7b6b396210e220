// Part activation: during a run a part is active while it is shown on a page that is itself shown,
// up to the root.  Activation starts what the part does while shown (sound, MIDI, tables, page
// animations with "dispanim", "autozeropage"); deactivation stops it.  Also the run-end stop of
// every part's run state and the pointer-over state of parts.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr std::int32_t kPostPageLeftCommand = 88;
constexpr std::int32_t kMouseModeHoldForNextPage = 2;

void FireActivation(TObj& part) { TObj::FireEvent(part, kActivationEvent); }

// Some ancestor of the part runs a page animation.
bool AncestorAnimates(const TObj& part) {
    // Starts at the parent, so the part's own animation does not count.
    for (const TObj* p = part.Parent; p; p = p->Parent) {
        if (p->Settings.AnimRunning()) return true;
    }
    return false;
}

// CurPage is used as an index, so a value outside the page list is caught first and counts as an
// empty page.
bool HasPlacementsOnCurrentPage(const TObj& part) {
    return part.CurPage >= 0 && part.CurPage < part.PageCount() &&
           !part.PageList[static_cast<std::size_t>(part.CurPage)].Placements.empty();
}

}  // namespace

// Shared by deactivation and by the stop at the end of a run; kinds without playback of their own
// fall through untouched.
void run_internal::StopKindPlayback(TObj& part) {
    switch (part.Kind) {
        case KindRecording:
            RunRecording().StopRecording(part);
            break;
        case KindSound:
            RunMedia().StopSoundPlayback(part);
            break;
        case KindMidi:
            RunMedia().StopMidiIfPlaying(part);
            break;
        case KindExe:
            RunKinds().StopExeDevice(part);
            break;
        default:
            break;
    }
}

void TSimMainF::ActivateOne(TObj& part) {
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    // Handlers of event 4 see the part first inactive, then active.
    part.Settings.RunFlags() &= static_cast<std::uint8_t>(~kActive);
    FireActivation(part);
    part.Settings.RunFlags() |= kActive;
    FireActivation(part);
    // Parts outside the running board get the flag and the events, but no rewind, playback or
    // animation.
    if (RootOf(part) != Root) return;
    // Rewinds before StartAnimation below, so that a page animation begins from page 0.
    if (part.Settings.AutoZeroPage()) part.ChangePagePos(&part, -1, 0.0);
    switch (part.Kind) {
        case KindSound:
            // Suppression holds back the sound alone; the part is active all the same.
            if (!MediaStartSuppressed) RunMedia().StartSoundPlayback(part);
            break;
        case KindMidi:
            if (!MediaStartSuppressed) RunMedia().StartMidiPlayback(part);
            break;
        case KindTable:
            RunTables().TableActivate(part);
            break;
        default:
            break;
    }
    if (part.Settings.DispAnim()) StartAnimation(part, -1, -1, &part);
}

void TSimMainF::ActivateObjectTree(TObj* part) {
    if (!part) return;
    ActivateOne(*part);
    // The children are read after ActivateOne, which may have changed the current page. Those
    // already active are skipped, so they get no second pair of events.
    for (TObj* child : PlacedChildren(*part, part->CurPage)) {
        if (!IsActive(*child)) ActivateObjectTree(child);
    }
}

void TSimMainF::TakeIntoRun(TObj& part) {
    PrepareObjectsForRun(part);
    // Passes the current page as the page left. While the part is still inactive, this just turns
    // off active children there, so the activation below starts them afresh.
    ChangeObjectPage(&part, part.CurPage);
    ActivateObjectTree(&part);
}

void TSimMainF::DeactivateKindState(TObj& part) {
    if (part.Kind == KindTable) {
        RunTables().TableDeactivate(part);
        return;
    }
    // A sound inside a recording belongs to the recording's playback; one that is not mirrored
    // keeps playing while an ancestor animates through its pages.
    if (part.Kind == KindSound &&
        ((part.Parent && part.Parent->Kind == KindRecording) || (part.ScaleX >= 0 && AncestorAnimates(part))))
        return;
    StopKindPlayback(part);
}

void TSimMainF::DeactivateObjectTree(TObj* part) {
    if (!part) return;
    if (part == SelectedPart) {
        DropSelection();
    }
    TObj::SetDirtyFlags(*part, part->DirtyFlags | DirtyAll);
    part->Settings.RunFlags() &= static_cast<std::uint8_t>(~(kActive | kMark));
    FireActivation(*part);
    // The children go before the rewind below: after it, CurPage would name page 0 and those on
    // the page now shown would be missed.
    for (TObj* child : PlacedChildren(*part, part->CurPage)) {
        if (IsActive(*child)) DeactivateObjectTree(child);
    }
    if (RootOf(*part) != Root) return;
    if (part->Settings.AutoZeroPage()) part->ChangePagePos(part, -1, 0.0);
    DeactivateKindState(*part);
    // Stops only an animation of a part with "dispanim"; one started in another way goes on
    // running.
    if (part->Settings.AnimRunning() && part->Settings.DispAnim()) StopAnimation(*part, part);
}

// Unlike ActivateObjectTree it fires a single event per part and starts no playback or animation,
// nor does it rewind pages.
void TSimMainF::MarkObjectTreeActive(TObj* part) {
    if (!part) return;
    TObj::SetDirtyFlags(*part, part->DirtyFlags | DirtyAll);
    part->Settings.RunFlags() |= kActive;
    FireActivation(*part);
    for (TObj* child : PlacedChildren(*part, part->CurPage)) {
        if (!IsActive(*child)) MarkObjectTreeActive(child);
    }
}

void TSimMainF::ChangeObjectPage(TObj* part, std::int32_t leftPage) {
    if (!BoardRunning || DrawingOtherPage || !part) return;
    if (part == Root) {
        RunBoard().OnBoardPageSwitch(*part, leftPage);
        RunChangeHub().OnPageChanged(leftPage);
        // True for a single step forward, such as from page 2 to page 3; steps back and jumps are
        // not passed on.
        if (part->CurPage == leftPage + 1) PresentationLink().LinkedPageStep();
        if (ExportRunning) TObj::SetDirtyFlags(*part, part->DirtyFlags | DirtyAll);
    }
    // A page left that does not exist is replaced by the whole part of PagePos: 2.7 gives page 2,
    // and NaN gives page 0.
    if (leftPage < 0 || leftPage >= part->PageCount())
        leftPage = static_cast<std::int32_t>(std::trunc(std::isnan(part->PagePos) ? 0 : part->PagePos));

    // A child the pointer flipped on the page left goes back there once the input is over.
    const auto postFlipped = [&](TObj& child) {
        if (child.Settings.Bytes[0] & kFlippedByPointer)
            RunMainWindow().PostCommand(kPostPageLeftCommand, &child, leftPage);
    };
    // With nothing to show, or when the part itself is inactive, children can only leave.
    if (!HasPlacementsOnCurrentPage(*part) || !IsActive(*part)) {
        for (TObj* child : PlacedChildren(*part, leftPage)) {
            postFlipped(*child);
            if (IsActive(*child)) DeactivateObjectTree(child);
        }
        return;
    }
    // Parts on both pages stay active without events; those that leave go before newcomers come.
    const std::vector<TObj*> shown = PlacedChildren(*part, part->CurPage);
    // Noted before the flags are set below, since afterwards newcomers look the same as parts that
    // stay. Going from a page with a and b to one with b and c, both b and c are marked, a is
    // deactivated and c alone is activated.
    std::vector<TObj*> arriving;
    for (TObj* child : shown) {
        if (!IsActive(*child)) arriving.push_back(child);
        child->Settings.RunFlags() |= kActive | kMark;
    }
    for (TObj* child : PlacedChildren(*part, leftPage)) {
        postFlipped(*child);
        if (IsActive(*child) && !(child->Settings.Bytes[0] & kMark)) DeactivateObjectTree(child);
    }
    // The mark serves this comparison only and is removed before activation handlers run.
    for (TObj* child : shown) child->Settings.RunFlags() &= static_cast<std::uint8_t>(~kMark);
    for (TObj* child : arriving) ActivateObjectTree(child);
}

// Goes through Children rather than the placed ones, so parts on pages not shown are stopped too.
// The flags are cleared without firing activation events.
void TSimMainF::StopRunStateTree(TObj& part) {
    part.Settings.AnimRunning() = 0;
    part.Settings.RunFlags() = 0;
    StopKindPlayback(part);
    if (IsImageKind(part.Kind) || part.Kind == KindExe) RunKinds().FreeRunPicture(part);
    for (std::size_t i = 0; i < part.Children.size(); ++i) StopRunStateTree(*part.Children[i]);
}

void TSimMainF::SetMouseOver(TObj* part, bool over) {
    if (!part) return;
    TTouchData& contact = GetCurrentContact();
    // During such a drag, or while a temporary part exists, the hover state stays as it was.
    if ((contact.DragPart && contact.PressHitCode != 1) || DrawingModuleServices().TemporaryPart()) return;
    const bool leftHeld = RunMainWindow().LeftButtonHeld();
    const bool overAnim = (part->Settings.DragByte() & kMouseOverAnim) != 0;
    // Without hover animation a part counts as pointed at only while the left button is down, so
    // releasing the button ends the state here.
    if (!leftHeld && !overAnim) over = false;
    std::uint8_t& flags = part->Settings.RunFlags();
    const bool holdMode = part->GetMouseMode() == kMouseModeHoldForNextPage && part == contact.Part;
    const bool table = part->Kind == KindTable;
    const bool tableTakesHover = table &&
                                 (part == contact.Part || RunTables().TableFirstDisplayType(*part) == 0) &&
                                 RunTables().TableTakesInput(*part);
    // Page steps and the event belong to a change of state, so repeated calls with the same value
    // do not step again.
    if (over != ((flags & kPointerOver) != 0)) {
        if (over) {
            flags |= kPointerOver;
            if (table) {
                if (tableTakesHover) RunTables().TableHoverInput(*part, true, contact.DragPart);
            } else if (overAnim) {
                StepPage(*part, 1, nullptr);
            } else if (leftHeld && holdMode && !(flags & kFlippedByPointer)) {
                // Remembers that the pointer turned this page. Leaving the part then turns it
                // back, and ChangeObjectPage uses the same flag to post the return when the
                // parent's page changes meanwhile.
                flags |= kPointerOver | kFlippedByPointer;
                if (part->CurPage + 1 < part->PageCount())
                    part->ChangePagePos(nullptr, -1, part->CurPage + 1);
            }
        } else {
            flags &= static_cast<std::uint8_t>(~kPointerOver);
            if (table) {
                if (tableTakesHover) RunTables().TableHoverInput(*part, false, contact.DragPart);
            } else if (overAnim && part->PagePos > 0) {
                // Steps back only from above page 0.
                StepPage(*part, -1, nullptr);
            } else if (holdMode && (flags & kFlippedByPointer)) {
                flags &= static_cast<std::uint8_t>(~(kPointerOver | kFlippedByPointer));
                part->ChangePagePos(nullptr, -1, part->CurPage - 1);
            }
        }
        TObj::FireEvent(*part, kPointerOverEvent);
    }
    // Outside the change test on purpose: a table that takes no input itself is told about the
    // dragged part on each call.
    if (table && !RunTables().TableTakesInput(*part) && leftHeld && contact.DragPart &&
        part->GetMouseMode() == kMouseModeHoldForNextPage)
        RunTables().TableHoverInput(*part, over, contact.DragPart);
}

}  // namespace tallisk
