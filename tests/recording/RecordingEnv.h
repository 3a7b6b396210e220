#pragma once
// What the recording tests share: a block cache, the recording kind registered, a board "R" with
// a recording part "rec" on it, a change hub stand-in that notes what the recorders ask of it,
// and helpers for the container's files.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "StreamBytes.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"
#include "recording/RecObjData.h"
#include "recording/RecorderHub.h"
#include "recording/RecordingKind.h"

namespace tallisk::test {

// Notes every call a recorder makes, so that a test sees which recording and playback steps the
// recorder's own state machine asked for.
class NotingHub : public TRecorderHubNone {
public:
    std::vector<std::string> calls;

    void AddPlayer(TObj& /*part*/) override { calls.push_back("AddPlayer"); }
    void RemovePlayer(TObj& /*part*/) override { calls.push_back("RemovePlayer"); }
    void RemoveRecorder(TObj& /*part*/) override { calls.push_back("RemoveRecorder"); }
    void RemoveRelativeListener(TObj& /*part*/) override { calls.push_back("RemoveRelativeListener"); }
    void StartRecording(TRecObjData& recorder, TObj* /*base*/) override {
        calls.push_back("StartRecording");
        recorder.recording = true;
    }
    void EndRecording(TRecObjData& recorder) override {
        calls.push_back("EndRecording");
        recorder.recording = false;
    }
    void RemoveSoundChildren(TRecObjData& /*recorder*/, bool remove, TObj* /*sender*/) override {
        calls.push_back(remove ? "RemoveSoundChildren" : "KeepSoundChildren");
    }
    void StartPlayback(TRecObjData& recorder) override {
        calls.push_back("StartPlayback");
        recorder.playing = true;
    }
    void RequestStop(TRecObjData& /*recorder*/) override { calls.push_back("RequestStop"); }
    void StopPlayback(TRecObjData& recorder) override {
        calls.push_back("StopPlayback");
        recorder.playing = false;
    }
};

class RecordingEnv : public ::testing::Test {
protected:
    RecordingEnv() {
        RegisterRecordingKind();
        BoardRunning = 0;
        platform::SlotOf<TRecorderHub>().installed = &hub;
        root = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        root->Width = 400;
        root->Height = 300;
        rec = new TObj(root.get(), "rec", KindRecording, 0);
    }
    ~RecordingEnv() override {
        root.reset();
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        UnregisterRecordingKind();
    }

    TRecObjData& Rec(TObj& part) { return *RecorderOf(part); }
    // A plain variable of the part, as a script's declaration makes it.
    static TValData* AddVariable(TObj& part, const std::string& name) {
        part.VarList.emplace_back(name, 0x100000);
        part.VarList.emplace_back("");
        auto value = std::make_unique<TValData>();
        value->Owner = &part;
        TValData* made = value.get();
        part.VarList.back().SetOwned(std::move(value));
        return made;
    }
    TRecObjData& Rec() { return Rec(*rec); }

    TPFile& Container() { return *root->PFile; }
    std::string Read(const std::string& name) { return ReadStream(Container(), name); }
    void Write(const std::string& name, const std::string& bytes) { WriteStream(Container(), name, bytes); }
    std::uint64_t Version(const std::string& name) { return StreamVersion(Container(), name); }
    // The recorder made anew from the part's files, as a board being opened makes it.
    TRecObjData& Reopen(TObj& part) {
        part.CreateKindData();
        return Rec(part);
    }

    platform::HeadlessUi ui;
    NotingHub hub;
    std::unique_ptr<TObj> root;
    TObj* rec = nullptr;

private:
    TempBlockCache cache_{platform::SystemTempFolder() + "/tallisk-recording-test"};
};

}  // namespace tallisk::test
