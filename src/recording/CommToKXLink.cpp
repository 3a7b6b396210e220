/*
 * Receives reports of changes to parts, variables, drawings, pages and the view, and hands them on
 * to linked machines, the undo history, the active record parts and the page list. The `source`
 * argument names the part that caused a change and decides which of these receive it, so that a
 * received change is not sent out again. Undo steps are stored either inside a notify call that is
 * given the old value, or by a separate Record...Undo call made beforehand. Two slot lists hold
 * the recorders and players now active; the tick advances playback first, then the board recorder,
 * and samples the pointer last.
 */
#include "recording/CommToKXLink.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/BoardRecording.h"
#include "recording/RecCapture.h"
#include "recording/RecHistory.h"
#include "recording/RecObjData.h"
#include "recording/RecPlayback.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

// Set by the constructor and cleared by the destructor, so it is null while no link exists.
TCommToKXLinkF* CommToKXLinkF = nullptr;

namespace {

// Property codes that the notify methods below treat separately; the three page codes are kept
// from record parts on the recording board while the run board changes page.
constexpr std::int32_t kPageCode = 1;
constexpr std::int32_t kPageIdCode = 103;
constexpr std::int32_t kPageIdNextCode = 131;
constexpr std::int32_t kSpeedCode = 150;
constexpr std::int32_t kConnectorCode = 104;

// Run start, step, second and date, and the run speed never reach recording parts.
bool IsRunClockCode(std::int32_t code) { return (code >= 26 && code <= 29) || code == kSpeedCode; }

// Expresses a rectangle as shares of the view, so it no longer depends on window size: left 100
// and right 300 in a width of 400 become 0.25 and 0.75. Both sizes must be above zero;
// NotifyViewChanged checks that first.
TViewFractions Fractions(const IntRect& r, std::int32_t width, std::int32_t height) {
    const double w = width, h = height;
    return {r.left / w, r.top / h, r.right / w, r.bottom / h};
}

}  // namespace

// --- the record part lists ---

void TRecordPartList::Add(TObj& part) {
    // A part is listed once at most. An emptied slot is filled before the list grows, so the slot
    // order need not be the order of adding.
    if (Contains(part)) return;
    auto empty = std::find(slots_.begin(), slots_.end(), nullptr);
    if (empty != slots_.end())
        *empty = &part;
    else
        slots_.push_back(&part);
}

void TRecordPartList::Remove(const TObj& part) {
    // The slot is emptied, not erased, so that a loop by index over the list keeps its place when
    // a part removes itself during a callback.
    for (TObj*& slot : slots_)
        if (slot == &part) slot = nullptr;
}

// Moves later entries forward, so it belongs after a loop over the slots, not inside one.
void TRecordPartList::DropEmptySlots() { std::erase(slots_, nullptr); }

bool TRecordPartList::Contains(const TObj& part) const {
    return std::find(slots_.begin(), slots_.end(), &part) != slots_.end();
}

// Emptied slots do not count: a list of nulls only has no entries.
bool TRecordPartList::HasEntries() const {
    return std::any_of(slots_.begin(), slots_.end(), [](TObj* p) { return p != nullptr; });
}

// Accepts null, so an emptied slot can be passed in directly and comes back as null.
TRecObjData* RecorderOfPart(TObj* part) { return part ? RecorderOf(*part) : nullptr; }

// --- life ---

TCommToKXLinkF::TCommToKXLinkF(TQzExeDM* engine)
    : engine_(engine), boardRecording_(std::make_unique<TBoardRecorder>(*this)) {
    undoPart_ = std::make_unique<TObj>(nullptr, "Undo", KindRecording, -1);
    // UndoRecorder dereferences the result without a check, so the undo part must have its
    // recorder data from here on.
    if (!RecorderOfPart(undoPart_.get())) undoPart_->KindData = std::make_unique<TRecObjData>(*undoPart_);
    CommToKXLinkF = this;
}

TCommToKXLinkF::~TCommToKXLinkF() {
    // The recording board's segment parts leave the lists as they go.
    boardRecording_.reset();
    recorders_.Clear();
    players_.Clear();
    savedPlayers_.reset();
    undoPart_.reset();
    // A link created later may already have taken over the global pointer; it is then left alone.
    if (CommToKXLinkF == this) CommToKXLinkF = nullptr;
}

