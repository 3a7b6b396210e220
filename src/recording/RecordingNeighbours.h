#pragma once
// What the recorders ask of the subsystems above them, one interface per owner: the media (the
// microphone recorder and the sound parts) and the board sharing.  The program's start-up installs
// each owner's implementation, or the main window's "not available" one
// (platform::SlotOf<T>().installed; null restores the quiet answer, which does nothing).
#include <cstdint>
#include <string>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TImg;
class TObj;

class TRecordingMediaNone;
// Owner: the media.  The microphone recorder that gives recording parts a
// sound track, and the voices of sound parts (kind 10).
class TRecordingMedia {
public:
    using None = TRecordingMediaNone;
    virtual ~TRecordingMedia() = default;
    // The record part's recorder starts taking the microphone stream.
    virtual void AddListener(TObj& /*recordPart*/) = 0;
    // Ends the record part's sound track and gives the part the recorded sound.
    virtual void RemoveListener(TObj& /*recordPart*/) = 0;
    // Pauses the microphone when nobody needs it.
    virtual void PauseIfIdle(TObj& /*recordPart*/) = 0;
    // Opens the microphone when the record part needs it.
    virtual void Resume(TObj& /*recordPart*/) = 0;
    // Zeroes the microphone's sample clock.
    virtual void ResetClock() = 0;
    // The "Sound" part of a board recording's microphone track, and its end.
    virtual TObj* BeginSoundPart(TObj& /*recordingBoard*/) = 0;
    virtual void EndSoundPart() = 0;
    // A sound part stops its voice unless it is marked to run on.
    virtual void StopSoundPlayback(TObj& /*sound*/) = 0;
    // A sound part's wave: whether it has one, and silencing it with its play position kept
    // (`suspend` false resumes it).
    virtual bool HasWave(TObj& /*sound*/) = 0;
    virtual bool WavePlaying(TObj& /*sound*/) = 0;
    virtual void SuspendWave(TObj& /*sound*/, bool /*suspend*/) = 0;
};

// TRecordingMedia's quiet answer: does nothing and answers "none".
class TRecordingMediaNone : public TRecordingMedia {
public:
    void AddListener(TObj& /*recordPart*/) override {}
    void RemoveListener(TObj& /*recordPart*/) override {}
    void PauseIfIdle(TObj& /*recordPart*/) override {}
    void Resume(TObj& /*recordPart*/) override {}
    void ResetClock() override {}
    TObj* BeginSoundPart(TObj& /*recordingBoard*/) override { return nullptr; }
    void EndSoundPart() override {}
    void StopSoundPlayback(TObj& /*sound*/) override {}
    bool HasWave(TObj& /*sound*/) override { return false; }
    bool WavePlaying(TObj& /*sound*/) override { return false; }
    void SuspendWave(TObj& /*sound*/, bool /*suspend*/) override {}
};

class TRecordingNetNone;
// Owner: the board sharing.  The receive recorder itself is the part tree's
// `TNetServices::ReceiveRecorder`.
class TRecordingNet {
public:
    using None = TRecordingNetNone;
    virtual ~TRecordingNet() = default;
    // Board sharing runs (the sharing flag is set and the send recorder exists).
    virtual bool SharingActive() = 0;
    // The hidden record part "RecForSend" whose recorder queues the changes for the peers.
    virtual TObj* SendRecorder() = 0;
    // The part whose update is being received right now (its changes are not queued again).
    virtual TObj* ReceivingPart() = 0;
    // The page-hold flag, and the receive recorder part's hold flag (received view and page
    // changes are held back while it is set).
    virtual bool PageHold() = 0;
    virtual bool ReceiveHold() = 0;
    virtual void ReleasePageHold() = 0;
    // The queue of parts whose whole contents go to the peers.
    virtual void QueueObjForSend(TObj& /*part*/) = 0;
    virtual void UnqueueObjForSend(TObj& /*part*/) = 0;
    // The other machines' pointers over the board view, drawn into the view pixels of `clip`.
    virtual void DrawRemotePointers(TImg& /*image*/, const IntRect& /*clip*/) = 0;
};

