// The recorder's data model: its tables, pools and state, the recording part's state machine
// driven by its own page, and stopping.
#include "recording/RecObjData.h"

#include <cmath>
#include <cstdlib>

#include "board/QzExe.h"
#include "container/VFile.h"
#include "expr/NameCompare.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Clock.h"
#include "recording/RecorderHub.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

// Holds a recording as a flat list of integer triples (target, code word, value word) whose words
// point into side tables for parts, variables, numbers, strings and blobs. The encoders append to
// these tables and hand out indices, so entries must keep their places while events refer to them;
// parts and variables are found again from stored paths when a cached pointer is gone. Duration
// and drawing bounds are worked out by walking the triples, compiling the record text first if
// only that exists. Page turns of the recording part drive the state machine, which passes the
// recording and playing itself to the recorder hub.
TRecObjData* RecorderOf(TObj& part) {
    if (part.Kind != KindRecording || !part.KindData) return nullptr;
    return static_cast<TRecObjData*>(part.KindData.get());
}

// Paths in the tables are relative to base, the parent, or the part itself when it has none.
TRecObjData::TRecObjData(TObj& owner)
    : TKindData(owner), lastOwnPage(owner.CurPage), base(owner.Parent ? owner.Parent : &owner) {}

// The hub keeps lists of recorders by part, so the owner must leave all three before this object
// is gone.
TRecObjData::~TRecObjData() {
    TRecorderHub& hub = RecorderHub();
    hub.RemovePlayer(Owner());
    hub.RemoveRecorder(Owner());
    hub.RemoveRelativeListener(Owner());
}

// The map lies behind height + 2 rows of the same buffer: at 100 x 50 it starts at byte 100 * 52 =
// 5200. It depends on snapshotWidth and snapshotHeight matching the buffer.
std::uint8_t* TRecObjData::DrawnAreaMap() {
    if (layerSnapshot.empty()) return nullptr;
    return layerSnapshot.data() + static_cast<std::size_t>(snapshotWidth) * (snapshotHeight + 2);
}

// No range check: the index counts triples and must be below events.size() / 3. Index 2 reads the
// words 6, 7 and 8.
TRecEvent TRecObjData::EventAt(std::int32_t index) const {
    const auto at = static_cast<std::size_t>(index) * 3;
    return TRecEvent{events[at], events[at + 1], events[at + 2]};
}

// --- state ---

void TRecObjData::SetState(std::int32_t newState) {
    // Setting the same state again must not mark the part for redrawing.
    if (state == newState) return;
    state = static_cast<std::int8_t>(newState);
    // The icon shows the state.
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

// Keeps the storage of the number pool but rewinds the blob reading position, so blobs are loaded
// from the start again.
void TRecObjData::ClearEvents() {
    events.clear();
    objectTable.clear();
    variableTable.clear();
    valueCount = 0;
    stringPool.clear();
    blobs.clear();
    nextBlobToLoad = 0;
    blobReadPos = 0;
    if (warnings) warnings->clear();
    startTick = 0;
    lastTick = 0;
}

// Unlike ClearEvents this leaves blobs, warnings and ticks alone. valueCapacity goes to 0 together
// with the pool, which makes the next PushPoolValue allocate again.
void TRecObjData::DropEventsAndPools() {
    events.clear();
    objectTable.clear();
    variableTable.clear();
    valuePool.clear();
    valueCount = 0;
    valueCapacity = 0;
    stringPool.clear();
}

// A single wait whose second word is 0 also counts as empty, so a list holding nothing else still
// lets the record text be compiled.
bool TRecObjData::IsEventListEmpty() const {
    if (events.size() < 3) return true;
    return events.size() == 3 && events[0] == RecWaitTarget && events[1] == 0;
}

std::int32_t TRecObjData::GetDurationMs() {
    if (IsEventListEmpty() && !recordText.empty()) CompileRecordText();
    std::int64_t ticks = 0;
    for (std::size_t i = 0; i + 2 < events.size(); i += 3) {
        // A wait has its ticks in the third word, by absolute value; other events have theirs
        // inside the code word. A tick is 10 ms, so a wait of 150 and an event with 5 ticks make
        // 1550 ms. The sum is 64 bits wide and is capped at INT32_MAX.
        if (events[i] == RecWaitTarget)
            ticks += std::llabs(static_cast<std::int64_t>(events[i + 2]));
        else
            ticks += RecTicks(events[i + 1]);
    }
    const std::int64_t ms = ticks * 10;
    return ms > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ms);
}

