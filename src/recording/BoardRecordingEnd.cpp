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
#include "recording/RecObjData.h"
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
    std::int32_t choice = kDropped;
    bool panelShown = false;
    if (!neverStarted && BoardRuns() && hub_.Engine() && hub_.Engine()->Settings.ShowRecEndDialog &&
        RecordEndPanel().Available()) {
        const std::string caption =
            "記録終了 - " + std::to_string(board_->PageCount()) + "ﾍﾟｰｼﾞ " + RecordingDurationText(clock_);
        clock_ = 0;
        choice = RecordEndPanel().Ask(caption, hub_.Engine()->Settings.RecSound).Choice;
        panelShown = true;
        if (choice == kSaveMovie || choice == kSaveGif) {
            // Movies and GIF animations of recordings are made by the media, not built yet.
            ShowInfoBox(std::string("「") + (choice == kSaveMovie ? "動画" : "GIF") +
                        "」は、まだ使用出来ません。");
            choice = kSaveFile;
        } else if (choice > kSaveGif) {
            // Placing the segments as record parts is not built yet: the recording is kept as a
            // file rather than lost.
            ShowInfoBox("「記録部品の配置」は、まだ使用出来ません。");
            choice = kSaveFile;
        }
        if (choice < kSaveAndPlay || choice > kSaveGif) {
            DropRecording();
            return true;
        }
    } else if (neverStarted) {
        choice = kSaveFile;
    }
    if (!SaveRecordingFile(neverStarted)) return false;
    if (panelShown && panelShown && FileM) {
        if (choice == kSaveAndPlay)
            FileM->QueueLaunch(platform::ProgramFilePath(), lastSaved_, TLaunchHow::Start);
        else
            FileM->QueueLaunch("*", std::filesystem::path(lastSaved_).parent_path().string());
    }
    return true;
}

void TBoardRecorder::DropRecording() {
    armed_ = nullptr;
    if (TObj* shown = TCommToKXLinkF::ShownBoard()) shown->ClearLinkedCopiesDeep();
    std::unique_ptr<TObj> board = std::move(board_);
    segments_.clear();
    pageIds_.clear();
    if (SimMainF) SimMainF->DeferObjectDelete(std::move(board), nullptr);
}

bool TBoardRecorder::SaveRecordingFile(bool neverStarted) {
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
    const std::string name =
        folder + "/" + RecordingFileName(shown ? BoardFileName(*shown) : rb.Name, startTime_, ".qzr");
    saving_ = true;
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