// The board's own settings decide; the settings dialog edits them in place.
bool TCommToKXLinkF::RecordsPointer() const { return engine_ && engine_->Settings.RecPointer; }
bool TCommToKXLinkF::RecordsSound() const { return engine_ && engine_->Settings.RecSound; }
bool TCommToKXLinkF::RecordsRelativeMoves() const { return engine_ && engine_->Settings.RecMoves; }

TRecObjData& TCommToKXLinkF::UndoRecorder() const { return *RecorderOfPart(undoPart_.get()); }

// --- who and where ---

TObj* TCommToKXLinkF::ShownBoard() { return MainWindowServices().OpenBoard(); }
TObj* TCommToKXLinkF::RunBoard() { return SimMainServices().CurrentPart(); }

bool TCommToKXLinkF::OnShownBoard(const TObj& part) {
    TObj* shown = ShownBoard();
    return shown && part.Root == shown;
}

bool TCommToKXLinkF::OnRunBoard(const TObj& part) {
    TObj* run = RunBoard();
    return run && part.Root == run;
}

// Null while no board is shared, which is how the notify methods skip the sending step.
TRecObjData* TCommToKXLinkF::SendRecorder() {
    TRecordingNet& net = RecordingNet();
    if (!net.SharingActive()) return nullptr;
    return RecorderOfPart(net.SendRecorder());
}

// Keeps a change that arrived from a linked machine from being sent back out. A null source passes
// the test.
bool TCommToKXLinkF::IsNotReceived(const TObj* source) {
    return !source || source != NetServices().ReceiveRecorder();
}

// Tells changes made by the running machine, which carry its placeholder part as source, from the
// rest. Without a source or without ExecDM the answer is true.
bool TCommToKXLinkF::IsNotMachine(const TObj* source) {
    return !source || !ExecDM || source != ExecDM->PlaceholderPart.get();
}

template <typename Hook>
void TCommToKXLinkF::ForEachRecorder(Hook&& hook) {
    // Goes by index and reads the count anew at each step, because a hook may add or remove
    // recorders. Removed ones leave a null slot that is skipped here and dropped after the loop.
    for (std::size_t i = 0; i < recorders_.SlotCount(); ++i) {
        TObj* part = recorders_.At(i);
        if (TRecObjData* r = RecorderOfPart(part)) hook(*part, *r);
    }
    recorders_.DropEmptySlots();
}

// --- change entries ---

void TCommToKXLinkF::NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void* oldValue,
                                           std::int32_t page) {
    const bool shown = OnShownBoard(part);
    // A page change of a recording or exe part stays on this machine; its other changes are sent
    // as usual.
    if (TRecObjData* send = SendRecorder();
        send && IsLocalOrUndo(source) && shown &&
        !(code == kPageCode && (part.Kind == KindRecording || part.Kind == KindExe)))
        SendChange(*send, &part, nullptr, code, page);
    if (IsLocal(source) && shown) StoreChangeUndo(UndoRecorder(), part, code, oldValue);
    // Comes before the recorders are visited, so a recorder that this change sets going can also
    // take the change itself.
    StartWaitingRecorder(source);
    const bool runBoard = &part == RunBoard();
    ForEachRecorder([&](TObj& recordPart, TRecObjData& r) {
        // A change made by the running machine reaches only the record parts placed directly on
        // the changed part.
        if (recordPart.Parent != &part && !IsNotMachine(source)) return;
        // Record parts on the recording board do not take the run board's own page changes; those
        // on other boards still do.
        if (BoardRecording().RecordingBoard() && recordPart.Root == BoardRecording().RecordingBoard() &&
            runBoard && (code == kPageCode || code == kPageIdCode || code == kPageIdNextCode))
            return;
        // The clock codes 26 to 29 and the speed code 150 are filtered here only, so linked
        // machines and the undo history still get them.
        if (!IsRunClockCode(code)) RecordChange(r, &part, nullptr, code, oldValue, source);
    });
    if (PageListServices().Exists()) PageListServices().OnPropertyChanged(part, code);
}

