#pragma once
// What the main window asks of subsystems whose operations are not built yet, one interface per
// owner.  Until the program's start-up installs an owner's implementation
// (platform::SlotOf<T>().installed) every operation does nothing and answers "none", so that a
// command or key meant for it does nothing visible and loses nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TConnector;

// Owner: the run engine.  Its key-down and key-press handling, part hover, connector snapping and
// the touch contacts that pen and touch input make besides the pointer.
class TWindowRunEngine {
public:
    virtual ~TWindowRunEngine() = default;
    // Script key events of the shown part; a key or character the scripts used becomes 0.
    virtual void RunKeyDown(TObj* /*shown*/, std::int32_t& /*key*/, std::uint32_t /*shift*/) {}
    virtual void RunKeyPress(TObj* /*shown*/, std::int32_t& /*character*/) {}
    // A part's pointer-over state (event 23).
    virtual void SetMouseOver(TObj& /*part*/, bool /*on*/) {}
    // A dropped deforming connector snaps to the part under it.
    virtual void SnapDroppedConnector(TConnector& /*connector*/) {}
    // Touch contacts by id: event 2 down, 1 move, 4 up, at client pixels.  A contact is made on
    // its first event and kept until the window closes.
    virtual void UpdateContact(std::int32_t /*id*/, std::int32_t /*event*/, double /*x*/, double /*y*/) {}
    // A cancelled contact puts the part it dragged back where the drag began.
    virtual void RestoreDraggedObject(std::int32_t /*id*/) {}
    // The contact is down (between its down and up events).
    virtual bool ContactLive(std::int32_t /*id*/) { return false; }
};

// Owner: the media.  Sound, MIDI and camera.
class TWindowMediaServices {
public:
    virtual ~TWindowMediaServices() = default;
    // The MIDI output takes the window's volume (0..100) at once.
    virtual void SetMidiVolume(std::int32_t /*percent*/) {}
    // Command 65: the camera dialog makes a camera part on the board.
    virtual void CreateCameraPart(TObj& /*board*/) {}
    // Command 39: an execution part that recorded camera frames becomes an image part.
    virtual void CameraRecordingToImage(TObj& /*part*/) {}
};

inline TWindowRunEngine& WindowRunEngine() { return platform::SlotOf<TWindowRunEngine>().Get(); }
inline TWindowMediaServices& WindowMediaServices() { return platform::SlotOf<TWindowMediaServices>().Get(); }

}  // namespace tallisk