// TRecordingNet's quiet answer: does nothing and answers "none".
class TRecordingNetNone : public TRecordingNet {
public:
    bool SharingActive() override { return false; }
    TObj* SendRecorder() override { return nullptr; }
    TObj* ReceivingPart() override { return nullptr; }
    bool PageHold() override { return false; }
    bool ReceiveHold() override { return false; }
    void ReleasePageHold() override {}
    void QueueObjForSend(TObj& /*part*/) override {}
    void UnqueueObjForSend(TObj& /*part*/) override {}
    void DrawRemotePointers(TImg& /*image*/, const IntRect& /*clip*/) override {}
};

class TRecordEndPanelNone;
// What the record-end panel answers: the pressed button's choice (-1 dropped, 0 saved and played,
// 1 a movie, 2 saved, 3 a GIF animation, 4..9 placed as record parts) and its three check boxes.
struct TRecordEndAnswer {
    std::int32_t Choice = -1;
    // Keep the microphone's sound parts in the recordings.
    bool UseSound = true;
    // Placed record parts get an output connector and move to their parent's corner.
    bool AddConnector = true;
    // Placed record parts lose their final wait, so that repeating plays on without a pause.
    bool AdjustLoopTime = false;
};

// Owner: the board dialogs' edit panel.  The record-end panel that asks what becomes of a board
// recording; `useSound` is the sound box's value as the panel opens.  The panel keeps its other
// boxes between calls.
class TRecordEndPanel {
public:
    using None = TRecordEndPanelNone;
    virtual ~TRecordEndPanel() = default;
    virtual bool Available() = 0;
    virtual TRecordEndAnswer Ask(const std::string& caption, bool useSound) = 0;
};

// TRecordEndPanel's quiet answer: no panel, the recording is saved as a file.
class TRecordEndPanelNone : public TRecordEndPanel {
public:
    bool Available() override { return false; }
    TRecordEndAnswer Ask(const std::string& /*caption*/, bool useSound) override {
        TRecordEndAnswer answer;
        answer.Choice = 2;
        answer.UseSound = useSound;
        return answer;
    }
};

class TRecordingEditorsNone;
// Owner: the part editors.  The windows that show a part's settings, after the undo history or a
// peer gave the part other settings.
class TRecordingEditors {
public:
    using None = TRecordingEditorsNone;
    virtual ~TRecordingEditors() = default;
    // The information window and, while visible, the animation window show the new settings.
    virtual void SettingsApplied(TObj& /*part*/) = 0;
};

class TRecordingEditorsNone : public TRecordingEditors {
public:
    void SettingsApplied(TObj& /*part*/) override {}
};

class TRecordingPageSnapshotsNone;
// Owner: the main window.  What a page shows behind the board (the desktop under a transparent
// page, a linked program, the camera) frozen into a snapshot part, and the switch that keeps the
// undo history's steps from freezing anything.
class TRecordingPageSnapshots {
public:
    using None = TRecordingPageSnapshotsNone;
    virtual ~TRecordingPageSnapshots() = default;
    // Freezes what page `page` of the shown board (-1: its current page) shows behind it into a
    // snapshot part under `target` (null: the shown board), on the target's current page.
    virtual void MakePageSnapshot(std::int32_t /*page*/, TObj* /*target*/) = 0;
    // While on, no page is frozen; answers whether it was on.
    virtual bool SuppressPageSnapshots(bool /*on*/) = 0;
};

class TRecordingPageSnapshotsNone : public TRecordingPageSnapshots {
public:
    void MakePageSnapshot(std::int32_t /*page*/, TObj* /*target*/) override {}
    bool SuppressPageSnapshots(bool /*on*/) override { return false; }
};

inline TRecordEndPanel& RecordEndPanel() { return platform::SlotOf<TRecordEndPanel>().Get(); }
inline TRecordingMedia& RecordingMedia() { return platform::SlotOf<TRecordingMedia>().Get(); }
inline TRecordingNet& RecordingNet() { return platform::SlotOf<TRecordingNet>().Get(); }
inline TRecordingEditors& RecordingEditors() { return platform::SlotOf<TRecordingEditors>().Get(); }
inline TRecordingPageSnapshots& RecordingPageSnapshots() {
    return platform::SlotOf<TRecordingPageSnapshots>().Get();
}

}  // namespace tallisk
