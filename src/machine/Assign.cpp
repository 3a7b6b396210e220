// The stores: "=", "#=", the store of a compound assignment, element stores and run-time array
// declarations.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "expr/Opcode.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

namespace {

// The elements a store writes: a variable's buffer or a part's "@d" lines.
struct StoreTarget {
    // `lines` takes precedence when set; otherwise `buffer` is used and `type` picks its vector.
    // Get and Set need one of the two. The pointers are borrowed, and `type` must be read after
    // any conversion of the variable, or it would pick the wrong vector.
    std::uint8_t type = ValUnset;
    TValBuffer* buffer = nullptr;
    std::vector<std::string>* lines = nullptr;

    std::int64_t Size() const {
        if (lines) return static_cast<std::int64_t>(lines->size());
        if (!buffer) return 0;
        switch (type) {
            case ValDouble:
                return static_cast<std::int64_t>(buffer->Doubles.size());
            case ValInt:
                return static_cast<std::int64_t>(buffer->Ints.size());
            case ValString:
                return static_cast<std::int64_t>(buffer->Strings.size());
            default:
                return 0;
        }
    }
    // A line index out of range reads as an empty text.
    StackEntry Get(std::int64_t i) const {
        if (lines) {
            StackEntry e;
            e.Kind = SkString;
            if (i >= 0 && i < Size()) e.TextValue = (*lines)[static_cast<std::size_t>(i)];
            return e;
        }
        return ElementEntry(type, *buffer, i);
    }
    // For lines the result tells whether the text changed, so false covers both an index out of
    // range and an equal text. The callers use it to decide whether the store is recorded.
    bool Set(std::int64_t i, const StackEntry& value) {
        if (!lines) return StoreElement(type, *buffer, i, value);
        if (i < 0 || i >= Size()) return false;
        std::string text = EntryText(value);
        std::string& line = (*lines)[static_cast<std::size_t>(i)];
        if (line == text) return false;
        line = std::move(text);
        return true;
    }
    bool SetNumber(std::int64_t i, double value) {
        if (!lines) return StoreNumberElement(type, *buffer, i, value);
        StackEntry e;
        e.Kind = SkDouble;
        // A number bound for a line goes through Set and is turned into text there.
        e.NumValue = value;
        return Set(i, e);
    }
};

// A plain value converted as block stores convert: int32 targets keep the low 32 bits.
StackEntry BlockValue(std::uint8_t targetType, const StackEntry& value) {
    StackEntry e;
    switch (targetType) {
        case ValDouble:
            e.Kind = SkDouble;
            e.NumValue = EntryNumber(value);
            break;
        case ValInt:
            e.Kind = SkInt;
            // Held to the int32 range like a single element store, so that filling an array
            // and storing into one element agree.
            e.IntValue = value.Kind == SkInt ? value.IntValue : TruncToInt32(EntryNumber(value));
            break;
        default:
            e.Kind = SkString;
            e.TextValue = EntryText(value);
            break;
    }
    return e;
}

// References and ranges are not plain: they have to be resolved before they can be stored as a
// value.
bool IsPlain(const StackEntry& e) { return e.Kind == SkDouble || e.Kind == SkInt || e.Kind == SkString; }

}  // namespace

// Converts the variable to the type the incoming value calls for, and returns true when a
// conversion took place. A reference is judged by what it names without being evaluated. Entry
// kinds are handed to StoredType as element types, so the Sk and Val constants for double, int and
// string must have equal values.
bool TExecDM::AdaptVariableType(const StackEntry& entry, TValData& value) {
    std::int32_t b = entry.Kind;
    if (entry.Kind == SkReference) {
        const TVarItem* name = NameLine(entry.IntValue);
        const TVarItem* target = TargetLine(entry.IntValue);
        if (!name || !target) return false;
        const std::int32_t id = VarPropertyIdOf(name->Code);
        if (id == 0) {
            if (!target->Value) return false;
            b = target->Value->ElemType;
        } else {
            // Properties 10 and 14 count as text here, all others as double.
            b = id == 10 || id == 14 ? ValString : ValDouble;
        }
    }
    const std::uint8_t type = StoredType(value, b);
    return type != value.ElemType && value.ConvertType(type);
}

// Chooses the element type after a store. The first repetition may switch the variable to the
// value's type, while later ones can just widen it from int to double to string, so elements
// stored earlier in the statement are not squeezed into a narrower type. Storing 1, "a", 2 into an
// undeclared double array makes it double, then string, and it stays string for the 2.
std::uint8_t TExecDM::StoredType(const TValData& value, std::int32_t b) const {
    const std::uint8_t a = value.ElemType;
    // Only the three element types are targets: a range or an unset source leaves the type.
    if (b != ValDouble && b != ValInt && b != ValString) return a;
    if (a == b) return a;
    // A queued text variable stays text whatever is stored into it.
    if (value.Queued && a == ValString) return a;
    if (RepetitionIndex == 0) {
        // An int source never makes a variable int: a double stays double and a text variable
        // becomes double.
        if (b == ValInt && a == ValDouble) return a;
        return b == ValInt ? std::uint8_t{ValDouble} : static_cast<std::uint8_t>(b);
    }
    if (a == ValInt) return static_cast<std::uint8_t>(b);
    if (a == ValDouble && b == ValString) return ValString;
    return a;
}