void TRecObjData::ComputeDrawingBounds() {
    if (IsEventListEmpty() && !recordText.empty()) CompileRecordText();
    // The limits start inside out, so maxX < minX at the end means that no run was found.
    std::int64_t minX = 99999, minY = 99999, maxX = -99999, maxY = -99999;
    std::int64_t w = 0, h = 0;
    // One stretch of a run inside one row, from layer offset p to q.
    const auto widen = [&](std::int64_t p, std::int64_t q) {
        // Coordinates count from the middle of the layer. In a 100 x 60 layer the run from 1205 to
        // 1225 lies in row 12 from column 5, which gives x from -45 to -25 and y from -18 to -17.
        const std::int64_t x = p % w - w / 2;
        const std::int64_t y = p / w - h / 2;
        minX = std::min({minX, x, x + (q - p)});
        maxX = std::max({maxX, x, x + (q - p)});
        minY = std::min({minY, y, y + 1});
        maxY = std::max({maxY, y, y + 1});
    };
    for (std::size_t i = 0; i + 2 < events.size(); i += 3) {
        if (events[i] == RecWaitTarget || RecCode(events[i + 1]) != reccode::Drawing ||
            RecValueKind(events[i + 2]) != RecBlob)
            continue;
        const std::int32_t index = RecPayload(events[i + 2]);
        LoadBlob(index);
        if (index >= static_cast<std::int32_t>(blobs.size())) continue;
        const TRecArrayData* blob = blobs[static_cast<std::size_t>(index)].get();
        if (!blob || blob->kind != BlobLayer || !blob->ranges) continue;
        const std::vector<std::int32_t>& pairs = *blob->ranges;
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            // A pair starting at 0 covers the four header bytes, width and height with the low
            // byte first: 0x80 0x02 is 640. It sets the size for the pairs that follow and is not
            // itself a run of pixels.
            if (pairs[k] == 0) {
                if (blob->data.size() < 4) break;
                w = blob->data[0] | blob->data[1] << 8;
                h = blob->data[2] | blob->data[3] << 8;
                continue;
            }
            // Offsets in the pairs count from the start of the blob, so the header's four bytes
            // come off. The second one is the end, not part of the run.
            std::int64_t p = std::int64_t{pairs[k]} - 4;
            const std::int64_t q = std::int64_t{pairs[k + 1]} - 4;
            // A damaged pair, or one before the header, adds nothing.
            if (w <= 0 || p < 0 || q < p) continue;
            // A run that leaves its row is cut at each row end; only the first and last whole
            // rows between can widen the bounds.
            if (q / w != p / w) {
                // With width 100, a run from 250 to 620 is widened by 250-300, then by the whole
                // rows 300-400 and 500-600, and last by 600-620. Without the cuts, x + (q - p)
                // would run past the right edge of the layer.
                const std::int64_t rowEnd = w * (p / w + 1);
                widen(p, rowEnd);
                p = rowEnd;
                if (q / w - p / w >= 1) {
                    widen(p, p + w);
                    widen(w * (q / w - 1), w * (q / w));
                    p = w * (q / w);
                }
            }
            widen(p, q);
        }
    }
    // One pixel is added on each side of the bounds; without any run the rectangle is all zero.
    drawBounds = maxX < minX
                     ? IntRect{0, 0, 0, 0}
                     : IntRect{static_cast<std::int32_t>(minX - 1), static_cast<std::int32_t>(minY - 1),
                               static_cast<std::int32_t>(maxX + 1), static_cast<std::int32_t>(maxY + 1)};
}

