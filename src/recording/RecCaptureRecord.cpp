// Recording parts: starting and ending a recording, the recording clock and the Record... hooks.
#include <algorithm>
#include <cmath>

#include "board/QzExe.h"
#include "common/TextHelpers.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecModelGaps.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

namespace capture {

// The first event of an armed recording starts its clock and always carries 1 tick, whatever time
// passed since arming. Call this just before appending the event, and only once the event is
// certain: it moves lastTick and may append a wait event of its own.
std::int32_t ClockStep(TRecObjData& r) {
    const std::int32_t now = TRecObjData::CurrentTick();
    std::int32_t ticks = 0;
    if (r.state == RecArmed) {
        r.state = RecRecording;
        r.BeginClock();
        TObj::SetDirtyFlags(r.Owner(), r.Owner().DirtyFlags | DirtyAll);
        RecordingMedia().AddListener(r.Owner());
        ticks = 1;
    } else {
        // A tick count behind lastTick counts as 0, since a negative number shifted into the top
        // byte would spoil the code word.
        ticks = std::max(now - r.lastTick, 0);
    }
    r.lastTick = now;
    // The ticks must fit above bit 24 of the code word. A gap of 200 becomes a wait event with
    // value 200, and the event that follows it carries 0.
    if (ticks > RecMaxEventTicks) {
        Append(r, RecWaitTarget, 0, ticks);
        ticks = 0;
    }
    return ticks;
}

void CheckEventLimit(TRecObjData& r) {
    // Runs after the append, so the list may end slightly over the limit. With three words an
    // event, 333333 events make 999999 words and pass; the next one makes 1000002 and stops the
    // recording.
    if (r.events.size() <= kRecordingWordLimit) return;
    const std::string path = r.Owner().GetPath();
    PrintObjectMessage(&path, "記録行数が1000000を超えたため記録を停止します。");
    r.state = RecStopped;
    EndRecording(r);
    TObj::SetDirtyFlags(r.Owner(), r.Owner().DirtyFlags | DirtyAll);
}

}  // namespace capture

namespace {

using capture::Append;
using capture::ClockStep;

// Codes a recording part ignores for recording, sound and execution parts, and for its base.
bool IgnoredForKind(std::int32_t code) {
    return code == 1 || code == 15 || code == 17 || code == 54 || code == 103 || code == 131;
}
// Unlike the list above, this one lets 17, 103 and 131 through, so a turn of the base heard as 131
// is still recorded while the same turn heard as 1 is dropped.
bool IgnoredForBase(std::int32_t code) { return code == 1 || code == 15 || code == 38 || code == 54; }

// A source inside the recorded base that is no recording part made the change: only recorded
// when the recorder belongs to the board the run engine runs.
bool SourceIgnored(TRecObjData& r, TObj* source) {
    return source && capture::Inside(r.base, source) && source->Kind != KindRecording &&
           !TCommToKXLinkF::OnRunBoard(r.Owner());
}

// The board recorded turned its page: the page left gets back its drawn area (the recording holds
// those strokes), and the page now shown becomes the snapshot the next strokes are taken against.
// A turn is heard both as the page and as the page position: the second finds the snapshot moved.
void FollowBoardPage(TRecObjData& r) {
    if (r.layerSnapshot.empty() || r.snapshotPage == r.base->CurPage) return;
    // The restore has to come first, because SnapshotLayer replaces the snapshot of the page being
    // left.
    RestoreDrawnArea(r, false);
    r.SnapshotLayer(*r.base);
}

// Gives the visible rectangle as fractions of the view size: in a view of 800 by 600, the
// rectangle 200, 150, 600, 450 becomes 0.25, 0.25, 0.75, 0.75. Without an engine or with an empty
// view the whole area 0, 0, 1, 1 stands in, which also avoids a division by zero.
TViewFractions EngineViewFractions() {
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    if (!engine || engine->ViewWidth <= 0 || engine->ViewHeight <= 0) return {0, 0, 1, 1};
    const double w = engine->ViewWidth, h = engine->ViewHeight;
    const IntRect& v = engine->ViewRect;
    return {v.left / w, v.top / h, v.right / w, v.bottom / h};
}

// A relative move of X, Y or the angle (the coordinate-change setting): one or two events along
// the part's own axes.
void RecordRelativeMove(TRecObjData& r, TObj& part, std::int32_t code, double old, std::int32_t ticks) {
    const std::int32_t index = r.PartIndex(part);
    const double theta = part.Angle;
    if (code == 5) {
        Append(r, index, ticks << 24 | 136, r.EncodeDouble(part.Angle - old));
        return;
    }
    const double d = code == 2 ? part.X - old : part.Y - old;
    if (theta == 0) {
        Append(r, index, ticks << 24 | (code == 2 ? 134 : 135), r.EncodeDouble(d));
        return;
    }
    // Turns the board-axis step by minus the part's angle. For a part at a quarter turn, an X step
    // of 10 gives along 0 and across -10, and a Y step of 10 gives along 10 and across 0.
    const double c = std::cos(-theta), s = std::sin(-theta);
    const double along = code == 2 ? c * d : -s * d;
    const double across = code == 2 ? s * d : c * d;
    Append(r, index, ticks << 24 | 134, r.EncodeDouble(along));
    // The second event carries no ticks, because both halves belong to the same moment.
    Append(r, index, 135, r.EncodeDouble(across));
}

}  // namespace