// Lists a changed name once per round, with the bit in its code as the sign that it is listed.
// ChangedList and ChangedOwners run in parallel and share ChangedCount. The capacity is tested
// before the bit is set, so a fault leaves no name marked but unlisted.
void TExecDM::RecordChange(std::int32_t pairIndex, TValData* value, bool delayed) {
    TVarItem* name = NameLine(pairIndex);
    if (!name) return;
    if (!(name->Code & VarChangedBit)) {
        if (ChangedCount >= kStackSize) throw MachineFault(FaultKind::StackOverflow);
        name->Code |= VarChangedBit;
        ChangedList[static_cast<std::size_t>(ChangedCount)] = pairIndex;
        ChangedOwners[static_cast<std::size_t>(ChangedCount)] = CurrentPart;
        ++ChangedCount;
        // The first listing clears marks left from before; later stores in the round add theirs.
        if (value) value->AssignMarks = 0;
    }
    if (!value) return;
    // Bit 1 stands for a store with "=" and bit 2 for one with "#="; a variable can carry both.
    value->AssignMarks |= delayed ? 0x2 : 0x1;
    // The per-element marks are created at the first "#=" store, with one zero per element.
    if (delayed && value->NextMarks.empty())
        value->NextMarks.assign(static_cast<std::size_t>(std::max(value->Count, 0)), 0);
}

namespace {

// Sets the "#=" marks of the stored elements.
void MarkNext(TValData& v, std::int64_t from, std::int64_t count) {
    // Positions outside NextMarks are skipped. RecordChange has to run first, because it creates
    // the marks; on an empty vector this loop does nothing.
    for (std::int64_t i = std::max<std::int64_t>(from, 0);
         i < from + count && i < static_cast<std::int64_t>(v.NextMarks.size()); ++i)
        v.NextMarks[static_cast<std::size_t>(i)] = 1;
}

}  // namespace

// The block that a right-hand reference names: the elements its indices select, all of them when
// it has none.  False when an index is a range or the statement repeats.
static bool ResolveSourceBlock(TExecDM& m, std::int32_t top, const TValData& source, std::int64_t& first,
                               std::int64_t& length) {
    // The index entries lie directly below the reference with the last index on top, so they are
    // read from k - 1 down to 0 while p moves down the stack.
    const StackEntry& ref = m.EntryAt(top);
    const int k = ref.IndexCount;
    std::int64_t index[4] = {0, 0, 0, 0};
    std::int32_t p = top - 1;
    for (int j = k - 1; j >= 0; --j) {
        const StackEntry entry = m.EntryAt(p);
        double x = 0;
        if (entry.Kind == SkRange) return false;
        if (entry.Kind == SkReference) {
            // An index can be a reference with indices of its own. EvaluateOperand reports where
            // that operand begins, and the next index lies just below.
            std::int32_t b = p;
            x = EntryNumber(m.EvaluateOperand(p, b));
            p = b - 1;
        } else {
            x = EntryNumber(entry);
            --p;
        }
        // Non-finite indices become 0, and the clamp keeps the cast within int64. Indices past the
        // fourth are read off the stack but not used.
        if (j < 4) index[j] = std::isfinite(x) ? static_cast<std::int64_t>(std::clamp(x, -1e15, 1e15)) : 0;
    }
    // Tested after the indices are evaluated, so a repetition that they start counts as well.
    if (m.RepetitionCount != 0) return false;
    std::int64_t position = 0;
    length = 1;
    const int dims = std::clamp<int>(source.DimCount, 0, 4);
    for (int d = 0; d < dims; ++d) {
        const std::int64_t size = std::max(source.Sizes[d], 1);
        // Given indices choose the position, missing ones widen the block. With sizes 3 and 4, the
        // single index 2 gives position 2 and length 4, so the block starts at element 8; indices
        // 2 and 1 give the one element 9. An index out of range is held to the nearest edge.
        if (d < k) {
            position = position * size + std::clamp<std::int64_t>(index[d], 0, size - 1);
        } else {
            length *= size;
        }
    }
    first = position * length;
    return true;
}

