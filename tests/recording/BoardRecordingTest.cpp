// The board recording of the record button: segments cut at page switches, the recording board
// that keeps each segment's page, and the recording file written at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "DrawingHubEnv.h"
#include "FakeForms.h"
#include "board/LayerStream.h"
#include "common/FormServices.h"
#include "recording/BoardRecording.h"
#include "recording/BoardRecordingRules.h"
#include "recording/RecObjData.h"
#include "recording/RecordingExport.h"
#include "recording/RecordingNeighbours.h"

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

TEST(BoardRecordingRules, PlacedSegmentsTakeTheFirstFreeSlotsOfTheRow) {
    const auto none = [](std::int32_t) { return false; };
    // Three segments of one page, placed from the last: each one slot further along.
    EXPECT_EQ(PlacedRecordingX(1280, 0, 2, none), 192);
    EXPECT_EQ(PlacedRecordingX(1280, 0, 1, none), 96);
    EXPECT_EQ(PlacedRecordingX(1280, 0, 0, none), 0);
    // A record part already at 0 and 96 pushes the next one to 192.
    const auto taken = [](std::int32_t x) { return x == 0 || x == 96; };
    EXPECT_EQ(PlacedRecordingX(1280, 0, 0, taken), 192);
    // The page-move parts start one slot after the segments.
    EXPECT_EQ(PlacedRecordingX(1280, 1, 0, none), 96);
    // A row that runs out of the board puts the part in the middle.
    EXPECT_EQ(PlacedRecordingX(1280, 0, 0, [](std::int32_t) { return true; }), 0);
    EXPECT_EQ(PlacedRecordingX(100, 1, 0, none), 0);

    struct Case {
        std::int32_t choice;
        double x, y;
    };
    for (const Case& c :
         {Case{4, 1, 1}, Case{5, 1, -1}, Case{6, 1, 1}, Case{7, -1, -1}, Case{8, -1, 1}, Case{9, 1, -1}}) {
        EXPECT_EQ(PlacedRecordingScales(c.choice).x, c.x) << c.choice;
        EXPECT_EQ(PlacedRecordingScales(c.choice).y, c.y) << c.choice;
    }
}

// The record-end panel as a person answers it: the choices in turn, the boxes as set.
class TAnsweringEndPanel final : public TRecordEndPanel {
public:
    bool Available() override { return true; }
    TRecordEndAnswer Ask(const std::string& caption, bool /*useSound*/) override {
        captions.push_back(caption);
        tickSuspended.push_back(SimMainF && SimMainF->TickSuspended);
        TRecordEndAnswer answer = boxes;
        answer.Choice = choices.empty() ? -1 : choices.front();
        if (!choices.empty()) choices.erase(choices.begin());
        return answer;
    }
    std::vector<std::int32_t> choices;
    TRecordEndAnswer boxes;
    std::vector<std::string> captions;
    std::vector<bool> tickSuspended;
};

