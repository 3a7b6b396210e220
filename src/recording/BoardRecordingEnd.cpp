// The end of a board recording: the last segment is cut, the user chooses in the record-end
// panel (when the board runs and the setting asks for it), and the recording board becomes a
// recording file in the folder for recordings, or is dropped.
#include <filesystem>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/PFile.h"
#include "files/Folders.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "recording/BoardRecording.h"
#include "recording/BoardRecordingRules.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"
#include "recording/RecordingExport.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The choices of the record-end panel.
constexpr std::int32_t kDropped = -1;
constexpr std::int32_t kSaveAndPlay = 0;
constexpr std::int32_t kSaveMovie = 1;
constexpr std::int32_t kSaveFile = 2;
constexpr std::int32_t kSaveGif = 3;
constexpr std::int32_t kFirstPlaced = 4, kLastPlaced = 9;

bool BoardRuns() { return BoardRunning != 0; }

// The file name the recording takes its name from: the open board's file, else its name.
std::string BoardFileName(const TObj& shown) {
    if (shown.PFile && !shown.PFile->CurrentPath.empty()) return shown.PFile->CurrentPath;
    return shown.Name;
}

}  // namespace

bool TBoardRecorder::EndBoardRecording() {
    TObj* shown = TCommToKXLinkF::ShownBoard();
    if (!board_) return true;
    pending_ = false;
    if (shown) CutRecordingSegment(*shown, shown->CurPage);
    RecordingMedia().EndSoundPart();
    const bool neverStarted = !started_;
    TRecordEndAnswer answer;
    TRecordingClip clip;
    bool panelShown = false;
    if (neverStarted) {
        RecordingPageSnapshots().MakePageSnapshot(segmentStartPage_, board_.get());
        answer.Choice = kSaveFile;
    } else if (shown && BoardRuns() && hub_.Engine() && hub_.Engine()->Settings.ShowRecEndDialog &&
               RecordEndPanel().Available()) {
        answer = AskEndPanel(*shown, clip);
        panelShown = true;
        PrepareSegmentsForEnd(answer);
        if (answer.Choice >= kFirstPlaced && answer.Choice <= kLastPlaced) PlaceSegments(answer);
        if (answer.Choice < kSaveAndPlay || answer.Choice > kSaveGif) {
            DropRecording();
            return true;
        }
    }
    if (!SaveRecordingFile(neverStarted, answer.Choice, clip)) return false;
    if (panelShown && FileM && !lastSaved_.empty()) {
        const bool play = answer.Choice == kSaveAndPlay;
        BeginProgress(play ? "ﾌｧｲﾙを開いています。" : "フォルダを開いています。", false);
        if (play)
            FileM->QueueLaunch(platform::ProgramFilePath(), lastSaved_, TLaunchHow::Start);
        else
            FileM->QueueLaunch("*", std::filesystem::path(lastSaved_).parent_path().string());
        EndProgressFor(false);
    }
    return true;
}

TRecordEndAnswer TBoardRecorder::AskEndPanel(TObj& shown, TRecordingClip& clip) {
    const std::string caption =
        "記録終了 - " + std::to_string(board_->PageCount()) + "ﾍﾟｰｼﾞ " + RecordingDurationText(clock_);
    clock_ = 0;
    const bool sound = hub_.Engine()->Settings.RecSound;
    SuppressMessagePump();
    // The board stands still while the panel and the clip dialog are shown.
    if (SimMainF) SimMainF->TickSuspended = true;
    TRecordEndAnswer answer;
    for (;;) {
        answer = RecordEndPanel().Ask(caption, sound);
        if (answer.Choice != kSaveMovie && answer.Choice != kSaveGif) break;
        if (!RecordingExport().Available()) {
            ShowInfoBox(std::string("「") + (answer.Choice == kSaveMovie ? "動画" : "GIF") +
                        "」は、作成出来ません。記録ファイルとして保存します。");
            answer.Choice = kSaveFile;
            break;
        }
        clip = TRecordingClip{};
        if (RecordingExport().AskClip(shown, answer.Choice == kSaveGif, clip)) break;
    }
    if (SimMainF) SimMainF->TickSuspended = false;
    ResumeMessagePump();
    return answer;
}

