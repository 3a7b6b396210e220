/*
 * Plays a recording stored as a flat list of event triples: target, code word, value.
 * StartPlayback resets the counters and registers the part as a player. PlaybackTick then turns
 * the part's speed into elapsed ticks, hands due steps to ApplyStep and, when the triples run out,
 * loops, pauses or stops. RequestStart and RequestStop just set flags that a later PlaybackTick
 * acts on. Pointer events update one cached pointer part and its position in TRecObjData, which
 * the two draw functions read to paint it on the view or on a frame. Rewinding and stopping rely
 * on the start header and layer snapshot taken in StartPlayback.
 */
#include "recording/RecPlayback.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "recording/CommToKXLink.h"
#include "recording/RecApply.h"
#include "recording/RecCapture.h"
#include "recording/RecModelGaps.h"
#include "recording/RecObjData.h"
#include "recording/RecStartState.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Properties 100 and 101 of `SetFromObjectProperty`: the numbers 0 and 1.
constexpr std::int32_t kPropertyZero = 100;
constexpr std::int32_t kPropertyOne = 101;

// True while a whole triple is left at playIndex. With 7 words and playIndex 3, 3 + 3 <= 7 holds;
// at playIndex 6 the one stray word is ignored. A negative playIndex counts as 0.
bool EventsRemain(const TRecObjData& r) {
    return static_cast<std::size_t>(std::max(r.playIndex, 0)) + 3 <= r.events.size();
}

// Without SimMainF the counter stays at 0, so a start requested then stays pending, because
// PlaybackTick waits for the counter to move on.
std::int32_t RunTickCounter() { return SimMainF ? static_cast<std::int32_t>(SimMainF->SimTime) : 0; }

void Redraw(TObj& part) { TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll); }

// "Out" of the record part, set to 0 or 1 as its playback ends.
void SetOut(TRecObjData& r, std::int32_t property) {
    TObj& owner = r.Owner();
    // A record part without an "Out" variable is valid; nothing is set then.
    if (TValData* out = TRecObjData::FindVariable(owner, "Out"))
        out->SetFromObjectProperty(owner, property, 0);
}

bool Loops(const TObj& owner) { return owner.ScaleX < 0; }
bool PausesAtEnd(const TObj& owner) { return owner.ScaleY < 0; }
bool RestoresWhenStopped(TObj& owner) { return owner.Settings.StepAnim() == 0; }

// Asks for a repaint of the old pointer box if it is not empty and its board is the one shown. The
// box is cleared in either case, so a caller must store the new box after this call.
void InvalidatePointerRect(TRecObjData& r) {
    if (r.pointerRect.left < r.pointerRect.right && QzExeDM && r.Owner().Root == TCommToKXLinkF::ShownBoard())
        QzExeDM->InvalidateBoardRect(r.pointerRect);
    r.pointerRect = {};
}

// The view rectangle as fractions of the board view.
std::array<double, 4> CurrentViewFractions() {
    // With no window or an empty view, the whole area stands in, which also avoids dividing by
    // zero below.
    if (!QzExeDM || QzExeDM->ViewWidth <= 0 || QzExeDM->ViewHeight <= 0) return {0, 0, 1, 1};
    const IntRect& v = QzExeDM->ViewRect;
    const double w = QzExeDM->ViewWidth, h = QzExeDM->ViewHeight;
    return {v.left / w, v.top / h, v.right / w, v.bottom / h};
}

// The first non-zero wait, with its triple's index; none gives the end.
std::size_t FirstWaitIndex(const TRecObjData& r, std::int32_t& wait) {
    for (std::size_t i = 0; i + 3 <= r.events.size(); i += 3) {
        wait = WaitOf(r, i);
        if (wait != 0) return i;
    }
    wait = 0;
    return r.events.size();
}

}  // namespace

// Beyond two pi, each further pi adds 100 percent on the negative side and adds 1 to the divisor
// on the positive side: -3 pi gives 200, 3 pi gives 100 / 2 = 50. A NaN angle fails both
// comparisons and keeps 100.
std::int32_t PlaybackSpeedPercent(double x) {
    double speed = 100;
    if (x < -kTwoPi)
        speed = std::floor((1 + (-x - kTwoPi) / std::numbers::pi) * 100 + 0.5);
    else if (x > kTwoPi)
        speed = std::floor(100 / (1 + (x - kTwoPi) / std::numbers::pi) + 0.5);
    // The cast is undefined outside the 32-bit range, so such a speed, as from an infinite
    // negative angle, becomes 0 and playback stands still. The negated test would catch NaN too.
    if (!(speed >= INT32_MIN && speed <= INT32_MAX)) return 0;
    return static_cast<std::int32_t>(speed);
}

