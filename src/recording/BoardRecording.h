#pragma once
// The board recording of the record button: the lesson is cut into segments at page switches and
// at changes a record part cannot replay; each segment is a record part "$Rec..." on its own page
// of a hidden recording board that also keeps the pen layer, the background image and copies of
// the board's parts as they were when the segment began.  Ending the recording saves the
// recording board as a ".qzr" file.  The change hub owns one and calls its hooks from its entries.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardWindow.h"
#include "expr/ExpressionExport.h"
#include "parts/Services.h"
#include "recording/RecordingExport.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

class TObj;
class TRecObjData;
class TCommToKXLinkF;

class TBoardRecorder final : public TBoardRecordingServices, public TBoardRecordingControl {
public:
    // The clock limit of one recording: 99 minutes 59 seconds in 1/100 s.
    static constexpr std::int32_t ClockLimit = 599899;

    explicit TBoardRecorder(TCommToKXLinkF& hub);
    ~TBoardRecorder() override;
    TBoardRecorder(const TBoardRecorder&) = delete;
    TBoardRecorder& operator=(const TBoardRecorder&) = delete;

    // --- the record button and the main window's clock ---
    void StartBoardRecording() override;
    void StopBoardRecording() override;
    bool BoardRecordingRunning() override { return clock_ >= 0; }
    std::int32_t RecordingTime() override { return clock_; }
    std::int32_t RecordingStepCounter() override { return clock_; }
    void SetRecordingStepCounter(std::int32_t value) override { clock_ = value; }

    // --- the hub's board-recording entries ---
    TObj* RecordingBoard() override { return board_.get(); }
    void RequestSegmentCut(TObj& part, std::int32_t flag) override;
    bool IsRecordingArmed() override;
    void StartArmedRecording() override;
    bool IsSegmentStartPending() override { return pending_; }

    void BeginBoardRecording();
    // False when the recording file could not be written: the recording then goes on.
    bool EndBoardRecording();
    // Places "RecMovePage" record parts on the shown board's current page: with `page` -1 one
    // that puts the page's parts back as they are now, else one that turns the board to `page`;
    // `offset` slots along the row are left for the segments.
    void MakePageMoveRecordings(std::int32_t page, std::int32_t offset);
    void StartRecordingSegment();
    void CutRecordingSegment(TObj& board, std::int32_t page);
    // The first local change starts the waiting recorder (no page test).
    void StartWaitingRecorder();
    // A change a record part cannot replay, by the user or an undo step, ends the segment; true
    // when it did.
    bool ApplyCutRule(const TObj* source);
    // The page switch of the shown board: `page` is the page it switched to.
    void OnPageChanged(std::int32_t page);
    // The part's content changed: its top-level ancestor's copy is made afresh at the next segment.
    void InvalidateRecordingCopy(TObj* part);
    // A part added to the shown board between cuts is copied into the recording board.
    void FollowAddedPart(TObj& part);
    // The hub's tick: the pending segment start and the segment limits.
    void Tick();
    void ForgetPart(TObj& part);

    TObj* ArmedPart() const { return armed_; }
    bool Started() const { return started_; }
    const std::vector<TObj*>& Segments() const { return segments_; }
    const std::vector<std::int32_t>& SegmentPageIds() const { return pageIds_; }
    bool Saving() const { return saving_; }
    const std::array<double, 4>& StartView() const { return startView_; }
    // The file the last recording was saved to (empty when none was saved).
    const std::string& LastSavedFile() const { return lastSaved_; }

private:
    void StartArmed(bool markOtherPage);
    void RedrawButton(std::int32_t value);
    bool ShownBoardIsImage() const;
    void CopyShownBackground(TObj& shown, std::int32_t page);
    void CopyPartsOfPage(TObj& shown);
    void LinkCopiedConnectors(TObj& shown);
    void MakeSegmentPart();
    void CutAndRequestNext();
    void DropRecording();
    // The record-end panel's loop: a movie or GIF choice asks for its clip, and a cancelled clip
    // shows the panel again.
    TRecordEndAnswer AskEndPanel(TObj& shown, TRecordingClip& clip);
    // The panel's boxes on the segments: their sound parts, their connectors.
    void PrepareSegmentsForEnd(const TRecordEndAnswer& answer);
    void PlaceSegments(const TRecordEndAnswer& answer);
    void RestoreSegmentLayer(TObj& shown, std::int32_t page, std::int32_t segment);
    // Saves the recording board as a recording file, or for choices 1 and 3 as a movie or a GIF
    // animation; false when the recording file could not be written.
    bool SaveRecordingFile(bool neverStarted, std::int32_t choice, const TRecordingClip& clip);

    TCommToKXLinkF& hub_;
    std::int32_t clock_ = -1;
    std::unique_ptr<TObj> board_;
    TObj* armed_ = nullptr;
    bool started_ = false;
    std::vector<TObj*> segments_;
    std::vector<std::int32_t> pageIds_;
    std::int32_t segmentStartClock_ = 0;
    std::int32_t segmentStartPage_ = 0;
    bool pending_ = false;
    bool saving_ = false;
    TExportTime startTime_;
    std::array<double, 4> startView_{0, 0, 1, 1};
    std::string lastSaved_;
    bool addConnector_ = true;
};

}  // namespace tallisk