// Stores the right-hand operand at `rhs` into `n` elements from `start`: 0 when it cannot
// (a property, a range, no block), 1 when nothing changed, 2 when something did.
static int AssignBlock(TExecDM& m, StoreTarget& target, std::int64_t start, std::int64_t n,
                       std::int32_t rhs) {
    // The block is cut at the target's end. A result of 0 comes before anything is stored, so the
    // caller can still fall back to storing element by element.
    n = std::min(n, target.Size() - start);
    if (start < 0 || n <= 0) return 0;
    const StackEntry& value = m.EntryAt(rhs);
    bool changed = false;
    if (value.Kind == SkReference) {
        const TVarItem* name = m.NameLine(value.IntValue);
        const TVarItem* line = m.TargetLine(value.IntValue);
        if (!name || !line || VarPropertyIdOf(name->Code) != 0 || !line->Value) return 0;
        const TValData& source = *line->Value;
        if (source.ElemType != ValDouble && source.ElemType != ValInt && source.ElemType != ValString)
            return 0;
        std::int64_t first = 0;
        std::int64_t length = 0;
        if (!ResolveSourceBlock(m, rhs, source, first, length)) return 0;
        // The source can hold fewer elements than its block asks for; with none left there is
        // nothing to copy.
        const std::int64_t m2 = std::min(length, static_cast<std::int64_t>(source.Count) - first);
        if (m2 <= 0) return 0;
        // Copied through a snapshot: the source may be the target itself.
        std::vector<StackEntry> block;
        block.reserve(static_cast<std::size_t>(std::min(n, m2)));
        for (std::int64_t i = 0; i < std::min(n, m2); ++i)
            block.push_back(
                BlockValue(target.type, ElementEntry(source.ElemType, source.Current, first + i)));
        // A source that is too short is continued with its last element: 1, 2, 3 stored into five
        // elements gives 1, 2, 3, 3, 3.
        const StackEntry fill =
            BlockValue(target.type, ElementEntry(source.ElemType, source.Current, first + m2 - 1));
        for (std::int64_t i = 0; i < n; ++i) {
            const StackEntry& v = i < m2 ? block[static_cast<std::size_t>(i)] : fill;
            // BlockValue has already made v a double for this type, so NumValue can be stored
            // without another conversion.
            if (target.type == ValDouble && !target.lines) {
                changed |= StoreNumberElement(ValDouble, *target.buffer, start + i, v.NumValue);
            } else {
                changed |= target.Set(start + i, v);
            }
        }
        return changed ? 2 : 1;
    }
    if (!IsPlain(value)) return 0;
    // Converted once before the loop. Lines take text whatever the target's type says.
    const StackEntry v = BlockValue(target.lines ? std::uint8_t{ValString} : target.type, value);
    for (std::int64_t i = 0; i < n; ++i) {
        if (target.type == ValDouble && !target.lines) {
            changed |= StoreNumberElement(ValDouble, *target.buffer, start + i, v.NumValue);
        } else {
            changed |= target.Set(start + i, v);
        }
    }
    return changed ? 2 : 1;
}