// Without a base the recording is only armed: it covers the owner's parent, or the owner itself at
// the root, and ClockStep starts it at the first event. With a base it runs at once. A call during
// a recording changes nothing, so the events already held survive.
void StartRecording(TRecObjData& r, TObj* base) {
    if (r.recording) return;
    TObj& owner = r.Owner();
    r.viewRect = EngineViewFractions();
    r.viewChanged = false;
    r.events.clear();
    r.objectTable.clear();
    r.variableTable.clear();
    r.valuePool.assign(TRecObjData::PoolStep, 0.0);
    r.valueCount = 0;
    r.valueCapacity = TRecObjData::PoolStep;
    r.stringPool.clear();
    r.blobs.clear();
    r.nextBlobToLoad = 0;
    r.blobReadPos = 0;
    r.base = base ? base : owner.Parent ? owner.Parent : &owner;
    // The copy must be taken before the first event, as it holds the state the events build on.
    r.startCopy = std::make_unique<TObj>(nullptr, *r.base, false, -2);
    r.DropSnapshot();
    // Only a base without a parent gets a layer snapshot; RecordDrawing and FollowBoardPage take
    // an empty one as a sign to do nothing.
    if (!r.base->Parent) r.SnapshotLayer(*r.base);
    r.recording = true;
    if (CommToKXLinkF) CommToKXLinkF->AddRecorder(owner);
    r.startTick = r.lastTick = 0;
    r.formatTag = 0;
    r.reservedInt = 0;
    r.reservedD1 = r.reservedD2 = r.reservedD3 = r.reservedD4 = 1.0;
    r.drawBounds = {};
    r.startPage = r.base->CurPage;
    RecordingMedia().Resume(owner);
    if (!base) {
        r.state = RecArmed;
        return;
    }
    r.state = RecRecording;
    r.BeginClock();
    // Starting one tick back gives a change in this same tick a distance of 1, matching the first
    // event of an armed recording.
    r.startTick = r.lastTick = TRecObjData::CurrentTick() - 1;
    RecordingMedia().AddListener(owner);
}

void RecordChange(TRecObjData& r, TObj* part, TValData* variable, std::int32_t flagOrCode,
                  const void* oldValue, TObj* source) {
    if (!r.recording || !part || part == &r.Owner() || !capture::Inside(r.base, part)) return;
    if (!variable) {
        const std::int32_t kind = part->Kind;
        if ((kind == KindRecording || kind == KindSound || kind == KindExe) && IgnoredForKind(flagOrCode))
            return;
        // Must stand before the base filter below: code 1 of the base is never stored, yet it
        // still has to move the snapshot to the new page.
        if (part == r.base && !r.base->Parent && (flagOrCode == 1 || flagOrCode == 131)) FollowBoardPage(r);
        if (part == r.base && IgnoredForBase(flagOrCode)) return;
    }
    if (SourceIgnored(r, source)) return;
    if (variable) {
        const std::int32_t value =
            flagOrCode == 1 ? EncodeVariableChange(r, *variable) : EncodeVariable(r, *variable);
        // A zero value means there is nothing to store. Leaving before ClockStep keeps an armed
        // recording armed and lets the elapsed time count towards the next event.
        if (value == 0) return;
        const std::int32_t ticks = ClockStep(r);
        Append(
            r, r.VariableIndex(*variable),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) << 24 | RecVariableBit) | flagOrCode,
            value);
        capture::CheckEventLimit(r);
        return;
    }
    std::int32_t code = flagOrCode;
    // A relative move needs the old value to form a difference, so without one the absolute value
    // is stored. For codes 2, 3 and 5 oldValue must point to a double.
    const bool relative = CommToKXLinkF && CommToKXLinkF->RecordsRelativeMoves() && oldValue &&
                          (code == 2 || code == 3 || code == 5);
    const std::int32_t ticks = ClockStep(r);
    if (relative) {
        RecordRelativeMove(r, *part, code, *static_cast<const double*>(oldValue), ticks);
    } else {
        // The value is encoded under the code the caller gave; only then are 6, 8 and 51 stored as
        // 7, 9 and 17.
        const std::int32_t value = EncodeProperty(r, *part, code, nullptr, nullptr);
        if (code == 6 || code == 8) ++code;
        if (code == 51) code = 17;
        Append(r, r.PartIndex(*part), ticks << 24 | code, value);
    }
    capture::CheckEventLimit(r);
}

