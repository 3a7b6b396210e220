#pragma once
// Helpers shared by the machine's units: element access with the value conversions, the part's
// "@d" list, and the part operations the machine hands property changes to.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/NumberText.h"
#include "machine/Exec.h"
#include "machine/StackEntry.h"
#include "machine/ValueConv.h"
#include "parts/Valdata.h"

namespace tallisk {

class TObj;
struct TVarItem;

namespace exec_internal {

inline constexpr const char* kStackOverflowText = "計算スタックオーバーフローエラー";

// The report of a run that could not start because the stack is full: no "@error" handler is
// fired, since it could not run either.
void ReportRuntimeErrorQuietly(TExecDM* machine, TObj* part, std::int32_t kind, const std::string& message);

// The object commands and functions whose one operand word names their target part (-1 the
// running part, else a reference pair of the part's variable list).
bool TakesPartOperand(std::uint32_t op);

// The variables' change propagation (TValData::NotifyChanged and SetFromObjectProperty).
void NotifyValueChanged(TValData& value, std::int32_t cause);
void SetValueFromObjectProperty(TValData& value, TObj& part, std::int32_t id, std::int32_t cause);

// --- elements ---

// Element `i` of a buffer as a stack entry of the value's kind (kind 9 for an unset value);
// beyond the buffer: 0 or the empty text.  ReadElement writes it into an entry in place.
StackEntry ElementEntry(std::uint8_t type, const TValBuffer& buffer, std::int64_t i);
void ReadElement(std::uint8_t type, const TValBuffer& buffer, std::int64_t i, StackEntry& out);
// Element `i` as a number (texts by TextToNumber; missing elements 0).
double ElementNumber(std::uint8_t type, const TValBuffer& buffer, std::int64_t i);
using tallisk::EntryNumber;
// A plain entry as a text: NumberText, decimal, the text; anything else empty.
std::string EntryText(const StackEntry& entry);
// Stores a plain entry into element `i` by the element conversions of variables (an int32
// target is held to the int32 range).  True when the element changed.
bool StoreElement(std::uint8_t type, TValBuffer& buffer, std::int64_t i, const StackEntry& value);
// Writes a number into element `i` as block stores and interpolation do: doubles compare as
// memory, an int32 target is held to the int32 range as every element store is.  True when the
// element changed.
bool StoreNumberElement(std::uint8_t type, TValBuffer& buffer, std::int64_t i, double value);
// StoreElement for a double or int entry into a double or int buffer (false for other types).
// Inline: the prepared repetitions store through it.
inline bool StoreNumberEntry(std::uint8_t type, TValBuffer& buffer, std::int64_t i,
                             const NumberEntry& value) {
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    if (type == ValDouble) {
        if (at >= buffer.Doubles.size()) return false;
        const double v = value.Kind == SkDouble ? value.NumValue : value.IntValue;
        double& slot = buffer.Doubles[at];
        if (slot == v || (std::isnan(slot) && std::isnan(v))) return false;
        slot = v;
        return true;
    }
    if (type != ValInt || at >= buffer.Ints.size()) return false;
    const std::int32_t v = value.Kind == SkInt ? value.IntValue : TruncToInt32(value.NumValue);
    if (buffer.Ints[at] == v) return false;
    buffer.Ints[at] = v;
    return true;
}
// Doubles compare as stored memory.
bool SameDouble(double a, double b);

// --- the part's "@d" list ---

// The lines that "@d" names: a table part's cells, else the part's data lines, which get one
// empty line when empty.  `table` tells which; `columns` and `rows` are the table's.
struct DataListView {
    std::vector<std::string>* Lines = nullptr;
    bool Table = false;
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;
};
DataListView DataListOf(TObj& part);

// What a variable reference names: the element type, the dimensions and their sizes (each at
// least 1), and where the elements live (a variable's buffer, or the lines of "@d").
struct ReferenceShape {
    std::uint8_t Type = 0;
    int Dims = 1;
    std::int64_t Sizes[4] = {1, 1, 1, 1};
    const TValBuffer* Buffer = nullptr;
    const std::vector<std::string>* Lines = nullptr;
};
// False when the pair holds neither a part's "@d" (property 14) nor a variable.  A table's cells
// count as two dimensions when the reference carries indices.
bool ShapeOfReference(const TVarItem& name, const TVarItem& target, int indexCount, ReferenceShape& shape);
// Element `i` of what a reference names, as ReadElement and ElementNumber give it.
void ReadElement(const ReferenceShape& shape, std::int64_t i, StackEntry& out);
double ElementNumber(const ReferenceShape& shape, std::int64_t i);
// The walk of a range: its values from `start` to `end` by `step`, `count` of them (held at
// 2^40).  RangeValueAt gives the value at a position, never beyond `end`.
struct RangeWalk {
    double start = 0;
    double end = 0;
    double step = 1;
    std::int64_t count = 1;
};
RangeWalk WalkOf(const NumberEntry& range, double end);
inline double RangeValueAt(const RangeWalk& w, std::int64_t position) {
    double v = static_cast<double>(position) * w.step + w.start;
    if ((w.step > 0 && v > w.end) || (w.step < 0 && v < w.end)) v = w.end;
    return v;
}

// The reads that need no shape of the reference (TExecDM::DirectElement), inline for the prepared
// repetitions.  A variable read whole: its one element, or of a one-dimensional variable one per
// repetition and the last after them; -1 for more dimensions.
inline std::int64_t WholeElement(TExecDM& m, const TValData& v) {
    if (v.DimCount <= 0) return 0;
    if (v.DimCount != 1) return -1;
    const std::int64_t size = std::max<std::int64_t>(v.Sizes[0], 1);
    if (size > 1) m.RaiseRepetitionCount(size);
    return std::min<std::int64_t>(m.RepetitionIndex, size - 1);
}
// The element of a one-dimensional variable at index `x`: held within the array, -1 for an index
// between two elements (left to the general walk).
inline std::int64_t ElementAtIndex(const TValData& v, double x) {
    const std::int64_t size = std::max<std::int64_t>(v.Sizes[0], 1);
    if (std::isnan(x)) x = 0;
    x = std::clamp(x, 0.0, static_cast<double>(size - 1));
    // Not negative here, so truncation is the floor (without a call to the library's floor).
    const auto whole = static_cast<std::int64_t>(x);
    if (x != static_cast<double>(whole) && v.ElemType != ValUnset) return -1;
    return whole;
}
// The element of a one-dimensional variable read through a range whose walk is known (-1 for
// other variables).
inline std::int64_t RangeElement(TExecDM& m, const TValData& v, const RangeWalk& walk) {
    if (v.DimCount != 1) return -1;
    const std::int64_t step = m.RepetitionIndex;
    const double x = step < walk.count ? RangeValueAt(walk, step) : walk.end;
    if (walk.count > 1) m.RaiseRepetitionCount(walk.count);
    return ElementAtIndex(v, x);
}
// The product of sizes or counts, held at 2^40 (far above any real one) instead of overflowing;
// 0 when either is not positive.
std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b);

// --- part properties ---

bool RunMode();
// The local clock as hour × 10000 + minute × 100 + second, and the local date as
// year × 10000 + month × 100 + day.
std::int32_t LocalTimeValue();
std::int32_t LocalDateValue();

// The part's setters that act on a property field a script already wrote (sender: the machine's
// placeholder part, no old value): ids 1 to 10 and 15.
void SetPropertyFrom(TObj& part, std::int32_t id, TObj* sender);

// Splits a text at each line break followed by "@" (the "@" begins the next element).
std::vector<std::string> SplitAtLineBreakAt(const std::string& text);

}  // namespace exec_internal
}  // namespace tallisk
