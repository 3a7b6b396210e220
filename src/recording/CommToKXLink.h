#pragma once
// TCommToKXLinkF: the change hub.  Every change of the open board is reported to one of its entries
// with the changed part, a change code and a source; the hub hands it on, by source, to the network
// send recorder, the undo history, the recording parts and the page list, keeps the lists of
// recording and playing record parts, runs their per-tick work and holds the undo request word.
// One exists from start-up to exit, reached through `CommToKXLinkF`.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "parts/Services.h"
#include "recording/RecorderHub.h"
#include "run/RunNeighbours.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
class TValData;
class TQzExeDM;
class TRecObjData;
class TBoardRecorder;

// A list of record parts in which removal leaves an empty slot, so that a pass going by index
// survives listeners that leave during the pass; the passes drop the empty slots afterwards.
class TRecordPartList {
public:
    // Fills the first empty slot, else appends; a part already listed is not added again.
    void Add(TObj& part);
    void Remove(const TObj& part);
    void DropEmptySlots();
    void Clear() { slots_.clear(); }
    bool Contains(const TObj& part) const;
    bool HasEntries() const;
    std::size_t SlotCount() const { return slots_.size(); }
    TObj* At(std::size_t i) const { return i < slots_.size() ? slots_[i] : nullptr; }
    const std::vector<TObj*>& Slots() const { return slots_; }

private:
    std::vector<TObj*> slots_;
};

class TCommToKXLinkF final : public TChangeHub, public TRecorderHub, public TRunChangeHub {
public:
    static constexpr std::int32_t RequestUndoStep = 0x40000001;
    static constexpr std::int32_t RequestRedoStep = 0x40000002;
    static constexpr std::int32_t RequestGotoStep = 0x40000003;
    static constexpr std::int32_t RememberPosition = 0x40000004;
    static constexpr std::int32_t NoPointer = 9999;

    // `engine` is the drawing engine whose layers, snapshot and view the hub reads (may be null).
    explicit TCommToKXLinkF(TQzExeDM* engine);
    ~TCommToKXLinkF() override;
    TCommToKXLinkF(const TCommToKXLinkF&) = delete;
    TCommToKXLinkF& operator=(const TCommToKXLinkF&) = delete;

    TQzExeDM* Engine() const { return engine_; }
    // The board recording of the record button.
    TBoardRecorder& BoardRecorder() const { return *boardRecording_; }
    // The board settings the capture hooks read (off without a drawing engine).
    bool RecordsPointer() const;
    bool RecordsSound() const;
    bool RecordsRelativeMoves() const;