// Pointer moves never start an armed recording; they are kept only once another event has started
// it.
void RecordPointer(TRecObjData& r, TObj& part, std::int32_t x, std::int32_t y) {
    if (!r.recording || !CommToKXLinkF || !CommToKXLinkF->RecordsPointer() || r.state == RecArmed ||
        !capture::Inside(r.base, &part))
        return;
    const std::int32_t ticks = ClockStep(r);
    Append(r, r.PartIndex(part), ticks << 24 | 55, RecPointWord(x, y));
    capture::CheckEventLimit(r);
}

void RecordDrawing(TRecObjData& r, const IntRect* rect, std::int32_t page, TObj* source) {
    if (!r.recording || SourceIgnored(r, source) || !r.base || r.base->Parent || page != r.base->CurPage ||
        r.layerSnapshot.empty())
        return;
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    TQzDrawDataCache* layer = engine ? engine->FindOrLoadLayer(page) : nullptr;
    if (!layer || !layer->Planes) return;
    const IntRect area = rect ? *rect : IntRect{0, 0, layer->Width, layer->Height};
    // The change is captured before the clock step, so a stroke that marks no pixel leaves the
    // events and the clock untouched.
    auto blob = std::make_unique<TRecArrayData>();
    if (blob->CaptureLayerChange(&r, layer->Width, layer->Height, area.left, area.top, area.right,
                                 area.bottom, layer->LayerPixels(), layer->FlagPlane(), nullptr, false) == 0)
        return;
    const std::int32_t ticks = ClockStep(r);
    const std::int32_t value = capture::AddBlob(r, std::move(blob));
    Append(r, r.PartIndex(*r.base), ticks << 24 | reccode::Drawing, value);
    capture::CheckEventLimit(r);
}

void RecordView(TRecObjData& r, const TViewFractions& view, TObj* source) {
    if (!r.recording || SourceIgnored(r, source) || !r.base || r.base->Parent) return;
    const std::int32_t ticks = ClockStep(r);
    Append(r, r.PartIndex(*r.base), ticks << 24 | 52, r.EncodeDoubles(view.data(), 4));
    r.viewChanged = true;
    capture::CheckEventLimit(r);
}

void RemoveSoundChildren(TRecObjData& r, bool remove, TObj* sender) {
    if (!remove) return;
    TObj& owner = r.Owner();
    for (std::size_t i = owner.Children.size(); i-- > 0;) {
        // Removing one child may take others with it, so the index is checked against the current
        // size on each round. Going backwards keeps the lower indexes valid.
        if (i >= owner.Children.size()) continue;
        TObj* child = owner.Children[i].get();
        if (!child || child->Kind != KindSound) continue;
        // The recording has to drop its references while the child and the tree below it are still
        // in place.
        r.ForgetPartTree(*child);
        child->RemoveFromParent(-1, sender);
    }
}

void CopyIntoStartCopy(TRecObjData& r, TObj& part) {
    // Only direct children of the base are copied, since the copy is placed directly below the
    // root of startCopy.
    if (!r.startCopy || part.Parent != r.base) return;
    new TObj(r.startCopy.get(), part, true, -1);
}

}  // namespace tallisk