// Variables travel with code 0 here and code 1 in NotifyVariableQueued, with the value in place of
// a part. A value without an owner is not sent but is still recorded, and no undo step is stored.
void TCommToKXLinkF::NotifyVariableChanged(TValData& value, TObj* source) {
    if (TRecObjData* send = SendRecorder();
        send && IsLocalOrUndo(source) && value.Owner && OnShownBoard(*value.Owner))
        SendChange(*send, nullptr, &value, 0, -1);
    StartWaitingRecorder(source);
    if (!IsNotMachine(source)) return;
    ForEachRecorder([&](TObj&, TRecObjData& r) { RecordChange(r, value.Owner, &value, 0, nullptr, source); });
}

void TCommToKXLinkF::NotifyVariableQueued(TValData& value, TObj* source) {
    if (TRecObjData* send = SendRecorder();
        send && IsLocalOrUndo(source) && value.Owner && OnShownBoard(*value.Owner))
        SendChange(*send, nullptr, &value, 1, -1);
    StartWaitingRecorder(source);
    // Unlike property changes, variable changes made by the running machine reach no recorder at
    // all, not even one on the owner.
    if (!IsNotMachine(source)) return;
    ForEachRecorder([&](TObj&, TRecObjData& r) { RecordChange(r, value.Owner, &value, 1, nullptr, source); });
}

// Serves the recorders alone: nothing is sent, no undo step is stored and no waiting recorder is
// started. Codes 26 to 29 are dropped, while the speed code passes, unlike in
// NotifyPropertyChanged.
void TCommToKXLinkF::NotifyPlacementApplied(TObj& part, std::int32_t code, const void* oldValue,
                                            TObj* source) {
    if (!IsNotMachine(source) || (code >= 26 && code <= 29)) return;
    ForEachRecorder([&](TObj&, TRecObjData& r) { RecordChange(r, &part, nullptr, code, oldValue, source); });
}

void TCommToKXLinkF::NotifyTextCommand(TObj& part, std::int32_t code, const std::string& text, TObj* source,
                                       std::int32_t page, const std::string& before) {
    const bool shown = OnShownBoard(part);
    if (TRecObjData* send = SendRecorder(); send && IsLocalOrUndo(source) && shown)
        SendTextCommand(*send, part, code, text, page);
    // The undo step takes the text from before the command, while linked machines get the new one.
    if (IsLocal(source) && shown) StoreTextCommandUndo(UndoRecorder(), part, code, before, page);
    // Record parts do not get text commands as entries. Instead the board recorder is told that
    // its copy of the part is out of date, and the cut rule is applied except for code 53.
    boardRecording_->InvalidateRecordingCopy(&part);
    if (code != 53) boardRecording_->ApplyCutRule(source);
}

void TCommToKXLinkF::NotifyLayerDrawn(std::int32_t page, const IntRect* rect, TObj* source,
                                      std::int32_t flags) {
    if (TRecObjData* send = SendRecorder(); send && IsLocalOrUndo(source)) SendDrawing(*send, rect, page);
    // Undo is stored before the recorders are visited and, unlike for property changes, does not
    // ask whether the shown board is concerned, since a drawing comes with a page and no part.
    if (IsLocal(source)) StoreDrawingUndo(UndoRecorder(), rect, page, source, flags);
    StartWaitingRecorder(source);
    if (IsNotMachine(source))
        ForEachRecorder([&](TObj&, TRecObjData& r) { RecordDrawing(r, rect, page, source); });
    if (PageListServices().Exists()) PageListServices().InvalidatePage(page);
}

void TCommToKXLinkF::NotifyViewChanged(const IntRect& zoom, std::int32_t viewWidth, std::int32_t viewHeight,
                                       TObj* source, const IntRect& oldZoom) {
    // Also protects the divisions in Fractions: a view of zero width or height ends here, before
    // anything is sent, stored or recorded.
    if (zoom.bottom > viewHeight || viewWidth <= 0 || viewHeight <= 0) return;
    const TViewFractions now = Fractions(zoom, viewWidth, viewHeight);
    // The old zoom is measured against the new view size too, since only one size is passed in;
    // equal fractions mean that the view did not move.
    const TViewFractions before = Fractions(oldZoom, viewWidth, viewHeight);
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source)) SendView(*send, now);
    // A view that shows what it showed (a new window size) is no step to take back.
    if (IsLocal(source) && before != now) StoreViewUndo(UndoRecorder(), before, now);
    StartWaitingRecorder(source);
    if (IsNotMachine(source)) ForEachRecorder([&](TObj&, TRecObjData& r) { RecordView(r, now, source); });
    if (PageListServices().Exists()) PageListServices().Relayout();
    MainWindowServices().RefreshCaptionAndMenu();
}

