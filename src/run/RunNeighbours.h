#pragma once
// What the run engine asks of the subsystems above it that the part tree's service interfaces do
// not cover, one interface per owner: the part kinds, the recording parts, the table parts, the
// media, the serial and camera links, and the part editors.  None of these owners is built yet:
// each interface does nothing and answers "none" until the program's start-up installs its
// owner's implementation (platform::SlotOf<T>().installed; null restores the default).
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// Not built yet: the part kinds (execution parts and the text editor) will own it.
class TRunKinds {
public:
    virtual ~TRunKinds() = default;
    // An execution part re-derives its mode from its variables.
    virtual void UpdateExeMode(TObj& /*part*/) {}
    // An execution part stops its device (camera, port, launched program).
    virtual void StopExeDevice(TObj& /*part*/) {}
    // The text editor window of text parts.
    virtual bool TextEditorExists() { return false; }
    virtual bool TextEditorVisible() { return false; }
    // Carries out the editor's OK action (the edit is applied to its part).
    virtual void ApplyTextEditor() {}
    virtual void CloseTextEditor() {}
};

// Not built yet: the recording parts will own it.
class TRunRecording {
public:
    virtual ~TRunRecording() = default;
    // A recording part ends its recording or playback.
    virtual void StopRecording(TObj& /*part*/) {}
    // A recording part clears its parsed record lists and re-parses its record text.
    virtual void ReloadRecordText(TObj& /*part*/) {}
};

// Not built yet: the table parts will own it.
class TRunTables {
public:
    virtual ~TRunTables() = default;
    // A table part's step stamp of a momentary state (0 = none).
    virtual std::uint32_t TableStepStamp(TObj& /*part*/) { return 0; }
    // Ends the momentary state: stamp 0 and the table marked for a redraw.
    virtual void EndTableMoment(TObj& /*part*/) {}
    // A key at a point of the table's frame; true when the table takes it.
    virtual bool TableHandleKey(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*key*/,
                                std::int32_t /*character*/, std::int32_t /*shift*/, bool /*keyUp*/) {
        return false;
    }
};

// Not built yet: the media will own it.  Sound, MIDI and camera.
class TRunMedia {
public:
    virtual ~TRunMedia() = default;
    // The mixer zeroes its mix buffer and stops its watchdog timer.
    virtual void ClearMix() {}
    virtual void PauseSound(bool /*paused*/) {}
    // Re-times every playing voice from its stored position.
    virtual void ResyncVoices() {}
    virtual void StopSoundPlayback(TObj& /*part*/) {}
    virtual bool MidiExists() { return false; }
    virtual void PauseMidi(bool /*paused*/) {}
    virtual void ResyncTempo() {}
    virtual void StopMidiIfPlaying(TObj& /*part*/) {}
    // The camera dialog: refreshes the live camera parts when new frames arrived.
    virtual bool CameraExists() { return false; }
    virtual void CameraServiceStep() {}
};

// Not built yet: network and links will own it.  The serial-port module that execution parts use.
class TRunSerial {
public:
    virtual ~TRunSerial() = default;
    virtual bool Exists() { return false; }
    // Writes pending output of the parts' ports and reads what arrived.
    virtual void ServiceStep() {}
};

// Not built yet: the part editors will own it.  The part information window and the animation
// settings window.
class TRunEditors {
public:
    virtual ~TRunEditors() = default;
    virtual bool InfoWindowExists() { return false; }
    virtual bool InfoWindowVisible() { return false; }
    virtual TObj* InfoWindowPart() { return nullptr; }
    virtual void InfoWindowSetObj(TObj* /*part*/) {}
    // Refreshes the live values of the shown part.
    virtual void InfoWindowUpdateValues() {}
    // The shown part was recompiled: its expression text must be shown again.
    virtual void InfoWindowRefreshText() {}
    virtual void SetAnimWindowPauseButton(bool /*down*/) {}
};

inline TRunKinds& RunKinds() { return platform::SlotOf<TRunKinds>().Get(); }
inline TRunRecording& RunRecording() { return platform::SlotOf<TRunRecording>().Get(); }
inline TRunTables& RunTables() { return platform::SlotOf<TRunTables>().Get(); }
inline TRunMedia& RunMedia() { return platform::SlotOf<TRunMedia>().Get(); }
inline TRunSerial& RunSerial() { return platform::SlotOf<TRunSerial>().Get(); }
inline TRunEditors& RunEditors() { return platform::SlotOf<TRunEditors>().Get(); }

}  // namespace tallisk
