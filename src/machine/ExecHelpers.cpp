/*
 * Moves values between the typed arrays of variables, the text lines of a part's list and the
 * stack entries the machine computes with, and adds small services for clock values, property
 * setters and text splitting. The element type picks which of a buffer's arrays is touched. Reads
 * accept an index outside the array and yield a default, while stores there do nothing and return
 * false. Stores compare before they write, so their result tells the caller whether the element
 * really changed.
 */
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "common/TimeOfDay.h"
#include "machine/ExecInternal.h"
#include "machine/ExecServices.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "platform/Clock.h"

namespace tallisk::exec_internal {

// The index is cast to unsigned before it is tested: -1 turns into a huge position, and `inside`
// keeps that position from being used.
void ReadElement(std::uint8_t type, const TValBuffer& buffer, std::int64_t i, StackEntry& out) {
    const bool inside = i >= 0;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble:
            out.SetDouble(inside && at < buffer.Doubles.size() ? buffer.Doubles[at] : 0.0);
            return;
        case ValInt:
            out.SetInt(inside && at < buffer.Ints.size() ? buffer.Ints[at] : 0);
            return;
        case ValString:
            out.Kind = SkString;
            if (inside && at < buffer.Strings.size()) {
                out.TextValue = buffer.Strings[at];
            } else {
                out.TextValue.clear();
            }
            return;
        default:
            out.Kind = SkUnset;
            return;
    }
}

StackEntry ElementEntry(std::uint8_t type, const TValBuffer& buffer, std::int64_t i) {
    StackEntry e;
    ReadElement(type, buffer, i, e);
    return e;
}

namespace {

// A position outside the lines converts the empty text, so a missing line reads exactly as an
// empty one does.
double LineNumber(const std::vector<std::string>& lines, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(lines.size())
               ? TextToNumber(lines[static_cast<std::size_t>(i)])
               : TextToNumber(std::string());
}

}  // namespace

double ElementNumber(std::uint8_t type, const TValBuffer& buffer, std::int64_t i) {
    const bool inside = i >= 0;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble:
            return inside && at < buffer.Doubles.size() ? buffer.Doubles[at] : 0.0;
        case ValInt:
            return inside && at < buffer.Ints.size() ? buffer.Ints[at] : 0;
        case ValString:
            return LineNumber(buffer.Strings, i);
        default:
            return 0;
    }
}

// Lines win over Buffer: Buffer is dereferenced only when Lines is null, so one of the two must be
// set, as ShapeOfReference leaves them on success.
void ReadElement(const ReferenceShape& shape, std::int64_t i, StackEntry& out) {
    if (!shape.Lines) return ReadElement(shape.Type, *shape.Buffer, i, out);
    out.Kind = SkString;
    if (i >= 0 && i < static_cast<std::int64_t>(shape.Lines->size())) {
        out.TextValue = (*shape.Lines)[static_cast<std::size_t>(i)];
    } else {
        out.TextValue.clear();
    }
}

double ElementNumber(const ReferenceShape& shape, std::int64_t i) {
    return shape.Lines ? LineNumber(*shape.Lines, i) : ElementNumber(shape.Type, *shape.Buffer, i);
}

std::string EntryText(const StackEntry& entry) {
    switch (entry.Kind) {
        case SkDouble:
            return NumberText(entry.NumValue);
        case SkInt:
            return std::to_string(entry.IntValue);
        case SkString:
            return entry.TextValue;
        default:
            return {};
    }
}

// The bits decide, not ==: 0.0 and -0.0 differ, while a NaN equals a NaN of the same bit pattern.
// StoreNumberEntry compares with ==, so writing -0.0 over 0.0 is a change through
// StoreNumberElement but not through StoreNumberEntry.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool StoreElement(std::uint8_t type, TValBuffer& buffer, std::int64_t i, const StackEntry& value) {
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble:
        case ValInt: {
            if (value.Kind == SkDouble || value.Kind == SkInt)
                return StoreNumberEntry(type, buffer, i, value);
            // StoreNumberEntry reads only the numeric fields, so a text or other entry is turned
            // into a number first. It travels as a double even towards an int32 array, where
            // TruncToInt32 converts it.
            NumberEntry number;
            number.SetDouble(EntryNumber(value));
            return StoreNumberEntry(type, buffer, i, number);
        }
        case ValString: {
            if (at >= buffer.Strings.size()) return false;
            std::string v = EntryText(value);
            if (buffer.Strings[at] == v) return false;
            buffer.Strings[at] = std::move(v);
            return true;
        }
        default:
            return false;
    }
}