void TCommToKXLinkF::NotifyObjImageChanged(TObj& part, const TImg& image, std::int32_t page, TObj* source,
                                           const TImg* oldImage) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source))
        SendImage(*send, part, image, page);
    // Without the old image there is nothing to go back to, so no undo step is stored; sending and
    // the page list go ahead regardless.
    if (IsLocal(source) && oldImage) StoreImageUndo(UndoRecorder(), part, *oldImage, page);
    boardRecording_->InvalidateRecordingCopy(&part);
    if (PageListServices().Exists()) PageListServices().OnObjImageChanged(part, page);
    boardRecording_->ApplyCutRule(source);
}

// Stream changes are sent and shown in the page list but leave no undo step and do not trigger the
// cut rule.
void TCommToKXLinkF::NotifyObjVFileChanged(TObj& part, const std::string& suffix, TVFile& file,
                                           TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source))
        SendStream(*send, part, suffix, file);
    boardRecording_->InvalidateRecordingCopy(&part);
    if (PageListServices().Exists()) PageListServices().OnObjVFileChanged(part, suffix);
}

void TCommToKXLinkF::NotifyObjVFileChanged(TObj& part, const std::string& fileName, TObj* source) {
    TPFile* container = part.Root ? part.Root->PFile.get() : nullptr;
    // The last '!' starts the suffix and stays part of it: "Part!data" gives "!data". A name
    // without one, or a part whose root has no container, is ignored.
    const std::size_t bang = fileName.rfind('!');
    if (!container || bang == std::string::npos) return;
    TVFile file(container, fileName);
    NotifyObjVFileChanged(part, fileName.substr(bang), file, source);
}

// No old value is passed, so this must be called while the part still holds the settings that undo
// should bring back; NotifyObjInfoChanged follows after the change.
void TCommToKXLinkF::RecordObjInfoUndo(TObj& part, TObj* source) {
    if (IsLocal(source) && OnRunBoard(part)) StoreSettingsUndo(UndoRecorder(), part);
}

void TCommToKXLinkF::NotifyObjInfoChanged(TObj& part, TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source)) SendSettings(*send, part);
    boardRecording_->InvalidateRecordingCopy(&part);
}

void TCommToKXLinkF::NotifyObjRenamed(const std::string& oldName, TObj& part, TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source)) SendRename(*send, oldName, part);
    // Stored after the fact, unlike a settings undo, because the caller hands over the old name.
    if (IsLocal(source)) StoreRenameUndo(UndoRecorder(), oldName, part);
    boardRecording_->InvalidateRecordingCopy(&part);
}

// To be called before the pages change, as the undo step gets only the range and no old list;
// NotifyPageListChanged reports the result afterwards.
void TCommToKXLinkF::RecordPageListUndo(TObj& board, std::int32_t from, std::int32_t to, TObj* source) {
    if (IsLocal(source) && OnRunBoard(board)) StorePageListUndo(UndoRecorder(), board, from, to);
}

void TCommToKXLinkF::NotifyPageListChanged(TObj& board, std::int32_t from, std::int32_t to, TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source))
        SendPageList(*send, board, from, to);
    // The page list window follows the shown board only; a change to another board is still sent.
    if (PageListServices().Exists() && &board == ShownBoard())
        PageListServices().OnPageListChanged(board, from, to);
    MainWindowServices().RefreshCaptionAndMenu();
}

