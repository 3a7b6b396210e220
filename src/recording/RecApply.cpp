// One step of events: the quiet geometry writes of the whole step first, then the linked setters,
// so that parts moved together arrive together and connected parts follow once.
#include "recording/RecApply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/QzExe.h"
#include "common/NumberText.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecObjData.h"
#include "recording/RecPlayback.h"
#include "recording/RecStartState.h"

namespace tallisk {

namespace {

// The page field of a code word is 16 bits wide, and its highest value stands for an event without
// a page. PageIsCurrent accepts it on whatever page is shown.
constexpr std::int32_t kNoPage = 0xFFFF;

// Shared by every recorder, not kept per recorder: while one step is being applied, a step asked
// for from inside a setter returns at once and moves no playIndex.
bool ApplyStepRunning = false;

// An index outside the pool reads as 0, so callers can ask for later members of a value group
// without checking the length first.
double PoolAt(const TRecObjData& r, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < r.valuePool.size()
               ? r.valuePool[static_cast<std::size_t>(index)]
               : 0.0;
}

// Codes 1 to 9 set a value outright, and 134 to 136 add to X, Y and the angle.
bool IsGeometry(std::int32_t code) { return (code >= 1 && code <= 9) || (code >= 134 && code <= 136); }
bool IsPlacementCode(std::int32_t code) {
    return (code >= 111 && code <= 119) || (code >= 121 && code <= 129) || code == 132 || code == 133;
}

// The parent of a part that is a root's direct child clamps relative moves to half the root.
void ClampToRoot(const TObj& part, double& x, double& y, bool clampX, bool clampY) {
    // Only a part whose parent has no parent itself is clamped. A root 801 wide gives trunc(400.5)
    // = 400, so X stays within -400 to 400.
    if (!part.Parent || part.Parent->Parent) return;
    const double w = std::trunc(part.Parent->Width / 2.0), h = std::trunc(part.Parent->Height / 2.0);
    if (clampX) x = std::clamp(x, -w, w);
    if (clampY) y = std::clamp(y, -h, h);
}

// The recorded page sits in bits 8 to 23 of the code word. Without it the parent's current page is
// taken, so the event always counts as being for the shown page.
std::int32_t EventPage(const TObj& part, std::int32_t codeWord, bool useRecordedPage) {
    if (useRecordedPage) return (codeWord >> 8) & 0xFFFF;
    return part.Parent ? part.Parent->CurPage : kNoPage;
}

bool PageIsCurrent(const TObj& part, std::int32_t page) {
    return page == kNoPage || !part.Parent || page == part.Parent->CurPage;
}

// X, then Y, then the angle: with a placement that holds another value, the placement's value is
// the value before; with an equal one nothing is called.
void LinkedGeometry(TObj& part, TObj* source, TPlacement* placement, std::int32_t code) {
    // The quiet pass has already written the new value into the part, so the placement is the
    // place where the old one is still found. With 10 in the placement and 25 in the part, the
    // setter is called with 10 as the value before.
    const auto step = [&](double TObj::*field, double TPlacement::*slot,
                          void (TObj::*setter)(TObj*, const double*)) {
        if (!placement) {
            (part.*setter)(source, nullptr);
        } else if (placement->*slot != part.*field) {
            // Copied to a local so that the setter's old value stays fixed even if the placement
            // is updated during the call.
            const double old = placement->*slot;
            (part.*setter)(source, &old);
        }
    };
    // A relative move along one axis of a turned part changes both X and Y, so 134 and 135 each
    // check both fields.
    if (code == 2 || code == 134 || code == 135) step(&TObj::X, &TPlacement::X, &TObj::SetXFrom);
    if (code == 3 || code == 134 || code == 135) step(&TObj::Y, &TPlacement::Y, &TObj::SetYFrom);
    if (code == 5 || code == 136) step(&TObj::Angle, &TPlacement::Angle, &TObj::SetAngleFrom);
}

}  // namespace

// An event is three words: target, code word, value. A wait row keeps its ticks in the value word,
// any other event in its code word. The caller must make sure that all three words exist.
std::int32_t WaitOf(const TRecObjData& r, std::size_t i) {
    return r.events[i] == RecWaitTarget ? r.events[i + 2] : RecTicks(r.events[i + 1]);
}

// A null source makes the hub treat the change as the local user's, which is wanted while
// recording; in other states the change is marked as coming from the record part.
TObj* ApplySource(TRecObjData& r) { return r.state == RecRecording ? nullptr : &r.Owner(); }

// For a value made of several doubles this gives the first one; kinds that are neither number nor
// text give 0.
double ValueNumber(const TRecObjData& r, std::int32_t valueWord) {
    const std::int32_t kind = RecValueKind(valueWord);
    if (kind == RecInt) return RecImmediateValue(valueWord);
    if (RecPoolDoubleCount(kind)) return PoolAt(r, RecPayload(valueWord));
    if (kind == RecString) return TextToNumber(ValueText(r, valueWord));
    return 0;
}

std::string ValueText(const TRecObjData& r, std::int32_t valueWord) {
    const std::int32_t kind = RecValueKind(valueWord);
    if (kind == RecString) {
        // A negative payload turns into a huge unsigned index here, so the one size test covers
        // both ends and yields an empty text.
        const auto index = static_cast<std::size_t>(RecPayload(valueWord));
        return index < r.stringPool.size() ? r.stringPool[index] : std::string();
    }
    // Text is excluded here, which keeps the mutual calls between ValueText and ValueNumber from
    // looping.
    if (kind == RecInt || RecPoolDoubleCount(kind)) return ShortestNumberText(ValueNumber(r, valueWord));
    return {};
}

std::string ShortestNumberText(double value) {
    char text[40];
    // Digits are added until the text reads back as the same double; 17 are enough for every
    // finite value. 0.1 stops at one digit, and 100 also does, as "1e+02", so exponents can appear
    // in short round numbers.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// Plays the events from playIndex up to the next one that has to wait, in two passes, then stores
// the new index and either pauses or sets the tick of the next step.
void ApplyStep(TRecObjData& r, bool useRecordedPage) {
    if (ApplyStepRunning) return;
    ApplyStepRunning = true;
    // Clears the guard on every way out, including an exception from a setter; otherwise no
    // recorder could play again.
    struct Reset {
        ~Reset() { ApplyStepRunning = false; }
    } reset;
    TObj* source = &r.Owner();
    // Rounds down to whole events, so a list of 10 words is read as 9.
    const std::size_t size = r.events.size() / 3 * 3;
    const std::size_t first = static_cast<std::size_t>(std::max(r.playIndex, 0));
    std::size_t end = first;
    for (std::size_t i = first; i + 3 <= size; i += 3) {
        // The first event's own wait is not looked at, as it was already counted when the previous
        // step ended. With events at 0, 3 and 6 waiting 5, 0 and 4 ticks, a step from 0 takes the
        // first two and ends at 6.
        if (i != first && (r.events[i] == RecWaitTarget || WaitOf(r, i) != 0)) break;
        end = i + 3;
    }
    // The quiet writes of the whole step.
    for (std::size_t i = first; i < end; i += 3) {
        const std::int32_t target = r.events[i];
        const std::int32_t codeWord = r.events[i + 1];
        if (target == RecWaitTarget || RecIsVariable(codeWord)) continue;
        TObj* part = r.ResolvePart(target);
        if (!part) continue;
        const std::int32_t code = RecCode(codeWord);
        const std::int32_t page = EventPage(*part, codeWord, useRecordedPage);
        const std::int32_t value = r.events[i + 2];
        // Geometry for a page that is not shown goes into that page's placement and leaves the
        // live part alone. Placement codes go to the placement even when their page is shown; the
        // second pass then brings the part up to date.
        if (IsGeometry(code) && !PageIsCurrent(*part, page))
            WritePlacementValue(r, *part, page, code, value);
        else if (IsPlacementCode(code))
            WritePlacementValue(r, *part, page, code, value);
        else if (code != reccode::Drawing && code != 52)
            WriteGeometryQuiet(r, *part, code, value);
    }
    // The linked setters and everything else.
    for (std::size_t i = first; i < end && i + 3 <= r.events.size(); i += 3) {
        // The loop also tests the live list size, so a list shortened by a setter during this pass
        // ends the loop instead of being read past its end.
        const std::int32_t target = r.events[i];
        const std::int32_t codeWord = r.events[i + 1];
        const std::int32_t value = r.events[i + 2];
        if (target == RecWaitTarget) continue;
        if (RecIsVariable(codeWord)) {
            if (TValData* variable = r.ResolveVariable(target)) {
                if (RecCode(codeWord) == 0)
                    ApplyVariableValue(r, *variable, value);
                else
                    ApplyVariableNextValue(r, *variable, value);
            }
            continue;
        }
        TObj* part = r.ResolvePart(target);
        if (!part) continue;
        const std::int32_t code = RecCode(codeWord);
        const std::int32_t page = EventPage(*part, codeWord, useRecordedPage);
        // Null when the part has no parent or the event belongs to another page; LinkedGeometry
        // then calls the setters without an old value.
        TPlacement* placement =
            part->Parent && PageIsCurrent(*part, page) ? part->FindPlacement(part->Parent->CurPage) : nullptr;
        switch (code) {
            case 1:
            case 4:
            case 6:
            case 7:
            case 8:
            case 9:
                ApplyPropertyEvent(r, *part, code, value, -1);
                break;
            case 2:
            case 3:
            case 5:
            case 134:
            case 135:
            case 136:
                LinkedGeometry(*part, source, placement, code);
                break;
            case reccode::Drawing:
                // The word must be of blob kind, lie below the unpooled range and point into the
                // pool before its payload may be used as an index.
                if (RecValueKind(value) == RecBlob && value < RecFirstUnpooledWord &&
                    static_cast<std::size_t>(RecPayload(value)) < r.blobs.size()) {
                    // Loading comes before the pointer is fetched, and a blob that is still null
                    // afterwards is skipped.
                    r.LoadBlob(RecPayload(value));
                    if (TRecArrayData* blob = r.blobs[static_cast<std::size_t>(RecPayload(value))].get()) {
                        // A negative snapshot page means none is set; the root's current page is
                        // used then, or the part's own if it has no root.
                        std::int32_t layerPage = r.snapshotPage;
                        if (layerPage < 0 && part)
                            layerPage = part->Root ? part->Root->CurPage : part->CurPage;
                        ApplyLayerDiff(r, layerPage, *blob);
                    }
                }
                break;
            case 53:
                // The order number travels as text, and a missing page is passed on as -1.
                if (RecValueKind(value) == RecString && part->Parent)
                    part->SetZOrder(page == kNoPage ? -1 : page,
                                    static_cast<std::int32_t>(TextToNumber(ValueText(r, value))), source);
                break;
            case 111:
            case 112:
            case 113:
            case 114:
            case 115:
            case 116:
            case 117:
            case 118:
            case 119:
            case 132:
                // The quiet pass has already stored the value, so a placement on a page that is
                // not shown needs nothing more.
                if (part->Parent && part->Parent->CurPage == page) RefreshFromPlacement(r, *part, code);
                break;
            case 121:
            case 122:
            case 123:
            case 124:
            case 125:
            case 126:
            case 127:
            case 128:
            case 129:
            case 133: {
                if (!part->Parent) break;
                // These codes can touch two pages. With three doubles the middle one is the id of
                // the second page, and the part is refreshed if either page is the current one.
                std::int32_t other = page;
                if (RecValueKind(value) == RecThreeDoubles)
                    other = part->Parent->FindPageById(
                        static_cast<std::int32_t>(std::lround(PoolAt(r, RecPayload(value) + 1))));
                if (part->Parent->CurPage == page || part->Parent->CurPage == other)
                    RefreshFromPlacement(r, *part, code);
                break;
            }
            default:
                ApplyPropertyEvent(r, *part, code, value, page == kNoPage ? -1 : page);
                break;
        }
    }
    // Set only after both passes, so it overrides any change a setter made to the index meanwhile.
    r.playIndex = static_cast<std::int32_t>(end);
    // At the end of the list nothing is scheduled and the state stays as it is.
    if (end + 3 > size) return;
    const std::int32_t wait = WaitOf(r, end);
    // A negative wait means stop here until resumed: the recorder is paused once, and nextStepTick
    // is not moved.
    if (wait < 0) {
        if (r.state != RecPaused) {
            r.SetState(RecPaused);
            RemovePlayedPointer(r);
            TObj::SetDirtyFlags(r.Owner(), r.Owner().DirtyFlags | DirtyAll);
        }
    } else {
        // Added to the planned tick, not to the present one, so a late step does not delay those
        // after it: planned at 100 with a wait of 5, the next is due at 105 even if this one ran
        // at 102.
        r.nextStepTick += wait;
    }
}

void WriteGeometryQuiet(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord) {
    // Takes 2 to 9 and 134 to 136. Code 1, the page position, is not written quietly; it is left
    // to the second pass.
    if (code < 2 || (code > 9 && code < 134) || code > 136) return;
    const double v = ValueNumber(r, valueWord);
    const bool boardAxes = part.Angle == 0 || r.state == RecRewinding;
    const double oldX = part.X, oldY = part.Y;
    switch (code) {
        case 2:
            part.X = v;
            return;
        case 3:
            part.Y = v;
            return;
        case 4:
            part.Alpha = static_cast<std::int32_t>(std::lround(v));
            return;
        case 5:
            part.Angle = v;
            return;
        case 6:
            part.ScaleX = v;
            return;
        case 7:
            // The event carries a width, but the part stores a scale: 300 on a part 200 wide gives
            // 1.5. A width of zero would divide by zero, so the scale is kept.
            if (part.Width != 0) part.ScaleX = v / part.Width;
            return;
        case 8:
            part.ScaleY = v;
            return;
        case 9:
            if (part.Height != 0) part.ScaleY = v / part.Height;
            return;
        case 134:
            if (boardAxes) {
                part.X += v;
            } else {
                // The move follows the part's own axis, with the angle in radians. At a quarter
                // turn, a move of 10 along X adds 10 to Y, and a move of 10 along Y takes 10 from
                // X.
                part.X += std::cos(part.Angle) * v;
                part.Y += std::sin(part.Angle) * v;
            }
            break;
        case 135:
            if (boardAxes) {
                part.Y += v;
            } else {
                part.Y += std::cos(part.Angle) * v;
                part.X += -std::sin(part.Angle) * v;
            }
            break;
        case 136:
            part.Angle += v;
            if (r.state != RecRewinding) TrackRelativeMotion(r, part, 136, v);
            return;
        default:
            return;
    }
    // Only an axis that moved is clamped, so a part already resting outside the root on one axis
    // is not pulled in by a move on the other.
    ClampToRoot(part, part.X, part.Y, part.X != oldX, part.Y != oldY);
    if (r.state == RecRewinding) return;
    // What is tracked is the movement left after clamping, in board axes: from 390 a move of 20
    // against a limit of 400 counts as 10.
    if (part.X != oldX) TrackRelativeMotion(r, part, 134, part.X - oldX);
    if (part.Y != oldY) TrackRelativeMotion(r, part, 135, part.Y - oldY);
}

void WritePlacementValue(TRecObjData& r, TObj& part, std::int32_t page, std::int32_t code,
                         std::int32_t valueWord) {
    // The page is an index in the parent's page list; one out of range, or without a placement for
    // this part, drops the event.
    if (!part.Parent || page < 0 || page >= part.Parent->PageCount()) return;
    TPlacement* q = part.FindPlacement(page);
    if (!q) return;
    const std::int32_t kind = RecValueKind(valueWord);
    const std::int32_t index = RecPayload(valueWord);
    const double v = ValueNumber(r, valueWord);
    double w = 0, t = 0;
    std::int32_t g = NoPage;
    // Pool layouts, v being the first double: two are v, w; three are v, page id, w; of five the
    // first four are v, page id, w, target page. Here w is the value for the second page.
    if (kind == RecThreeDoubles) {
        g = static_cast<std::int32_t>(std::lround(PoolAt(r, index + 1)));
        w = PoolAt(r, index + 2);
    } else if (kind == RecTwoDoubles) {
        w = PoolAt(r, index + 1);
    } else if (kind == RecFiveDoubles) {
        g = static_cast<std::int32_t>(std::lround(PoolAt(r, index + 1)));
        w = PoolAt(r, index + 2);
        t = PoolAt(r, index + 3);
    }
    const auto write = [&part](TPlacement& p, std::int32_t base, double value) {
        switch (base) {
            case 1:
                p.PagePos = value;
                break;
            case 2:
                p.X = value;
                break;
            case 3:
                p.Y = value;
                break;
            case 4:
                p.Alpha = static_cast<std::int16_t>(std::lround(value));
                break;
            case 5:
                p.Angle = value;
                break;
            case 6:
                p.ScaleX = value;
                break;
            case 7:
                if (part.Width != 0) p.ScaleX = value / part.Width;
                break;
            case 8:
                p.ScaleY = value;
                break;
            case 9:
                if (part.Height != 0) p.ScaleY = value / part.Height;
                break;
            default:
                break;
        }
    };
    // Folds both placement ranges onto 1 to 9, so 113 and 123 both become 3, the Y field. Other
    // codes pass through unchanged.
    const std::int32_t base = code > 120 && code < 130   ? code - 120
                              : code > 110 && code < 120 ? code - 110
                                                         : code;
    // The second page is recorded by id and has to be turned into an index before its placement
    // can be found.
    TPlacement* other = g != NoPage ? part.FindPlacement(part.Parent->FindPageById(g)) : nullptr;
    if (base >= 1 && base <= 9) {
        write(*q, base, v);
        if (code > 120 && code < 130 && other) write(*other, base, w);
    } else if (code == 132) {
        q->PagePos = v;
        q->TargetPage =
            static_cast<std::int16_t>(TargetFromNextPage(part, v, static_cast<std::int32_t>(std::lround(w))));
    } else if (code == 133) {
        // Both placements get the same target page but each its own position.
        q->PagePos = v;
        q->TargetPage = static_cast<std::int16_t>(std::lround(t));
        if (other) {
            other->PagePos = w;
            other->TargetPage = static_cast<std::int16_t>(std::lround(t));
        }
    } else if (code == 134 || code == 135 || code == 136) {
        if (code == 136) {
            q->Angle += v;
        } else {
            const bool along = code == 134;
            // Turns the move by the placement's own angle, not the live part's, since the part may
            // be showing another page.
            if (q->Angle == 0) {
                (along ? q->X : q->Y) += v;
            } else if (along) {
                q->X += std::cos(q->Angle) * v;
                q->Y += std::sin(q->Angle) * v;
            } else {
                q->Y += std::cos(q->Angle) * v;
                q->X += -std::sin(q->Angle) * v;
            }
            ClampToRoot(part, q->X, q->Y, true, true);
        }
    }
    // For a part directly on the shown board the picture of this page is renewed; otherwise the
    // part itself is reported, without a page.
    TPageListServices& list = PageListServices();
    if (list.Exists()) {
        TObj* open = TCommToKXLinkF::ShownBoard();
        if (part.Parent == open && open)
            list.OnObjImageChanged(*open, page);
        else
            list.OnObjImageChanged(part, -1);
    }
}

std::int32_t TargetFromNextPage(const TObj& part, double position, std::int32_t next) {
    const double whole = std::trunc(position);
    if (next < 0 || position - whole <= 1e-8) return -1;
    return next == (static_cast<std::int32_t>(whole) + 1) % std::max(part.PageCount(), 1) ? -1 : next;
}

// Copies one placement field into the live part and tells the linked parts, blending two pages
// while the parent is between them. An unchanged value returns before the setter, so nothing is
// reported twice.
void RefreshFromPlacement(TRecObjData& r, TObj& part, std::int32_t code) {
    if (!part.Parent) return;
    TObj& parent = *part.Parent;
    TPlacement* q = part.FindPlacement(parent.CurPage);
    if (!q) return;
    // The fraction of the page turn already done; the next page's placement matters only when it
    // is not zero.
    const double d = parent.PagePos - parent.CurPage;
    TPlacement* n = d != 0 ? part.FindNextPlacement() : nullptr;
    if (code > 120 && code < 130 && !n) code -= 10;
    // Codes 132 and 133 carry a target page as well, but what is refreshed is the page position,
    // so they count as field 1.
    const std::int32_t base = code == 132 || code == 133 ? 1 : code > 120 ? code - 120 : code - 110;
    const auto field = [&](const TPlacement& p) -> double {
        switch (base) {
            case 1:
                return p.PagePos;
            case 2:
                return p.X;
            case 3:
                return p.Y;
            case 4:
                return p.Alpha;
            case 5:
                return p.Angle;
            case 6:
            case 7:
                return p.ScaleX;
            default:
                return p.ScaleY;
        }
    };
    // With d = 0.25 and X at 10 on this page and 50 on the next, the part stands at 0.75 * 10 +
    // 0.25 * 50 = 20.
    double value = n ? (1 - d) * field(*q) + d * field(*n) : field(*q);
    // Rounded before the cast to a whole number below, which would otherwise cut 177.5 down to 177
    // instead of giving 178.
    if (base == 4) value = std::round(value);
    TObj* source = &r.Owner();
    switch (base) {
        case 1: {
            // A blended position is kept just under the page count, so its whole part is still a
            // valid page index.
            if (n) value = std::clamp(value, 0.0, part.PageCount() - 0.00000001);
            if (value == part.PagePos) return;
            TurnPage(part, value, q->TargetPage, source);
            return;
        }
        case 2:
            if (value == part.X) return;
            // The field is written first and the setter called afterwards without an old value,
            // the same order as the two passes of ApplyStep.
            part.X = value;
            part.SetXFrom(source, nullptr);
            return;
        case 3:
            if (value == part.Y) return;
            part.Y = value;
            part.SetYFrom(source, nullptr);
            return;
        case 4: {
            const auto alpha = static_cast<std::int32_t>(value);
            if (alpha == part.Alpha) return;
            part.SetAlpha(alpha);
            part.SetAlphaFrom(source, nullptr);
            return;
        }
        case 5:
            if (value == part.Angle) return;
            part.Angle = value;
            part.SetAngleFrom(source, nullptr);
            return;
        case 6:
        case 7:
            if (value == part.ScaleX) return;
            part.ScaleX = value;
            part.SetScaleXFrom(source, nullptr);
            return;
        default:
            if (value == part.ScaleY) return;
            part.ScaleY = value;
            part.SetScaleYFrom(source, nullptr);
            return;
    }
}

}  // namespace tallisk
