/*
 * Ties recorders to the part kind registry and answers the run engine's and script machine's
 * questions about them. Registration supplies a factory that builds and loads a part's recorder,
 * and a hook to its warnings. Each later request looks the recorder up from the part again, and a
 * part without one gets a quiet answer: nothing done, false or null.
 */
#include "recording/RecordingKind.h"

#include <memory>

#include "expr/Prog.h"
#include "machine/RunCommandServices.h"
#include "parts/Obj.h"
#include "recording/RecObjData.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeRecData(TObj& owner) {
    auto data = std::make_unique<TRecObjData>(owner);
    data->Load();
    return data;
}

// The list is created on the first request, so null means only that the part has no recorder. The
// pointer leads into the recorder's own storage and must not outlive it.
RecordWarningList* RecordWarnings(TObj& part) {
    TRecObjData* recorder = RecorderOf(part);
    if (!recorder) return nullptr;
    if (!recorder->warnings) recorder->warnings.emplace();
    return &*recorder->warnings;
}

class TRecordingPartLinks final : public TRunRecording, public TCommandRecording {
public:
    void StopRecording(TObj& part) override {
        if (TRecObjData* recorder = RecorderOf(part)) recorder->Stop();
    }
    void ReloadRecordText(TObj& part) override {
        if (TRecObjData* recorder = RecorderOf(part)) recorder->CompileRecordText();
    }
    bool RecordingFinished(TObj& part) override {
        const TRecObjData* recorder = RecorderOf(part);
        return recorder && recorder->state == RecStopped;
    }
    // Hands out the recorder's own string, so writes through it change the recorder directly but
    // compile nothing; ReloadRecordText does that.
    std::string* RecordText(TObj& part) override {
        TRecObjData* recorder = RecorderOf(part);
        return recorder ? &recorder->recordText : nullptr;
    }
    bool RecorderPlaying(TObj& part) override {
        const TRecObjData* recorder = RecorderOf(part);
        return recorder && recorder->playing;
    }
};

}  // namespace

void RegisterRecordingKind() {
    RegisterKindData(KindRecording, &MakeRecData);
    SetRecordWarningListAccess(&RecordWarnings);
}

void UnregisterRecordingKind() {
    UnregisterKindData(KindRecording);
    SetRecordWarningListAccess(nullptr);
}

void InstallRecordingKind(platform::ServiceInstallations& services) {
    RegisterRecordingKind();
    static TRecordingPartLinks links;
    services.Install<TRunRecording>(links);
    services.Install<TCommandRecording>(links);
}

}  // namespace tallisk
