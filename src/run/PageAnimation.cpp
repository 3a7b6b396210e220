// Page animations: a part runs through its pages by itself, each page shown for its page time,
// fractional page positions in between so that children move smoothly from one placement to the
// next.  Scripts start and stop them ("@run", "@stop"); the run tick advances every running
// animation and glide by one 10 ms step per run step.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr std::int32_t kRunOrStopCode = 54;
constexpr std::uint8_t kAnimRepeat = 1;
constexpr std::uint8_t kAnimToLast = 3;
// A run of page boundaries within one step is followed at most this far.
constexpr int kMaxBoundaries = 100;

// The state before a start or stop, as linked machines and recordings take it.
std::string RunState(const TObj& part) {
    return std::string(part.Settings.AnimRunning() ? "1" : "0") + "," +
           std::to_string(part.Settings.RunsLeft()) + "," + std::to_string(part.AnimWait);
}

// The byte is read as signed, so the 0xFF that marks backward is -1, while 0 and 1 both mean
// forward.
bool Forward(const TObj& part) { return static_cast<std::int8_t>(part.Settings.Bytes[9]) >= 0; }
void SetForward(TObj& part, bool forward) { part.Settings.Direction() = forward ? 1 : 0xFF; }

// The remaining passes count down; true when this pass took the last one.
bool LastPassTaken(TObj& part) {
    const std::uint16_t left = part.Settings.RunsLeft();
    // Zero means there is no pass limit: it is left alone and the animation goes on. From 2 the
    // count drops to 1 and gives false; from 1 it drops to 0 and gives true.
    if (left == 0) return false;
    part.Settings.SetRunsLeft(static_cast<std::uint16_t>(left - 1));
    return left == 1;
}

double RoundToStep(double pos) { return std::floor(pos * 1e8 + 0.5) * 1e-8; }

}  // namespace

void TSimMainF::AddAnimated(TObj& part) {
    if (!AnimatedParts || RootOf(part) != Root) return;
    if (std::find(AnimatedParts->begin(), AnimatedParts->end(), &part) != AnimatedParts->end()) return;
    AnimatedParts->push_back(&part);
    if (&part == Root) BoardToolServices().SetPageButtonHighlight(true);
}

void TSimMainF::RemoveAnimated(TObj& part) {
    if (!AnimatedParts) return;
    std::erase(*AnimatedParts, &part);
    if (&part == Root) BoardToolServices().SetPageButtonHighlight(false);
}

// Negative passes or wait stand for the part's own settings: its pass count and a random wait. The
// pass count is held in 16 bits, so 70000 becomes 65535, and 0 runs without end.
void TSimMainF::StartAnimation(TObj& part, std::int32_t passes, std::int32_t wait, TObj* sender) {
    if (!BoardRunning) return;
    // Starts of a recording part arrive from linked machines as recorded changes.
    if (part.Kind == KindRecording && sender && sender == NetServices().ReceiveRecorder()) return;
    const std::string old = RunState(part);
    part.Settings.SetRunsLeft(passes >= 0 ? static_cast<std::uint16_t>(std::min(passes, 0xFFFF))
                                          : part.Settings.AnimCount());
    part.AnimWait = wait >= 0 ? wait : part.GetRandomAnimWait();
    // A part already running takes over the new pass count and wait but keeps its position and
    // direction; no notification or event goes out.
    if (part.Settings.AnimRunning()) return;
    if (part.Kind == KindRecording && part.PagePos != 0) part.ChangePagePos(sender, -1, 0.0);
    part.Settings.AnimRunning() = 1;
    ChangeHub().NotifyPropertyChanged(part, kRunOrStopCode, sender, &old, -1);
    SetForward(part, true);
    // A part resting at its end has nowhere to go in this mode, so it starts over: with 4 pages, a
    // PagePos of 3.99999999 starts from 0, while 1.5 goes on from 1.5.
    const bool onLast = part.Settings.AnimModeCode() == kAnimToLast && part.PageCount() - 1 <= part.PagePos;
    part.Settings.SetGlideStart(onLast ? 0.0 : part.PagePos);
    part.SetTargetPage(-1);
    if (part.Settings.GlideRunning() == 0) AddAnimated(part);
    TObj::FireEvent(part, kAnimationEvent);
}

