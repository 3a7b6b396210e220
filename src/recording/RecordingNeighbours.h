#pragma once
// What the recorders ask of the subsystems above them, one interface per owner: the media (the
// microphone recorder and the sound parts) and the board sharing.  Neither owner is built yet:
// each interface does nothing and answers "none" until the program's start-up installs its
// owner's implementation (platform::SlotOf<T>().installed; null restores the default).
#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TImg;
class TObj;

// Not built yet: the media will own it.  The microphone recorder that gives recording parts a
// sound track, and the voices of sound parts (kind 10).
class TRecordingMedia {
public:
    virtual ~TRecordingMedia() = default;
    // The record part's recorder starts taking the microphone stream.
    virtual void AddListener(TObj& /*recordPart*/) {}
    // Ends the record part's sound track and gives the part the recorded sound.
    virtual void RemoveListener(TObj& /*recordPart*/) {}
    // Pauses the microphone when nobody needs it.
    virtual void PauseIfIdle(TObj& /*recordPart*/) {}
    // Opens the microphone when the record part needs it.
    virtual void Resume(TObj& /*recordPart*/) {}
    // Zeroes the microphone's sample clock.
    virtual void ResetClock() {}
    // The "Sound" part of a board recording's microphone track, and its end.
    virtual TObj* BeginSoundPart(TObj& /*recordingBoard*/) { return nullptr; }
    virtual void EndSoundPart() {}
    // A sound part stops its voice unless it is marked to run on.
    virtual void StopSoundPlayback(TObj& /*sound*/) {}
    // A sound part's wave: whether it has one, and silencing it with its play position kept
    // (`suspend` false resumes it).
    virtual bool HasWave(TObj& /*sound*/) { return false; }
    virtual bool WavePlaying(TObj& /*sound*/) { return false; }
    virtual void SuspendWave(TObj& /*sound*/, bool /*suspend*/) {}
};

// Not built yet: the board sharing will own it.  The receive recorder itself is the part tree's
// `TNetServices::ReceiveRecorder`.
class TRecordingNet {
public:
    virtual ~TRecordingNet() = default;
    // Board sharing runs (the sharing flag is set and the send recorder exists).
    virtual bool SharingActive() { return false; }
    // The hidden record part "RecForSend" whose recorder queues the changes for the peers.
    virtual TObj* SendRecorder() { return nullptr; }
    // The part whose update is being received right now (its changes are not queued again).
    virtual TObj* ReceivingPart() { return nullptr; }
    // The page-hold flag, and the receive recorder part's hold flag (received view and page
    // changes are held back while it is set).
    virtual bool PageHold() { return false; }
    virtual bool ReceiveHold() { return false; }
    virtual void ReleasePageHold() {}
    // The queue of parts whose whole contents go to the peers.
    virtual void QueueObjForSend(TObj& /*part*/) {}
    virtual void UnqueueObjForSend(TObj& /*part*/) {}
    // The other machines' pointers over the board view, drawn into the view pixels of `clip`.
    virtual void DrawRemotePointers(TImg& /*image*/, const IntRect& /*clip*/) {}
};

inline TRecordingMedia& RecordingMedia() { return platform::SlotOf<TRecordingMedia>().Get(); }
inline TRecordingNet& RecordingNet() { return platform::SlotOf<TRecordingNet>().Get(); }

}  // namespace tallisk