// An old part alone means removal, a new part alone means addition, and both together mean that
// one takes the other's place. A `page` of -1 concerns the part as a whole, other values a single
// page.
void TCommToKXLinkF::NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj* source) {
    if (oldPart && oldPart == newPart) {
        // The part stays the one it was: the undo history, the recorders and the players keep
        // naming it; only linked machines take its current state.
        if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source) && OnShownBoard(*newPart))
            SendPartReplaced(*send, oldPart, newPart, NoPage);
        boardRecording_->InvalidateRecordingCopy(newPart);
        return;
    }
    // An added part is activated only if it shows now: on the parent's current page, or with no
    // particular page given.
    if (newPart && newPart->Parent && !oldPart && (page == -1 || page == newPart->Parent->CurPage))
        if (SimMainF) SimMainF->ActivateObjectTree(newPart);
    if (oldPart) oldPart->GetPageId(0);
    if (newPart) newPart->GetPageId(0);
    // The page id of the change: the page of the parent it concerns.
    const auto parentPageId = [page](TObj* part) {
        // A part without a parent has no page to name. A negative page stands for the current one:
        // -1 with CurPage 2 asks for the id of page 2.
        if (!part->Parent) return NoPage;
        return part->Parent->GetPageId(page < 0 ? part->Parent->CurPage : page);
    };
    // Stays NoPage when one part replaces another, as only an addition or a removal concerns a
    // page of the parent.
    std::int32_t pageId = NoPage;
    if (oldPart && !newPart)
        pageId = parentPageId(oldPart);
    else if (newPart && !oldPart)
        pageId = parentPageId(newPart);
    // Must come before StorePartReplacedUndo, so that only the earlier steps are treated and not
    // the new step, which names the old part as well.
    if (oldPart) RenameInHistory(UndoRecorder(), *oldPart);
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source))
        SendPartReplaced(*send, oldPart, newPart, pageId);
    if (IsLocal(source)) StorePartReplacedUndo(UndoRecorder(), oldPart, newPart, pageId);
    boardRecording_->InvalidateRecordingCopy(oldPart);
    boardRecording_->InvalidateRecordingCopy(newPart);
    // Only a part that goes altogether is forgotten; one taken off a single page still exists.
    // Recorders let go of the part with everything inside it, players of the part itself.
    if (oldPart && page == -1) {
        ForEachRecorder([&](TObj&, TRecObjData& r) { r.ForgetPartTree(*oldPart); });
        for (std::size_t i = 0; i < players_.SlotCount(); ++i)
            if (TRecObjData* r = RecorderOfPart(players_.At(i))) r->ForgetPart(*oldPart);
        players_.DropEmptySlots();
    }
    // Lets running recorders take a part that did not exist when they made their start copy.
    if (newPart && page == -1)
        ForEachRecorder([&](TObj&, TRecObjData& r) { CopyIntoStartCopy(r, *newPart); });
    if (PageListServices().Exists()) PageListServices().OnObjReplaced(oldPart, newPart, page);
    MainWindowServices().RefreshCaptionAndMenu();
    // The cut rule goes first; the board recorder follows the new part only if that call returned
    // false.
    if (!boardRecording_->ApplyCutRule(source) && newPart) boardRecording_->FollowAddedPart(*newPart);
}

// Called before the connectors change, as the undo step is given no old state.
void TCommToKXLinkF::RecordConnectorUndo(TObj& part, TObj* source) {
    if (IsLocal(source) && OnRunBoard(part)) StoreConnectorsUndo(UndoRecorder(), part);
}

void TCommToKXLinkF::NotifyConnectorChanged(TObj& part, TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && OnRunBoard(part) && IsNotReceived(source))
        SendConnectors(*send, part);
    if (!IsNotMachine(source)) return;
    // Recorded under the connector code with a null old value; the state to go back to was stored
    // by RecordConnectorUndo.
    ForEachRecorder(
        [&](TObj&, TRecObjData& r) { RecordChange(r, &part, nullptr, kConnectorCode, nullptr, source); });
}

void TCommToKXLinkF::RecordParentChildUndo(TObj& part, TObj* source) {
    if (IsLocal(source) && OnRunBoard(part)) StoreParentChildUndo(UndoRecorder(), part);
}

// Only linked machines hear of this; the recorders get no entry and the page list is not told.
void TCommToKXLinkF::NotifyParentChildChanged(TObj& part, TObj* source) {
    if (TRecObjData* send = SendRecorder(); send && IsNotReceived(source)) SendParentChild(*send, part);
}

void TCommToKXLinkF::DetachFromUndoHistory(TObj& part) {
    // Does nothing once the undo part has been released in the destructor.
    if (undoPart_) RenameInHistory(UndoRecorder(), part);
}

