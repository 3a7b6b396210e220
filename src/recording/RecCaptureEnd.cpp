// Ending a recording: the final wait, the start-state header that puts every recorded part and
// variable back as it was when the recording started, and the compaction of the value blobs.
#include <algorithm>
#include <set>
#include <utility>

#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecModelGaps.h"
#include "recording/RecPlayback.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

using capture::Append;

// Picks the change codes that BuildStartHeader sets back. Events with other codes stay in the
// recording but get no header entry; the view, code 52, is put in front by EndRecording instead.
bool InStartHeader(std::int32_t code) {
    return (code >= 0 && code <= 15) || code == 54 || code == 104 || code == 131 ||
           (code >= 134 && code <= 136);
}

// Every part of the start copy with its path: "" for the copy, "name/" for a child, and so on.
void ListByPath(TObj& part, const std::string& path, std::vector<std::pair<std::string, TObj*>>& list) {
    // The path has to match the form of GetPathPrefix letter for letter, closing slash included,
    // because it is compared as a whole string.
    list.emplace_back(path, &part);
    for (const auto& child : part.Children) ListByPath(*child, path + child->Name + "/", list);
}

// A recorded part, its counterpart in the start copy (null when none has its path) and the codes
// recorded for it. The set yields each code once, in rising order, however often the part changed.
struct HeaderPart {
    TObj* part = nullptr;
    TObj* copy = nullptr;
    std::set<std::int32_t> codes;
};

constexpr int kPointerIconFirst = 25;  // arrow, pen, eraser, scissors: the cursor kinds 0..3
constexpr int kPointerLooks = 4;
constexpr std::int32_t kPointerSide = 48;
constexpr std::int32_t kPointerTipInset = 8;

// The part that shows the recorded pointer in playback: a page for each cursor kind the recording
// notes and an empty last page for a hidden pointer.  The icon's tip lies just above and left of
// the part's centre, where the recorded pointer stood.
void MakePointerPart(TObj& owner) {
    auto* pointer = new TObj(&owner, "$Pointer", KindImage, -1);
    for (int i = 0; i < kPointerLooks; ++i)
        pointer->InsertPage(pointer->PageCount(), "", pointer->NewPageId());
    // Pictures are centred on their own origin: the tip goes 8 up and left of it.
    const std::int32_t tip = -kPointerTipInset;
    // The page number equals the cursor kind. A page gets its filled picture even when no icon can
    // be had, so the numbering holds.
    for (int page = 0; page < kPointerLooks; ++page) {
        TImg icon(TCursorDM::ShareIconSize, TCursorDM::ShareIconSize);
        TImg look(kPointerSide, kPointerSide);
        look.Fill(0x00FFFFFFu);
        if (CursorDM && CursorDM->CopyShareIconKeyed(kPointerIconFirst + page, icon))
            icon.DrawOnto(look, {tip, tip, tip + icon.Width, tip + icon.Height}, 255);
        if (pointer->KindData) pointer->KindData->SetPageImage(page, look, nullptr);
    }
    pointer->SetSize(kPointerSide, kPointerSide, nullptr);
    pointer->SetX(0);
    // Half the pointer part's scaled side plus half the owner's height: at scale 1 with an owner
    // 100 high, 24 + 50 = 74. The size has to be set first, as Width enters the sum.
    pointer->SetY(pointer->GetScaleY() * pointer->Width * 0.5 + owner.Height / 2.0);
    pointer->Local = true;
    pointer->Clip = true;
}

}  // namespace

