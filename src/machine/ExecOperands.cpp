// Operands: constants, references to variables and elements, ranges, and the properties of
// parts that scripts read as system variables.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

namespace exec_internal {

// Products of sizes and repetition counts stay far below this; beyond it they saturate.
constexpr std::int64_t kCountCeiling = std::int64_t{1} << 40;

// A step of 0 means 1 towards the end, upwards or downwards. The added 0.01 absorbs rounding: 0 to
// 0.3 by 0.1 divides to just under 3, which would lose the last value, but 3.01 floors to 3 and
// gives a count of 4. A step that leads away from the end, or a result that is not finite, gives a
// count of 1, so the count can be used as a divisor.
RangeWalk WalkOf(const NumberEntry& range, double end) {
    RangeWalk w;
    w.start = range.NumValue;
    w.end = end;
    w.step = range.RangeStep != 0 ? range.RangeStep : (w.start < w.end ? 1.0 : -1.0);
    const double n = std::floor((w.end - w.start) / w.step + 0.01) + 1;
    w.count = std::isfinite(n) && n >= 1
                  ? static_cast<std::int64_t>(std::min(n, static_cast<double>(kCountCeiling)))
                  : 1;
    return w;
}

std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b) {
    if (a <= 0 || b <= 0) return std::max<std::int64_t>(std::min(a, b), 0);
    // Dividing the ceiling tests the size before multiplying, so the product itself cannot
    // overflow.
    return a > kCountCeiling / b ? kCountCeiling : a * b;
}

// `shape` is reset first, so nothing of an earlier reference stays in it. A table read without
// indices is one flat run of cells; with indices its columns are the first dimension and its rows
// the second. Buffer and Lines point into the variable or part and are not copies, so the shape
// holds only while those live.
bool ShapeOfReference(const TVarItem& name, const TVarItem& target, int indexCount, ReferenceShape& shape) {
    shape = ReferenceShape{};
    shape.Type = ValString;
    if (VarPropertyIdOf(name.Code) == 14) {
        if (!target.Part) return false;
        const DataListView list = DataListOf(*target.Part);
        shape.Lines = list.Lines;
        if (list.Table && indexCount > 0) {
            shape.Dims = 2;
            shape.Sizes[0] = list.Columns;
            shape.Sizes[1] = list.Rows;
        } else {
            shape.Sizes[0] = static_cast<std::int64_t>(list.Lines->size());
        }
    } else {
        const TValData* v = target.Value;
        if (!v) return false;
        shape.Type = v->ElemType;
        shape.Dims = std::clamp<int>(v->DimCount, 0, 4);
        for (int j = 0; j < shape.Dims; ++j) shape.Sizes[j] = v->Sizes[j];
        shape.Buffer = &v->Current;
    }
    // Later steps divide by products of these sizes and clamp indices to size - 1. A size of 0
    // would give a zero divisor and an upper bound below the lower one.
    for (std::int64_t& size : shape.Sizes) size = std::max<std::int64_t>(size, 1);
    return true;
}

}  // namespace exec_internal

// While RepetitionCount is 0, n single entries are dropped without a look at them. Otherwise n
// counts operands: a reference or range is evaluated by ExpandRange, which also lowers StackHeight
// past the reference's index entries and leaves the value just above the new top.
void TExecDM::PopValues(std::int32_t n) {
    if (n <= 0) return;
    if (RepetitionCount == 0) {
        StackHeight = std::max(StackHeight - n, 0);
        return;
    }
    for (std::int32_t i = 0; i < n && StackHeight > 0; ++i) {
        --StackHeight;
        if (AboveTop().Kind == SkReference || AboveTop().Kind == SkRange) ExpandRange();
    }
}

void TExecDM::PushInt(std::int32_t value) { Push().SetInt(value); }

void TExecDM::PushDouble(std::int32_t record) {
    const auto& records = CurrentPart->CodeRecords;
    // A negative record becomes a huge unsigned value, so this one comparison rejects both ends
    // and yields 0.0.
    Push().SetDouble(
        static_cast<std::size_t>(record) < records.size() ? records[static_cast<std::size_t>(record)] : 0.0);
}