void StartPlayback(TRecObjData& r) {
    if (r.playing) return;
    TObj& owner = r.Owner();
    // A slide show turning the board's pages keeps the board's own record parts that start when
    // shown from starting with each page.
    if (const TObj* shown = TCommToKXLinkF::ShownBoard(); shown && owner.Parent == shown &&
                                                          owner.Settings.DispAnim() &&
                                                          shown->Settings.AnimRunning() &&
                                                          BoardWindowModes().SlideShowRunning()) {
        r.SetState(RecStopped);
        return;
    }
    r.playing = true;
    if (owner.PagePos < 1) owner.ChangePagePos(nullptr, -1, 1);
    r.ForgetResolved();
    // The view at the start is kept so that StopPlayback can put it back if viewChanged is set by
    // then.
    r.viewRect = CurrentViewFractions();
    r.viewChanged = false;
    r.pendingPage = -1;
    // An event list that is empty or opens with a zero wait holds no usable first step, so the
    // events are built from the record text first.
    if (r.IsEventListEmpty() ||
        (r.events.size() >= 3 && r.events[0] == RecWaitTarget && r.events[1] == 0 && r.events[2] == 0)) {
        r.CompileRecordText();
        r.ComputeDrawingBounds();
    }
    r.valueCount = r.valueCapacity;
    // The pool sizes are noted before RefreshStartHeader runs, so entries that the header or the
    // playback adds show up as a difference in StopPlayback and lead to a save.
    r.playBaseValues = r.valueCapacity;
    r.playBaseStrings = static_cast<std::int32_t>(r.stringPool.size());
    // The header must take the parts' present values before the first step changes them, because a
    // rewind or stop goes back to these values.
    if (owner.Root == TCommToKXLinkF::RunBoard()) RefreshStartHeader(r);
    if (r.drawBounds.left < r.drawBounds.right && owner.Root) r.SnapshotLayer(*owner.Root);
    r.speedAccumulator = r.elapsedTicks = r.nextStepTick = r.playIndex = r.progress = r.totalTicks = 0;
    if (r.events.size() >= 3) {
        r.nextStepTick = WaitOf(r, 0);
        // Waits may be negative, which marks a pause inside the recording, so their absolute
        // values are summed for the progress display.
        for (std::size_t i = 0; i + 3 <= r.events.size(); i += 3) r.totalTicks += std::abs(WaitOf(r, i));
    }
    if (CommToKXLinkF) CommToKXLinkF->AddPlayer(owner);
    // A first step without a wait is applied at once; otherwise PlaybackTick applies it when
    // elapsedTicks reaches nextStepTick.
    if (r.nextStepTick == 0) ApplyStep(r, false);
    Redraw(owner);
}

void RequestStart(TRecObjData& r) {
    if (r.playing) return;
    r.startRequested = true;
    r.requestTick = RunTickCounter();
    if (CommToKXLinkF) CommToKXLinkF->AddPlayer(r.Owner());
}

void RequestStop(TRecObjData& r) {
    // Just a flag, so a step that is being applied can ask its own recorder to stop without the
    // playback being torn down underneath it.
    if (r.playing) r.stopRequested = true;
}