// The clip dialog and the writers: the first clip may be cancelled.
class TRecordingExportProbe final : public TRecordingExport {
public:
    bool Available() override { return true; }
    bool AskClip(TObj& /*shownBoard*/, bool gif, TRecordingClip& clip) override {
        ++clipsAsked;
        clip.Fps = 5;
        return (gif || moviesConfirmed) && clipsAsked > cancelledClips;
    }
    // The movie writer's run of the recording: the area its first frame shows.
    void SaveMovie(TObj& recording, const std::string& stem, const TRecordingClip& /*clip*/) override {
        saved.push_back(stem);
        if (!SimMainF) return;
        SimMainF->BeginExportRun(recording, 0);
        shown = {SimMainF->ExportLeft, SimMainF->ExportTop, SimMainF->ExportRight, SimMainF->ExportBottom};
        SimMainF->EndExportRun();
    }
    void SaveGif(TObj& recording, const std::string& path, const TRecordingClip& clip) override {
        saved.push_back(path);
        gifPages = recording.PageCount();
        fps = clip.Fps;
    }
    std::int32_t clipsAsked = 0, cancelledClips = 0, gifPages = 0, fps = 0;
    bool moviesConfirmed = false;
    std::array<double, 4> shown{};
    std::vector<std::string> saved;
};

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
        platform::SlotOf<TRecordEndPanel>().installed = nullptr;
        platform::SlotOf<TRecordingExport>().installed = nullptr;
        BoardRunning = 0;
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
    // The end as a running board shows it: the panel, and the clip dialog behind it.
    void AnswerTheEndWith(std::vector<std::int32_t> choices) {
        BoardRunning = 1;
        dm.Settings.ShowRecEndDialog = true;
        panel.choices = std::move(choices);
        platform::SlotOf<TRecordEndPanel>().installed = &panel;
        platform::SlotOf<TRecordingExport>().installed = &exporter;
    }
    // Records a stroke on page 0, then one on page 1.
    void RecordTwoPages() {
        Recorder().StartBoardRecording();
        Tick();
        DrawStroke(20);
        Tick();
        SwitchPage(1);
        Tick();
        DrawStroke(40);
        Tick();
    }
    // The placed segments ("Rec", made unique) and the page-move parts on a page.
    std::vector<TObj*> Placed(std::int32_t page, bool moves) {
        std::vector<TObj*> found;
        for (const auto& child : root->Children) {
            const bool move = child->Name.rfind("RecMovePage", 0) == 0;
            if (child->Name.rfind("Rec", 0) == 0 && move == moves && child->FindPlacement(page))
                found.push_back(child.get());
        }
        return found;
    }
    bool LayerEmpty(std::int32_t page) {
        std::int32_t w = 0, h = 0;
        dm.FlushLayers();
        return ReadDrawData(*root, page, w, h) == nullptr;
    }

    TAnsweringEndPanel panel;
    TRecordingExportProbe exporter;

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