void TExecDM::PushString(std::int32_t index) {
    const auto& strings = CurrentPart->StringConsts;
    StackEntry& e = Push();
    e.Kind = SkString;
    if (static_cast<std::size_t>(index) < strings.size()) {
        e.TextValue = strings[static_cast<std::size_t>(index)];
    } else {
        e.TextValue.clear();
    }
}

// The index operands must already be on the stack, the last one directly below this entry, since
// evaluation walks down from here by IndexCount. The count is clamped to 0 to 255 to fit its
// one-byte field.
void TExecDM::PushReference(std::int32_t variable, std::int32_t indexCount) {
    StackEntry& e = Push();
    e.Kind = SkReference;
    e.IntValue = variable;
    e.IndexCount = static_cast<std::uint8_t>(std::clamp(indexCount, 0, 255));
    e.TextValue.clear();
}

void TExecDM::ResolveElement(std::int32_t variable, std::int32_t indexCount, bool withValue) {
    if (const TVarItem* name = NameLine(variable); name && VarPropertyIdOf(name->Code) == 14) {
        // Called for its effect, not its result: it gives an empty data list its one line before
        // the reference is used.
        if (TObj* part = TargetLine(variable)->Part) DataListOf(*part);
    }
    PushReference(variable, indexCount);
    if (!withValue) return;
    std::int32_t bottom = 0;
    // The position is taken before Push raises the height. The value lands above the reference,
    // and `bottom` is discarded, so the reference and its index entries stay on the stack.
    const std::int32_t reference = StackHeight - 1;
    EvaluateOperandInto(reference, bottom, Push());
}

// Finds the lowest entry of the operand whose top is at `position`, without evaluating anything.
// Each index may itself be a reference, hence the recursion. With a reference to two indices at 5
// and plain entries at 4 and 3, `below` goes 4, 3, 2 and the result is 3.
std::int32_t TExecDM::OperandBottom(std::int32_t position) const {
    const StackEntry& e = EntryAt(position);
    if (position < 0 || e.Kind != SkReference) return std::max(position, 0);
    std::int32_t below = position - 1;
    for (int j = 0; j < e.IndexCount && below >= 0; ++j) below = OperandBottom(below) - 1;
    return std::max(below + 1, 0);
}

void TExecDM::ExpandRange() {
    const StackEntry& e = AboveTop();
    if (e.Kind != SkReference && e.Kind != SkRange) return;
    if (StackHeight >= kStackSize) {
        // A full stack has no entry above its top: the operand reads as nothing.
        AboveTop() = ZeroEntry();
        return;
    }
    // The value goes to the operand's lowest entry, which becomes the one just above the top.
    std::int32_t bottom = StackHeight;
    ResolveOperand(StackHeight, bottom, nullptr);
    StackHeight = bottom;
}

StackEntry TExecDM::EvaluateOperand(std::int32_t position, std::int32_t& bottom) {
    StackEntry value;
    ResolveOperand(position, bottom, &value);
    return value;
}

void TExecDM::EvaluateOperandInto(std::int32_t position, std::int32_t& bottom, StackEntry& out) {
    ResolveOperand(position, bottom, &out);
}

// Plain entries are converted where they are, without a StackEntry copy. Only references and
// ranges go through ResolveOperand, which may raise the repetition count.
double TExecDM::OperandNumber(std::int32_t position, std::int32_t& bottom) {
    const StackEntry& e = EntryAt(position);
    if (e.Kind != SkReference && e.Kind != SkRange) {
        bottom = std::max(position, 0);
        return EntryNumber(e);
    }
    StackEntry value;
    ResolveOperand(position, bottom, &value);
    return EntryNumber(value);
}

// The most common references, a variable without dimensions, a one-dimensional variable read whole and
// one plain or range index into a one-dimensional variable, are read without building their shape.  They give
// what the general walk gives for them (an index that falls between two elements is left to the walk).
std::int64_t TExecDM::DirectElement(const TValData& v, int indexCount, const NumberEntry* index) {
    if (indexCount == 0) return WholeElement(*this, v);
    if (v.DimCount != 1 || indexCount != 1 || !index) return -1;
    const NumberEntry& ie = *index;
    if (ie.Kind == SkRange) {
        const double size = std::max(v.Sizes[0], 1);
        return RangeElement(*this, v, WalkOf(ie, ie.IntValue == 1 ? size - 1 : ie.RangeEnd));
    }
    if (ie.Kind != SkDouble && ie.Kind != SkInt) return -1;
    return ElementAtIndex(v, ie.Kind == SkDouble ? ie.NumValue : ie.IntValue);
}