// Expects the right-hand operand on top of the stack and the target right below it, and leaves one
// operand in the target's place as the value of the assignment. The value is stored by one of
// three routes: into a property, as a block over a whole array, or into the element of the current
// repetition.
void TExecDM::AssignValue(std::int32_t op) {
    if (StackHeight <= 0) return;
    const bool delayed = op == OpStoreDelayed;
    const bool compound = op == OpStoreCompound;
    --StackHeight;
    std::int32_t rhs = StackHeight;
    std::int32_t targetPos = 0;
    if (Stack[static_cast<std::size_t>(rhs)].Kind == SkReference) {
        // A reference brings its index entries along, so the target lies below all of them.
        targetPos = SkipOperand(rhs);
    } else {
        if (Stack[static_cast<std::size_t>(rhs)].Kind == SkRange) ExpandRange();
        targetPos = rhs - 1;
    }
    // The right-hand side is resolved as late as possible, because AssignBlock needs the
    // unresolved reference to copy a whole array. ExpandRange works on the entry at StackHeight,
    // so the height is set back to the operand first and rhs is read again afterwards.
    auto resolve = [&] {
        const StackEntry& e = EntryAt(rhs);
        if (e.Kind != SkReference && e.Kind != SkRange) return;
        StackHeight = rhs;
        ExpandRange();
        rhs = StackHeight;
    };

    const NumberEntry target = EntryAt(targetPos);
    const std::int32_t t = target.IntValue;
    TVarItem* name = targetPos >= 0 && target.Kind == SkReference ? NameLine(t) : nullptr;
    TVarItem* line = name ? TargetLine(t) : nullptr;
    bool record = false;
    bool resized = false;
    TValData* variable = nullptr;
    std::int64_t markFrom = 0;
    std::int64_t markCount = 0;

    if (line && VarPropertyIdOf(name->Code) != 0) {
        resolve();
        if (line->Part)
            record = StoreProperty(*line->Part, VarPropertyIdOf(name->Code), EntryAt(rhs), compound);
    } else if (line && line->Value) {
        TValData& v = *line->Value;
        variable = &v;
        if (v.Dynamic) {
            // Resolved before the count is read, so that a repetition brought in by the value is
            // part of it.
            resolve();
            if (!compound) {
                // A dynamic variable takes as many elements as the statement has repetitions. If
                // more remain than were asked for, the repetition count rises to match and the
                // rest get values as well.
                if (RepetitionCount != v.Count) {
                    resized = v.SetElementCount(RepetitionCount, this);
                    if (v.Count > RepetitionCount) RepetitionCount = v.Count;
                }
            } else if (v.Count > 1) {
                // A compound store leaves a dynamic variable with one element, since it writes
                // element 0.
                resized = v.SetElementCount(1, this);
                if (v.Count > 1) RepetitionCount = v.Count;
            }
        }
        record = resized;
        // Must come before StoreTarget is built: a conversion changes ElemType and moves the
        // values to another vector.
        if (AdaptVariableType(EntryAt(rhs), v)) record = true;
        StoreTarget store{v.ElemType, delayed ? &v.Next : &v.Current, nullptr};
        int block = 0;
        // An array named as a whole in a statement that does not repeat is filled in one go, so a
        // plain 7 reaches all its elements.
        if (v.Count >= 2 && RepetitionCount == 0) {
            block = AssignBlock(*this, store, 0, v.Count, rhs);
            if (block == 2) record = true;
            markCount = v.Count;
        }
        if (block == 0) {
            // When the block store was refused, the statement is made to repeat once per element,
            // and each repetition stores its own.
            if (v.Count > 1 && v.Count > RepetitionCount) RepetitionCount = v.Count;
            resolve();
            // A variable without dimensions and a compound store use element 0 in all repetitions.
            const std::int64_t i = v.DimCount == 0 || compound ? 0 : RepetitionIndex;
            if (i < v.Count && store.Set(i, EntryAt(rhs))) record = true;
            markFrom = i;
            markCount = 1;
        }
    }

    // The value of the assignment takes the target's place, with its index entries when it is
    // an unresolved reference.
    const std::int32_t from = OperandBottom(rhs);
    // With the target at 2 and a value at 5 that has one index at 4, two entries move from 4 and 5
    // to 2 and 3, and the stack height becomes 4. Copying upwards in order never overwrites an
    // entry still to be read, because the target lies below the value.
    const std::int32_t to = std::max(targetPos, 0);
    const std::int32_t extent = rhs - from + 1;
    // Only a text entry's text is copied: a number's text is never read.
    for (std::int32_t i = 0; i < extent; ++i) {
        StackEntry& source = Stack[static_cast<std::size_t>(from + i)];
        StackEntry& place = Stack[static_cast<std::size_t>(to + i)];
        if (&source == &place) continue;
        // The assignment through the base type copies everything except the text.
        static_cast<NumberEntry&>(place) = source;
        if (source.Kind == SkString) place.TextValue = source.TextValue;
    }
    StackHeight = to + extent;

    if (!name) return;
    if (variable) {
        // A "#=" store is recorded even when the value is equal, so that its elements still get
        // their marks.
        if (record || delayed) RecordChange(t, variable, delayed);
        // A resize shows at once in both buffers: it is handed on like a store with "=".
        if (resized && delayed) variable->AssignMarks |= 0x1;
        if (delayed) MarkNext(*variable, markFrom, markCount);
    } else if (record) {
        RecordChange(t, nullptr, false);
    }
}

namespace {

// Whether a store of a number keeps the variable's type, and the type is one that holds numbers.
bool KeepsNumberType(const TExecDM& m, const TValData& v, std::uint8_t kind) {
    // A declared type is kept without asking StoredType. An undeclared int variable given a double
    // in the first repetition would turn into a double, so it fails here.
    return (v.ElemType == ValDouble || v.ElemType == ValInt) &&
           ((v.Flags & ValDeclared) || m.StoredType(v, kind) == v.ElemType);
}

}  // namespace

void TExecDM::RecordStore(std::int32_t pair, TValData& v, bool changed, bool delayed) {
    if (!changed && !delayed) return;
    // Listed already: only the kind of store is marked, as RecordChange would.
    const TVarItem* name = delayed ? nullptr : NameLine(pair);
    if (name && (name->Code & VarChangedBit)) {
        v.AssignMarks |= 0x1;
    } else {
        RecordChange(pair, &v, delayed);
    }
}

