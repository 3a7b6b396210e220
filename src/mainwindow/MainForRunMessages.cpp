/*
 * Lets running instances of the program act on each other's windows through small numbered
 * messages. ListenToOtherInstances registers a handler for each kind and then starts listening on
 * this window's id, while MinimizeOtherInstances is a sending side, used before this window covers
 * the monitor. A handler returns a number as its answer, or nullopt when it has none to give.
 */
#include "common/Globals.h"
#include "files/PartTransfer.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

void TMainForRunF::ListenToOtherInstances() {
    using platform::InstanceFrame;
    messages_.Handle(kMessageMinimize, [this](const InstanceFrame& frame) -> std::optional<std::int64_t> {
        // Payload "0" is answered with 1 and changes nothing.
        if (frame.Payload == "0") return 1;
        if (frame.Payload == "1" && !Bordered()) {
            showMinimized();
            // The presentation shown with the board goes out of sight with it.
            if (link_.LinkMode == 1) link_.ShowLinkedApp(false);
        }
        return 0;
    });
    // Only this window is raised: the desktop's focus rules are left as the user set them.
    messages_.Handle(kMessageFront, [this](const InstanceFrame&) -> std::optional<std::int64_t> {
        if (isMinimized()) showNormal();
        BringToFront();
        return std::nullopt;
    });
    messages_.Handle(kMessageIdentity, [](const InstanceFrame&) -> std::optional<std::int64_t> {
        return DrawingToolsOn ? kIdentityWithTools : kIdentityRuntimeOnly;
    });
    messages_.Handle(kMessageText, [this](const InstanceFrame& frame) -> std::optional<std::int64_t> {
        // Empty or overlong text leaves the text received earlier in place.
        if (!frame.Payload.empty() && frame.Payload.size() <= kMostReceivedText)
            receivedText_ = frame.Payload;
        return std::nullopt;
    });
    messages_.Handle(kMessageStopRun, [this](const InstanceFrame&) -> std::optional<std::int64_t> {
        if (!BoardRunning || !BoardRoot()) return std::nullopt;
        RequestStop();
        return 0;
    });
    for (std::uint32_t kind : {kMessagePartProbe, kMessagePartDeliver, kMessageSaveClip, kMessageDragFetch})
        messages_.Handle(kind, [](const InstanceFrame& frame) { return InstanceTransfer().Answer(frame); });
    // Comes last, so the handlers are in place before listening starts.
    messages_.Listen(static_cast<std::uint64_t>(winId()));
}

// Payload "1" minimizes only receivers without a border; framed ones stay.
void TMainForRunF::MinimizeOtherInstances() {
    for (std::uint64_t window : messages_.OtherInstances())
        platform::SendToInstance(window, {kMessageMinimize, "1"});
}

}  // namespace tallisk