// --- listener lists ---

void TCommToKXLinkF::AddRecorder(TObj& recordPart) {
    recorders_.Add(recordPart);
    // The next TrackPointer then compares with "no pointer" instead of the last position, so a
    // recorder that has just joined gets the pointer's place even if the mouse rests.
    ResetPointerTracking();
}

void TCommToKXLinkF::RemoveRecorder(TObj& recordPart) { recorders_.Remove(recordPart); }
void TCommToKXLinkF::AddPlayer(TObj& recordPart) { players_.Add(recordPart); }
void TCommToKXLinkF::RemovePlayer(TObj& recordPart) { players_.Remove(recordPart); }

// Returns a copy with the recorders first. It may hold nulls from emptied slots, so callers must
// check the entries.
std::vector<TObj*> TCommToKXLinkF::ListRecordersAndPlayers() const {
    std::vector<TObj*> list = recorders_.Slots();
    list.insert(list.end(), players_.Slots().begin(), players_.Slots().end());
    return list;
}

// Reaches only the recorders active at this moment; one added later starts without this listener.
// The list is created on first use, and a part already in it is not added twice.
void TCommToKXLinkF::AddRelativeListener(TObj& recordPart) {
    for (TObj* part : recorders_.Slots()) {
        TRecObjData* r = RecorderOfPart(part);
        if (!r) continue;
        if (!r->relativeListeners) r->relativeListeners.emplace();
        auto& list = *r->relativeListeners;
        if (std::find(list.begin(), list.end(), &recordPart) == list.end()) list.push_back(&recordPart);
    }
}

void TCommToKXLinkF::RemoveRelativeListener(TObj& recordPart) {
    for (TObj* part : recorders_.Slots())
        if (TRecObjData* r = RecorderOfPart(part); r && r->relativeListeners)
            std::erase(*r->relativeListeners, &recordPart);
}

// Stops the players as well, despite its name. The index loops allow for a Stop() that takes its
// own part off the list; whatever is left is cleared at the end.
void TCommToKXLinkF::StopAllRecorders() {
    for (std::size_t i = 0; i < recorders_.SlotCount(); ++i)
        if (TObj* part = recorders_.At(i); part && part->KindData) part->KindData->Stop();
    for (std::size_t i = 0; i < players_.SlotCount(); ++i)
        if (TObj* part = players_.At(i); part && part->KindData) part->KindData->Stop();
    recorders_.Clear();
    players_.Clear();
}

void TCommToKXLinkF::StopRecordersIn(TObj& part, const std::string& /*name*/) {
    // Gathered first and ended afterwards, so that EndRecording may change the recorder list
    // without upsetting the loop over it. Record parts on the recording board are left running.
    std::vector<TObj*> inside;
    for (TObj* r : recorders_.Slots())
        if (r && part.ContainsPart(r) &&
            (!BoardRecording().RecordingBoard() || r->Root != BoardRecording().RecordingBoard()))
            inside.push_back(r);
    for (TObj* r : inside)
        if (TRecObjData* rec = RecorderOfPart(r)) tallisk::EndRecording(*rec);
    recorders_.DropEmptySlots();
}

void TCommToKXLinkF::StartRecording(TRecObjData& recorder, TObj* base) {
    // The namespace is needed here and in the wrappers below: without it the name would find the
    // member itself, which would call itself without end.
    tallisk::StartRecording(recorder, base);
}
void TCommToKXLinkF::EndRecording(TRecObjData& recorder) { tallisk::EndRecording(recorder); }
void TCommToKXLinkF::RemoveSoundChildren(TRecObjData& recorder, bool remove, TObj* sender) {
    tallisk::RemoveSoundChildren(recorder, remove, sender);
}
void TCommToKXLinkF::StartPlayback(TRecObjData& recorder) { tallisk::StartPlayback(recorder); }
void TCommToKXLinkF::RequestStop(TRecObjData& recorder) { tallisk::RequestStop(recorder); }
void TCommToKXLinkF::StopPlayback(TRecObjData& recorder) { tallisk::StopPlayback(recorder); }

