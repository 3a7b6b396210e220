#pragma once
// The run engine's operations that live in its other units, which are not built yet: part
// activation and page changes, page animation and glides, run selection, pointer and touch input,
// keys, stamps, cards and the message window.  Until the program's start-up installs them
// (platform::SlotOf<TSimMainUnits>().installed) each operation does nothing and answers "none".
#include <cstdint>
#include <string>

#include "machine/ExecServices.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// The contact that stands for the pointer, as key handling reads it.
struct TKeyContact {
    TObj* Part = nullptr;  // the part under the contact
    TObj* Root = nullptr;  // the board the contact works on
    double LastX = 0;      // last position in board-view coordinates
    double LastY = 0;
    double ViewScaleX = 1;
    double ViewScaleY = 1;
};

class TSimMainUnits {
public:
    virtual ~TSimMainUnits() = default;

    // Activation: make a part and the inactive children on its current page active; the reverse;
    // clear the run state of a whole subtree at run end.
    virtual void ActivateObjectTree(TObj& /*part*/) {}
    virtual void DeactivateObjectTree(TObj& /*part*/) {}
    virtual void StopRunStateTree(TObj& /*part*/) {}

    // Page animation: "@run" (`passes` -1 = "animcount", `wait` -1 = a random wait) and one run
    // step of every animated part and card.
    virtual void StartAnimation(TObj& /*part*/, std::int32_t /*passes*/, std::int32_t /*wait*/,
                                TObj* /*sender*/) {}
    virtual void AdvanceAnimations() {}
    // "@stop" (code 54 to linked machines, event 36); "@goto": a timed glide of the page position
    // toward `target`; a glide cancelled.
    virtual void StopAnimation(TObj& /*part*/, TObj* /*sender*/) {}
    virtual void GotoPage(TObj& /*part*/, double /*target*/) {}
    virtual void StopGotoPage(TObj& /*part*/) {}

    // The run-mode selection.
    virtual void SelectRunObject(TObj* /*part*/) {}
    // A run-mode click on the part (mode -1 or -2): its click handlers, then its mouse-mode action.
    virtual void ClickObject(TObj& /*part*/, std::int32_t /*mode*/, TObj* /*sender*/) {}

    // Pointer input: held parts follow their contacts' last positions; the contact that stands
    // for the pointer; the pointer position in a part's frame (axis 0 x, 1 y).
    virtual void DragHeldParts() {}
    virtual TContact CurrentContact() { return {}; }
    virtual bool CurrentKeyContact(TKeyContact& /*contact*/) { return false; }
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) { return 0; }
    // Every contact that presses or drags the part forgets it.
    virtual void ForgetContactsOf(TObj& /*part*/) {}
    // The main window's pointer road in run mode, at board-view points: hover, press, drag,
    // release, and the update after the drawing engine took a move.  `zone` is the hit zone.
    virtual void RunMouseMove(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, double /*viewScaleX*/, double /*viewScaleY*/) {}
    virtual void RunMouseDown(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, std::int32_t /*button*/, double /*viewScaleX*/,
                              double /*viewScaleY*/) {}
    virtual void RunMouseDrag(double /*x*/, double /*y*/) {}
    virtual void RunMouseUp(double /*x*/, double /*y*/, TObj* /*pressed*/, TObj* /*shown*/, TObj* /*hit*/,
                            TObj* /*under*/, bool /*moved*/, std::int32_t /*button*/) {}
    virtual void RunPointerUpdate(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                                  double /*viewScaleX*/, double /*viewScaleY*/) {}
    // The part a pointer hit acts on; without the run-mode rules, the hit part itself.
    virtual TObj* ResolvePointerTarget(TObj* /*shown*/, TObj* hit) { return hit; }
    // The part held by the contact that stands for the pointer, or null.
    virtual TObj* CurrentContactPart() { return nullptr; }

    // Keys: the name scripts see for a key code.
    virtual std::string KeyName(std::int32_t /*key*/) { return {}; }

    // Pending "@Draw" stamps are applied and the list emptied.
    virtual void ApplyDrawStamps() {}

    // A card command given to the part by a script of `caller`; card records of a part being
    // destroyed are dropped.
    virtual void CardCommand(TObj& /*part*/, const std::string& /*text*/, TObj* /*caller*/) {}
    virtual void ForgetCards(TObj& /*part*/) {}

    // The message window.
    virtual bool MessageWindowVisible() { return false; }
    virtual void ShowSpeed(std::int32_t /*percent*/) {}
    virtual void SetPauseButton(bool /*down*/) {}
    virtual void MakeRoomForError() {}
};

inline TSimMainUnits& SimMainUnits() { return platform::SlotOf<TSimMainUnits>().Get(); }

}  // namespace tallisk