// The short way for numbers. A false result means that nothing has been touched and the caller
// must take the full way through AssignValue; the tests therefore stand before the first change of
// state.
bool TExecDM::StoreValueQuickly(std::int32_t pair, TValData& v, std::int32_t op, const NumberEntry& value) {
    const bool delayed = op == OpStoreDelayed;
    const bool compound = op == OpStoreCompound;
    // A dynamic variable that AssignValue would resize, a conversion or a block store.
    if (v.Dynamic && (compound ? v.Count > 1 : RepetitionCount != v.Count)) return false;
    if (!KeepsNumberType(*this, v, value.Kind) || (v.Count >= 2 && RepetitionCount == 0)) return false;
    // An array makes the statement repeat until each of its elements has had its turn.
    if (v.Count > 1 && v.Count > RepetitionCount) RepetitionCount = v.Count;
    const std::int64_t i = v.DimCount == 0 || compound ? 0 : RepetitionIndex;
    const bool changed = i < v.Count && StoreNumberEntry(v.ElemType, delayed ? v.Next : v.Current, i, value);
    RecordStore(pair, v, changed, delayed);
    if (delayed) MarkNext(v, i, 1);
    return true;
}

// The short way for one element of a one-dimensional array. The refusals all come before the
// repetition count or the array changes, so after false the full store can start afresh. A
// statement without repetition is refused because it may call for a block store.
bool TExecDM::StoreElementQuickly(std::int32_t pair, TValData& v, bool delayed, const NumberEntry* index,
                                  const RangeWalk* walk, const NumberEntry& value) {
    if (v.DimCount != 1 || !KeepsNumberType(*this, v, value.Kind) || RepetitionCount == 0) return false;
    const std::int64_t size = std::max(v.Sizes[0], 1);
    std::int64_t position = 0;
    // f is the number of repetitions the index asks for: 1 for a single index, the array size
    // without an index, the number of steps for a range.
    std::int64_t f = 1;
    if (!index) {
        // The elements in turn.
        f = size;
        position = RepetitionIndex % size;
        if (position >= v.Count) return false;
    } else {
        double x = 0;
        if (index->Kind == SkRange) {
            // A walk worked out by the caller saves computing it again. A range whose IntValue is
            // 1 has an open end and runs to the last index, 4 in an array of five.
            const RangeWalk w =
                walk ? *walk
                     : WalkOf(*index, index->IntValue == 1 ? static_cast<double>(size - 1) : index->RangeEnd);
            // A range shorter than the repetition starts over: with four steps, repetition 5 takes
            // step 1.
            x = RangeValueAt(w, RepetitionIndex % w.count);
            f = w.count;
        } else {
            x = index->Kind == SkDouble ? index->NumValue : index->IntValue;
        }
        // NaN becomes 0 and an infinity a very large index of the same sign; the clamp keeps the
        // cast to an integer defined.
        if (!std::isfinite(x)) x = std::isnan(x) ? 0 : std::copysign(1e12, x);
        x = std::clamp(x, -1e12, 1e12);
        position = static_cast<std::int64_t>(std::trunc(x));
        // Below the array, beyond it (the array grows) or between two elements (both take a share).
        if (position < 0 || position >= v.Count || (position != v.Count - 1 && x - std::trunc(x) > 1e-10))
            return false;
    }
    if (f > 1 && RepetitionCount < f) RaiseRepetitionCount(f);
    const bool changed = StoreNumberEntry(v.ElemType, delayed ? v.Next : v.Current, position, value);
    RecordStore(pair, v, changed, delayed);
    if (delayed) MarkNext(v, position, 1);
    return true;
}