void TBoardRecorder::DropRecording() {
    armed_ = nullptr;
    if (TObj* shown = TCommToKXLinkF::ShownBoard()) shown->ClearLinkedCopiesDeep();
    std::unique_ptr<TObj> board = std::move(board_);
    segments_.clear();
    pageIds_.clear();
    if (SimMainF) SimMainF->DeferObjectDelete(std::move(board), nullptr);
}

bool TBoardRecorder::SaveRecordingFile(bool neverStarted, std::int32_t choice, const TRecordingClip& clip) {
    TObj* shown = TCommToKXLinkF::ShownBoard();
    TObj& rb = *board_;
    lastSaved_.clear();
    BeginProgress("記録保存", false);
    rb.SetPagePos(0);
    // A segment still recording on the first page is left out; a first page without any
    // recording is not shown at all.
    std::vector<TObj*> recordParts;
    for (const auto& child : rb.Children)
        if (child->Kind == KindRecording && child->FindPlacement(0)) recordParts.push_back(child.get());
    bool othersOnFirstPage = false;
    for (TObj* part : recordParts) {
        const TRecObjData* recorder = RecorderOf(*part);
        if (recorder && recorder->state == RecRecording)
            part->RemoveFromParent(-1, nullptr);
        else
            othersOnFirstPage = true;
    }
    if (!othersOnFirstPage) rb.SetPageTime(0, 0);
    // A saved recording must not turn the board that plays it.
    for (const auto& child : rb.Children)
        if (TRecObjData* recorder = child->Kind == KindRecording ? RecorderOf(*child) : nullptr)
            DropBoardPageEvents(*recorder);
    if (rb.KindData) {
        rb.KindData->CompactRepeatedPages();
        rb.KindData->Recompress(100);
    }
    if (shown && shown->PFile && rb.PFile)
        rb.PFile->Header.SetBackgroundColor(shown->PFile->Header.BackgroundColor());

    const TBoardSettings* settings = hub_.Engine() ? &hub_.Engine()->Settings : nullptr;
    const std::string base = ResolveFolderPath(settings ? settings->RecFolder : std::string(".\\記録"));
    std::string folder = RecordingFolder(base, !settings || settings->DatedRecFolder, startTime_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder)) {
        const std::string documents = platform::UserDocumentsFolder();
        ShowInfoBox("記録保存先フォルダ " + folder + " が見つかりません。\r" + documents + " に保存します。");
        folder = documents;
    }
    const std::string stem =
        folder + "/" + RecordingFileName(shown ? BoardFileName(*shown) : rb.Name, startTime_, "");
    saving_ = true;
    if (choice == kSaveMovie || choice == kSaveGif) {
        // The writers take the recording board as it is; the recording ends with them.
        clock_ = -1;
        if (choice == kSaveMovie)
            RecordingExport().SaveMovie(rb, stem, clip);
        else
            RecordingExport().SaveGif(rb, stem + ".gif", clip);
        EndProgressFor(false);
        saving_ = false;
        lastSaved_ = stem + (choice == kSaveMovie ? ".avi" : ".gif");
        DropRecording();
        return true;
    }
    const std::string name = stem + ".qzr";
    BeginProgress("ﾌｧｲﾙ保存中 - " + name, false);
    UpdateProgress("ﾌｧｲﾙ保存中 - " + name, -1);
    if (neverStarted) rb.SetPageTime(0, 1000);
    const std::int32_t result = rb.SaveDocument(name, true, 100);
    EndProgressFor(false);
    saving_ = false;
    if (result != 0) {
        // The container said what failed.  Nothing is lost: the recording goes on, and the next
        // stop tries again.
        pending_ = true;
        return false;
    }
    lastSaved_ = name;
    DropRecording();
    return true;
}

}  // namespace tallisk
