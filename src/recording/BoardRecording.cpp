/*
 * Records the shown board as a row of segments, with one page of the hidden board in board_ for
 * each. Starting a recording only builds that board and sets pending_; the next Tick fills a page
 * from the shown board and makes the record part armed_. A page switch, a change that cannot be
 * replayed or a limit finishes armed_ and sets pending_ again, so the next segment begins on a
 * tick and not inside the change that caused the cut. segments_ and pageIds_ grow together, and
 * entry k belongs to page k of the hidden board.
 */
#include "recording/BoardRecording.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/BoardRecordingRules.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

constexpr const char* kSegmentComment = "記録ﾎﾞﾀﾝによって作成された記録部品です。";

bool IsImageBoard(const TObj& part) { return IsImageKind(part.Kind); }

// The part whose parent is the root: what the recording board keeps a copy of.
TObj* TopLevel(TObj* part) {
    while (part && part->Parent && part->Parent->Parent) part = part->Parent;
    // For root > A > B, both A and B give A; the root itself and a null part give null.
    return part && part->Parent ? part : nullptr;
}

// The names of the part's own plain variables.
std::set<std::string> VariableNames(const TObj& part) {
    std::set<std::string> names;
    // VarList holds pairs, a name item followed by its value item; the bound i + 1 leaves out a
    // last name that has no partner.
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2)
        if (IsOwnPlainVariable(part.VarList[i].Code)) names.insert(part.VarList[i].Text);
    return names;
}

}  // namespace

// Gives the variables that reached target after `before` was taken the values they have in source.
// Names in `before` are skipped, so their values stay as they were.
void CopyNewVariableValues(TObj& target, TObj& source, const std::set<std::string>& before) {
    for (std::size_t i = 0; i + 1 < target.VarList.size(); i += 2) {
        const TVarItem& entry = target.VarList[i];
        if (!IsOwnPlainVariable(entry.Code) || before.contains(entry.Text)) continue;
        TValData* into = target.VarList[i + 1].Value;
        TValData* from = TRecObjData::FindVariable(source, entry.Text);
        if (into && from) into->AssignFrom(*from, 0);
    }
}

// Moves the recorder's tables from the shown board's parts to their copies. It must run before
// WriteRecordText, which otherwise would work on entries still pointing at the shown board. An
// entry whose part has no LinkedCopy stays unchanged.
void RetargetTablesToCopies(TRecObjData& r) {
    // A copy's path as the recorder names parts: the root copy is the recorded board itself.
    const auto pathOf = [&r](const TObj& copy) { return copy.Parent ? r.TablePath(copy) : std::string(); };
    for (TRecPartEntry& entry : r.objectTable) {
        if (!entry.part || !entry.part->LinkedCopy) continue;
        TObj& copy = *entry.part->LinkedCopy;
        entry.path = pathOf(copy);
        entry.part = &copy;
        entry.missing = false;
    }
    for (TRecVariableEntry& entry : r.variableTable) {
        if (!entry.variable || !entry.variable->Owner || !entry.variable->Owner->LinkedCopy) continue;
        TObj& copy = *entry.variable->Owner->LinkedCopy;
        // The copy has a variable object of its own, found by name; if there is none, the entry
        // keeps its path and target.
        TValData* same = TRecObjData::FindVariable(copy, entry.variable->GetName());
        if (!same) continue;
        // For a variable of the board itself the part path is empty, so x is entered as "/x".
        entry.path = pathOf(copy) + "/" + entry.variable->GetName();
        entry.variable = same;
    }
}

TBoardRecorder::TBoardRecorder(TCommToKXLinkF& hub) : hub_(hub) {}

// armed_ points into the tree that board_ owns. It is cleared before the members are destroyed, so
// a ForgetPart call during that time finds no recorder.
TBoardRecorder::~TBoardRecorder() { armed_ = nullptr; }

void TBoardRecorder::RedrawButton(std::int32_t value) {
    if (TQzExeDM* engine = hub_.Engine()) engine->DrawRecButton(value, true);
}

// --- the record button ---

void TBoardRecorder::StartBoardRecording() {
    // A clock_ of 0 or more means a recording runs, so a second start is ignored.
    if (clock_ >= 0 || !TCommToKXLinkF::ShownBoard()) return;
    clock_ = 0;
    if (TQzExeDM* engine = hub_.Engine()) engine->FlushLayers();
    BeginBoardRecording();
    RedrawButton(-2);
}