TEST_F(BoardRecordingTest, TheRecordingButtonTurnsYellowWhileTheNextSegmentWaits) {
    // A corner of the clock's panel, clear of the figures, moved by two in the button's image.
    const auto panelCorner = [&] {
        dm.DrawRecButton(Recorder().RecordingTime(), false);
        return dm.ButtonImages[static_cast<std::size_t>(dm.ButtonImageIndex(ToolRecord, false))]->Row(7)[7];
    };
    Recorder().StartBoardRecording();
    Tick();
    SwitchPage(1);
    Tick();
    SwitchPage(0);
    ASSERT_TRUE(Recorder().IsSegmentStartPending());
    EXPECT_EQ(panelCorner(), 0x8FFFF000u);
    Tick();
    ASSERT_FALSE(Recorder().IsRecordingArmed());
    EXPECT_EQ(panelCorner(), 0x800FF000u);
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

// What the desktop or the camera showed behind the board is frozen into the recording board at each
// segment's end: the segment's own page of the shown board, onto the segment's page of the
// recording; a recording that never started freezes its only page as well.
TEST_F(BoardRecordingTest, EachSegmentFreezesWhatItsPageShowedBehindTheBoard) {
    struct Case {
        bool draw;
        std::vector<std::pair<std::int32_t, std::int32_t>> pages;  // shown board's, recording board's
    };
    for (const Case& c : {Case{true, {{0, 0}, {1, 1}}}, Case{false, {{0, 0}, {0, 0}}}}) {
        SCOPED_TRACE(c.draw);
        ShowPage(0);
        snapshots.requests.clear();
        if (c.draw) {
            RecordTwoPages();
        } else {
            Recorder().StartBoardRecording();
            Tick();
            Tick();
        }
        TObj* recording = &Board();
        Recorder().StopBoardRecording();
        ASSERT_EQ(snapshots.requests.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(snapshots.requests[i].page, c.pages[i].first) << i;
            EXPECT_EQ(snapshots.requests[i].target, recording) << i;
            EXPECT_EQ(snapshots.requests[i].targetPage, c.pages[i].second) << i;
        }
    }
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
    EXPECT_NE(ui.boxes.Texts()[0].find(name), std::string::npos)
        << "the container names the file it could not write";
    EXPECT_GE(Recorder().RecordingTime(), 0);
    EXPECT_NE(Recorder().RecordingBoard(), nullptr);
    EXPECT_TRUE(Recorder().IsSegmentStartPending());
}

TEST_F(BoardRecordingTest, PlacedSegmentsBecomeRecordPartsWithTheirStartLayers) {
    AnswerTheEndWith({6});
    RecordTwoPages();
    ASSERT_FALSE(LayerEmpty(0));
    Recorder().StopBoardRecording();
    ASSERT_EQ(panel.captions.size(), 1u);
    EXPECT_EQ(panel.captions[0].rfind("記録終了 - 2ﾍﾟｰｼﾞ 約 ", 0), 0u) << panel.captions[0];
    EXPECT_EQ(panel.tickSuspended, std::vector<bool>{true})
        << "the board stands still while the panel is shown";
    EXPECT_FALSE(SimMainF->TickSuspended) << "and runs again after it";
    EXPECT_TRUE(SavedFiles().empty()) << "placed recordings leave no file";
    EXPECT_EQ(Recorder().RecordingBoard(), nullptr);
    for (const std::int32_t page : {0, 1}) {
        const auto placed = Placed(page, false);
        ASSERT_EQ(placed.size(), 1u) << page;
        TObj& placedRec = *placed[0];
        EXPECT_EQ(placedRec.Kind, KindRecording);
        EXPECT_EQ(placedRec.Memo, "ｸﾘｯｸで再生します。角度で再生速度が変ります。\r\n\r\n");
        EXPECT_EQ(placedRec.X, 0);
        EXPECT_EQ(placedRec.Y, -20) << "a quarter of the board's height above the middle";
        EXPECT_EQ(placedRec.ScaleX, 1);
        EXPECT_EQ(placedRec.ScaleY, 1);
        EXPECT_EQ(RecorderOf(placedRec)->state, RecStopped);
        // The page's ink is back as the segment found it; the recording draws the stroke again.
        EXPECT_TRUE(LayerEmpty(page)) << page;
    }
    EXPECT_EQ(root->CurPage, 0) << "the board ends on the first segment's page";
    // Page 0's segment was recorded before the turn to page 1: a part there turns the page.
    const auto moves = Placed(0, true);
    ASSERT_EQ(moves.size(), 1u);
    const TRecObjData& jump = *RecorderOf(*moves[0]);
    ASSERT_EQ(jump.events.size(), 6u);
    EXPECT_EQ(jump.events[4], 103);
    EXPECT_EQ(jump.DecodeNumber(jump.events[5]), root->GetPageId(1));
    EXPECT_TRUE(Placed(1, true).empty());
}

TEST_F(BoardRecordingTest, KeptSegmentsAlsoPutThePageBackAndTurnIt) {
    AnswerTheEndWith({4});
    RecordTwoPages();
    Recorder().StopBoardRecording();
    // Page 0 holds its segment, a part that puts the page's parts back as they were, and the
    // turn to page 1.
    const auto moves = Placed(0, true);
    ASSERT_EQ(moves.size(), 2u);
    std::int32_t kept = 0;
    for (TObj* move : moves) {
        const TRecObjData& r = *RecorderOf(*move);
        EXPECT_EQ(r.state, RecStopped);
        if (r.events.size() > 6) {
            ++kept;
            EXPECT_EQ(r.events[4], RecHeaderMark | 103) << "the page's parts come back first by page";
            EXPECT_EQ(move->Settings.StepAnim(), 1);
        }
    }
    EXPECT_EQ(kept, 1);
    ASSERT_EQ(Placed(0, false).size(), 1u);
    EXPECT_EQ(Placed(0, false)[0]->Settings.StepAnim(), 1);
}

// A board recording written as a movie shows what the board showed when the recording began; any
// other export shows the whole board.
TEST_F(BoardRecordingTest, AMovieOfTheRecordingShowsTheViewItsRecordingBeganWith) {
    platform::SlotOf<TRunChangeHub>().installed = linkHub.get();
    dm.ViewRect = IntRect{25, 20, 75, 60};
    AnswerTheEndWith({1});
    exporter.moviesConfirmed = true;
    RecordTwoPages();
    Recorder().StopBoardRecording();
    ASSERT_EQ(exporter.saved.size(), 1u);
    EXPECT_EQ(exporter.shown, (std::array<double, 4>{0.25, 0.25, 0.75, 0.75}));
    engine.BeginExportRun(*root, 0);
    EXPECT_EQ((std::array<double, 4>{engine.ExportLeft, engine.ExportTop, engine.ExportRight, engine.ExportBottom}),
              (std::array<double, 4>{0, 0, 1, 1}));
    engine.EndExportRun();
    platform::SlotOf<TRunChangeHub>().installed = nullptr;
}

TEST_F(BoardRecordingTest, AGifEndingAsksForTheClipAgainAfterACancel) {
    AnswerTheEndWith({3, 3});
    exporter.cancelledClips = 1;
    RecordTwoPages();
    Recorder().StopBoardRecording();
    EXPECT_EQ(panel.captions.size(), 2u) << "a cancelled clip shows the panel again";
    EXPECT_EQ(exporter.clipsAsked, 2);
    ASSERT_EQ(exporter.saved.size(), 1u);
    EXPECT_TRUE(exporter.saved[0].ends_with(".gif")) << exporter.saved[0];
    EXPECT_EQ(exporter.gifPages, 2);
    EXPECT_EQ(exporter.fps, 5);
    EXPECT_EQ(Recorder().RecordingBoard(), nullptr);
    EXPECT_TRUE(Placed(0, false).empty());
    EXPECT_TRUE(Placed(0, true).empty());
}

// The progress dialog, shown through the whole test, whose titles are read.
class TitleProgress final : public TCommonDialogsNone {
public:
    TitleProgress() { platform::SlotOf<TCommonDialogs>().installed = this; }
    ~TitleProgress() override { platform::SlotOf<TCommonDialogs>().installed = nullptr; }
    TitleProgress(const TitleProgress&) = delete;
    TitleProgress& operator=(const TitleProgress&) = delete;
    // Shown whenever the progress looks at it, whatever hid it before.
    ProgressDialog* Progress() override {
        dialog.visible = true;
        return &dialog;
    }
    test::FakeProgressDialog dialog;
};

// After the save, the panel's choice opens the file to play it, or the folder, and says so.
TEST_F(BoardRecordingTest, OpeningTheSavedRecordingOrItsFolderSaysSo) {
    for (const auto& [choice, text] :
         {std::pair<std::int32_t, const char*>{0, "ﾌｧｲﾙを開いています。"}, {2, "フォルダを開いています。"}}) {
        SCOPED_TRACE(choice);
        TitleProgress progress;
        AnswerTheEndWith({choice});
        RecordTwoPages();
        Recorder().StopBoardRecording();
        const std::vector<std::string>& titles = progress.dialog.titles;
        EXPECT_NE(std::find(titles.begin(), titles.end(), text), titles.end());
    }
}

TEST_F(BoardRecordingTest, ClosingThePanelDropsTheRecording) {
    AnswerTheEndWith({-1});
    RecordTwoPages();
    Recorder().StopBoardRecording();
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_EQ(Recorder().RecordingBoard(), nullptr);
    EXPECT_EQ(part->LinkedCopy, nullptr);
    EXPECT_FALSE(LayerEmpty(0)) << "the board keeps what was drawn";
}

}  // namespace
}  // namespace tallisk
