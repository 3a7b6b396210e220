// The run tick: wall-clock time becomes run steps; each step commits the "#=" values, runs the
// step handlers and advances everything that moves.  Also the handler lists that follow the
// compiler, the changed-value set and the key events.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Clock.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// Units are elapsed milliseconds times RunSpeed, so at a speed of 100 one step falls due every 10
// ms.
constexpr std::uint32_t kUnitsPerStep = 1000;
// Serves both as the time after which a tick stops starting steps and as the length that idling
// fills a short tick up to.
constexpr std::int32_t kTickMs = 10;
constexpr std::int32_t kRecordingLimit = 599'900;  // 99 minutes 59 seconds in 1/100 s

std::int32_t LocalTimeOfDay() {
    // Packs the time into decimal digits as HHMMSS: 47109 seconds give 13, 5 and 9, hence 130509.
    const std::int32_t seconds = MsOfDay() / 1000;
    return seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
}

std::int32_t LocalDate() {
    const auto now = static_cast<std::time_t>(platform::CurrentClock().UnixMs() / 1000);
    const std::tm* local = std::localtime(&now);
    if (!local) return 0;
    // Packs year, month and day as YYYYMMDD; tm_year counts from 1900 and tm_mon from 0, hence the
    // two additions.
    return (local->tm_year + 1900) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday;
}

bool IsKeyEvent(std::int32_t code) {
    // A range test: every code between the two ends counts as a key event, so no other event may
    // be numbered in between.
    return code >= TSimMainF::KeyDownEvent && code <= TSimMainF::KeyUpEvent;
}

bool PlacedChildHasKeyHandler(const TObj& part) {
    // Looks one level down only, at children placed on the current page, and not at their own
    // children.
    for (const TObj* child : PlacedChildren(part, part.CurPage, true)) {
        if (HasKeyHandler(*child)) return true;
    }
    return false;
}

}  // namespace

bool run_internal::HasKeyHandler(const TObj& part) {
    return std::any_of(part.Referrers.begin(), part.Referrers.end(),
                       [](const THandler& h) { return IsKeyEvent(h.Event); });
}

void TSimMainF::RunEventHandlers(const HandlerList& list, std::int32_t code) {
    // A handler may change or drop the list, or clear Root, so all three conditions are tested
    // afresh before each call.
    for (std::size_t i = 0; list && i < list->size() && Root; ++i) {
        const std::int32_t position = (*list)[i];
        // Each handler takes up three positions, so position 6 means handler 2; anything negative
        // or off a multiple of three is skipped.
        if (position < 0 || position % 3 != 0) continue;
        RunHandler(*Root, static_cast<std::size_t>(position / 3), code, Root);
    }
}

// Turns elapsed time into units and spends them in steps. At speed 250, 10 ms bring 2500 units:
// two steps run and 500 units stay for the next tick.
void TSimMainF::RunTick() {
    const std::int32_t now = MsOfDay();
    // A clock set back makes no steps (and no debt).
    const std::int32_t elapsed = std::max(MsBetween(now, LastTickTime), 0);
    LastTickTime = now;
    // The accumulator holds at most what an unsigned 32-bit count can, never a wrapped value.
    const std::uint64_t sum = SpeedAccumulator + static_cast<std::uint64_t>(elapsed) *
                                                     static_cast<std::uint64_t>(std::max(RunSpeed, 0));
    SpeedAccumulator =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));

    bool stepped = false;
    std::int32_t used = 0;
    // Root is tested each time because a step may end the run.
    while (SpeedAccumulator >= kUnitsPerStep && Root) {
        SpeedAccumulator -= kUnitsPerStep;
        RunStep();
        stepped = true;
        used = MsSince(now);
        // Tested after a step, so even a slow board gets one step per tick; units not yet spent
        // stay in the accumulator.
        if (used >= kTickMs) break;
    }
    // After steps, the time they took counts; without any, the time since the previous tick does.
    // With 4 ms spent, the tick idles for 6.
    const std::int32_t spent = stepped ? used : elapsed;
    if (spent < kTickMs && !ResyncRequested) platform::CurrentClock().IdleMs(kTickMs - std::max(spent, 0));

    EndTimedTables();
    ServiceDuringWork();
}

