#pragma once
// What a recorder asks of the change hub: the hub keeps the lists of recording and playing record
// parts and drives recording and playback, whose capture and playback steps live with it.  The
// recorder's own state machine (its page hook, stopping, forgetting parts) asks through this
// interface, which the program's start-up installs; its quiet answer does nothing, so that a
// recorder in a test is still loaded, saved, edited and drawn.
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TRecObjData;

class TRecorderHubNone;
class TRecorderHub {
public:
    using None = TRecorderHubNone;
    virtual ~TRecorderHub() = default;

    // The hub's player list, recorder list and relative-move listener lists.
    virtual void AddPlayer(TObj& /*recordPart*/) = 0;
    virtual void RemovePlayer(TObj& /*recordPart*/) = 0;
    virtual void RemoveRecorder(TObj& /*recordPart*/) = 0;
    virtual void RemoveRelativeListener(TObj& /*recordPart*/) = 0;

    // Recording: arms (no base) or starts (a base part) a recording, ends it, and takes the sound
    // children off the record part (`remove` set) with the sender.
    virtual void StartRecording(TRecObjData& /*recorder*/, TObj* /*base*/) = 0;
    virtual void EndRecording(TRecObjData& /*recorder*/) = 0;
    virtual void RemoveSoundChildren(TRecObjData& /*recorder*/, bool /*remove*/, TObj* /*sender*/) = 0;

    // Playback: starts now, stops at the next tick, or stops at once.
    virtual void StartPlayback(TRecObjData& /*recorder*/) = 0;
    virtual void RequestStop(TRecObjData& /*recorder*/) = 0;
    virtual void StopPlayback(TRecObjData& /*recorder*/) = 0;
};

// TRecorderHub's quiet answer: does nothing and answers "none".
class TRecorderHubNone : public TRecorderHub {
public:
    void AddPlayer(TObj& /*recordPart*/) override {}
    void RemovePlayer(TObj& /*recordPart*/) override {}
    void RemoveRecorder(TObj& /*recordPart*/) override {}
    void RemoveRelativeListener(TObj& /*recordPart*/) override {}
    void StartRecording(TRecObjData& /*recorder*/, TObj* /*base*/) override {}
    void EndRecording(TRecObjData& /*recorder*/) override {}
    void RemoveSoundChildren(TRecObjData& /*recorder*/, bool /*remove*/, TObj* /*sender*/) override {}
    void StartPlayback(TRecObjData& /*recorder*/) override {}
    void RequestStop(TRecObjData& /*recorder*/) override {}
    void StopPlayback(TRecObjData& /*recorder*/) override {}
};

inline TRecorderHub& RecorderHub() { return platform::SlotOf<TRecorderHub>().Get(); }

}  // namespace tallisk