void TBoardRecorder::StopBoardRecording() {
    // After a failed save clock_ is not set to -1 here, so the recording still counts as running
    // and can be stopped again.
    if (!EndBoardRecording()) return;
    clock_ = -1;
    RedrawButton(-1);
}

// --- the segments ---

void TBoardRecorder::BeginBoardRecording() {
    TObj* shown = TCommToKXLinkF::ShownBoard();
    if (board_ || !shown) return;
    hub_.LastPointerX = hub_.LastPointerY = TCommToKXLinkF::NoPointer;
    hub_.LastPointerLook = -1;
    if (TQzExeDM* engine = hub_.Engine()) {
        engine->StoreZoomFraction(nullptr);
        if (engine->ViewWidth > 0 && engine->ViewHeight > 0) {
            // The visible part is kept as fractions of the view size: left 200 in a view 800 wide
            // gives 0.25.
            const double w = engine->ViewWidth, h = engine->ViewHeight;
            const IntRect& v = engine->ViewRect;
            startView_ = {v.left / w, v.top / h, v.right / w, v.bottom / h};
        }
    }
    RecordingMedia().ResetClock();
    startTime_ = CurrentExportTime();
    board_ = std::make_unique<TObj>(nullptr, shown->Name, KindImage, -1);
    segments_.clear();
    pageIds_.clear();
    RecordingMedia().BeginSoundPart(*board_);
    board_->SetSize(shown->Width, shown->Height, nullptr);
    board_->ExprSource = shown->ExprSource;
    ProgServices().CompileObject(*board_, false);
    board_->Settings.DispAnim() = 0;
    board_->Settings.AnimCount() = 1;
    board_->Settings.StepAnim() = 0;
    board_->Settings.DragByte() = 4;
    board_->Settings.MouseByte() |= 1;
    board_->SetPageTime(0, 100);
    // Links the two roots; FollowAddedPart and RetargetTablesToCopies find the hidden board
    // through this link.
    shown->SetLinkedCopy(board_.get());
    // Alpha 0 marks a board without any segment; StartRecordingSegment then uses the existing page
    // 0 and does not add one.
    board_->Alpha = 0;
    pending_ = true;
}

// Prepares the next page of the hidden board and a record part on it. The page is made current
// first, because the steps after it write to the board's CurPage.
void TBoardRecorder::StartRecordingSegment() {
    TObj* shown = TCommToKXLinkF::ShownBoard();
    if (!board_ || !shown) return;
    TObj& rb = *board_;
    // clock_ is -1 if the board was begun without StartBoardRecording; the segment then counts
    // from 0.
    segmentStartClock_ = std::max(clock_, 0);
    segmentStartPage_ = shown->CurPage;
    if (rb.Alpha == 0) {
        rb.Alpha = 255;
    } else {
        // A further segment gets a page at the end that takes over the last page's time and
        // effect; the time is replaced when the segment is cut.
        const std::int32_t last = rb.PageCount() - 1;
        const std::int32_t time = rb.PageTimes && !rb.PageTimes->empty() ? rb.PageTimes->back() : 100;
        const std::int32_t effect = rb.PageEffects && !rb.PageEffects->empty() ? rb.PageEffects->back() : 0;
        rb.InsertPage(last + 1, "", -1);
        rb.AssignPageIds();
        rb.SetPageTime(last + 1, time);
        if (rb.PageEffects) rb.PageEffects->back() = effect;
        rb.SetPagePos(last + 1);
    }
    // The pen layer as the segment begins; the shown board's own layer keeps its unsaved mark.
    if (TQzExeDM* engine = hub_.Engine()) {
        if (TQzDrawDataCache* layer = engine->SelectPageLayer(); layer && rb.PFile) {
            const bool dirty = layer->Dirty;
            // The stream is named by page, "DrawData.2" for the third segment, which is also the
            // index RestoreSegmentLayer is given.
            TVFile stream(rb.PFile.get(), "DrawData." + std::to_string(rb.CurPage));
            layer->WriteTo(stream);
            layer->Dirty = dirty;
        }
    }
    if (IsImageBoard(*shown)) CopyShownBackground(*shown, shown->CurPage);
    // Taken before the parts are copied, since copying may add variables to the board and only
    // those new ones are to be filled.
    const std::set<std::string> before = VariableNames(rb);
    CopyPartsOfPage(*shown);
    CopyNewVariableValues(rb, *shown, before);
    // Needs the copies of both ends of a link, so it follows the copying of all parts.
    LinkCopiedConnectors(*shown);
    MakeSegmentPart();
    TRecObjData* recorder = RecorderOf(*armed_);
    // Must be read before the push below: the first segment finds the list empty and waits for
    // StartArmed, later ones record at once.
    started_ = !segments_.empty();
    if (started_ && recorder) StartRecording(*recorder, shown);
    segments_.push_back(armed_);
    pageIds_.push_back(shown->GetPageId(shown->CurPage));
    RedrawButton(clock_);
}

