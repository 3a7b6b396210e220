#pragma once
// The change hub as the program installs it, around a board "R" that the main window shows and the
// run engine runs, with board sharing on: the send recorder "RecForSend" and the receive recorder
// "RecForRecive" are hidden record parts of their own.
#include <cstdint>
#include <memory>
#include <vector>

#include "RecordingEnv.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk::test {

// The main window as the hub sees it: showing `board`.
struct HubShown : TMainWindowServicesNone {
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};
// The run engine as the hub sees it: running `board`.
struct HubRunning : TSimMainServicesNone {
    TObj* board = nullptr;
    TObj* CurrentPart() override { return board; }
};
// The sharing as the hub sees it: on or off, with its send recorder.
struct HubSharing : TRecordingNetNone {
    TObj* send = nullptr;
    bool on = true;
    bool SharingActive() override { return on; }
    TObj* SendRecorder() override { return send; }
};

// The main window's page snapshots as the hub sees them: each request with the page, the target and
// the target's page at that moment, and whether snapshots were suppressed then (none is made then).
struct HubSnapshots final : TRecordingPageSnapshots {
    struct Request {
        std::int32_t page;
        TObj* target;
        std::int32_t targetPage;
        bool suppressed;
    };
    void MakePageSnapshot(std::int32_t page, TObj* target) override {
        requests.push_back({page, target, target ? target->CurPage : -1, suppressed});
    }
    bool SuppressPageSnapshots(bool on) override {
        const bool was = suppressed;
        suppressed = on;
        return was;
    }
    std::vector<Request> requests;
    bool suppressed = false;
};

class HubEnv : public RecordingEnv {
protected:
    struct Receiving : TNetServicesNone {
        TObj* receive = nullptr;
        bool Exists() override { return true; }
        TObj* ReceiveRecorder() override { return receive; }
    };

    HubEnv() {
        send = std::make_unique<TObj>(nullptr, "RecForSend", KindRecording, -1);
        receive = std::make_unique<TObj>(nullptr, "RecForRecive", KindRecording, -1);
        shown.board = running.board = root.get();
        sharing.send = send.get();
        receiving.receive = receive.get();
        platform::SlotOf<TMainWindowServices>().installed = &shown;
        platform::SlotOf<TSimMainServices>().installed = &running;
        platform::SlotOf<TRecordingNet>().installed = &sharing;
        platform::SlotOf<TNetServices>().installed = &receiving;
        platform::SlotOf<TRecordingPageSnapshots>().installed = &snapshots;
        linkHub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = linkHub.get();
        platform::SlotOf<TRecorderHub>().installed = linkHub.get();
        part = new TObj(root.get(), "p", KindControl, 0);
    }
    ~HubEnv() override {
        root.reset();
        platform::SlotOf<TRecorderHub>().installed = &hub;
        platform::SlotOf<TChangeHub>().installed = nullptr;
        linkHub.reset();
        platform::SlotOf<TRecordingPageSnapshots>().installed = nullptr;
        platform::SlotOf<TNetServices>().installed = nullptr;
        platform::SlotOf<TRecordingNet>().installed = nullptr;
        platform::SlotOf<TSimMainServices>().installed = nullptr;
        platform::SlotOf<TMainWindowServices>().installed = nullptr;
    }

    TCommToKXLinkF& Hub() { return *linkHub; }
    TRecObjData& Sent() { return Rec(*send); }
    TRecObjData& History() { return linkHub->UndoRecorder(); }
    std::size_t SentCount() { return Sent().events.size() / 3; }
    std::size_t StoredCount() { return History().events.size() / 3; }
    // An undo or redo request carried out as the run tick carries it out.
    void Step(bool undo) {
        if (undo)
            Hub().RequestUndo();
        else
            Hub().RequestRedo();
        Hub().DispatchUndoRequest();
    }

    HubShown shown;
    HubRunning running;
    HubSharing sharing;
    Receiving receiving;
    HubSnapshots snapshots;
    std::unique_ptr<TObj> send;
    std::unique_ptr<TObj> receive;
    std::unique_ptr<TCommToKXLinkF> linkHub;
    TObj* part = nullptr;
};

}  // namespace tallisk::test