std::int32_t TRecObjData::GetDuration() const {
    // Asking for the duration may compile the record text first; the recorder is never a const
    // object, only the part tree's view of it is.
    return const_cast<TRecObjData*>(this)->GetDurationMs();
}

std::int32_t TRecObjData::CurrentTick() {
    return SimMainF ? static_cast<std::int32_t>(SimMainF->SimTime) : 0;
}

void TRecObjData::BeginClock() {
    // Both ticks start at the same moment, so nothing has elapsed yet when recording begins.
    startTick = CurrentTick();
    lastTick = startTick;
    startTime = CurrentExportTime();
    startMs = platform::MsOfDay();
}

// --- values ---

std::int32_t TRecObjData::PushPoolValue(double value) {
    // The pool is kept as long as valueCapacity, so slots from valueCount on hold no valid value.
    if (valueCapacity == 0 || valueCount >= valueCapacity) {
        valueCapacity = std::max(valueCapacity, valueCount) + PoolStep;
        valuePool.resize(static_cast<std::size_t>(valueCapacity));
    }
    const std::int32_t index = valueCount++;
    valuePool[static_cast<std::size_t>(index)] = value;
    // Grows again as soon as the last slot is taken, so valueCount is below valueCapacity on
    // return.
    if (valueCount >= valueCapacity) {
        valueCapacity += PoolStep;
        valuePool.resize(static_cast<std::size_t>(valueCapacity));
    }
    return index;
}

// A number that fits the word is stored in it and takes no pool slot; DecodeNumber reverses both
// forms.
std::int32_t TRecObjData::EncodeDouble(double value) {
    if (RecFitsImmediate(value)) return RecImmediateWord(static_cast<std::int32_t>(value));
    return RecValueWord(RecDouble, PushPoolValue(value));
}

// The word holds just the first index, and its kind tells how many values follow, so they must lie
// side by side in the pool. Three values pushed at count 10 take slots 10 to 12 with payload 10.
// Values after the fifth are dropped, and a count of 0 is stored as 0.0.
std::int32_t TRecObjData::EncodeDoubles(const double* values, std::int32_t count) {
    if (count <= 1) return EncodeDouble(count == 1 ? values[0] : 0.0);
    const std::int32_t first = PushPoolValue(values[0]);
    for (std::int32_t i = 1; i < count && i < 5; ++i) PushPoolValue(values[i]);
    return RecValueWord(RecDoublesKind(std::min(count, 5)), first);
}

// Texts are not compared with earlier ones, so the same text recorded twice takes two entries.
std::int32_t TRecObjData::EncodeString(const std::string& text) {
    stringPool.push_back(text);
    return RecValueWord(RecString, static_cast<std::int32_t>(stringPool.size() - 1));
}

// Only the single-number kinds are read here. Groups, strings and blobs give 0.0, as does an index
// beyond the pool.
double TRecObjData::DecodeNumber(std::int32_t valueWord) const {
    switch (RecValueKind(valueWord)) {
        case RecInt:
            return RecImmediateValue(valueWord);
        case RecDouble: {
            const std::int32_t index = RecPayload(valueWord);
            return index < static_cast<std::int32_t>(valuePool.size())
                       ? valuePool[static_cast<std::size_t>(index)]
                       : 0.0;
        }
        default:
            return 0.0;
    }
}

// --- the tables ---

TObj* TRecObjData::ResolvePath(const std::string& path) {
    // Reads the form TablePath writes: "+/Bell" skips two characters and looks for Bell from the
    // recorder itself, while other paths start at base.
    if (!path.empty() && path[0] == '+')
        return Owner().FindByReference(path.size() > 2 ? path.c_str() + 2 : "");
    return base ? base->FindByReference(path.c_str()) : nullptr;
}