// The result tells whether there was anything to stop; with only empty slots it is false and
// nothing changes.
bool TCommToKXLinkF::StopAllPlayers() {
    if (!players_.HasEntries()) return false;
    for (std::size_t i = players_.SlotCount(); i-- > 0;)
        if (TObj* part = players_.At(i); part && part->KindData) part->KindData->Stop();
    players_.DropEmptySlots();
    return true;
}

void TCommToKXLinkF::StopPlayersInside(TObj& part) {
    // While the part's own animation runs, the players inside it go on.
    if (part.Settings.AnimRunning()) return;
    for (std::size_t i = 0; i < players_.SlotCount(); ++i) {
        TObj* player = players_.At(i);
        // The part itself is left out, so a player does not stop itself when its own insides are
        // cleared.
        if (player && player != &part && part.ContainsPart(player) && player->KindData)
            player->KindData->Stop();
    }
    players_.DropEmptySlots();
}

// Looks at direct children only; a player deeper down is not stopped here even if its container is
// hidden on that page.
void TCommToKXLinkF::StopPlayersHiddenByPage(TObj& part, std::int32_t page) {
    for (std::size_t i = players_.SlotCount(); i-- > 0;) {
        TObj* player = players_.At(i);
        if (player && player->Parent == &part && !part.ShowsAtPagePos(player, page) && player->KindData)
            player->KindData->Stop();
    }
    players_.DropEmptySlots();
}

void TCommToKXLinkF::OnPageChanged(std::int32_t leftPage) {
    // The next segment starts on the page now shown; the one ending keeps the page it was made on.
    boardRecording_->OnPageChanged(leftPage);
    // The page list marks the page now shown; the caption shows the new page number.
    if (TObj* board = ShownBoard(); board && PageListServices().Exists())
        PageListServices().OnCurrentPageChanged(board->CurPage);
    MainWindowServices().RequestTitleRefresh();
}

void TCommToKXLinkF::SuspendPlayersForExport(bool begin) {
    // Begin and end must alternate. A second begin would overwrite the saved players and an end
    // without a begin would have none to restore, so both show an error and change nothing.
    if (begin == (savedPlayers_ != nullptr)) {
        ShowErrorBox("ExecForAVIStartStop");
        return;
    }
    if (begin) {
        // Moving the list away leaves Tick and the drawing methods with no players during the
        // export, without stopping them.
        savedPlayers_ = std::make_unique<TRecordPartList>(std::move(players_));
        players_ = TRecordPartList();
        // A board recording written as a movie or GIF shows what the board showed when the
        // recording began; any other export the whole board.
        if (SimMainF) {
            const std::array<double, 4> view = boardRecording_->Saving() ? boardRecording_->StartView()
                                                                         : std::array<double, 4>{0, 0, 1, 1};
            SimMainF->SetExportView(view[0], view[1], view[2], view[3]);
        }
    } else {
        // Replaces the list in use, so players added during the export are dropped from it without
        // a Stop().
        players_ = std::move(*savedPlayers_);
        savedPlayers_.reset();
    }
}

// Clears references to a part from the active recorders and players, the send and receive
// recorders, the board recorder and the undo history, so that none of them goes on using it once
// it is gone.
void TCommToKXLinkF::ForgetObj(TObj& part) {
    for (std::size_t i = 0; i < recorders_.SlotCount(); ++i) {
        if (TRecObjData* r = RecorderOfPart(recorders_.At(i))) {
            r->ForgetPartTree(part);
            r->ForgetPartInTables(part);
        }
    }
    for (std::size_t i = 0; i < players_.SlotCount(); ++i) {
        if (TRecObjData* r = RecorderOfPart(players_.At(i))) {
            r->ForgetPart(part);
            r->ForgetPartInTables(part);
        }
    }
    if (NetServices().Exists()) {
        if (TRecObjData* r = RecorderOfPart(RecordingNet().SendRecorder())) r->ForgetPartInTables(part);
        if (TRecObjData* r = RecorderOfPart(NetServices().ReceiveRecorder())) r->ForgetPartInTables(part);
    }
    // The null checks here and on the undo part cover a call that comes while the destructor has
    // already released them.
    if (boardRecording_) boardRecording_->ForgetPart(part);
    if (undoPart_) UndoRecorder().ForgetPartInTables(part);
}

// --- the run tick ---