void PlaybackTick(TRecObjData& r) {
    TObj& owner = r.Owner();
    if (r.stopRequested) {
        // Stopping also cancels a pending start, so a stop and a start waiting together end in a
        // stop.
        r.stopRequested = r.startRequested = false;
        StopPlayback(r);
    }
    // A request made at tick 40 is held through ticks 40 and 41 and acted on from tick 42.
    if (r.startRequested && RunTickCounter() != r.requestTick && RunTickCounter() != r.requestTick + 1) {
        r.startRequested = false;
        // This is the case after a loop, where the state stayed RecPlaying: the delayed request
        // then serves to take "Out" back to 0, and the running playback is not started again.
        if (r.state == RecPlaying) {
            SetOut(r, kPropertyZero);
        } else {
            r.SetState(RecPlaying);
            StartPlayback(r);
        }
    }
    if (!r.playing || r.state == RecPaused) return;
    // A recorder on a board that is not shown stands still, unless an export is running.
    if (owner.Root != TCommToKXLinkF::ShownBoard() && !(SimMainF && SimMainF->ExportRunning)) return;
    try {
        std::int32_t speed = PlaybackSpeedPercent(owner.Angle);
        if (SimMainF && SimMainF->Paused && !SimMainF->ExportRunning && owner.Settings.DispAnim()) speed = 0;
        // The remainder carries over between ticks. At 150 percent the first tick yields one
        // elapsed tick and leaves 50; the second adds up to 200 and yields two.
        r.speedAccumulator += speed;
        while (r.speedAccumulator > 99) {
            r.speedAccumulator -= 100;
            ++r.elapsedTicks;
            // Progress runs from 0 to 50: 30 of 120 ticks gives 12. The 64-bit product avoids
            // overflow, and a total of 0 takes the other branch, so there is no division by zero.
            const std::int32_t progress =
                r.elapsedTicks < r.totalTicks
                    ? static_cast<std::int32_t>(static_cast<std::int64_t>(r.elapsedTicks) * 50 / r.totalTicks)
                    : 50;
            if (progress != r.progress) {
                r.progress = progress;
                Redraw(owner);
            }
            if (r.elapsedTicks < r.nextStepTick) continue;
            if (EventsRemain(r)) ApplyStep(r, false);
            // The step just applied may have called RequestStop, so the flag is checked here,
            // before the end handling could loop or pause instead.
            if (r.stopRequested) {
                r.stopRequested = false;
                StopPlayback(r);
                break;
            }
            if (EventsRemain(r)) {
                // A negative wait paused the playback inside the recording.
                if (r.state == RecPaused) break;
                continue;
            }
            Redraw(owner);
            if (!r.events.empty() && !r.recordText.empty()) {
                // Looping takes precedence over pausing when both scales are negative. The playing
                // flag stays set in both cases; just the last branch goes through StopPlayback.
                if (Loops(owner)) {
                    RewindPlayback(r);
                    r.startRequested = true;
                    r.requestTick = RunTickCounter();
                } else if (PausesAtEnd(owner)) {
                    r.SetState(RecPaused);
                    RemovePlayedPointer(r);
                } else {
                    StopPlayback(r);
                    r.SetState(RecStopped);
                }
                // Setting 0 before 1 makes "Out" pass through 0 even when it still holds 1 from an
                // earlier end.
                SetOut(r, kPropertyZero);
                SetOut(r, kPropertyOne);
            } else {
                StopPlayback(r);
                r.SetState(RecEmpty);
            }
            break;
        }
    } catch (...) {
        // An exception ends the playback rather than leaving the recorder registered, where it
        // would run into the same step on each tick.
        StopPlayback(r);
        ValDataServices().ReportRuntimeError(nullptr, &owner, 11, "記録の再生時にエラーが発生しました。");
    }
}

void RewindPlayback(TRecObjData& r) {
    TObj& owner = r.Owner();
    if (!r.layerSnapshot.empty()) RestoreDrawnArea(r, true);
    if (RestoresWhenStopped(owner)) {
        // The state reads RecRewinding just while the start state is applied, then the former one
        // returns; assigning the field directly bypasses SetState.
        const std::int8_t state = r.state;
        r.state = RecRewinding;
        ApplyStartState(r, true);
        r.state = state;
        // The parts are back at their start, so the offsets gathered by TrackRelativeMotion must
        // return to 0; otherwise the next rewind would move the parts back twice.
        ResetRelativeMotion(r, nullptr);
    }
    // totalTicks is left alone because the events, and so their summed waits, are still the same.
    r.speedAccumulator = r.elapsedTicks = r.nextStepTick = r.playIndex = r.progress = 0;
    std::int32_t wait = 0;
    const std::size_t at = FirstWaitIndex(r, wait);
    // Play resumes at the first real wait, so the triples ahead of it, which make up the start
    // state, are passed over. With no wait at all, the step at index 0 is applied right away.
    if (at < r.events.size()) {
        r.nextStepTick = wait;
        r.playIndex = static_cast<std::int32_t>(at);
    } else {
        ApplyStep(r, false);
    }
    Redraw(owner);
}