// Works in two passes: the events tell which parts and variables were touched, then their start
// values are read from the start copy and put before the first event. It must run while that copy
// still exists, and before CompactBlobs, since encoding a value can add a blob.
void BuildStartHeader(TRecObjData& r) {
    if (!r.startCopy || !r.base) return;
    std::vector<std::pair<std::string, TObj*>> copies;
    ListByPath(*r.startCopy, "", copies);
    const bool running = TCommToKXLinkF::OnRunBoard(r.Owner());
    // Finds a part's twin by path, measured from the base on a run board. A part that was added or
    // renamed since the start has no match and gives null.
    const auto counterpart = [&](TObj& part) -> TObj* {
        const std::string path = running ? part.GetPathPrefixFrom(r.base) : part.GetPathPrefix();
        for (const auto& [p, copy] : copies)
            if (p == path) return copy;
        return nullptr;
    };

    std::vector<HeaderPart> parts;
    std::vector<std::pair<TValData*, TValData*>> variables;
    bool drew = false;
    // Events are triples of target, code word and value; an incomplete triple at the end is
    // skipped.
    for (std::size_t i = 0; i + 2 < r.events.size(); i += 3) {
        const std::int32_t target = r.events[i];
        const std::int32_t codeWord = r.events[i + 1];
        // A wait names no part or variable, so it has nothing to set back.
        if (target == RecWaitTarget) continue;
        if (RecIsVariable(codeWord)) {
            TValData* variable = r.ResolveVariable(target);
            if (!variable || !variable->Owner) continue;
            if (std::any_of(variables.begin(), variables.end(), [&](auto& v) { return v.first == variable; }))
                continue;
            TObj* copy = counterpart(*variable->Owner);
            // A variable without a counterpart is noted too, with null, so that its later events
            // do not search again; it gets no header entry.
            variables.emplace_back(variable,
                                   copy ? TRecObjData::FindVariable(*copy, variable->GetName()) : nullptr);
            continue;
        }
        const std::int32_t code = RecCode(codeWord);
        // Noted before the part is resolved, so a stroke counts even if its target is gone.
        if (code == reccode::Drawing) drew = true;
        TObj* part = r.ResolvePart(target);
        if (!part || !InStartHeader(code) || (code == 14 && part->GetMouseMode() != 2)) continue;
        auto entry = std::find_if(parts.begin(), parts.end(), [&](auto& p) { return p.part == part; });
        if (entry == parts.end()) {
            parts.push_back({part, counterpart(*part), {}});
            // push_back can move the list, so the iterator is taken anew.
            entry = parts.end() - 1;
        }
        entry->codes.insert(code);
    }

    std::vector<std::int32_t> header;
    for (auto& [variable, copy] : variables) {
        if (!copy) continue;
        header.insert(header.end(), {r.VariableIndex(*variable), static_cast<std::int32_t>(RecVariableBit),
                                     EncodeVariable(r, *copy)});
    }
    // Passed as the reference of relative moves, so that a header entry is measured from 0 and not
    // from an earlier event.
    const double zero = 0;
    for (HeaderPart& p : parts) {
        // Codes 134 and 135 go in as a pair: a part with 3 and 134 recorded gets entries for 3,
        // 134 and 135.
        if (p.codes.count(134) && !p.codes.count(135)) p.codes.insert(135);
        if (p.codes.count(135) && !p.codes.count(134)) p.codes.insert(134);
        const std::int32_t index = r.PartIndex(*p.part);
        for (const std::int32_t code : p.codes) {
            std::int32_t value = 0;
            // Without a counterpart there is no start value, so the part's value of now is taken,
            // except for code 4, which is stored as 0.
            if (p.copy)
                value = EncodeProperty(r, *p.copy, code, nullptr, &zero);
            else
                value = code == 4 ? RecImmediateWord(0) : EncodeProperty(r, *p.part, code, nullptr, &zero);
            header.insert(header.end(), {index, RecHeaderMark | code, value});
        }
    }
    // In front of everything else, so that playback meets the start values first. One variable and
    // one part with two codes add 9 words.
    if (!header.empty()) r.events.insert(r.events.begin(), header.begin(), header.end());
    // Only on a run board are the parts and the page also put back at once; elsewhere the header
    // alone is kept.
    if (!running) return;
    if (!header.empty()) ApplyStartStateAbsolute(r);
    // Strokes make no header entry: a recording of strokes alone still puts the page back.
    if (drew) RestoreDrawnArea(r, false);
}