TObj* TRecObjData::ResolvePart(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(objectTable.size())) return nullptr;
    TRecPartEntry& entry = objectTable[static_cast<std::size_t>(index)];
    // The search runs at first use and its result is cached. A failed search is remembered in
    // `missing`, so playback does not repeat it for each event until ForgetResolved clears the
    // flag.
    if (!entry.part && !entry.missing) {
        entry.part = ResolvePath(entry.path);
        entry.missing = entry.part == nullptr;
    }
    return entry.part;
}

TValData* TRecObjData::ResolveVariable(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(variableTable.size())) return nullptr;
    TRecVariableEntry& entry = variableTable[static_cast<std::size_t>(index)];
    if (entry.variable) return entry.variable;
    // The last slash divides part and variable: "Lamp/Count" is Count of the part Lamp. A path
    // without a slash names a variable of the recorder's parent. There is no `missing` flag here,
    // so a failed lookup is tried again on the next call.
    const std::size_t slash = entry.path.rfind('/');
    TObj* part = slash == std::string::npos ? Owner().Parent : ResolvePath(entry.path.substr(0, slash));
    if (!part) return nullptr;
    entry.variable =
        FindVariable(*part, slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
    return entry.variable;
}

// Direct children of the recorder get the "+/" form, which ResolvePath looks up from the recorder
// instead of from base.
std::string TRecObjData::TablePath(const TObj& part) const {
    if (part.Parent == &Owner()) return "+/" + part.Name;
    return part.GetPathFrom(base);
}

// Compares pointers, not paths: a part whose cached pointer was cleared gets a new entry, even if
// an older one has the same path. Entries are only appended, so indices already in events stay
// right.
std::int32_t TRecObjData::PartIndex(TObj& part) {
    for (std::size_t i = 0; i < objectTable.size(); ++i) {
        if (objectTable[i].part == &part) return static_cast<std::int32_t>(i);
    }
    objectTable.push_back(TRecPartEntry{TablePath(part), &part, false});
    return static_cast<std::int32_t>(objectTable.size() - 1);
}

// Works like PartIndex, with the part's path, a slash and the variable's name as the stored path.
std::int32_t TRecObjData::VariableIndex(TValData& variable) {
    for (std::size_t i = 0; i < variableTable.size(); ++i) {
        if (variableTable[i].variable == &variable) return static_cast<std::int32_t>(i);
    }
    const std::string partPath = variable.Owner ? TablePath(*variable.Owner) : std::string();
    variableTable.push_back(TRecVariableEntry{partPath + "/" + variable.GetName(), &variable});
    return static_cast<std::int32_t>(variableTable.size() - 1);
}

TValData* TRecObjData::FindVariable(TObj& part, const std::string& name) {
    // VarList holds pairs: the first item has the code and name, the second the value, hence the
    // step of two. Names are compared without regard to case, and the first match wins.
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const TVarItem& entry = part.VarList[i];
        if (IsOwnPlainVariable(entry.Code) && SameTextNoCase(entry.Text, name))
            return part.VarList[i + 1].Value;
    }
    return nullptr;
}

// Clearing `missing` as well gives parts that were not found earlier another search.
void TRecObjData::ForgetResolved() {
    for (TRecPartEntry& entry : objectTable) {
        entry.part = nullptr;
        entry.missing = false;
    }
    for (TRecVariableEntry& entry : variableTable) entry.variable = nullptr;
}

// Only the pointers go; the paths stay, so the next resolve can search again and event indices
// keep their meaning.
void TRecObjData::ClearCachesInside(TObj& part) {
    for (TRecPartEntry& entry : objectTable) {
        if (entry.part && part.ContainsPart(entry.part)) entry.part = nullptr;
    }
    for (TRecVariableEntry& entry : variableTable) {
        if (entry.variable && part.ContainsPart(entry.variable->Owner)) entry.variable = nullptr;
    }
}