// Evaluates the operand whose top is at `position` for the current RepetitionIndex and reports its
// lowest entry in `bottom`. With a null `out` the value overwrites that lowest entry, which may be
// one of the operand's own indices. StackHeight is left to the caller; ExpandRange sets it from
// `bottom`.
void TExecDM::ResolveOperand(std::int32_t position, std::int32_t& bottom, StackEntry* out) {
    const StackEntry& entry = EntryAt(position);
    bottom = std::max(position, 0);
    // Where the value goes, known once `bottom` is: `out`, else the operand's lowest entry.  That
    // entry may be read until then, so everything is read before it is written.
    auto dest = [&]() -> StackEntry& { return out ? *out : Stack[static_cast<std::size_t>(bottom)]; };
    if (entry.Kind == SkRange) {
        const RangeWalk w = WalkOf(entry, entry.RangeEnd);
        if (w.count > 1) RaiseRepetitionCount(w.count);
        dest().SetDouble(RangeValueAt(w, RepetitionIndex));
        return;
    }
    if (entry.Kind != SkReference) {
        // A plain entry resolved in place is its own destination, so the copy is skipped.
        if (&dest() != &entry) dest() = entry;
        return;
    }

    const std::int32_t t = entry.IntValue;
    const int k = entry.IndexCount;
    const TVarItem* name = NameLine(t);
    if (!name) {
        bottom = OperandBottom(position);
        dest().Kind = SkUnset;
        return;
    }
    const TVarItem* target = name + 1;
    const std::int32_t id = VarPropertyIdOf(name->Code);
    // Properties other than 14 take no indices: the index entries are stepped over to find
    // `bottom` but not evaluated.
    if (id != 0 && id != 14) {
        bottom = OperandBottom(position);
        if (target->Part) {
            ReadObjectProperty(target->Part, id, dest());
        } else {
            dest().Kind = SkUnset;
        }
        return;
    }

    if (id == 0 && target->Value) {
        const std::int64_t at = DirectElement(
            *target->Value, k, position >= 1 ? &Stack[static_cast<std::size_t>(position - 1)] : nullptr);
        if (at >= 0) {
            // A direct hit has either no index or a single plain or range entry, which fills one
            // slot, so subtracting k is enough.
            bottom = position - k;
            ReadElement(target->Value->ElemType, target->Value->Current, at, dest());
            return;
        }
    }

    // The shape of what the reference names.
    ReferenceShape shape;
    if (!ShapeOfReference(*name, *target, k, shape)) {
        bottom = OperandBottom(position);
        dest().Kind = SkUnset;
        return;
    }
    const int dims = shape.Dims;
    const std::int64_t* sizes = shape.Sizes;

    const int used = std::min(k, dims);
    std::int64_t d = 1;
    // `d` is how many elements one set of indices covers when trailing dimensions are left out.
    // With sizes 3 and 4 and one index, d is 4 and the reference repeats over those four elements.
    // `f` starts from that and grows into the operand's whole repetition count.
    for (int j = used; j < dims; ++j) d = SaturatingProduct(d, sizes[j]);
    std::int64_t f = d;

    // The walk over the index entries ends below the operand: it finds the bottom as it goes.
    double index[4] = {0, 0, 0, 0};
    bool fromRange[4] = {false, false, false, false};
    double rangeEnd[4] = {0, 0, 0, 0};
    std::int32_t p = position - 1;
    // Runs from the last index to the first, both because the last lies nearest the top and
    // because later ranges must vary faster. For ranges 0 to 1 and 0 to 2 at RepetitionIndex 4,
    // the second reads 4 % 3 = 1 and leaves f at 3, then the first reads 4 / 3 = 1.
    for (int j = k - 1; j >= 0; --j) {
        if (j >= used) {
            // An index beyond the dimensions is ignored.
            p = OperandBottom(p) - 1;
            continue;
        }
        const StackEntry& ie = EntryAt(p);
        if (ie.Kind == SkRange) {
            const RangeWalk w =
                WalkOf(ie, ie.IntValue == 1 ? static_cast<double>(sizes[j] - 1) : ie.RangeEnd);
            const std::int64_t step = f == 1 ? RepetitionIndex : RepetitionIndex / f;
            index[j] = RangeValueAt(w, step < w.count ? step : step % w.count);
            fromRange[j] = true;
            rangeEnd[j] = w.end;
            f = SaturatingProduct(f, w.count);
            --p;
        } else {
            std::int32_t b = p;
            // The index may be a reference with indices of its own, so the walk continues below
            // the bottom that OperandNumber reports.
            index[j] = OperandNumber(p, b);
            p = b - 1;
        }
    }
    bottom = std::max(p + 1, 0);
    if (f > 1) RaiseRepetitionCount(f);

    std::int64_t h = 0;
    double fraction = 0;
    for (int j = 0; j < used; ++j) {
        double x = index[j];
        // Another operand may need more repetitions than this one. Past `f`, ranges stay at their
        // end instead of starting over.
        if (RepetitionIndex >= f && fromRange[j]) x = rangeEnd[j];
        // clamp would let a NaN through, and converting that to an integer is undefined. Other
        // indices outside the dimension read its nearest element: 7 in a size of 4 becomes 3.
        if (std::isnan(x)) x = 0;
        x = std::clamp(x, 0.0, static_cast<double>(sizes[j] - 1));
        const double whole = std::floor(x);
        // The last index moves fastest: indices 2 and 1 in sizes 3 and 4 give 2 * 4 + 1 = 9. Only
        // the last index used keeps its fraction for mixing; earlier ones are simply floored.
        h = SaturatingProduct(h, sizes[j]) + static_cast<std::int64_t>(whole);
        if (j == used - 1) fraction = x - whole;
    }
    // With h = 2 and d = 4, RepetitionIndex 1 reads element 9, and once the repetitions of this
    // operand are used up it stays on element 11, the last of the group.
    const std::int64_t pos = RepetitionIndex < f ? h * d + (d == 1 ? 0 : RepetitionIndex % d) : h * d + d - 1;
    StackEntry& result = dest();
    if (fraction == 0 || shape.Type == ValUnset) {
        ReadElement(shape, pos, result);
        return;
    }

    // Mixes an element with its neighbour along the last index used, `d` positions on. An index of
    // 1.25 over the values 10 and 20 gives 0.75 * 10 + 0.25 * 20 = 12.5. The clamp above ensures
    // that a fraction is left only when a next element exists in that dimension.
    const double mixed =
        (1 - fraction) * ElementNumber(shape, pos) + fraction * ElementNumber(shape, pos + d);
    switch (shape.Type) {
        case ValInt:
            // A whole result keeps the int kind and any other becomes a double, so an int variable
            // can yield 12.5. The range test comes before the cast, which is undefined for values
            // outside int32.
            if (mixed == std::floor(mixed) && mixed >= -2147483648.0 && mixed <= 2147483647.0) {
                result.SetInt(static_cast<std::int32_t>(mixed));
            } else {
                result.SetDouble(mixed);
            }
            return;
        case ValString:
            result.Kind = SkString;
            result.TextValue = NumberText(mixed);
            return;
        default:
            result.SetDouble(mixed);
            return;
    }
}