    // --- change entries ---
    bool Exists() override { return true; }
    TObj* UndoPart() override { return undoPart_.get(); }
    TRecObjData& UndoRecorder() const;
    void ForgetObj(TObj& part) override;
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void* oldValue,
                               std::int32_t page) override;
    void NotifyVariableChanged(TValData& value, TObj* source) override;
    void NotifyVariableQueued(TValData& value, TObj* source) override;
    void NotifyPlacementApplied(TObj& part, std::int32_t code, const void* oldValue, TObj* source) override;
    void NotifyTextCommand(TObj& part, std::int32_t code, const std::string& text, TObj* source,
                           std::int32_t page, const std::string& before) override;
    void NotifyLayerDrawn(std::int32_t page, const IntRect* rect, TObj* source, std::int32_t flags) override;
    void NotifyViewChanged(const IntRect& zoom, std::int32_t viewWidth, std::int32_t viewHeight, TObj* source,
                           const IntRect& oldZoom) override;
    void NotifyObjImageChanged(TObj& part, const TImg& image, std::int32_t page, TObj* source,
                               const TImg* oldImage) override;
    void NotifyObjVFileChanged(TObj& part, const std::string& suffix, TVFile& file, TObj* source) override;
    void NotifyObjVFileChanged(TObj& part, const std::string& fileName, TObj* source) override;
    void RecordObjInfoUndo(TObj& part, TObj* source) override;
    void NotifyObjInfoChanged(TObj& part, TObj* source) override;
    void NotifyObjRenamed(const std::string& oldName, TObj& part, TObj* source) override;
    void RecordPageListUndo(TObj& board, std::int32_t from, std::int32_t to, TObj* source) override;
    void NotifyPageListChanged(TObj& board, std::int32_t from, std::int32_t to, TObj* source) override;
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj* source) override;
    void RecordConnectorUndo(TObj& part, TObj* source) override;
    void NotifyConnectorChanged(TObj& part, TObj* source) override;
    void RecordParentChildUndo(TObj& part, TObj* source) override;
    void NotifyParentChildChanged(TObj& part, TObj* source) override;
    void DetachFromUndoHistory(TObj& part) override;

    // --- listener lists and record parts ---
    void AddRecorder(TObj& recordPart);
    void RemoveRecorder(TObj& recordPart) override;
    void AddPlayer(TObj& recordPart) override;
    void RemovePlayer(TObj& recordPart) override;
    void ClearPlayers() override { players_.Clear(); }
    // The recorder list's slots followed by the player list's, empty slots included.
    std::vector<TObj*> ListRecordersAndPlayers() const;
    void AddRelativeListener(TObj& recordPart);
    void RemoveRelativeListener(TObj& recordPart) override;
    // What a recorder asks of the hub: its recording and its playback.
    void StartRecording(TRecObjData& recorder, TObj* base) override;
    void EndRecording(TRecObjData& recorder) override;
    void RemoveSoundChildren(TRecObjData& recorder, bool remove, TObj* sender) override;
    void StartPlayback(TRecObjData& recorder) override;
    void RequestStop(TRecObjData& recorder) override;
    void StopPlayback(TRecObjData& recorder) override;
    const TRecordPartList& Recorders() const { return recorders_; }
    const TRecordPartList& Players() const { return players_; }
    void StopAllRecorders() override;
    void StopRecordersIn(TObj& part, const std::string& name) override;
    bool StopAllPlayers() override;
    void StopPlayersInside(TObj& part) override;
    void StopPlayersHiddenByPage(TObj& part, std::int32_t page) override;
    void SuspendPlayersForExport(bool begin) override;
    // What the run engine asks of the hub beyond the part tree's entries.
    void StopInnerRecordings(TObj& part) override { StopPlayersInside(part); }
    void OnPageChanged(std::int32_t leftPage) override;
    void OnPartContentsReceived(std::int32_t /*value*/) override {}
    void Tick() override;
    void DrawPlayersInRect(TImg& image, const IntRect& rect) override;
    void DrawPlayersToFrame(TImg& image) override;

    // --- undo requests (CommToKXLinkUndo.cpp) ---
    void RequestUndo() override { request_ = RequestUndoStep; }
    void RequestRedo() override { request_ = RequestRedoStep; }
    void RequestGoto(std::int32_t value) override;
    std::int32_t PendingRequest() override { return request_; }
    void DispatchUndoRequest() override;
    void EndUndoStep() override;
    std::int32_t GetUndoPosition() override;
    std::uint64_t ChangeCount() override;
    void ClearUndoHistory() override;
    std::int32_t RememberedPosition() const { return rememberedPosition_; }
    std::int32_t GotoOffset() const { return gotoOffset_; }

    // --- who and where (public for the capture and apply units) ---
    // The board shown in the main window, and the board the run engine runs.
    static TObj* ShownBoard();
    static TObj* RunBoard();
    static bool OnShownBoard(const TObj& part);
    static bool OnRunBoard(const TObj& part);
    // The send recorder while sharing is on, else null.
    static TRecObjData* SendRecorder();
    // A change the local user made; none while the history steps, so that a change an undo step
    // causes without naming its source never enters the history it is being applied from.
    bool IsLocal(const TObj* source) const { return source == nullptr && !stepping_; }
    bool IsLocalOrUndo(const TObj* source) const { return !source || source == undoPart_.get(); }
    static bool IsNotReceived(const TObj* source);
    static bool IsNotMachine(const TObj* source);

    // Pointer tracking state.
    std::int32_t LastPointerX = NoPointer;
    std::int32_t LastPointerY = NoPointer;
    std::int32_t LastPointerLook = -1;

private:
    void TrackPointer();
    void ResetPointerTracking();
    // Calls `hook` for every listed recorder, then drops the empty slots.
    template <typename Hook>
    void ForEachRecorder(Hook&& hook);

    // Starts the board recording's waiting recorder on a local change.
    void StartWaitingRecorder(const TObj* source);

    TQzExeDM* engine_;
    std::unique_ptr<TBoardRecorder> boardRecording_;
    TRecordPartList recorders_;
    TRecordPartList players_;
    std::unique_ptr<TObj> undoPart_;
    std::int32_t request_ = NoRequest;
    std::int32_t rememberedPosition_ = 0;
    std::int32_t gotoOffset_ = 0;
    bool stepping_ = false;
    // The player list set aside while an export runs.
    std::unique_ptr<TRecordPartList> savedPlayers_;
};

// The hub while it exists.
extern TCommToKXLinkF* CommToKXLinkF;

// The recorder of a record part; null for none and for other parts.
TRecObjData* RecorderOfPart(TObj* part);

}  // namespace tallisk
