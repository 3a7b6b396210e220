#pragma once
// The run engine's units as the folders above it reach them (the drawing engine, the main window),
// and the units that are not built yet, which the engine reaches the same way: run selection,
// run-mode pointer input and dragging, keys and the message window.  The program's start-up
// installs the engine's implementation (platform::SlotOf<TSimMainUnits>().installed); an operation
// of a unit not built yet does nothing and answers "none".
#include <cstdint>
#include <string>

#include "machine/ExecServices.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TTouchData;

class TSimMainUnits {
public:
    virtual ~TSimMainUnits() = default;

    // "@stop" of a part's page animation (code 54 to linked machines, event 36).
    virtual void StopAnimation(TObj& /*part*/, TObj* /*sender*/) {}

    // The run-mode selection.
    virtual void SelectRunObject(TObj* /*part*/) {}
    // A run-mode click on the part (mode -1 or -2): its click handlers, then its mouse-mode action.
    virtual void ClickObject(TObj& /*part*/, std::int32_t /*mode*/, TObj* /*sender*/) {}

    // The pointer position in a part's frame (axis 0 x, 1 y).
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) { return 0; }
    // The main window's pointer road in run mode, at board-view points: hover, press, drag,
    // release, and the update after the drawing engine took a move.  `zone` is the hit zone;
    // `contact` the pen or finger contact, null for the engine's own mouse contact.
    virtual void RunMouseMove(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, double /*viewScaleX*/, double /*viewScaleY*/,
                              TTouchData* /*contact*/ = nullptr) {}
    virtual void RunMouseDown(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, std::int32_t /*button*/, double /*viewScaleX*/,
                              double /*viewScaleY*/, TTouchData* /*contact*/ = nullptr) {}
    virtual void RunMouseDrag(double /*x*/, double /*y*/) {}
    virtual void RunMouseUp(double /*x*/, double /*y*/, TObj* /*pressed*/, TObj* /*shown*/, TObj* /*hit*/,
                            TObj* /*under*/, bool /*moved*/, std::int32_t /*button*/,
                            TTouchData* /*contact*/ = nullptr) {}
    virtual void RunPointerUpdate(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                                  double /*viewScaleX*/, double /*viewScaleY*/) {}
    // The drag step of a pressed contact at a board-view point.
    virtual void DragObject(std::int32_t /*x*/, std::int32_t /*y*/, TTouchData& /*contact*/) {}
    // The part a pointer hit acts on; without the run-mode rules, the hit part itself.
    virtual TObj* ResolvePointerTarget(TObj* /*shown*/, TObj* hit) { return hit; }
    // The description of the part under the pointer ("" over no part).
    virtual std::string PointerInfoText() { return {}; }
    // The part held by the contact that stands for the pointer, or null.
    virtual TObj* CurrentContactPart() { return nullptr; }

    // The message window.
    virtual bool MessageWindowVisible() { return false; }
    virtual void ShowSpeed(std::int32_t /*percent*/) {}
    virtual void SetPauseButton(bool /*down*/) {}
    virtual void MakeRoomForError() {}
};

inline TSimMainUnits& SimMainUnits() { return platform::SlotOf<TSimMainUnits>().Get(); }

}  // namespace tallisk
