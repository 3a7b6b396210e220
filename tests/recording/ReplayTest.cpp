// A recording played back on a fresh copy of the board gives the board it was recorded on: strokes,
// part moves and variable changes, stream for stream.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "DrawingHubEnv.h"
#include "container/MemoryStream.h"
#include "recording/RecCapture.h"
#include "recording/RecPlayback.h"

namespace tallisk::test {
namespace {

class ReplayTest : public DrawingHubEnv {
protected:
    ReplayTest() {
        sharing.on = false;
        AddVariable(*part, "v");
        part->Width = 20;
        part->Height = 10;
        // The played board keeps the recording's end state instead of going back to its start.
        rec->Settings.StepAnim() = 1;
        // The teacher records on a board opened from its file.
        opened = Reloaded(*root);
        Show(*opened);
        part = Child(*opened, "p");
        variable = TRecObjData::FindVariable(*part, "v");
    }
    ~ReplayTest() override { dm.AttachBoard(root.get()); }

    void Show(TObj& board) {
        shown.board = running.board = &board;
        dm.AttachBoard(&board);
        dm.UpdateViewImage(nullptr, 0, 0, 100, 80, 100, 80);
    }

    static std::unique_ptr<TObj> Reloaded(TObj& board) {
        TMemoryStream stream;
        board.SaveToStream(stream, 100);
        return std::make_unique<TObj>(stream);
    }
    // Every stream of the saved board but the record part's own, whose recording is what differs.
    std::map<std::string, std::string> Streams(TObj& board) {
        dm.FlushLayers();
        const std::unique_ptr<TObj> saved = Reloaded(board);
        std::map<std::string, std::string> streams;
        for (const std::string& name : saved->PFile->FileNames())
            if (name.rfind(board.Name + "/rec!", 0) != 0) streams[name] = ReadStream(*saved->PFile, name);
        return streams;
    }
    void Move(double x, double y) {
        ++engine.SimTime;
        const double oldX = part->X, oldY = part->Y;
        part->X = x;
        part->SetXFrom(nullptr, &oldX);
        part->Y = y;
        part->SetYFrom(nullptr, &oldY);
    }
    void SetVariable(double value) {
        ++engine.SimTime;
        variable->SetNumber(value);
        Hub().NotifyVariableChanged(*variable, part);
    }
    static TObj* Child(TObj& board, const std::string& name) {
        for (const auto& c : board.Children)
            if (c->Name == name) return c.get();
        return nullptr;
    }

    std::unique_ptr<TObj> opened;
    TValData* variable = nullptr;
};

TEST_F(ReplayTest, APlayedRecordingGivesTheRecordedBoardStreamForStream) {
    engine.SimTime = 100;
    TRecObjData& recorder = Rec(*Child(*opened, "rec"));
    StartRecording(recorder, opened.get());
    DrawStroke(20);
    Move(12, -7);
    SetVariable(3.5);
    engine.SimTime += 300;  // a gap longer than one event can carry
    DrawStroke(50);
    Move(-30, 15.25);
    SetVariable(70000.5);
    engine.SimTime += 5;
    ASSERT_GT(Ink(Layer(0)), 0);
    const std::map<std::string, std::string> recorded = Streams(*opened);
    ASSERT_TRUE(recorded.count("DrawData.0"));
    EXPECT_EQ(variable->GetFirstNumber(), 70000.5);
    EndRecording(recorder);
    ASSERT_EQ(recorder.state, RecStopped);
    EXPECT_EQ(part->X, 0) << "the board is back at its start";
    EXPECT_EQ(Ink(Layer(0)), 0);
    EXPECT_EQ(variable->GetFirstNumber(), 0);

    const std::unique_ptr<TObj> fresh = Reloaded(*opened);
    Show(*fresh);
    TObj* played = Child(*fresh, "rec");
    ASSERT_NE(played, nullptr);
    TRecObjData& player = Rec(*played);
    ASSERT_FALSE(player.events.empty());
    StartPlayback(player);
    for (int tick = 0; tick < 2000 && player.playing; ++tick) {
        ++engine.SimTime;
        Hub().Tick();
    }
    ASSERT_FALSE(player.playing);

    const std::map<std::string, std::string> replayed = Streams(*fresh);
    std::string names, replayedNames;
    for (const auto& entry : recorded) names += entry.first + " ";
    for (const auto& entry : replayed) replayedNames += entry.first + " ";
    EXPECT_EQ(replayedNames, names);
    for (const auto& [name, bytes] : recorded)
        if (replayed.count(name)) {
            const std::string& other = replayed.at(name);
            std::size_t at = 0;
            while (at < bytes.size() && at < other.size() && bytes[at] == other[at]) ++at;
            EXPECT_EQ(other, bytes) << name << " differs from byte " << at << " of " << bytes.size();
        }
}

}  // namespace
}  // namespace tallisk::test