void TExecDM::PushObjectProperty(TObj* part, std::int32_t id) { ReadObjectProperty(part, id, Push()); }

// A null part reads as the double 0 here, whereas ResolveOperand marks the result unset before it
// gets this far.
void TExecDM::ReadObjectProperty(TObj* part, std::int32_t id, StackEntry& out) {
    if (!part) {
        out.SetDouble(0);
        return;
    }
    TObj& p = *part;
    const TRunShared& run = RunShared();
    const bool runMode = RunMode();
    auto text = [&out](const std::string& value) {
        out.Kind = SkString;
        out.TextValue = value;
    };
    switch (id) {
        case 1:
            return out.SetDouble(p.PagePos);
        case 2:
            return out.SetDouble(p.X);
        case 3:
            return out.SetDouble(p.Y);
        case 4:
            // The sign carries the 0x10 flag: with the flag clear, an Alpha of 80 reads as -80.
            return out.SetInt((p.Settings.RunFlags() & 0x10) ? p.Alpha : -p.Alpha);
        case 5:
            return out.SetDouble(p.Angle);
        case 6:
            return out.SetDouble(p.ScaleX);
        case 7:
            return out.SetDouble(p.Width * p.ScaleX);
        case 8:
            return out.SetDouble(p.ScaleY);
        case 9:
            return out.SetDouble(p.Height * p.ScaleY);
        case 10:
            return text(p.Text);
        case 11:
            return out.SetInt(p.PageCount());
        case 12:
            // Reading the repetition index marks the run as repeating at least once, which also
            // takes PopValues off its short path.
            if (RepetitionCount == 0) RepetitionCount = 1;
            return out.SetInt(RepetitionIndex);
        case 13:
            return out.SetInt(p.GetNameNumber());
        case 15:
            return text(p.GetPageName(p.CurPage));
        case 16: {
            if (!runMode) return out.SetInt(0);
            if (!p.Parent) return out.SetInt((run.PointerState & 1) ? 4 : 0);
            const TContact contact = MachineRunEngine().CurrentContact();
            // The factor tells where the contact is: Buttons of 1 reads as 1 on the touched part
            // and as 2 on the others. A part without a parent returned earlier, with 4 or 0 from
            // the lowest bit of PointerState.
            return out.SetInt(contact.Part == &p ? contact.Buttons : contact.Buttons * 2);
        }
        case 17: {
            if (!runMode) return out.SetInt(0);
            const TContact contact = MachineRunEngine().CurrentContact();
            return out.SetInt(contact.Part == &p ? contact.Click : 0);
        }
        case 18:
            return out.SetInt(runMode && run.SelectedPart == &p ? 1 : 0);
        case 19:
            return out.SetInt(runMode && MachineRunEngine().CurrentContact().Dragged == &p ? 1 : 0);
        case 20:
            // The text "-1" means that the key went to another part, which keeps it apart from an
            // empty key text.
            return text(run.KeyDownTarget == &p ? run.KeyDownText : "-1");
        case 21:
            return text(run.KeyPressTarget == &p ? run.KeyPressText : "-1");
        case 22:
            return text(run.KeyUpTarget == &p ? run.KeyUpText : "-1");
        case 23:
            return out.SetInt(runMode && (p.Settings.RunFlags() & 0x40) ? 1 : 0);
        case 24:
            return out.SetDouble(MachineRunEngine().PointerPosInObject(p, 0));
        case 25:
            return out.SetDouble(MachineRunEngine().PointerPosInObject(p, 1));
        case 26:
            return out.SetInt(run.StartFlag ? 1 : 0);
        case 27:
            return out.SetInt(runMode ? run.StepCounter : 0);
        case 28:
            // In run mode the time comes from the shared run state, and the local clock is read
            // only outside it. Case 29 does the same for the date.
            return out.SetInt(runMode ? run.TimeValue : LocalTimeValue());
        case 29:
            return out.SetInt(runMode ? run.DateValue : LocalDateValue());
        case 43:
            return text(run.PendingErrorPart == &p ? run.PendingErrorText : std::string());
        default:
            return out.SetDouble(0);
    }
}

// Passes on a change according to who must act on it. Ids with a setter go to the part itself,
// with the placeholder part as sender, and 14 goes to the table service when the part has cells,
// else to the part's event. For the remaining ids the change hub is notified before the event
// fires.
void TExecDM::ApplyPropertyChange(TObj& part, std::int32_t id) {
    TObj* sender = PlaceholderPart.get();
    switch (id) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 15:
            SetPropertyFrom(part, id, sender);
            return;
        case 14:
            if (part.Kind == KindTable && MachineTables().TableCells(part)) {
                MachineTables().TableCellsChanged(part, sender);
            } else {
                TObj::FireEvent(part, 14);
            }
            return;
        default:
            ChangeHub().NotifyPropertyChanged(part, id, sender, nullptr, -1);
            TObj::FireEvent(part, id);
            return;
    }
}

}  // namespace tallisk