// Takes the blobs in the order the events first name them. With four blobs and events naming 2, 0
// and 2, the events end up with 0, 1 and 0, and blobs 1 and 3 are dropped.
void CompactBlobs(TRecObjData& r) {
    TObj& owner = r.Owner();
    std::unique_ptr<TVFile> stream;
    r.blobStream.reset();
    if (owner.Root && owner.Root->PFile) {
        stream = std::make_unique<TVFile>(owner.Root->PFile.get(), owner.GetStreamName("!1"));
        stream->Clear();
    }
    if (!r.blobs.empty()) {
        r.LoadBlob(static_cast<std::int32_t>(r.blobs.size()) - 1);
        std::vector<std::int32_t> renumbered(r.blobs.size(), -1);
        std::vector<std::unique_ptr<TRecArrayData>> kept;
        for (std::size_t i = 0; i + 2 < r.events.size(); i += 3) {
            std::int32_t& value = r.events[i + 2];
            // The third word is a tick count in a wait and need not be a blob index elsewhere;
            // only true blob references may be rewritten.
            if (r.events[i] == RecWaitTarget || value >= RecFirstUnpooledWord ||
                RecValueKind(value) != RecBlob)
                continue;
            const std::int32_t old = RecPayload(value);
            if (old < 0 || static_cast<std::size_t>(old) >= r.blobs.size()) continue;
            std::int32_t& fresh = renumbered[static_cast<std::size_t>(old)];
            // The first mention moves the blob over and fixes its number. Later mentions must
            // reuse that number, as the old slot is now empty.
            if (fresh < 0) {
                fresh = static_cast<std::int32_t>(kept.size());
                kept.push_back(std::move(r.blobs[static_cast<std::size_t>(old)]));
            }
            value = RecValueWord(RecBlob, fresh);
        }
        r.blobs = std::move(kept);
        if (stream)
            for (const auto& blob : r.blobs)
                if (blob) blob->WriteToStream(*stream);
    }
    // All blobs kept are in memory, so the later loading has nothing left to fetch and stands at
    // the stream's end.
    r.nextBlobToLoad = static_cast<std::int32_t>(r.blobs.size());
    r.blobReadPos = stream ? stream->GetSize() : 0;
}

// The order matters: the closing wait and the view event go in first, then the header is built,
// then the blobs are compacted, and only then are the start copy and the snapshot released. A
// second call returns at once.
void EndRecording(TRecObjData& r) {
    if (!r.recording) return;
    TObj& owner = r.Owner();
    r.recording = false;
    r.stopTime = CurrentExportTime();
    RecordingMedia().RemoveListener(owner);
    if (CommToKXLinkF && CommToKXLinkF->RecordsPointer()) MakePointerPart(owner);
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    const bool recordSound = CommToKXLinkF && CommToKXLinkF->RecordsSound();
    if (engine && engine->Board && owner.Root == engine->Board && !recordSound)
        RemoveSoundChildren(r, true, nullptr);
    if (CommToKXLinkF) CommToKXLinkF->RemoveRecorder(owner);
    // While still armed the recording's clock has not started, so there is no wait to close.
    // Otherwise a last event at tick 100 and an end at 130 append a wait of 30.
    if (r.state != RecArmed) {
        const std::int32_t wait = TRecObjData::CurrentTick() - r.lastTick;
        if (wait > 0) Append(r, RecWaitTarget, 0, wait);
    }
    RecordingMedia().PauseIfIdle(owner);
    // Added before the header is built, so the header's entries end up ahead of it. A recording
    // without events stays empty even if the view changed.
    if (!r.events.empty() && r.viewChanged && r.base) {
        const std::int32_t index = r.PartIndex(*r.base);
        const std::int32_t value = r.EncodeDoubles(r.viewRect.data(), 4);
        r.events.insert(r.events.begin(), {index, 52, value});
    }
    BuildStartHeader(r);
    CompactBlobs(r);
    r.startCopy.reset();
    // Kept until here because BuildStartHeader may still have to restore the drawn area.
    r.DropSnapshot();
    r.snapshotWidth = r.snapshotHeight = 0;
    r.snapshotPage = -1;
    // Outside a run board the base falls back to the owner's parent, or to the owner itself when
    // it has none.
    if (!TCommToKXLinkF::OnRunBoard(owner)) r.base = owner.Parent ? owner.Parent : &owner;
    r.WriteRecordText();
    r.ComputeDrawingBounds();
    // Tested after the header and the view event had their chance to add something. With no events
    // the tables would name parts and variables nothing refers to.
    if (r.events.empty()) {
        r.recordText.clear();
        r.objectTable.clear();
        r.variableTable.clear();
        r.state = RecEmpty;
    } else {
        r.state = RecStopped;
    }
    // Trims the value pool to the part in use, now that the header has added its values.
    r.valueCapacity = r.valueCount;
    r.valuePool.resize(static_cast<std::size_t>(r.valueCapacity));
    SimMainUnits().StopAnimation(owner, nullptr);
    if (TCommToKXLinkF::OnShownBoard(owner)) ChangeHub().NotifyObjReplaced(&owner, &owner, -1, nullptr);
}

}  // namespace tallisk