void TCommToKXLinkF::Tick() {
    // Runs from the last slot down, so a player appended during this pass waits for the next tick.
    // Players that end leave empty slots, dropped after the loop.
    for (std::size_t i = players_.SlotCount(); i-- > 0;)
        if (TRecObjData* r = RecorderOfPart(players_.At(i))) PlaybackTick(*r);
    players_.DropEmptySlots();
    boardRecording_->Tick();
    TrackPointer();
}

// Only a change without a source starts a waiting recorder; one caused by a part, such as a
// playing recording, does not.
void TCommToKXLinkF::StartWaitingRecorder(const TObj* source) {
    if (!source) boardRecording_->StartWaitingRecorder();
}

void TCommToKXLinkF::ResetPointerTracking() {
    LastPointerX = NoPointer;
    LastPointerY = NoPointer;
    LastPointerLook = -1;
}

void TCommToKXLinkF::TrackPointer() {
    // The pointer goes to the recordings that keep it and to the peers of a shared board.
    TRecObjData* send = SendRecorder();
    // Tracking runs for either purpose: a shared board needs the pointer even when the recording
    // setting is off.
    if ((!RecordsPointer() && !send) || !engine_ || !engine_->ViewImage) return;
    TObj* shown = ShownBoard();
    if (!shown) return;
    // Kept when the pointer is outside the window, so leaving the board is passed on like a move.
    std::int32_t px = NoPointer, py = NoPointer;
    std::int32_t x = 0, y = 0;
    const TImg& view = *engine_->ViewImage;
    const IntRect& zoom = engine_->ViewRect;
    if (MainWindowServices().CursorInClient(x, y) && view.Width > 0 && view.Height > 0 && zoom.Width() > 0 &&
        zoom.Height() > 0) {
        // Window pixels per image pixel: a view 800 wide showing a zoom 400 wide gives 2.
        const double sx = static_cast<double>(view.Width) / zoom.Width();
        const double sy = static_cast<double>(view.Height) / zoom.Height();
        const double bw = shown->Width, bh = shown->Height;
        // Board X counts from the middle: with a view of 800, a zoom from 0 to 400 and a board of
        // 1600, window x 400 is image x 200, board 400 from the left edge, and so -400.
        px = static_cast<std::int32_t>(
            std::trunc((x / sx + zoom.left) * bw / view.Width - std::trunc(bw / 2)));
        // Y is turned round, as board Y grows upwards while window y grows downwards.
        py = static_cast<std::int32_t>(
            std::trunc(std::trunc(bh / 2) - (y / sy + zoom.top) * bh / view.Height));
    }
    const std::int32_t look = CursorDM ? CursorDM->CurrentCursorKind() : 0;
    if (look != LastPointerLook) {
        LastPointerLook = look;
        // An X of -16100 marks the entry as a pointer look, with the look in place of Y. It goes
        // to the recorders only, not to linked machines.
        ForEachRecorder([&](TObj&, TRecObjData& r) { RecordPointer(r, *shown, -16100, look); });
    }
    // Small moves add up, because the last position changes only when one is passed on: from 10, a
    // move to 12 is skipped, and 13 then counts as 3.
    if (std::abs(px - LastPointerX) >= 3 || std::abs(py - LastPointerY) >= 3) {
        LastPointerX = px;
        LastPointerY = py;
        ForEachRecorder([&](TObj&, TRecObjData& r) { RecordPointer(r, *shown, px, py); });
        if (send) SendPointer(*send, *shown, px, py);
    }
}

// Draws the pointers of the players and, on top, those of the linked machines.
void TCommToKXLinkF::DrawPlayersInRect(TImg& image, const IntRect& rect) {
    for (TObj* part : players_.Slots())
        if (TRecObjData* r = RecorderOfPart(part)) DrawPointerInRect(*r, image, rect);
    RecordingNet().DrawRemotePointers(image, rect);
}

// Unlike DrawPlayersInRect, leaves out the pointers of linked machines, so a frame holds only what
// the players show.
void TCommToKXLinkF::DrawPlayersToFrame(TImg& image) {
    for (TObj* part : players_.Slots())
        if (TRecObjData* r = RecorderOfPart(part)) DrawPointerToFrame(*r, image);
}

}  // namespace tallisk