// The tables are cleaned in any case, but the recorder is stopped only if it lies inside the part
// and is recording or playing. An idle one keeps its state. Ending a playback also drops its
// pending page.
void TRecObjData::ForgetPart(TObj& part) {
    ClearCachesInside(part);
    if (!part.ContainsPart(&Owner())) return;
    if (recording) {
        SetState(RecStopped);
    } else if (playing) {
        SetState(RecStopped);
        pendingPage = -1;
        viewChanged = false;
    } else {
        return;
    }
    RecorderHub().EndRecording(*this);
    RecorderHub().StopPlayback(*this);
}

void TRecObjData::ForgetPartTree(TObj& part) {
    ClearCachesInside(part);
    if (!part.ContainsPart(&Owner()) || !(recording || playing)) return;
    SetState(RecStopped);
    RecorderHub().EndRecording(*this);
    RecorderHub().StopPlayback(*this);
}

// Matches this one part and not the parts inside it. Entries are emptied rather than erased,
// because erasing would shift the indices used by events.
void TRecObjData::ForgetPartInTables(TObj& part) {
    // The undo history names parts in a table of its own; a destroyed part must leave it too.
    for (std::vector<TRecPartEntry>* table : {&objectTable, &historyTable}) {
        for (TRecPartEntry& entry : *table) {
            if (entry.part == &part) entry.part = nullptr;
        }
    }
    for (TRecVariableEntry& entry : variableTable) {
        if (entry.variable && entry.variable->Owner == &part) entry.variable = nullptr;
    }
}

// --- the recording part's state machine ---

void TRecObjData::StopAtNextTick() {
    RecorderHub().RequestStop(*this);
    SetState(RecStopped);
}

void TRecObjData::EndAndStopLater() {
    RecorderHub().EndRecording(*this);
    StopAtNextTick();
}

// The hub is not told to stop, so the playing position stays and OnPageChanged can continue from
// it. Only direct sound children are suspended and put back to their first page.
void TRecObjData::PauseWithSounds() {
    SetState(RecPaused);
    TRecordingMedia& media = RecordingMedia();
    for (const auto& child : Owner().Children) {
        if (child->Kind != KindSound) continue;
        media.SuspendWave(*child, true);
        child->SetPagePos(0);
    }
}

void TRecObjData::ResumeSounds() {
    TRecordingMedia& media = RecordingMedia();
    for (const auto& child : Owner().Children) {
        if (child->Kind == KindSound && media.HasWave(*child)) media.SuspendWave(*child, false);
    }
}

void TRecObjData::ResumeRun(TObj* sender) {
    // Only a turn without a sending part takes the simulation out of its pause.
    if (SimMainF && SimMainF->Paused && !sender) SimMainF->TogglePause();
}

