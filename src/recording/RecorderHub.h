#pragma once
// What a recorder asks of the change hub: the hub keeps the lists of recording and playing record
// parts and drives recording and playback, whose capture and playback steps live with it.  The
// recorder's own state machine (its page hook, stopping, forgetting parts) asks through this
// interface, which the hub's start-up installs; until then every entry does nothing, so that a
// recorder is still loaded, saved, edited and drawn.
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TRecObjData;

class TRecorderHub {
public:
    virtual ~TRecorderHub() = default;

    // The hub's player list, recorder list and relative-move listener lists.
    virtual void AddPlayer(TObj& /*recordPart*/) {}
    virtual void RemovePlayer(TObj& /*recordPart*/) {}
    virtual void RemoveRecorder(TObj& /*recordPart*/) {}
    virtual void RemoveRelativeListener(TObj& /*recordPart*/) {}

    // Recording: arms (no base) or starts (a base part) a recording, ends it, and takes the sound
    // children off the record part (`remove` set) with the sender.
    virtual void StartRecording(TRecObjData& /*recorder*/, TObj* /*base*/) {}
    virtual void EndRecording(TRecObjData& /*recorder*/) {}
    virtual void RemoveSoundChildren(TRecObjData& /*recorder*/, bool /*remove*/, TObj* /*sender*/) {}

    // Playback: starts now, stops at the next tick, or stops at once.
    virtual void StartPlayback(TRecObjData& /*recorder*/) {}
    virtual void RequestStop(TRecObjData& /*recorder*/) {}
    virtual void StopPlayback(TRecObjData& /*recorder*/) {}
};

inline TRecorderHub& RecorderHub() { return platform::SlotOf<TRecorderHub>().Get(); }

}  // namespace tallisk