void StopPlayback(TRecObjData& r) {
    // Makes repeated calls harmless, so the error path in PlaybackTick can call this whether or
    // not the playback has already ended.
    if (!r.playing) return;
    r.playing = false;
    TObj& owner = r.Owner();
    // Tells a finished recording from one cut short: sounds are stopped in the first case and
    // suspended in the second.
    const bool reachedEnd = !EventsRemain(r);
    const std::int32_t pendingPage = r.pendingPage;
    RemovePlayedPointer(r);
    for (auto& page : owner.PageList)
        for (auto& placement : page.Placements)
            if (placement && placement->Child && placement->Child->Kind == KindSound) placement->PagePos = 0;
    for (auto& child : owner.Children) {
        if (child->Kind != KindSound) continue;
        child->SetPagePos(0);
        if (reachedEnd)
            RecordingMedia().StopSoundPlayback(*child);
        else
            RecordingMedia().SuspendWave(*child, true);
    }
    // Parts, page and view are put back just on the run board and outside an export.
    if (owner.Root && owner.Root == TCommToKXLinkF::RunBoard()) {
        if (!(SimMainF && SimMainF->ExportRunning)) {
            if (RestoresWhenStopped(owner)) {
                const std::int8_t state = r.state;
                r.state = RecRewinding;
                ApplyStartState(r, false);
                if (CommToKXLinkF) CommToKXLinkF->RemoveRelativeListener(owner);
                r.state = state;
            }
            // A page change still pending is carried out now, except for a looping part (negative
            // scale X) or when the parent already shows that page.
            if (pendingPage != -1 && owner.ScaleX >= 0 && owner.Parent &&
                owner.Parent->CurPage != pendingPage)
                owner.Parent->ChangePagePos(nullptr, -1, pendingPage);
            if (r.viewChanged && QzExeDM && owner.Parent == QzExeDM->Board) ApplyViewRect(r, r.viewRect);
        }
    }
    // Header values that ReuseEntries wrote over old entries leave the pool sizes unchanged, so
    // replaying a recording does not cause a save each time.
    if (r.valueCapacity != r.playBaseValues ||
        static_cast<std::int32_t>(r.stringPool.size()) != r.playBaseStrings)
        r.Save();
    if (CommToKXLinkF) CommToKXLinkF->RemovePlayer(owner);
    Redraw(owner);
}

void ApplyStartStateAbsolute(TRecObjData& r) {
    if (r.events.empty()) {
        r.CompileRecordText();
        r.ComputeDrawingBounds();
    }
    r.speedAccumulator = r.elapsedTicks = r.nextStepTick = r.playIndex = r.totalTicks = 0;
    // The first triple is taken whatever it is, then those that follow without a wait. Waits of 0,
    // 0, 0, 5 give an end of 9. The clamp below brings it to 0 for an empty list.
    std::size_t end = 3;
    while (end + 3 <= r.events.size() && WaitOf(r, end) == 0) end += 3;
    end = std::min(end, r.events.size() / 3 * 3);
    std::vector<TObj*> moved;
    // The first pass places the parts quietly, with the relative codes 134 to 136 written as their
    // absolute counterparts. The second pass then applies variables and properties to parts that
    // are already in place.
    for (std::size_t i = 0; i < end; i += 3) {
        if (r.events[i] == RecWaitTarget || RecIsVariable(r.events[i + 1])) continue;
        const std::int32_t code = RecCode(r.events[i + 1]);
        if (code == reccode::Drawing) continue;
        TObj* part = r.ResolvePart(r.events[i]);
        if (!part) continue;
        const std::int32_t absolute = code == 134 ? 2 : code == 135 ? 3 : code == 136 ? 5 : code;
        WriteGeometryQuiet(r, *part, absolute, r.events[i + 2]);
        if (absolute != code) moved.push_back(part);
    }
    // Other recorders may have summed up offsets for the parts just placed. Those sums refer to
    // the old places, so they are zeroed, and the listener list is dropped after this one use.
    if (r.relativeListeners) {
        TObj* run = TCommToKXLinkF::RunBoard();
        for (TObj* part : moved)
            for (TObj* listener : *r.relativeListeners)
                if (TRecObjData* other = RecorderOfPart(listener);
                    other && run && run->ContainsPart(listener))
                    ResetRelativeMotion(*other, part);
        r.relativeListeners.reset();
    }
    for (std::size_t i = 0; i < end; i += 3) {
        if (r.events[i] == RecWaitTarget) continue;
        const std::int32_t codeWord = r.events[i + 1];
        if (RecIsVariable(codeWord)) {
            if (TValData* variable = r.ResolveVariable(r.events[i])) {
                if (RecCode(codeWord) == 0)
                    ApplyVariableValue(r, *variable, r.events[i + 2]);
                else
                    ApplyVariableNextValue(r, *variable, r.events[i + 2]);
            }
            continue;
        }
        const std::int32_t code = RecCode(codeWord);
        if (code == 14 || code == reccode::Drawing) continue;
        if (TObj* part = r.ResolvePart(r.events[i])) ApplyPropertyEvent(r, *part, code, r.events[i + 2], -1);
    }
}