void TSimMainF::RunStep() {
    PublishRunState();
    // The clock is looked at on every tenth step only, and not while paused.
    if (SimTime % 10 == 0 && !Paused) {
        if (SecondHandlers) {
            const std::int32_t t = LocalTimeOfDay();
            if (t != LastTimeOfDay) {
                // Stored before the handlers run, so the same second does not fire again on a
                // later check.
                LastTimeOfDay = t;
                PublishRunState();
                RunEventHandlers(SecondHandlers, SecondEvent);
            }
        }
        if (DateHandlers) {
            const std::int32_t d = LocalDate();
            if (d != LastDate) {
                LastDate = d;
                PublishRunState();
                RunEventHandlers(DateHandlers, DateEvent);
            }
        }
    }
    TBoardRecordingServices& recording = BoardRecording();
    // A negative counter means there is nothing to count. While a segment start is pending the
    // counter stands still, but the button and limit checks still apply.
    if (std::int32_t counter = recording.RecordingStepCounter(); counter >= 0) {
        if (!recording.IsSegmentStartPending()) {
            ++counter;
            recording.SetRecordingStepCounter(counter);
        }
        if (counter % 100 == 0) BoardToolServices().DrawRecButton(counter, true);
        if (counter >= kRecordingLimit) recording.StopBoardRecording();
    }
    // Delayed values commit before the step handlers, which therefore see the new ones. This
    // method flushes once, so values queued by those handlers are left for a later flush.
    FlushChangedValues();
    RunEventHandlers(StepHandlers, StepEvent);
    AdvanceAnimations();
    ServiceDuringWork();
    DragHeldParts();
    if (!DrawStamps.empty()) ApplyDrawStamps();
    // Raised last, so everything above runs under the number of the current step.
    ++SimTime;
    PublishRunState();
}

std::uint32_t TSimMainF::GetPreciseSimTime() const {
    const auto since = static_cast<std::uint64_t>(std::max(MsSince(LastTickTime), 0));
    // Adds the steps that are due but not yet run, without changing any state: at speed 100, with
    // 500 units left and 27 ms gone, 3200 units add 3.
    const std::uint64_t units = since * static_cast<std::uint64_t>(std::max(RunSpeed, 0)) + SpeedAccumulator;
    return static_cast<std::uint32_t>(SimTime + units / kUnitsPerStep);
}

void TSimMainF::RemoveEventTriple(std::int32_t position) {
    for (HandlerList* list : {&StepHandlers, &SecondHandlers, &DateHandlers}) {
        if (!*list) continue;
        auto& entries = **list;
        // Walks backwards so that erasing does not disturb the entries still to visit. Removing 6
        // from 0, 6, 9 leaves 0, 6, since the old 9 moves down by one triple.
        for (std::size_t i = entries.size(); i-- > 0;) {
            if (entries[i] == position) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (entries[i] > position) {
                entries[i] -= 3;
            }
        }
        // An empty list becomes null, which lets RunStep skip reading the clock for it.
        if (entries.empty()) list->reset();
    }
}

void TSimMainF::InsertEventTriple(std::int32_t position, std::int32_t code) {
    for (HandlerList* list : {&StepHandlers, &SecondHandlers, &DateHandlers}) {
        if (!*list) continue;
        // Makes room first, in all the lists, even when the new event belongs to none of them.
        // Inserting 3 into 0, 3 gives 0, 6 and then 0, 3, 6; lower_bound relies on this ascending
        // order.
        for (std::int32_t& entry : **list) {
            if (entry >= position) entry += 3;
        }
    }
    HandlerList* target = HandlerListFor(code);
    if (!target) return;
    if (!*target) *target = std::make_unique<std::vector<std::int32_t>>();
    auto& entries = **target;
    entries.insert(std::lower_bound(entries.begin(), entries.end(), position), position);
}

// --- the changed-value set ---

void TSimMainF::AddChangedValue(TValData& value) {
    // The stored slot may be out of date, so it counts only if the set really holds this value
    // there. Queued is not set here, and the flush passes over values without it.
    const std::int32_t slot = value.QueueSlot;
    if (slot >= 0 && slot < ChangedCount && ChangedValueSet[static_cast<std::size_t>(slot)] == &value) return;
    if (ChangedCount < UsableSlots) {
        value.QueueSlot = ChangedCount;
        ChangedValueSet[static_cast<std::size_t>(ChangedCount)] = &value;
        ++ChangedCount;
        return;
    }
    // With the end reached, holes left by removed values are used again.
    for (std::int32_t i = 0; i < ChangedCount; ++i) {
        if (!ChangedValueSet[static_cast<std::size_t>(i)]) {
            ChangedValueSet[static_cast<std::size_t>(i)] = &value;
            value.QueueSlot = i;
            return;
        }
    }
    // Every slot is taken: the value waits until something else commits it.
}

void TSimMainF::RemoveChangedValue(TValData& value) {
    if (ChangedCount == 0 || !value.Queued) return;
    const std::int32_t slot = value.QueueSlot;
    if (slot < 0 || slot >= ChangedCount || ChangedValueSet[static_cast<std::size_t>(slot)] != &value) return;
    // Leaves a hole instead of closing up, because the other values remember their slot numbers.
    // The count shrinks only when the last slot was freed.
    ChangedValueSet[static_cast<std::size_t>(slot)] = nullptr;
    value.Queued = false;
    value.QueueSlot = TValData::NoSlot;
    if (slot == ChangedCount - 1) --ChangedCount;
}