void TBoardRecorder::CopyShownBackground(TObj& shown, std::int32_t page) {
    if (!shown.KindData || !board_->KindData) return;
    if (std::unique_ptr<TImg> image = shown.KindData->ReadPageImage(page, shown.Width, shown.Height))
        board_->KindData->SetPageImage(board_->CurPage, *image, nullptr);
}

void TBoardRecorder::CopyPartsOfPage(TObj& shown) {
    // The parts are collected first, so the loop that syncs does not walk Children while copies
    // are made.
    std::vector<TObj*> onPage;
    for (const auto& child : shown.Children)
        if (child->FindPlacement(shown.CurPage)) onPage.push_back(child.get());
    for (TObj* part : onPage) {
        const bool locked = part->Lock;
        // The lock is lifted only for the sync and then put back, so SyncLinkedCopy meets an
        // unlocked part.
        if (locked) TObj::SetLockFlag(*part, false);
        part->SyncLinkedCopy(board_.get());
        if (locked) TObj::SetLockFlag(*part, true);
    }
}

// Repeats the links of the page's parts between their copies. A copy is found by the path of its
// original, and a connector by its index: a link from connector 0 of A to connector 2 of B joins
// the same two connectors on the copies.
void TBoardRecorder::LinkCopiedConnectors(TObj& shown) {
    TObj& rb = *board_;
    const auto copyOf = [&rb](TObj& part) -> TObj* {
        const std::string path = part.GetPathBelowRoot();
        return path.empty() ? nullptr : rb.FindByPath(path.c_str());
    };
    for (const auto& child : shown.Children) {
        TObj& p = *child;
        if (!p.FindPlacement(shown.CurPage)) continue;
        for (std::size_t j = 0; j < p.Connectors.size(); ++j) {
            for (TConnector* d : p.Connectors[j]->Links) {
                if (!d || !d->Owner) continue;
                TObj* pc = copyOf(p);
                TObj* oc = copyOf(*d->Owner);
                if (!pc || !oc || pc->Connectors.size() <= j) continue;
                const auto& list = d->Owner->Connectors;
                const auto at =
                    std::find_if(list.begin(), list.end(), [d](const auto& c) { return c.get() == d; });
                const auto index = static_cast<std::size_t>(at - list.begin());
                // If d is not in its owner's list, index equals the list's size and is not used.
                if (at == list.end() || oc->Connectors.size() <= index) continue;
                pc->Connectors[j]->LinkTo(*oc->Connectors[index], nullptr);
            }
        }
    }
}

// Makes the record part under the first name free among the direct children of both boards, such
// as "$Rec2_0" on page 2. If all 10000 names are taken, the last one is used.
void TBoardRecorder::MakeSegmentPart() {
    TObj& rb = *board_;
    TObj* shown = TCommToKXLinkF::ShownBoard();
    const std::string prefix = "$Rec" + std::to_string(rb.CurPage) + "_";
    std::string name = prefix + "0";
    for (std::int32_t n = 0; n <= 9999; ++n) {
        name = prefix + std::to_string(n);
        const auto taken = [&name](TObj* part) {
            return part && std::any_of(part->Children.begin(), part->Children.end(),
                                       [&name](const auto& c) { return c->Name == name; });
        };
        if (!taken(shown) && !taken(&rb)) break;
    }
    auto* part = new TObj(&rb, name, KindRecording, rb.CurPage);
    part->Memo = kSegmentComment;
    part->Alpha = 255;
    part->SetY(std::trunc(-static_cast<double>(rb.Height) / 4));
    part->Settings.DragByte() = 4;
    part->Settings.MouseByte() = 1;
    armed_ = part;
}

// True only while the first segment waits, since later segments start with started_ set.
bool TBoardRecorder::IsRecordingArmed() { return armed_ && !started_; }

void TBoardRecorder::StartArmedRecording() { StartArmed(true); }

void TBoardRecorder::StartWaitingRecorder() { StartArmed(false); }

