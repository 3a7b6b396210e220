/*
 * Writes recorded values back into live variables and parts, and splices page events into an event
 * list. An event list is a flat run of triples: target, code word, value word. For a variable, the
 * value word is first unpacked into one common list form, the variable is brought to a fitting
 * type, and its elements are then written one by one into the current or the next buffer. The
 * start state is the run of triples before the first wait; it goes in by two passes, quiet
 * geometry and text first, then variables and the calls that notify. An unreadable value leaves
 * its variable untouched.
 */
#include "recording/RecStartState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "common/NumberText.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "recording/RecApply.h"
#include "recording/RecModelGaps.h"
#include "recording/RecObjData.h"

namespace tallisk {

namespace {

// The cause a record part's changes carry into the script machine.
constexpr std::int32_t kRecordCause = 210;

// A recorded value as the list of elements it sets: one value for every element, or the elements
// of a blob range by range.
struct TRecordedValue {
    // Stays false for a value word that cannot be read; the callers then return before touching
    // the variable.
    bool valid = false;
    bool text = false;
    bool single = true;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    // Blob ranges as (start, end) pairs of element indexes.
    std::vector<std::int32_t> ranges;
    std::size_t Size() const { return text ? texts.size() : numbers.size(); }
};

TRecordedValue ReadValue(TRecObjData& r, std::int32_t valueWord) {
    TRecordedValue v;
    const std::int32_t kind = RecValueKind(valueWord);
    if (kind == RecInt || kind == RecDouble) {
        v.valid = true;
        v.numbers.push_back(ValueNumber(r, valueWord));
        return v;
    }
    if (kind == RecString) {
        v.valid = true;
        v.text = true;
        v.texts.push_back(ValueText(r, valueWord));
        return v;
    }
    if (kind != RecBlob || valueWord >= RecFirstUnpooledWord) return v;
    const auto index = static_cast<std::size_t>(RecPayload(valueWord));
    if (index >= r.blobs.size()) return v;
    r.LoadBlob(static_cast<std::int32_t>(index));
    const TRecArrayData* blob = r.blobs[index].get();
    if (!blob || blob->ElementCount() < 0) return v;
    const auto count = static_cast<std::size_t>(blob->ElementCount());
    v.single = false;
    if (blob->ranges) v.ranges = *blob->ranges;
    switch (blob->kind) {
        case BlobInts:
            // Both the stated count and the bytes present limit the loop: 10 bytes with a count of
            // 4 give two integers. The copy by memcpy puts no alignment demand on the byte buffer.
            for (std::size_t i = 0; i < count && (i + 1) * 4 <= blob->data.size(); ++i) {
                std::int32_t e;
                std::memcpy(&e, blob->data.data() + i * 4, 4);
                v.numbers.push_back(e);
            }
            break;
        case BlobDoubles:
            for (std::size_t i = 0; i < count && (i + 1) * 8 <= blob->data.size(); ++i) {
                double e;
                std::memcpy(&e, blob->data.data() + i * 8, 8);
                v.numbers.push_back(e);
            }
            break;
        case BlobStrings:
            v.text = true;
            if (blob->strings) v.texts.assign(blob->strings->begin(), blob->strings->end());
            break;
        case BlobLayer:
            for (std::size_t i = 0; i < count && i < blob->data.size(); ++i)
                v.numbers.push_back(blob->data[i]);
            break;
        default:
            return v;
    }
    v.valid = true;
    return v;
}

// Whole numbers below 1e15 in magnitude are printed without point or exponent, so 3.0 becomes 3;
// fractions, larger numbers and NaN, which never equals itself, go to ShortestNumberText.
std::string NumberAsText(double value) {
    if (value == std::trunc(value) && std::abs(value) < 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return ShortestNumberText(value);
}

// Calls `write(element, sourceIndex)` for every element of the variable the value sets.
template <typename Write>
void ForEachElement(const TRecordedValue& v, std::int32_t count, Write&& write) {
    if (v.single) {
        for (std::int32_t e = 0; e < count; ++e) write(e, std::size_t{0});
        return;
    }
    // Counts the source elements that earlier ranges stand for. With ranges (2,4) and (7,9),
    // elements 2 and 3 take sources 0 and 1, and elements 7 and 8 take sources 2 and 3.
    std::size_t before = 0;
    for (std::size_t p = 0; p + 1 < v.ranges.size(); p += 2) {
        const std::int32_t start = v.ranges[p], end = v.ranges[p + 1];
        for (std::int32_t e = start; e < end; ++e) {
            const std::size_t from = before + static_cast<std::size_t>(e - start);
            // An element outside the variable is passed over but its source position is still used
            // up, so the ranges after it stay aligned. This check is also what lets WriteElement
            // index the source without one of its own.
            if (e >= 0 && e < count && from < v.Size()) write(e, from);
        }
        before += static_cast<std::size_t>(std::max(end - start, 0));
    }
}

// Converts the variable to the type the value needs; a declared type stays.
void MatchType(TValData& variable, const TRecordedValue& v) {
    const std::uint8_t wanted = v.text ? ValString : ValDouble;
    if (variable.ElemType != wanted) variable.ConvertType(wanted);
}

// Writes element `e` of `buffer` from source element `from`; true when it changed.
bool WriteElement(TValBuffer& buffer, std::uint8_t type, std::int32_t e, const TRecordedValue& v,
                  std::size_t from) {
    const auto i = static_cast<std::size_t>(e);
    switch (type) {
        case ValDouble: {
            if (i >= buffer.Doubles.size()) return false;
            const double n = v.text ? TextToNumber(v.texts[from]) : v.numbers[from];
            if (buffer.Doubles[i] == n) return false;
            buffer.Doubles[i] = n;
            return true;
        }
        case ValInt: {
            if (i >= buffer.Ints.size()) return false;
            const std::int32_t n =
                v.text ? TruncToInt32(TextToNumber(v.texts[from])) : TruncToInt32(v.numbers[from]);
            if (buffer.Ints[i] == n) return false;
            buffer.Ints[i] = n;
            return true;
        }
        case ValString: {
            if (i >= buffer.Strings.size()) return false;
            std::string s = v.text ? v.texts[from] : NumberAsText(v.numbers[from]);
            if (buffer.Strings[i] == s) return false;
            buffer.Strings[i] = std::move(s);
            return true;
        }
        default:
            return false;
    }
}

// Codes that the first pass of ApplyStartState writes quietly; the second pass visits them again
// to notify.
bool IsGeometryCode(std::int32_t code) { return (code >= 1 && code <= 9) || (code >= 134 && code <= 136); }

// The end of the start-state header: the first wait triple or the first event that carries a wait.
std::size_t HeaderEnd(TRecObjData& r) {
    const std::size_t size = r.events.size() / 3 * 3;
    for (std::size_t i = 0; i < size; i += 3) {
        if (r.events[i] == RecWaitTarget || RecTicks(r.events[i + 1]) != 0) {
            // A variable event with a wait ends the header only when its variable is still there.
            if (r.events[i] != RecWaitTarget && RecIsVariable(r.events[i + 1]) &&
                !r.ResolveVariable(r.events[i]))
                continue;
            return i;
        }
    }
    return size;
}

}  // namespace

void ApplyVariableValue(TRecObjData& r, TValData& variable, std::int32_t valueWord) {
    const TRecordedValue v = ReadValue(r, valueWord);
    if (!v.valid) return;
    MatchType(variable, v);
    bool changed = false;
    // The write stands to the right of |=, which evaluates it every time; a short-circuiting ||
    // would stop writing at the first change.
    ForEachElement(v, variable.Count, [&](std::int32_t e, std::size_t from) {
        changed |= WriteElement(variable.Current, variable.ElemType, e, v, from);
    });
    if (changed) variable.NotifyChanged(kRecordCause);
}

void ApplyVariableNextValue(TRecObjData& r, TValData& variable, std::int32_t valueWord) {
    const TRecordedValue v = ReadValue(r, valueWord);
    if (!v.valid) return;
    MatchType(variable, v);
    // An empty next buffer starts as a copy of the current one, so elements the value does not set
    // carry their present values. A buffer already begun is kept, which lets several writes before
    // one step add up.
    if (variable.Next.Doubles.size() + variable.Next.Ints.size() + variable.Next.Strings.size() == 0)
        variable.Next = variable.Current;
    variable.NextMarks.resize(static_cast<std::size_t>(std::max(variable.Count, 0)), 0);
    ForEachElement(v, variable.Count, [&](std::int32_t e, std::size_t from) {
        WriteElement(variable.Next, variable.ElemType, e, v, from);
        variable.NextMarks[static_cast<std::size_t>(e)] = 1;
    });
    // The flag keeps the variable from being queued twice when it gets several next values.
    if (!variable.Queued) {
        variable.Queued = true;
        SimMainServices().AddChangedValue(variable);
    }
}

// Works in a fixed order: quiet geometry and text, connectors, variables and setters, the drawn
// layer, sound parts. When a setter runs, the recorded positions are already in their parts.
void ApplyStartState(TRecObjData& r, bool keepLayer) {
    if (r.IsEventListEmpty()) return;
    const std::size_t end = HeaderEnd(r);
    TObj* source = &r.Owner();
    std::set<TObj*> noted;
    for (std::size_t i = 0; i < end; i += 3) {
        if (RecIsVariable(r.events[i + 1])) continue;
        TObj* part = r.ResolvePart(r.events[i]);
        if (!part) continue;
        noted.insert(part);
        const std::int32_t code = RecCode(r.events[i + 1]);
        if (IsGeometryCode(code)) {
            WriteGeometryQuiet(r, *part, code, r.events[i + 2]);
        } else if (code == 10 || code == 104) {
            ApplyPropertyEvent(r, *part, code, r.events[i + 2], -1);
            if (part->Kind == KindText)
                if (auto* text = dynamic_cast<TTextObjData*>(part->KindData.get()))
                    text->ApplyPendingText(source);
        }
    }
    // Only after the whole pass, so no connector is placed from half-restored geometry.
    for (TObj* part : noted)
        for (auto& connector : part->Connectors) connector->UpdateAbsolutePosition();
    for (std::size_t i = 0; i < end; i += 3) {
        const std::int32_t codeWord = r.events[i + 1];
        if (RecIsVariable(codeWord)) {
            if (TValData* variable = r.ResolveVariable(r.events[i])) {
                if (RecCode(codeWord) != 0)
                    ApplyVariableNextValue(r, *variable, r.events[i + 2]);
                else
                    ApplyVariableValue(r, *variable, r.events[i + 2]);
            }
            continue;
        }
        TObj* part = r.ResolvePart(r.events[i]);
        if (!part) continue;
        const std::int32_t code = RecCode(codeWord);
        // The quiet pass has already overwritten the part's own field, so the placement on the
        // parent's current page serves as the old value.
        TPlacement* placement = part->Parent ? part->FindPlacement(part->Parent->CurPage) : nullptr;
        const auto linked = [&](double TObj::*field, double TPlacement::*slot,
                                void (TObj::*setter)(TObj*, const double*)) {
            // With a placement at 10 and a field at 25, the setter gets 10 as the old value; equal
            // numbers need no call. Without a placement there is nothing to compare with, and the
            // setter runs with null.
            if (!placement) {
                (part->*setter)(source, nullptr);
            } else if (placement->*slot != part->*field) {
                const double old = placement->*slot;
                (part->*setter)(source, &old);
            }
        };
        switch (code) {
            case 2:
            case 134:
                linked(&TObj::X, &TPlacement::X, &TObj::SetXFrom);
                break;
            case 3:
            case 135:
                linked(&TObj::Y, &TPlacement::Y, &TObj::SetYFrom);
                break;
            case 5:
            case 136:
                linked(&TObj::Angle, &TPlacement::Angle, &TObj::SetAngleFrom);
                break;
            case 10:
            case reccode::Drawing:
            case 104:
                break;
            default:
                ApplyPropertyEvent(r, *part, code, r.events[i + 2], -1);
                break;
        }
    }
    if (!keepLayer && !r.layerSnapshot.empty()) RestoreDrawnArea(r, false);
    TObj& owner = r.Owner();
    if (owner.PageCount() > 0)
        for (auto& placement : owner.PageList[0].Placements)
            if (placement && placement->Child && placement->Child->Kind == KindSound)
                placement->Child->SetPagePos(0);
}

// Takes starts front to back, so they must be in rising time order. A start that falls inside a
// wait splits it in two, which leaves the times of the recorded events unchanged.
void MergeTimedPageStarts(TRecObjData& r, const std::vector<std::pair<TObj*, std::int32_t>>& starts) {
    if (starts.empty()) return;
    const auto ticksOf = [&](std::size_t n) {
        // Milliseconds become ticks of 10 ms, cut down: 1234 gives 123. The first start gets at
        // least tick 1, so that even at time 0 it lies behind a wait and HeaderEnd does not count
        // it as start state.
        const std::int32_t t = starts[n].second / 10;
        return n == 0 ? std::max(t, 1) : t;
    };
    const auto pageEvent = [&](std::size_t n, std::int32_t wait) {
        return std::vector<std::int32_t>{r.PartIndex(*starts[n].first), wait << 24 | 1, RecImmediateWord(1)};
    };
    std::size_t next = 0;
    std::int64_t clock = 0;
    for (std::size_t i = 0; i + 3 <= r.events.size() && next < starts.size(); i += 3) {
        const bool waitTriple = r.events[i] == RecWaitTarget;
        const std::int32_t wait = waitTriple ? std::abs(r.events[i + 2]) : RecTicks(r.events[i + 1]);
        clock += wait;
        // Strictly less: a start on the same tick as an event goes in after it.
        while (next < starts.size() && ticksOf(next) < clock) {
            const std::int32_t d = ticksOf(next);
            const auto rest = static_cast<std::int32_t>(clock - d);
            // Read again for each start, as an earlier one in the same gap has already shortened
            // it. Take an event at tick 50 with wait 30 and starts at 35 and 40: the first start
            // gets wait 15 and leaves 15, the second gets 5 and leaves 10.
            const std::int32_t oldWait = waitTriple ? std::abs(r.events[i + 2]) : RecTicks(r.events[i + 1]);
            if (waitTriple)
                r.events[i + 2] = r.events[i + 2] < 0 ? -rest : rest;
            else
                r.events[i + 1] = (r.events[i + 1] & ~(0x7F << 24)) | rest << 24;
            const std::int32_t w = oldWait - rest;
            std::vector<std::int32_t> insert;
            // An event word has seven bits for its wait, up to 127; 200 becomes a wait triple of
            // 200 and an event with wait 0.
            if (w >= 128) {
                insert = {RecWaitTarget, 0, w};
                const auto event = pageEvent(next, 0);
                insert.insert(insert.end(), event.begin(), event.end());
            } else {
                insert = pageEvent(next, w);
            }
            r.events.insert(r.events.begin() + static_cast<std::ptrdiff_t>(i), insert.begin(), insert.end());
            // Moves i back onto the same event, now shifted. The clock stays, since the waits
            // still add up to the same sum.
            i += insert.size();
            ++next;
        }
    }
    for (; next < starts.size(); ++next) {
        const std::int32_t d = ticksOf(next);
        const auto w = static_cast<std::int32_t>(std::max<std::int64_t>(d - clock, 0));
        if (w >= 128) {
            r.events.insert(r.events.end(), {RecWaitTarget, 0, w});
            const auto event = pageEvent(next, 0);
            r.events.insert(r.events.end(), event.begin(), event.end());
        } else {
            const auto event = pageEvent(next, w);
            r.events.insert(r.events.end(), event.begin(), event.end());
        }
        clock = d;
    }
}

}  // namespace tallisk