void TSimMainF::StopAnimation(TObj& part, TObj* sender) {
    if (!BoardRunning || !part.Settings.AnimRunning()) return;
    if (part.Kind == KindRecording && sender && sender == NetServices().ReceiveRecorder()) return;
    const std::string old = RunState(part);
    part.Settings.SetRunsLeft(0);
    part.Settings.AnimRunning() = 0;
    ChangeHub().NotifyPropertyChanged(part, kRunOrStopCode, sender, &old, -1);
    RunChangeHub().StopInnerRecordings(part);
    SetForward(part, true);
    // A glide still under way needs the list entry for its ticks.
    if (part.Settings.GlideRunning() == 0) RemoveAnimated(part);
    TObj::FireEvent(part, kAnimationEvent);
}

void TSimMainF::ApplyAnimSettings(TObj& part, TObj* sender) {
    if (!BoardRunning) return;
    const bool disp = part.Settings.DispAnim() != 0;
    if ((disp && IsActive(part)) || (!disp && part.Settings.LoopAnim()))
        StartAnimation(part, part.Settings.AnimCount(), 0, sender);
    else
        StopAnimation(part, sender);
}

// A step can stop parts and so shorten the list, hence the fresh test of pointer and size in each
// turn; when a part took itself off, its successor now stands at the same index. A glide comes
// first: while it runs, the part's wait and its animation stand still.
void TSimMainF::AdvanceAnimations() {
    for (std::size_t i = 0; AnimatedParts && i < AnimatedParts->size();) {
        const std::size_t before = AnimatedParts->size();
        TObj& part = *(*AnimatedParts)[i];
        if (part.Settings.GlideRunning() != 0) {
            AdvanceGlide(part);
        } else if (part.AnimWait > 9) {
            // A wait of 25 ms counts down to 15 and 5; the last 5 ms are left for AdvanceAnimation
            // to take off its first step.
            part.AnimWait -= kStepMs;
        } else if (AdvanceAnimation(part)) {
            StopAnimation(part, &part);
        }
        if (AnimatedParts && AnimatedParts->size() >= before) ++i;
    }
    for (std::size_t i = 0; i < Cards.size();) {
        TCardData* card = Cards[i].get();
        if (!card->Tick()) {
            ++i;
            continue;
        }
        // The step may have changed the list: the record goes wherever it stands now.
        std::erase_if(Cards, [card](const std::unique_ptr<TCardData>& c) { return c.get() == card; });
    }
}