void TBoardRecorder::StartArmed(bool markOtherPage) {
    if (!armed_ || started_) return;
    TObj* shown = TCommToKXLinkF::ShownBoard();
    TRecObjData* recorder = RecorderOf(*armed_);
    if (!shown || !recorder) return;
    started_ = true;
    // Time counts from the first change, so the wait before it is not part of the recording.
    clock_ = 0;
    StartRecording(*recorder, shown);
    // Started on another page than the segment's: its relative moves have no start page.
    if (markOtherPage && !pageIds_.empty() && shown->GetPageId(shown->CurPage) != pageIds_.front())
        recorder->startPage = -1;
    RedrawButton(clock_);
}

// Finishes the armed part in a fixed order: recording ends, the tables move to the copies, then
// the text is written. armed_ keeps pointing to the finished part until the next segment replaces
// it.
void TBoardRecorder::CutRecordingSegment(TObj& board, std::int32_t page) {
    if (!board_ || !armed_) return;
    TObj& part = *armed_;
    if (TRecObjData* recorder = RecorderOf(part)) {
        if (recorder->recording) EndRecording(*recorder);
        part.Settings.DispAnim() = 1;
        RetargetTablesToCopies(*recorder);
        recorder->WriteRecordText();
    }
    // What the desktop or the camera showed behind the segment's page plays behind its recording.
    RecordingPageSnapshots().MakePageSnapshot(segmentStartPage_, board_.get());
    part.SetZOrder(-1, 100000, nullptr);
    if (IsImageBoard(board)) CopyShownBackground(board, page);
    // Clock steps become page time, with a minimum of 2 steps: from 500 to 750 gives 2500, and an
    // empty span gives 20.
    board_->SetPageTime(board_->CurPage, std::max(clock_ - segmentStartClock_, 2) * 10);
}

void TBoardRecorder::CutAndRequestNext() {
    if (TObj* shown = TCommToKXLinkF::ShownBoard()) CutRecordingSegment(*shown, shown->CurPage);
    pending_ = true;
}

bool TBoardRecorder::ApplyCutRule(const TObj* source) {
    if (source && source != hub_.UndoPart()) return false;
    // With no time passed since the segment began there is nothing to cut, and while pending_ is
    // set the cut has already been made; several changes before one tick thus make one cut.
    if (!board_ || !armed_ || !started_ || clock_ == segmentStartClock_ || pending_) return false;
    CutAndRequestNext();
    return true;
}

void TBoardRecorder::RequestSegmentCut(TObj& part, std::int32_t /*flag*/) {
    // Unlike ApplyCutRule this does not ask for started_; a request from the armed record part
    // itself is ignored.
    if (!board_ || &part == armed_ || clock_ == segmentStartClock_ || pending_) return;
    CutAndRequestNext();
    RedrawButton(clock_);
}

void TBoardRecorder::OnPageChanged(std::int32_t page) {
    if (!board_ || clock_ == segmentStartClock_ || pending_) return;
    TObj* shown = TCommToKXLinkF::ShownBoard();
    if (!shown) return;
    // A recorder still waiting is started before the cut. That sets clock_ to 0, so its page gets
    // the minimum time of 20.
    StartArmedRecording();
    CutRecordingSegment(*shown, page < 0 ? shown->CurPage : page);
    pending_ = true;
}

void TBoardRecorder::InvalidateRecordingCopy(TObj* part) {
    if (!board_ || !part) return;
    TObj* top = TopLevel(part);
    // Only the link is dropped here; the copy is not deleted, as pages already recorded may show
    // it.
    if (top && top->LinkedCopy) top->LinkedCopy->SetLinkedCopy(nullptr);
}

void TBoardRecorder::FollowAddedPart(TObj& part) {
    // The Root test keeps parts of the hidden board itself from being copied into it again.
    if (!board_ || !part.Parent || !part.Parent->LinkedCopy || part.Root == board_.get()) return;
    new TObj(part.Parent->LinkedCopy, part, true, -1);
}

void TBoardRecorder::Tick() {
    if (pending_) {
        // Cleared before the start, so a cut requested during it sets the flag anew and is seen by
        // the test below.
        pending_ = false;
        StartRecordingSegment();
    }
    if (!board_ || !armed_ || pending_) return;
    const TRecObjData* recorder = RecorderOf(*armed_);
    const std::int64_t entries = recorder ? static_cast<std::int64_t>(recorder->events.size()) : 0;
    if (SegmentLimitReached(clock_ - segmentStartClock_, entries, RunMainWindow().LeftButtonHeld()))
        CutAndRequestNext();
}

void TBoardRecorder::ForgetPart(TObj& part) {
    if (TRecObjData* recorder = armed_ ? RecorderOf(*armed_) : nullptr) recorder->ForgetPartInTables(part);
}

}  // namespace tallisk