void TSimMainF::DropChangedValue(TValData& value) {
    // Ignores QueueSlot and Queued and clears every slot that holds the value.
    // CollectChangedValues fills slots without recording their numbers, so those values may be
    // found only by this search.
    for (std::int32_t i = ChangedCount; i-- > 0;) {
        if (i >= ChangedCount || ChangedValueSet[static_cast<std::size_t>(i)] != &value) continue;
        ChangedValueSet[static_cast<std::size_t>(i)] = nullptr;
        value.Queued = false;
        value.QueueSlot = TValData::NoSlot;
        if (i == ChangedCount - 1) --ChangedCount;
    }
}

void TSimMainF::CollectChangedValues(TObj* part) {
    // Null starts a rebuild from Root; the recursive calls pass a part and add to what is there.
    if (!part) {
        ChangedCount = 0;
        if (!Root) return;
        part = Root;
    }
    // VarList holds pairs, a code and then its value, so the loop moves by two and ignores an
    // unpaired last entry.
    for (std::size_t i = 0; i + 1 < part->VarList.size(); i += 2) {
        TValData* value = part->VarList[i + 1].Value;
        if (VarScope(part->VarList[i].Code) != 1 || !value || !value->Queued) continue;
        if (ChangedCount >= UsableSlots) break;
        ChangedValueSet[static_cast<std::size_t>(ChangedCount++)] = value;
    }
    for (const auto& child : part->Children) CollectChangedValues(child.get());
}

void TSimMainF::FlushChangedValues() {
    // Runs on every flush, even with nothing queued.
    ChangeHub().Tick();
    if (ChangedCount == 0) return;
    std::size_t taken = 0;
    for (std::int32_t i = 0; i < ChangedCount; ++i) {
        TValData* value = ChangedValueSet[static_cast<std::size_t>(i)];
        if (!value || !value->Queued) continue;
        FlushBuffer[taken++] = value;
        // Cleared before anything commits, so that a value changed again during propagation can be
        // queued anew.
        value->Queued = false;
        value->QueueSlot = TValData::NoSlot;
    }
    ChangedCount = 0;
    // Every value commits before any propagates, so each propagation sees the whole step.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < taken; ++i) {
        // Packs the values whose commit reported a change to the front of the same buffer; the
        // write index never passes the read index.
        if (FlushBuffer[i]->CommitNext()) FlushBuffer[changed++] = FlushBuffer[i];
    }
    for (std::size_t i = 0; i < changed; ++i) FlushBuffer[i]->NotifyChanged(CauseDelayed);
}

// --- key events ---

TObj* TSimMainF::FindKeyTarget(TObj* part) {
    if (!part) return nullptr;
    // Root goes first when a part placed directly on its current page handles keys; handlers on
    // Root itself do not count here.
    if (part != Root && Root && PlacedChildHasKeyHandler(*Root)) return Root;
    if (HasKeyHandler(*part) || PlacedChildHasKeyHandler(*part)) return part;
    return nullptr;
}

void TSimMainF::FireKey(TObj* part, bool alone, const std::string& keyName, std::int32_t code,
                        TObj* TSimMainF::*partField, std::string TSimMainF::*nameField) {
    if (!part) return;
    std::string saved;
    // A lone call publishes the key name and stays with this part. Otherwise the name field is
    // left as it is and the call goes on down to the placed children.
    if (alone) {
        saved = this->*nameField;
        this->*nameField = keyName;
        PublishRunState();
    }
    // The size is read on each pass because a handler may change the list.
    for (std::size_t i = 0; i < part->Referrers.size(); ++i) {
        if (part->Referrers[i].Event != code) continue;
        this->*partField = part;
        PublishRunState();
        RunHandler(*part, i, code, part);
        this->*partField = nullptr;
        PublishRunState();
    }
    if (alone) {
        // Puts back the earlier name, so that a key event fired from within another handler does
        // not lose the outer one.
        this->*nameField = saved;
        PublishRunState();
        return;
    }
    for (TObj* child : PlacedChildren(*part, part->CurPage, true))
        FireKey(child, false, std::string(), code, partField, nameField);
}

void TSimMainF::FireKeyDown(TObj* part, bool alone, const std::string& keyName) {
    // The event code and the two member pointers must belong to the same event, since FireKey
    // cannot check that they match.
    FireKey(part, alone, keyName, KeyDownEvent, &TSimMainF::KeyDownPart, &TSimMainF::KeyDownName);
}

void TSimMainF::FireKeyPress(TObj* part, bool alone, const std::string& keyName) {
    FireKey(part, alone, keyName, KeyPressEvent, &TSimMainF::KeyPressPart, &TSimMainF::KeyPressName);
}

void TSimMainF::FireKeyUp(TObj* part, bool alone, const std::string& keyName) {
    FireKey(part, alone, keyName, KeyUpEvent, &TSimMainF::KeyUpPart, &TSimMainF::KeyUpName);
}

}  // namespace tallisk