// Moves the part by one step and returns true when its animation is over, which makes the caller
// stop it. GlideStart keeps the exact position; PagePos gets a rounded and limited copy, so
// rounding does not add up from step to step.
bool TSimMainF::AdvanceAnimation(TObj& part) {
    if (Paused && !part.Parent) return false;
    const std::int32_t count = part.PageCount();
    const std::uint8_t mode = part.Settings.AnimModeCode();
    double pos = part.Settings.GlideStart();
    if (std::isnan(pos)) pos = 0;
    std::int32_t over = 0;
    if (part.AnimWait > 0) {
        over = part.AnimWait;
        part.AnimWait = 0;
    }
    std::int32_t n = static_cast<std::int32_t>(std::clamp(std::floor(pos), -1.0, 1e9));
    if (n < 0) {
        pos = 0;
        n = 0;
    } else if (count <= pos) {
        if (mode == kAnimBackAndForth && n == count) {
            n = count - 1;
        } else {
            pos = 0;
            n = 0;
        }
    }
    if (!part.PageTimes && part.Settings.DefaultPageTime() == 0) {
        part.ChangePagePos(&part, -1, part.GetNextPage());
        return true;
    }
    bool ended = false;
    // A negative page time ends the animation when such a page is reached, but on the page it
    // starts from it counts as 0, so a restart gets away from there.
    double t = std::max(part.GetPageTime(n), 0);
    const double saved = pos;
    // On a 200 ms page a step moves by 0.05, or by 0.025 when 5 ms of it went to the wait.
    if (t > 0)
        pos += (Forward(part) ? 1 : -1) * (kStepMs - over) / t;
    else
        pos = Forward(part) ? std::floor(pos) + 1 : std::floor(pos) - 1e-8;
    if (static_cast<std::int32_t>(std::floor(pos)) != n) {
        pos = saved;
        // Time left of the step behind the page boundary, rounded to whole ms. Going forward from
        // 2.95 on a 100 ms page the boundary is 5 ms away, which leaves 5 of 10.
        std::int32_t rem =
            static_cast<std::int32_t>(std::trunc(10.5 - (Forward(part) ? n + 1 - pos : pos - n) * t)) - over;
        // After a last pass: loop again after a random wait, or end.
        const auto endOfPasses = [&] {
            if (!part.Settings.LoopAnim()) {
                ended = true;
                return;
            }
            part.Settings.SetRunsLeft(part.Settings.AnimCount());
            const std::int32_t w = part.GetRandomAnimWait();
            // The rest of this step already counts toward the wait: 100 ms with 4 left over gives
            // 96.
            if (w >= rem) part.AnimWait = w - rem;
        };
        for (int pass = 0; pass < kMaxBoundaries; ++pass) {
            if (Forward(part)) {
                ++n;
                // The last page is the turning point and gets no time of its own: with 4 pages,
                // reaching 3 turns back onto the stretch from 3 down to 2.
                if (mode == kAnimBackAndForth && n >= count - 1) {
                    SetForward(part, false);
                    if (n >= 1) --n;
                } else if (n >= count) {
                    if (LastPassTaken(part)) {
                        n = 0;
                        pos = mode == kAnimToLast ? count : 0;
                        endOfPasses();
                        break;
                    }
                    n = 0;
                }
            } else {
                --n;
                if (n < 0) {
                    n = 0;
                    SetForward(part, true);
                    // Back at the first page, the way out and the way back together make one pass.
                    if (LastPassTaken(part)) {
                        pos = 0;
                        endOfPasses();
                        break;
                    }
                }
            }
            const std::int32_t pageTime = part.GetPageTime(n);
            if (pageTime < 0) {
                pos = n;
                ended = true;
                break;
            }
            t = pageTime;
            if (t == 0) {
                pos = Forward(part) ? std::floor(pos) + 1 : std::floor(pos) - 1e-8;
                continue;
            }
            rem -= pageTime;
            if (rem > 0 || (rem == 0 && Forward(part))) continue;
            // Going on from 2.95 with page 3 also at 100 ms, rem is now -95 and the position 3.05.
            // Going backward onto page 2 the same rem gives 2.95.
            pos = Forward(part) ? n + (rem + t) / t : n + (-rem) / t;
            break;
        }
    }
    part.Settings.SetGlideStart(pos);
    part.SetTargetPage(-1);
    pos = RoundToStep(pos);
    if (mode == kAnimRepeat && count <= pos) pos = 0;
    // A position just below count still floors to the last page, whereas count itself would name a
    // page that does not exist.
    if ((mode == kAnimBackAndForth || mode == kAnimToLast) && count <= pos) pos = count - 1e-8;
    if (part.Settings.StepAnim()) pos = std::floor(pos);
    if (pos != part.PagePos) {
        const double old = part.PagePos;
        part.StorePagePos(pos);
        part.SetTargetPage(-1);
        part.SetPagePosFrom(&part, &old, -1);
    }
    return ended;
}

}  // namespace tallisk