void RemovePlayedPointer(TRecObjData& r) {
    // pointerPart may point into pointerCopy, so both are cleared together; the draw functions
    // skip a null pointerPart.
    r.pointerCopy.reset();
    r.pointerPart = nullptr;
    InvalidatePointerRect(r);
}

void ApplyPointerEvent(TRecObjData& r, std::int32_t valueWord) {
    double x = RecPointX(valueWord), y = RecPointY(valueWord);
    if (x == -16100) {
        // For a look event, y carries the page of the pointer part, and the position stays as it
        // was.
        r.pointerPage = static_cast<std::int32_t>(y);
        return;
    }
    if (x <= -15001) return;  // a tool code: the drawing engine has no use for it
    if (!QzExeDM || !QzExeDM->ViewImage) return;
    TObj& owner = r.Owner();
    // The pointer is made on the first position event, from the first child that is local and not
    // a sound. It is a copy, owned by pointerCopy, so playing does not move the child itself.
    if (!r.pointerPart && !owner.Children.empty()) {
        for (auto& child : owner.Children) {
            if (!child->Local || child->Kind == KindSound) continue;
            r.pointerCopy = std::make_unique<TObj>(nullptr, *child, false, -1);
            r.pointerPart = r.pointerCopy.get();
            // An inactive copy would draw as a part that is not shown.
            if (SimMainF) SimMainF->MarkObjectTreeActive(r.pointerPart);
            break;
        }
        InvalidatePointerRect(r);
    }
    TObj* pointer = r.pointerPart;
    if (!pointer || pointer == &owner) return;
    if (owner.Parent && owner.Root && owner.Parent != owner.Root && owner.Root->Width > 0 &&
        owner.Root->Height > 0) {
        // Recorded over the whole board, played inside the parent: the board's frame shrinks to the
        // parent's size, and the parent's place, scale and turn carry it onto the board (the chain
        // works with y downward; the pointer's y runs upward).
        double xs[1] = {x * owner.Parent->Width / owner.Root->Width};
        double ys[1] = {-(y * owner.Parent->Height / owner.Root->Height)};
        owner.Parent->PointsToAncestor(owner.Root, xs, ys, 1);
        x = xs[0];
        y = -ys[0];
    }
    // Turns the centre into the top left corner, with y still running upward. A 32 by 32 pointer
    // at scale 1 centred on (100, 50) gives (84, 66). Absolute scales keep a mirrored part's size
    // positive.
    r.pointerX = static_cast<std::int32_t>(std::lround(x - std::abs(pointer->ScaleX) * pointer->Width * 0.5));
    r.pointerY =
        static_cast<std::int32_t>(std::lround(std::abs(pointer->ScaleY) * pointer->Height * 0.5 + y));
    TObj* root = owner.Root;
    if (!root) return;
    // The pointer's box in board pixels (origin top left), grown by 1.
    const std::int32_t w = static_cast<std::int32_t>(std::ceil(std::abs(pointer->ScaleX) * pointer->Width));
    const std::int32_t h = static_cast<std::int32_t>(std::ceil(std::abs(pointer->ScaleY) * pointer->Height));
    // Moves the origin from the board's centre to its top left and turns y downward: on an 800 by
    // 600 board, (84, 66) becomes (484, 234).
    const std::int32_t left = r.pointerX + root->Width / 2, top = root->Height / 2 - r.pointerY;
    const IntRect box{left - 1, top - 1, left + w + 1, top + h + 1};
    if (root == TCommToKXLinkF::ShownBoard()) {
        // Both the old and the new box are repainted, or a trail would stay behind. This call
        // clears pointerRect, so the new box is stored after it.
        InvalidatePointerRect(r);
        QzExeDM->InvalidateBoardRect(box);
    }
    r.pointerRect = box;
}