bool StoreNumberElement(std::uint8_t type, TValBuffer& buffer, std::int64_t i, double value) {
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble:
            if (at >= buffer.Doubles.size() || SameDouble(buffer.Doubles[at], value)) return false;
            buffer.Doubles[at] = value;
            return true;
        case ValInt: {
            if (at >= buffer.Ints.size()) return false;
            // The comparison uses the converted value, so a number that converts to the int32
            // already stored counts as no change.
            const std::int32_t v = TruncToInt32(value);
            if (buffer.Ints[at] == v) return false;
            buffer.Ints[at] = v;
            return true;
        }
        case ValString: {
            if (at >= buffer.Strings.size()) return false;
            std::string v = NumberText(value);
            if (buffer.Strings[at] == v) return false;
            buffer.Strings[at] = std::move(v);
            return true;
        }
        default:
            return false;
    }
}

// A table part for which TableCells gives null is treated like other parts and falls through to
// its data lines, with Table left false. The view points at the list itself rather than a copy, so
// writes through Lines reach it.
DataListView DataListOf(TObj& part) {
    DataListView view;
    if (part.Kind == KindTable) {
        if (std::vector<std::string>* cells = MachineTables().TableCells(part)) {
            view.Lines = cells;
            view.Table = true;
            view.Columns = MachineTables().TableColumns(part);
            view.Rows = MachineTables().TableRows(part);
            return view;
        }
    }
    if (part.DataList.empty()) part.DataList.emplace_back();
    view.Lines = &part.DataList;
    return view;
}

bool RunMode() { return BoardRunning != 0; }

// The seconds of the day become decimal digit pairs: 47109 seconds give 13 hours, 785 % 60 = 5
// minutes and 9 seconds, hence 130509.
std::int32_t LocalTimeValue() {
    const std::int32_t seconds = MsOfDay() / 1000;
    return seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
}

// The clock counts milliseconds, so it is divided by 1000 first. tm_year counts from 1900 and
// tm_mon from 0: the fields 100, 0 and 5 give 20000105. A time that localtime cannot convert gives
// 0.
std::int32_t LocalDateValue() {
    const std::time_t now = static_cast<std::time_t>(platform::CurrentClock().UnixMs() / 1000);
    const std::tm* local = std::localtime(&now);
    if (!local) return 0;
    return (local->tm_year + 1900) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday;
}

// Ids 6 and 7 share one setter, as do 8 and 9, because ReadObjectProperty derives 7 and 9 from the
// scales by multiplying with the part's width or height. An id without a case here does nothing.
void SetPropertyFrom(TObj& part, std::int32_t id, TObj* sender) {
    switch (id) {
        case 1:
            part.SetPagePosFrom(sender, nullptr, -1);
            return;
        case 2:
            part.SetXFrom(sender, nullptr);
            return;
        case 3:
            part.SetYFrom(sender, nullptr);
            return;
        case 4:
            part.SetAlphaFrom(sender, nullptr);
            return;
        case 5:
            part.SetAngleFrom(sender, nullptr);
            return;
        case 6:
        case 7:
            part.SetScaleXFrom(sender, nullptr);
            return;
        case 8:
        case 9:
            part.SetScaleYFrom(sender, nullptr);
            return;
        case 10:
            part.SetTextFrom(sender, nullptr);
            return;
        case 15:
            part.SetPageNameFrom(sender, nullptr);
            return;
        default:
            return;
    }
}

std::vector<std::string> SplitAtLineBreakAt(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n@"); at != std::string::npos; at = text.find("\r\n@", start)) {
        items.push_back(text.substr(start, at - start));
        // Steps over the two line break characters only, so the "@" opens the next item: "a\r\n@b"
        // gives "a" and "@b". A text without such a break comes back whole as the single item,
        // even when it is empty.
        start = at + 2;
    }
    if (items.empty()) return {text};
    if (start < text.size()) items.push_back(text.substr(start));
    return items;
}

}  // namespace tallisk::exec_internal
