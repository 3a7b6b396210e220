// The board recording of the record button: segments cut at page switches, the recording board
// that keeps each segment's page, and the recording file written at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DrawingHubEnv.h"
#include "recording/BoardRecording.h"
#include "recording/BoardRecordingRules.h"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

TEST(BoardRecordingRules, SegmentLimitsDependOnTheHeldButton) {
    struct Case {
        std::int32_t elapsed;
        std::int64_t entries;
        bool held;
        bool cut;
    };
    const Case cases[] = {
        {17999, 29999, false, false}, {18000, 0, false, true},     {18000, 0, true, false},
        {0, 30000, false, true},      {0, 30000, true, false},     {36000, 0, true, true},
        {0, 60000, true, true},       {35999, 59999, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentLimitReached(c.elapsed, c.entries, c.held), c.cut)
            << c.elapsed << " " << c.entries << " " << c.held;
}

TEST(BoardRecordingRules, DurationTextRoundsUpToWholeSeconds) {
    EXPECT_EQ(RecordingDurationText(3000), "約 30 秒");
    EXPECT_EQ(RecordingDurationText(6500), "約 1 分 5 秒");
    EXPECT_EQ(RecordingDurationText(30), "約 1 秒");
    EXPECT_EQ(RecordingDurationText(0), "約 1 秒");
    EXPECT_EQ(RecordingDurationText(5941), "約 1 分 0 秒");
}

TEST(BoardRecordingRules, FolderAndFileNamesCarryTheStartTime) {
    const TExportTime sunday{2017, 3, 5, 9, 5, 7};
    const TExportTime wednesday{2017, 3, 1, 9, 5, 7};
    EXPECT_EQ(RecordingDayFolderName(sunday), "2017年03月05日(日)");
    EXPECT_EQ(RecordingDayFolderName(wednesday), "2017年03月01日(水)");
    EXPECT_EQ(RecordingFileName("/home/t/授業 .jpeg", wednesday, ".qzr"),
              "授業_2017年03月01日09時05分07秒.qzr");
    EXPECT_EQ(RecordingFolder("/r", true, sunday), "/r/2017年03月05日(日)");
    EXPECT_EQ(RecordingFolder("/r", false, sunday), "/r");
}

class BoardRecordingTest : public test::DrawingHubEnv {
protected:
    BoardRecordingTest() {
        platform::SlotOf<TBoardRecordingServices>().installed = &Recorder();
        folder_ = platform::SystemTempFolder() + "/tallisk-board-recording-" + std::to_string(::getpid());
        fs::remove_all(folder_);
        dm.Settings.RecFolder = folder_;
        dm.Settings.DatedRecFolder = false;
        dm.Settings.ShowRecEndDialog = false;
    }
    ~BoardRecordingTest() override {
        platform::SlotOf<TBoardRecordingServices>().installed = nullptr;
        fs::remove_all(folder_);
    }
    TBoardRecorder& Recorder() { return linkHub->BoardRecorder(); }
    // One run tick as the run engine makes it for the recording: the clock, then the hub.
    void Tick() {
        if (Recorder().RecordingStepCounter() >= 0 && !Recorder().IsSegmentStartPending())
            Recorder().SetRecordingStepCounter(Recorder().RecordingStepCounter() + 1);
        Hub().Tick();
    }
    // A page switch as the run engine makes it: after the switch, with the page left.
    void SwitchPage(std::int32_t page) {
        const std::int32_t left = root->CurPage;
        ShowPage(page);
        Hub().OnPageChanged(left);
    }
    std::vector<fs::path> SavedFiles() const {
        std::vector<fs::path> files;
        if (fs::exists(folder_))
            for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path());
        return files;
    }
    TObj& Board() { return *Recorder().RecordingBoard(); }

    std::string folder_;
};

TEST_F(BoardRecordingTest, TheFirstSegmentWaitsForTheFirstLocalChange) {
    Recorder().StartBoardRecording();
    EXPECT_EQ(Recorder().RecordingTime(), 0);
    EXPECT_TRUE(Recorder().IsSegmentStartPending());
    Tick();
    ASSERT_NE(Recorder().ArmedPart(), nullptr);
    EXPECT_EQ(Recorder().ArmedPart()->Name, "$Rec0_0");
    EXPECT_TRUE(Recorder().IsRecordingArmed());
    Tick();
    Tick();
    EXPECT_EQ(Recorder().RecordingTime(), 2);
    DrawStroke(20);
    EXPECT_FALSE(Recorder().IsRecordingArmed());
    EXPECT_EQ(Recorder().RecordingTime(), 0) << "the clock starts with the first change";
    EXPECT_GT(RecorderOf(*Recorder().ArmedPart())->events.size(), 0u);
}

TEST_F(BoardRecordingTest, APageSwitchBeforeAnyChangeStartsAndCutsTheFirstSegment) {
    Recorder().StartBoardRecording();
    Tick();
    // In the segment's first tick no cut happens.
    SwitchPage(1);
    EXPECT_FALSE(Recorder().IsSegmentStartPending());
    Tick();
    SwitchPage(0);
    EXPECT_TRUE(Recorder().IsSegmentStartPending());
    EXPECT_FALSE(Recorder().IsRecordingArmed());
    Tick();
    ASSERT_EQ(Recorder().Segments().size(), 2u);
    EXPECT_EQ(Board().PageCount(), 2);
    EXPECT_EQ(Recorder().Segments()[1]->Name, "$Rec1_0");
    EXPECT_TRUE(RecorderOf(*Recorder().Segments()[1])->recording) << "later segments record at once";
}