void TRecObjData::OnPageChanged(TObj* sender) {
    TObj& owner = Owner();
    const bool animating = owner.Settings.AnimRunning() != 0;
    // Only a turn from page 0 to a later one reaches the switch below. Turns such as 1 to 2 or 1
    // to 0 are handled here and return.
    if (owner.CurPage == 0 || lastOwnPage >= 1) {
        // With both scales negative, a playing recorder pauses and a paused one stops. With only
        // ScaleY negative, both stop. With ScaleY not negative, just a playing one stops and a
        // paused one stays paused.
        if (!animating && owner.ScaleY < 0) {
            if (state == RecPlaying && owner.ScaleX < 0)
                PauseWithSounds();
            else if (state == RecPlaying || state == RecPaused)
                StopAtNextTick();
        } else if (!animating && state == RecPlaying) {
            pendingPage = -1;
            StopAtNextTick();
        }
        if (TValData* out = FindVariable(owner, "Out"))
            out->SetFromObjectProperty(owner, sysvar::P, CauseRecording);
        lastOwnPage = owner.CurPage;
        return;
    }

    // The page turned from 0 to a later page.
    lastOwnPage = owner.CurPage;
    // lastOwnPage is already stored, so the ignored turn still counts as seen.
    if (owner.GetMouseMode() == 2 && state == RecPlaying) return;
    TRecorderHub& hub = RecorderHub();
    switch (state) {
        // Arming does not start the clock; that waits for the next turn from page 0. With DispAnim
        // set, the part goes on to stopped at once and no recording is started.
        case RecEmpty:
            SetState(RecArmed);
            if (owner.Settings.DispAnim())
                SetState(RecStopped);
            else
                hub.StartRecording(*this, nullptr);
            owner.ChangePagePos(nullptr, -1, 0);
            break;
        case RecArmed:
            SetState(RecRecording);
            BeginClock();
            RecordingMedia().AddListener(owner);
            break;
        case RecRecording: {
            owner.SetPagePos(0);
            hub.EndRecording(*this);
            const bool keepSound = QzExeDM && QzExeDM->Settings.RecSound;
            hub.RemoveSoundChildren(*this, !keepSound, nullptr);
            // Read after EndRecording: without record text the part is empty again and the next
            // turn can record anew, otherwise the next turn plays.
            SetState(recordText.empty() ? RecEmpty : RecStopped);
            break;
        }
        case RecStopped:
            SetState(RecPlaying);
            hub.EndRecording(*this);
            ResumeRun(sender);
            hub.StartPlayback(*this);
            break;
        case RecPlaying:
            if (!animating) break;
            if (owner.ScaleY < 0)
                PauseWithSounds();
            else
                EndAndStopLater();
            break;
        case RecPaused:
            // With the next step still ahead, say 120 ticks elapsed and the step due at 200,
            // playback goes on from where it paused. Otherwise it ends if the part is animating,
            // or starts from the hub again.
            if (elapsedTicks < nextStepTick) {
                SetState(RecPlaying);
                ResumeSounds();
            } else if (animating) {
                EndAndStopLater();
            } else {
                hub.EndRecording(*this);
                ResumeRun(sender);
                hub.StartPlayback(*this);
                SetState(RecPlaying);
            }
            break;
        default:
            EndAndStopLater();
            break;
    }
    if (animating) ChangeHub().NotifyPropertyChanged(owner, sysvar::MouseClick, nullptr, nullptr, -1);
    TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
}

// Returns true when the turn was used to start playback; in any state but stopped nothing happens
// and the caller pages as usual.
bool TRecObjData::PlayInsteadOfPaging() {
    if (state != RecStopped) return false;
    SetState(RecPlaying);
    RecorderHub().StartPlayback(*this);
    return true;
}

void TRecObjData::Stop() {
    TObj& owner = Owner();
    TRecorderHub& hub = RecorderHub();
    if (state == RecRecording) {
        hub.EndRecording(*this);
        SetState(recordText.empty() ? RecEmpty : RecStopped);
    }
    // Playback is ended only for a part with ScaleX negative and ScaleY not, or with DispAnim set;
    // otherwise it runs on through this call.
    if (playing && ((owner.ScaleY >= 0 && owner.ScaleX < 0) || owner.Settings.DispAnim())) {
        hub.StopPlayback(*this);
        SetState(recordText.empty() ? RecEmpty : RecStopped);
        if (owner.PagePos != 0) owner.ChangePagePos(nullptr, -1, 0);
    }
    if (owner.PageList.empty()) return;
    // The sounds are gathered first, so Placements is not being walked while SetPagePos runs.
    std::vector<TObj*> sounds;
    for (const auto& placement : owner.PageList[0].Placements) {
        if (placement->Child && placement->Child->Kind == KindSound) sounds.push_back(placement->Child);
    }
    for (TObj* sound : sounds) sound->SetPagePos(0);
}

// While recording, base stays as it was, because the paths already in the tables were written
// relative to it. The blob stream is reopened either way.
void TRecObjData::ReopenFiles() {
    // The part moved or was renamed: a recorder that records nothing follows its new parent.
    if (!recording) base = Owner().Parent ? Owner().Parent : &Owner();
    ReopenBlobStream();
}

}  // namespace tallisk