// Writes one property of a part, chosen by its id, and returns whether the caller should list it
// as changed. Numeric properties use the value as a number, textual ones use its text, with
// numbers written out by NumberText.
bool TExecDM::StoreProperty(TObj& part, std::int32_t id, const StackEntry& value, bool compound) {
    const double w = EntryNumber(value);
    const std::string text = value.Kind == SkString ? value.TextValue : NumberText(w);
    switch (id) {
        case 1: {
            // With StepAnim the position is a whole page, so 2.7 stores 2. The comparison comes
            // after the rounding, so 2.7 on page 2 is no change.
            const double x = part.Settings.StepAnim() ? std::floor(w) : w;
            if (x == part.PagePos) return false;
            part.StorePagePos(x);
            // The glide start is set to the position read back from the part, so no glide begins
            // from the old page.
            part.Settings.SetGlideStart(part.PagePos);
            return true;
        }
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: {
            double x = w;
            // Ids 7 and 9 give a size, which is stored as a scale: 60 for a part of width 40 sets
            // ScaleX to 1.5. Ids 6 and 8 set the same fields as plain factors.
            if (id == 7) x = w / part.Width;
            if (id == 9) x = w / part.Height;
            double& field = id == 2   ? part.X
                            : id == 3 ? part.Y
                            : id == 5 ? part.Angle
                            : id <= 7 ? part.ScaleX
                                      : part.ScaleY;
            if (field == x) return false;
            field = x;
            return true;
        }
        case 4: {
            // Compared after truncation, so 99.6 over an alpha of 99 is no change.
            const std::int32_t alpha = TruncateToInt32(w);
            if (alpha == part.Alpha) return false;
            part.Alpha = alpha;
            return true;
        }
        case 10: {
            const bool changed = part.Text != text;
            if (changed) part.Text = text;
            // Parts of this kind are sent the text even when it is the same as before.
            if (part.Kind == KindExe) MachineKinds().SendTextToDevice(part, 10);
            return changed;
        }
        case 14:
            return StoreDataLine(part, text, compound);
        case 15: {
            // Spaces at both ends are ignored; other white space counts as part of the name.
            std::size_t a = 0;
            std::size_t b = text.size();
            while (a < b && text[a] == ' ') ++a;
            while (b > a && text[b - 1] == ' ') --b;
            const std::string wanted = text.substr(a, b - a);
            // The current page is compared first, so a page that already has the name stays even
            // when an earlier page shares it. Otherwise the first page with the name wins, and an
            // unknown name leaves the page as it is.
            if (wanted != part.GetPageName(part.CurPage)) {
                for (std::int32_t page = 0; page < part.PageCount(); ++page) {
                    if (part.GetPageName(page) != wanted) continue;
                    if (page != part.PagePos) {
                        part.StorePagePos(page);
                        part.Settings.SetGlideStart(part.PagePos);
                    }
                    break;
                }
            }
            return true;
        }
        case 18:
            // Selection can be changed just in run mode. Zero clears it; any other number selects
            // the part, provided it has a parent.
            if (!RunMode()) return false;
            if (w == 0) {
                SimMainServices().SelectRunObject(nullptr);
            } else if (part.Parent) {
                SimMainServices().SelectRunObject(&part);
            }
            return true;
        case 20:
            // Sets a shared flag and nothing in the part, so no change is listed.
            RunShared().KeyHandled = true;
            return false;
        case 43: {
            TRunShared& run = RunShared();
            // The text is replaced just for the part whose error is pending; the other parts'
            // stores are ignored.
            if (run.PendingErrorPart == &part && run.PendingErrorText != text) run.PendingErrorText = text;
            return false;
        }
        default:
            return true;
    }
}

// A compound store leaves the list with a single line. Other stores write one line per repetition,
// so the list ends up as long as the statement repeats. The result is true when a line or the
// number of lines changed.
bool TExecDM::StoreDataLine(TObj& part, const std::string& text, bool compound) {
    std::vector<std::string>& lines = *DataListOf(part).Lines;
    bool changed = false;
    if (compound) {
        if (lines.size() > 1) {
            lines.resize(1);
            changed = true;
        }
        if (lines.empty()) lines.emplace_back();
        if (lines[0] != text) {
            lines[0] = text;
            changed = true;
        }
        return changed;
    }
    // Surplus lines are cut to the repetition count: three repetitions over five lines leave
    // three. A statement that does not repeat has a count of 0 and keeps one line.
    const auto keep = static_cast<std::size_t>(std::max(RepetitionCount, 1));
    if (lines.size() > keep) {
        lines.resize(keep);
        changed = true;
    }
    const auto i = static_cast<std::size_t>(RepetitionIndex);
    if (i < lines.size()) {
        if (lines[i] != text) {
            lines[i] = text;
            changed = true;
        }
    } else {
        lines.resize(i + 1);
        lines[i] = text;
        changed = true;
    }
    return changed;
}

// Takes k sizes off the stack, the last dimension first, and leaves a plain reference to the
// variable in their place. The reference is pushed even when there is no variable to size, so the
// stack has the same shape either way.
void TExecDM::DeclareArraySizes(std::int32_t variable, std::int32_t k) {
    const TVarItem* name = NameLine(variable);
    const TVarItem* line = TargetLine(variable);
    TValData* v = name && line && VarPropertyIdOf(name->Code) == 0 ? line->Value : nullptr;
    std::int32_t sizes[4] = {0, 0, 0, 0};
    for (std::int32_t j = k - 1; j >= 0 && StackHeight > 0; --j) {
        --StackHeight;
        if (AboveTop().Kind == SkReference) ExpandRange();
        // A range is reported and the size stays 1, so the declaration still goes through.
        std::int32_t size = 1;
        if (AboveTop().Kind == SkRange) {
            ReportRuntimeError(this, CurrentPart, 2, "配列宣言には、範囲の指定は出来ません。");
        } else {
            size = TruncateToInt32(EntryNumber(AboveTop()));
        }
        // Sizes are at least 1. Those past the fourth are popped but dropped, and dimensions not
        // given stay 0.
        if (j < 4) sizes[j] = std::max(size, 1);
    }
    if (v) {
        bool differs = false;
        // A declaration that repeats the present sizes leaves the variable alone and lists no
        // change.
        for (std::int32_t j = 0; j < std::min(k, 4); ++j) differs |= sizes[j] != v->Sizes[j];
        if (differs) {
            v->SetSizes(sizes[0], sizes[1], sizes[2], sizes[3], this);
            RecordChange(variable, v, false);
        }
    }
    PushReference(variable, 0);
}