TEST_F(BoardRecordingTest, TwoSegmentsOnOnePageKeepOnePageIdOnTwoRecordingPages) {
    Recorder().StartBoardRecording();
    Tick();
    DrawStroke(20);
    Tick();
    Recorder().RequestSegmentCut(*part, 1);
    Tick();
    ASSERT_EQ(Recorder().Segments().size(), 2u);
    EXPECT_EQ(Board().PageCount(), 2);
    EXPECT_EQ(Recorder().SegmentPageIds()[0], Recorder().SegmentPageIds()[1]);
    EXPECT_EQ(Recorder().SegmentPageIds()[0], root->GetPageId(0));
}

TEST_F(BoardRecordingTest, ASegmentNameTakenOnTheShownBoardIsSkipped) {
    new TObj(root.get(), "$Rec0_0", KindControl, 0);
    Recorder().StartBoardRecording();
    Tick();
    ASSERT_NE(Recorder().ArmedPart(), nullptr);
    EXPECT_EQ(Recorder().ArmedPart()->Name, "$Rec0_1");
}

TEST_F(BoardRecordingTest, ALockedPartIsCopiedUnlockedAndKeepsItsOwnFlag) {
    TObj::SetLockFlag(*part, true);
    Recorder().StartBoardRecording();
    Tick();
    ASSERT_NE(part->LinkedCopy, nullptr);
    EXPECT_EQ(part->LinkedCopy->Root, &Board());
    EXPECT_FALSE(part->LinkedCopy->Lock);
    EXPECT_TRUE(part->Lock);
}

TEST_F(BoardRecordingTest, TheClockLimitStopsTheRecordingAndSavesIt) {
    Recorder().StartBoardRecording();
    Tick();
    DrawStroke(20);
    Recorder().SetRecordingStepCounter(TBoardRecorder::ClockLimit);
    Tick();
    // The run tick calls the stop once the clock passed its limit.
    if (Recorder().RecordingStepCounter() > TBoardRecorder::ClockLimit) Recorder().StopBoardRecording();
    EXPECT_EQ(Recorder().RecordingTime(), -1);
    EXPECT_EQ(Recorder().RecordingBoard(), nullptr);
    EXPECT_EQ(SavedFiles().size(), 1u);
}

TEST_F(BoardRecordingTest, TheEndSavesOnePagePerSegmentWithItsRecordingPart) {
    Recorder().StartBoardRecording();
    Tick();
    DrawStroke(20);
    Tick();
    SwitchPage(1);
    Tick();
    DrawStroke(40);
    Tick();
    Recorder().StopBoardRecording();
    EXPECT_EQ(Recorder().RecordingTime(), -1);
    EXPECT_EQ(part->LinkedCopy, nullptr) << "the shown board forgets the copies";
    const auto files = SavedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".qzr");
    EXPECT_EQ(files[0].filename().string().rfind("R_", 0), 0u) << files[0];
    TObj saved(files[0].string());
    EXPECT_EQ(saved.PageCount(), 2);
    std::int32_t records = 0;
    for (const auto& child : saved.Children) {
        // The board's own record part "rec" has a copy there too.
        if (child->Kind != KindRecording || child->Name.rfind("$Rec", 0) != 0) continue;
        ++records;
        EXPECT_FALSE(RecorderOf(*child)->recordText.empty()) << child->Name;
    }
    EXPECT_EQ(records, 2);
}

TEST_F(BoardRecordingTest, ARecordingNeverStartedIsAOnePageFileShownForASecond) {
    Recorder().StartBoardRecording();
    Tick();
    Tick();
    Recorder().StopBoardRecording();
    const auto files = SavedFiles();
    ASSERT_EQ(files.size(), 1u);
    TObj saved(files[0].string());
    EXPECT_EQ(saved.PageCount(), 1);
    ASSERT_TRUE(saved.PageTimes.has_value());
    EXPECT_EQ((*saved.PageTimes)[0], 1000);
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

TEST_F(BoardRecordingTest, TheDatedFolderIsMadeWithItsParents) {
    dm.Settings.RecFolder = folder_ + "/a/b";
    dm.Settings.DatedRecFolder = true;
    Recorder().StartBoardRecording();
    Tick();
    DrawStroke(20);
    Recorder().StopBoardRecording();
    ASSERT_TRUE(fs::is_directory(folder_ + "/a/b"));
    const auto day = *fs::directory_iterator(folder_ + "/a/b");
    EXPECT_TRUE(day.path().filename().string().ends_with(")"));
    EXPECT_EQ(std::distance(fs::directory_iterator(day.path()), fs::directory_iterator()), 1);
}

TEST_F(BoardRecordingTest, AFileThatCannotBeWrittenKeepsTheRecordingGoing) {
    Recorder().StartBoardRecording();
    Tick();
    DrawStroke(20);
    // A folder where the recording file would go: the save fails.
    fs::create_directories(folder_);
    const std::string name = RecordingFileName(
        root->PFile && !root->PFile->CurrentPath.empty() ? root->PFile->CurrentPath : root->Name,
        CurrentExportTime(), ".qzr");
    fs::create_directories(folder_ + "/" + name);
    Recorder().StopBoardRecording();
    ASSERT_EQ(ui.boxes.Texts().size(), 1u) << testing::PrintToString(ui.boxes.Texts());
    EXPECT_NE(ui.boxes.Texts()[0].find(name), std::string::npos) << "the container names the file it could not write";
    EXPECT_GE(Recorder().RecordingTime(), 0);
    EXPECT_NE(Recorder().RecordingBoard(), nullptr);
    EXPECT_TRUE(Recorder().IsSegmentStartPending());
}

}  // namespace
}  // namespace tallisk
