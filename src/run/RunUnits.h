#pragma once
// The run engine's units as the folders above it reach them (the drawing engine, the main window),
// and the units that are not built yet, which the engine reaches the same way: run selection,
// run-mode pointer input and dragging, keys and the message window.  The program's start-up
// installs the engine's implementation (platform::SlotOf<TSimMainUnits>().installed).
#include <cstdint>
#include <string>

#include "machine/ExecServices.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TTouchData;

class TSimMainUnitsNone;
class TSimMainUnits {
public:
    using None = TSimMainUnitsNone;
    virtual ~TSimMainUnits() = default;

    // "@stop" of a part's page animation (code 54 to linked machines, event 36).
    virtual void StopAnimation(TObj& /*part*/, TObj* /*sender*/) = 0;

    // The run-mode selection.
    virtual void SelectRunObject(TObj* /*part*/) = 0;
    // A run-mode click on the part (mode -1 or -2): its click handlers, then its mouse-mode action.
    virtual void ClickObject(TObj& /*part*/, std::int32_t /*mode*/, TObj* /*sender*/) = 0;

    // The pointer position in a part's frame (axis 0 x, 1 y).
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) = 0;
    // The main window's pointer road in run mode, at board-view points: hover, press, drag,
    // release, and the update after the drawing engine took a move.  `zone` is the hit zone;
    // `contact` the pen or finger contact, null for the engine's own mouse contact.
    virtual void RunMouseMove(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, double /*viewScaleX*/, double /*viewScaleY*/,
                              TTouchData* /*contact*/ = nullptr) = 0;
    virtual void RunMouseDown(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                              std::int16_t /*zone*/, std::int32_t /*button*/, double /*viewScaleX*/,
                              double /*viewScaleY*/, TTouchData* /*contact*/ = nullptr) = 0;
    virtual void RunMouseDrag(double /*x*/, double /*y*/) = 0;
    virtual void RunMouseUp(double /*x*/, double /*y*/, TObj* /*pressed*/, TObj* /*shown*/, TObj* /*hit*/,
                            TObj* /*under*/, bool /*moved*/, std::int32_t /*button*/,
                            TTouchData* /*contact*/ = nullptr) = 0;
    virtual void RunPointerUpdate(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/,
                                  double /*viewScaleX*/, double /*viewScaleY*/) = 0;
    // The drag step of a pressed contact at a board-view point.
    virtual void DragObject(std::int32_t /*x*/, std::int32_t /*y*/, TTouchData& /*contact*/) = 0;
    // The part a pointer hit acts on; without the run-mode rules, the hit part itself.
    virtual TObj* ResolvePointerTarget(TObj* /*shown*/, TObj* hit) = 0;
    // The description of the part under the pointer ("" over no part).
    virtual std::string PointerInfoText() = 0;
    // The part held by the contact that stands for the pointer, or null.
    virtual TObj* CurrentContactPart() = 0;
    // The part the pointer's contact drags stays on its parent when the drag leaves the window at
    // its edge; a drag broken off elsewhere puts it back where the press found it.
    virtual void KeepDraggedObjectInside() = 0;

    // The message window.
    virtual bool MessageWindowVisible() = 0;
    virtual void ShowSpeed(std::int32_t /*percent*/) = 0;
    virtual void SetPauseButton(bool /*down*/) = 0;
    virtual void MakeRoomForError() = 0;
};

// TSimMainUnits's quiet answer: does nothing and answers "none".
class TSimMainUnitsNone : public TSimMainUnits {
public:
    void StopAnimation(TObj& /*part*/, TObj* /*sender*/) override {}
    void SelectRunObject(TObj* /*part*/) override {}
    void ClickObject(TObj& /*part*/, std::int32_t /*mode*/, TObj* /*sender*/) override {}
    double PointerPosInObject(TObj& /*part*/, int /*axis*/) override { return 0; }
    void RunMouseMove(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/, std::int16_t /*zone*/,
                      double /*viewScaleX*/, double /*viewScaleY*/,
                      TTouchData* /*contact*/ = nullptr) override {}
    void RunMouseDown(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/, std::int16_t /*zone*/,
                      std::int32_t /*button*/, double /*viewScaleX*/, double /*viewScaleY*/,
                      TTouchData* /*contact*/ = nullptr) override {}
    void RunMouseDrag(double /*x*/, double /*y*/) override {}
    void RunMouseUp(double /*x*/, double /*y*/, TObj* /*pressed*/, TObj* /*shown*/, TObj* /*hit*/,
                    TObj* /*under*/, bool /*moved*/, std::int32_t /*button*/,
                    TTouchData* /*contact*/ = nullptr) override {}
    void RunPointerUpdate(double /*x*/, double /*y*/, TObj* /*part*/, TObj* /*shown*/, double /*viewScaleX*/,
                          double /*viewScaleY*/) override {}
    void DragObject(std::int32_t /*x*/, std::int32_t /*y*/, TTouchData& /*contact*/) override {}
    TObj* ResolvePointerTarget(TObj* /*shown*/, TObj* hit) override { return hit; }
    std::string PointerInfoText() override { return {}; }
    TObj* CurrentContactPart() override { return nullptr; }
    void KeepDraggedObjectInside() override {}
    bool MessageWindowVisible() override { return false; }
    void ShowSpeed(std::int32_t /*percent*/) override {}
    void SetPauseButton(bool /*down*/) override {}
    void MakeRoomForError() override {}
};

inline TSimMainUnits& SimMainUnits() { return platform::SlotOf<TSimMainUnits>().Get(); }

}  // namespace tallisk