// Stores into the element or block that the target's indices select. The indices are evaluated to
// a position, the target grows if a full set of indices lies beyond it, and the value then goes in
// as a block, into one element, or shared between two neighbours.
void TExecDM::AssignElement(bool delayed) {
    if (StackHeight <= 0) return;
    --StackHeight;
    const std::int32_t rhs = StackHeight;
    const std::int32_t targetPos =
        Stack[static_cast<std::size_t>(rhs)].Kind == SkReference ? SkipOperand(rhs) : rhs - 1;
    const NumberEntry target = EntryAt(targetPos);
    const std::int32_t t = target.IntValue;
    TVarItem* name = targetPos >= 0 && target.Kind == SkReference ? NameLine(t) : nullptr;
    TVarItem* line = name ? TargetLine(t) : nullptr;
    const std::int32_t id = name ? VarPropertyIdOf(name->Code) : 0;

    StoreTarget store;
    TValData* v = nullptr;
    int dims = 1;
    std::int64_t sizes[4] = {1, 1, 1, 1};
    std::int64_t count = 0;
    if (line && id == 0 && line->Value) {
        v = line->Value;
        AdaptVariableType(EntryAt(rhs), *v);
        store = {v->ElemType, delayed ? &v->Next : &v->Current, nullptr};
        dims = std::clamp<int>(v->DimCount, 0, 4);
        for (int j = 0; j < dims; ++j) sizes[j] = std::max(v->Sizes[j], 1);
        count = v->Count;
    } else if (line && id == 14 && line->Part) {
        const DataListView view = DataListOf(*line->Part);
        store = {ValString, nullptr, view.Lines};
        if (view.Table && target.IndexCount > 0) {
            dims = 2;
            sizes[0] = std::max(view.Columns, 1);
            sizes[1] = std::max(view.Rows, 1);
        } else {
            sizes[0] = std::max<std::int64_t>(static_cast<std::int64_t>(view.Lines->size()), 1);
        }
        count = static_cast<std::int64_t>(view.Lines->size());
    } else {
        // No element to store into: the value is dropped, the target stays with its indices.
        StackHeight = std::max(targetPos + 1, 0);
        return;
    }

    const int given = target.IndexCount;
    const int k = std::min(given, dims);
    // d is the number of elements below the given indices: sizes 3 and 4 with one index give 4. f
    // starts from it and grows with each range into the number of repetitions the store needs.
    std::int64_t d = 1;
    for (int j = k; j < dims; ++j) d *= sizes[j];
    std::int64_t f = d;
    double index[4] = {0, 0, 0, 0};
    std::int32_t p = targetPos - 1;
    for (int j = given - 1; j >= 0; --j) {
        if (j >= k) {
            // An index beyond the dimensions is stepped over without being evaluated.
            p = OperandBottom(p) - 1;
            continue;
        }
        const StackEntry entry = EntryAt(p);
        if (entry.Kind == SkRange) {
            const RangeWalk w =
                WalkOf(entry, entry.IntValue == 1 ? static_cast<double>(sizes[j] - 1) : entry.RangeEnd);
            // The last index runs fastest. With ranges of 2 and 3 steps, repetition 4 takes step 4
            // % 3 = 1 of the second range and step (4 / 3) % 2 = 1 of the first, and f ends at 6.
            index[j] = RangeValueAt(w, (RepetitionIndex / f) % w.count);
            // A saturating product keeps several long ranges from overflowing the count.
            f = SaturatingProduct(f, w.count);
            --p;
        } else if (entry.Kind == SkReference) {
            std::int32_t b = p;
            index[j] = EntryNumber(EvaluateOperand(p, b));
            p = b - 1;
        } else {
            index[j] = EntryNumber(entry);
            --p;
        }
        // As in StoreElementQuickly, this keeps the later casts to integers defined.
        if (!std::isfinite(index[j])) index[j] = std::isnan(index[j]) ? 0 : std::copysign(1e12, index[j]);
        index[j] = std::clamp(index[j], -1e12, 1e12);
    }
    // The bottom of the target's operand, where the result of the assignment is put.
    const std::int32_t first = std::max(p + 1, 0);

    std::int64_t position = 0;
    // With sizes 3 and 4, indices 2 and 1 give 2 * 4 + 1 = 9. The indices are truncated here, and
    // lastFraction keeps the fraction of the last one alone.
    for (int j = 0; j < k; ++j)
        position = position * sizes[j] + static_cast<std::int64_t>(std::trunc(index[j]));
    // With indices missing, the repetition walks through the block: index 2 alone gives 8, 9, 10,
    // 11 and then starts over.
    if (k < dims) position = position * d + RepetitionIndex % d;
    const double lastFraction = k > 0 ? index[k - 1] - std::trunc(index[k - 1]) : 0;

    // Drops the value and leaves the target as a reference with its evaluated indices. The
    // repetition count is still raised for a range, so that its other indices get their turn even
    // though this one failed.
    auto giveUp = [&] {
        StackHeight = first;
        for (int j = 0; j < k; ++j) PushInt(TruncateToInt32(index[j]));
        PushReference(t, k);
        if (f > 1 && f != d && RepetitionCount < f) RaiseRepetitionCount(f);
    };
    if (position < 0 || (k < dims && position >= count)) return giveUp();

    bool changed = false;
    // Growth needs a full set of indices; an incomplete one beyond the end has been given up
    // above.
    if (k == dims && position >= count) {
        // A fraction needs the right neighbour as well: index 5.5 on four elements asks for seven.
        std::int64_t needed = position + 1 + (lastFraction > 1e-10 ? 1 : 0);
        if (v) {
            std::int64_t rowBlock = 1;
            for (int j = 0; j + 1 < dims; ++j) rowBlock *= sizes[j];
            // Rounded up to a multiple of all sizes but the last, so with a first size of 3, 13
            // elements become 15.
            needed = (needed + rowBlock - 1) / rowBlock * rowBlock;
        }
        // Tested before any growth, so a huge index cannot claim the memory.
        if (needed > TValData::MaxGrownElements) return giveUp();
        if (v) {
            v->SetElementCount(static_cast<int>(needed), this);
            count = v->Count;
        } else {
            // New lines repeat the last existing line.
            const std::string fill = store.lines->empty() ? std::string() : store.lines->back();
            store.lines->resize(static_cast<std::size_t>(needed), fill);
            count = needed;
        }
        changed = true;
        // The variable may have taken fewer elements than asked for; storing would then miss it.
        if (position >= count) return giveUp();
    }

    // RecordChange goes first because MarkNext needs the marks it creates.
    auto finish = [&](std::int64_t markFrom, std::int64_t markCount) {
        if (changed || delayed) RecordChange(t, v, delayed);
        if (v && delayed) MarkNext(*v, markFrom, markCount);
    };

    // Some indices are missing, none is a range and nothing repeats: the whole block is stored at
    // once. A result of 0 leads on to the store of one element per repetition.
    if (d > 1 && f == d && RepetitionCount == 0) {
        const int result = AssignBlock(*this, store, position, d, rhs);
        if (result != 0) {
            changed |= result == 2;
            StackHeight = first;
            for (int j = 0; j < k; ++j) {
                StackEntry& e = Push();
                e.Kind = SkDouble;
                e.NumValue = index[j];
            }
            PushReference(t, k);
            finish(position, d);
            return;
        }
    }

    std::int32_t bottom = rhs;
    const StackEntry value = EvaluateOperand(rhs, bottom);
    if (f > 1 && RepetitionCount < f) RaiseRepetitionCount(f);
    // The last element has no right neighbour, so a fraction there is dropped and it takes the
    // value whole.
    const double fraction = position == count - 1 ? 0 : lastFraction;
    std::int64_t stored = 1;
    if (fraction > 1e-10) {
        // For "#=" both neighbours come from the Next buffer, so a second such store builds on the
        // first.
        double q = EntryNumber(store.Get(position));
        double r = EntryNumber(store.Get(position + 1));
        const double wanted = EntryNumber(value);
        const double now = (1 - fraction) * q + fraction * r;
        // A difference this small counts as equal, and neither neighbour is rewritten.
        if (std::fabs(now - wanted) >= 1e-10) {
            // The difference is spread over both neighbours in proportion to their weights.
            const double diff = wanted - now;
            double w = diff;
            if (1 - fraction >= 1e-10) {
                // With neighbours 10 and 20 and a fraction of 0.25 the place reads 12.5. To make
                // it 15, diff is 2.5 and x is 2.5 / (0.75 + 0.0625 / 0.75) = 3, so q becomes 13
                // and r becomes 21, and 0.75 * 13 + 0.25 * 21 is 15. When the left weight is
                // practically zero this is skipped, to avoid dividing by it, and the right
                // neighbour takes the whole difference.
                const double x = diff / ((1 - fraction) + fraction * fraction / (1 - fraction));
                q += x;
                w = fraction * x / (1 - fraction);
            }
            r += w;
            store.SetNumber(position, q);
            store.SetNumber(position + 1, r);
            changed = true;
        }
        // Both neighbours are marked for a "#=" store, even when neither was rewritten.
        stored = 2;
    } else {
        changed |= store.Set(position, value);
    }
    // The result is the value as given, not what the element holds after conversion, and it takes
    // the place of the target and its indices.
    Stack[static_cast<std::size_t>(first)] = value;
    StackHeight = first + 1;
    finish(position, stored);
}

}  // namespace tallisk