namespace {

// Renders the pointer part with the scales and lays it with its top left corner at (left, top) of
// the image's place, as far as the clip lets it.
void RenderPointer(const TRecObjData& r, TObj& pointer, TImg& image, const IntRect& clip, std::int32_t left,
                   std::int32_t top, double sx, double sy) {
    // The part renders itself around its own origin: the picture covers that box, then moves.
    const IntRect own = pointer.GetBoundsWithChildren(nullptr, sx, sy, false, false);
    if (own.Width() <= 0 || own.Height() <= 0) return;
    const IntRect box{left, top, left + static_cast<std::int32_t>(own.Width()),
                      top + static_cast<std::int32_t>(own.Height())};
    // Leaves early when box and clip do not overlap, before the costlier rendering.
    if (std::max(box.left, clip.left) >= std::min(box.right, clip.right) ||
        std::max(box.top, clip.top) >= std::min(box.bottom, clip.bottom))
        return;
    // The recorded page may lie outside this part's pages, so it is limited to the valid ones; a
    // part without pages gets 0.
    const std::int32_t page = std::clamp(r.pointerPage, 0, std::max(pointer.PageCount() - 1, 0));
    // A picture part shows the picture of its own page: the look follows the recorded cursor.
    if (pointer.CurPage != page) pointer.SetPagePosQuiet(page);
    TImg picture(own);
    pointer.RenderPage(nullptr, picture, page, sx, sy);
    // The whole box goes down; the image's own bounds cut what lies outside.
    picture.DrawOnto(image, box, 255);
}

}  // namespace

void DrawPointerInRect(TRecObjData& r, TImg& image, const IntRect& clip) {
    TObj* pointer = r.pointerPart;
    if (!QzExeDM || !QzExeDM->ViewImage || !pointer || pointer == &r.Owner() || !r.Owner().Root) return;
    const IntRect& view = QzExeDM->ViewRect;
    if (view.Width() <= 0 || view.Height() <= 0) return;
    // Image pixels per board pixel: a view 400 wide in an image 800 wide gives 2. A pointer at
    // board x 484 with the view starting at 100 then lands at 968 - 200 = 768.
    const double zx = static_cast<double>(QzExeDM->ViewImage->Width) / view.Width();
    const double zy = static_cast<double>(QzExeDM->ViewImage->Height) / view.Height();
    const TObj& root = *r.Owner().Root;
    const auto left =
        static_cast<std::int32_t>(std::lround((r.pointerX + root.Width / 2) * zx - view.left * zx));
    const auto top =
        static_cast<std::int32_t>(std::lround((root.Height / 2 - r.pointerY) * zy - view.top * zy));
    RenderPointer(r, *pointer, image, clip, left, top, std::abs(pointer->ScaleX) * zx,
                  std::abs(pointer->ScaleY) * zy);
}

void DrawPointerToFrame(TRecObjData& r, TImg& frame) {
    TObj* pointer = r.pointerPart;
    if (!pointer || pointer == &r.Owner() || !r.Owner().Root) return;
    const TObj& root = *r.Owner().Root;
    // The frame shows the export's view area of the board, or the whole board.
    double l = 0, t = 0, right = 1, bottom = 1;
    if (SimMainF && SimMainF->ExportRunning) {
        l = SimMainF->ExportLeft;
        t = SimMainF->ExportTop;
        right = SimMainF->ExportRight;
        bottom = SimMainF->ExportBottom;
    }
    const double viewWidth = (right - l) * root.Width, viewHeight = (bottom - t) * root.Height;
    // Written as negated comparisons so that NaN from the export bounds is turned away along with
    // empty and reversed areas, before the divisions below.
    if (!(viewWidth > 0) || !(viewHeight > 0)) return;
    const double kx = frame.Width / viewWidth, ky = frame.Height / viewHeight;
    // Frame pixels count from the frame's top left corner.
    const IntRect& place = frame.PlaceRect;
    // With a board 800 wide exported from 0.25 to 0.75 into a frame 800 wide, kx is 2; a pointerX
    // of 84 gives (84 + 400 - 200) * 2 = 568, counted from the frame's left edge.
    const auto left = place.left + static_cast<std::int32_t>(
                                       std::lround((r.pointerX + root.Width / 2 - l * root.Width) * kx));
    const auto top = place.top + static_cast<std::int32_t>(
                                     std::lround((root.Height / 2 - r.pointerY - t * root.Height) * ky));
    RenderPointer(r, *pointer, frame, place, left, top, std::abs(pointer->ScaleX), std::abs(pointer->ScaleY));
}

}  // namespace tallisk
