/*
 * Keeps a value that is an array of doubles, integers or strings, held twice: Current is what
 * readers see, and Next holds pending elements until CommitNext moves them over. ElemType selects
 * the vector in use within each buffer, so type changes and resizes treat both buffers alike.
 * Assignments go through ReadElement and WriteElement, which convert between types and report real
 * changes, and that report decides whether dependents are notified. Queued ties a value to the
 * simulation's set of changed values, which copying and destruction must respect. SaveToVFile and
 * LoadFromVFile mirror each other field by field, and loading checks counts against the bytes left
 * before allocating.
 */
#include "parts/Valdata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "common/NumberText.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "parts/ObjRecord.h"
#include "parts/SerialIds.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

using parts_internal::GetF64;
using parts_internal::GetI32;
using parts_internal::PutF64;
using parts_internal::PutI32;

namespace {

// Bulk element transfer goes through chunks of this many bytes.
constexpr std::size_t kChunkBytes = 65536;

// A negative result means that reading has already run past the end, which the loaders test after
// items of variable length.
std::int64_t BytesLeft(TVFile& file, std::int64_t end) { return end - file.GetPosition(); }

// An id below this limit lies within both the container's count and the table.
std::int64_t IdLimit(TSerialIdTable& ids) {
    return std::min<std::int64_t>(ids.Container().IdCount, ids.Size());
}

// Splits a list written as comma-separated text: items end at a comma or a blank (any byte up to
// the space), an item in double quotes holds anything and writes a quote as two, and a comma at
// the very end adds an empty item.
std::vector<std::string> SplitCommaText(const std::string& text) {
    std::vector<std::string> items;
    // The text stops at its first NUL byte; without one, find gives npos and the size wins.
    const std::size_t end = std::min(text.size(), text.find('\0'));
    // The unsigned cast keeps bytes from 0x80 up, as in multi-byte text, from comparing as
    // negative and passing for blanks. The bound lets callers ask at the end position.
    auto blank = [&](std::size_t i) { return i < end && static_cast<unsigned char>(text[i]) <= ' '; };
    std::size_t p = 0;
    while (blank(p)) ++p;
    while (p < end) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            // Each round copies up to the next quote. For "a""b" it appends a, sees two quotes,
            // adds one and goes on with b, giving a"b; a single quote closes the item.
            while (p < end) {
                const std::size_t q = text.find('"', p);
                // Without a closing quote the rest of the text becomes the item.
                if (q == std::string::npos || q >= end) {
                    item.append(text, p, end - p);
                    p = end;
                    break;
                }
                item.append(text, p, q - p);
                if (q + 1 < end && text[q + 1] == '"') {
                    item.push_back('"');
                    p = q + 2;
                } else {
                    p = q + 1;
                    break;
                }
            }
        } else {
            // The item may be empty here: in a,,b the scan stands on the second comma at once and
            // adds an empty item. That comma is consumed below, so the loop still advances.
            const std::size_t start = p;
            while (p < end && !blank(p) && text[p] != ',') ++p;
            item.assign(text, start, p - start);
        }
        items.push_back(std::move(item));
        while (blank(p)) ++p;
        if (p < end && text[p] == ',') {
            // The loop ends after this comma, so the empty item has to be added here: "a," gives
            // two items. With a blank after the comma it is not the last byte, and "a, " gives
            // one.
            if (p + 1 == end) items.emplace_back();
            ++p;
            while (blank(p)) ++p;
        }
    }
    return items;
}

// One element on its way from one value into another.
struct ElementValue {
    // Tells which one of the fields below carries the element; the others keep their defaults.
    std::uint8_t type = ValUnset;
    double number = 0;
    std::int32_t integer = 0;
    std::string text;
};

// An index outside the buffer is no error: the element keeps its type with a zero or empty
// content. AssignFrom relies on this when the source has no elements and the index becomes -1.
ElementValue ReadElement(std::uint8_t type, const TValBuffer& b, std::int64_t i) {
    ElementValue e;
    e.type = type;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble:
            if (i >= 0 && at < b.Doubles.size()) e.number = b.Doubles[at];
            break;
        case ValInt:
            if (i >= 0 && at < b.Ints.size()) e.integer = b.Ints[at];
            break;
        case ValString:
            if (i >= 0 && at < b.Strings.size()) e.text = b.Strings[at];
            break;
        default:
            e.type = ValUnset;
            break;
    }
    return e;
}

// An unset element counts as 0. Integers convert to double without loss.
double NumberOf(const ElementValue& e) {
    switch (e.type) {
        case ValDouble:
            return e.number;
        case ValInt:
            return e.integer;
        case ValString:
            return TextToNumber(e.text);
        default:
            return 0;
    }
}

// Stores an element by the conversions of variables; true when the element changed.
bool WriteElement(std::uint8_t type, TValBuffer& b, std::int64_t i, const ElementValue& e) {
    // The index and the buffer's real size are both checked, so a caller may go by Count even
    // where a vector is shorter; such an element is left out and reported as unchanged.
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    switch (type) {
        case ValDouble: {
            if (at >= b.Doubles.size()) return false;
            const double x = NumberOf(e);
            // NaN differs from itself, so without the second test storing NaN over NaN would count
            // as a change each time and notify dependents again.
            if (b.Doubles[at] == x || (std::isnan(x) && std::isnan(b.Doubles[at]))) return false;
            b.Doubles[at] = x;
            return true;
        }
        case ValInt: {
            if (at >= b.Ints.size()) return false;
            // Integers are copied directly; doubles and text go through a double and are
            // truncated.
            const std::int32_t x = e.type == ValInt ? e.integer : TruncToInt32(NumberOf(e));
            if (b.Ints[at] == x) return false;
            b.Ints[at] = x;
            return true;
        }
        case ValString: {
            if (at >= b.Strings.size()) return false;
            // Numbers become text in two ways: doubles through the installed services, integers
            // through to_string. An unset source gives an empty string.
            std::string x = e.type == ValString   ? e.text
                            : e.type == ValDouble ? ValDataServices().NumberText(e.number)
                            : e.type == ValInt    ? std::to_string(e.integer)
                                                  : std::string();
            if (b.Strings[at] == x) return false;
            b.Strings[at] = std::move(x);
            return true;
        }
        // An unset target has no storage, so nothing is stored and nothing changes.
        default:
            return false;
    }
}

ElementValue NumberElement(double x) {
    ElementValue e;
    e.type = ValDouble;
    e.number = x;
    return e;
}

}  // namespace

TValDataServices& ValDataServices() { return platform::SlotOf<TValDataServices>().Get(); }
void SetValDataServices(TValDataServices* s) { platform::SlotOf<TValDataServices>().installed = s; }

// Reads the number at the start of the text and ignores what follows: "  12.5kg" gives 12.5. Text
// without a leading number gives 0.
double LeadingDecimalNumber(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    const std::size_t start = p;
    // Moves p past a run of digits and returns its length, so that the caller can tell an empty
    // run from a zero.
    auto digits = [&] {
        std::size_t n = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p, ++n;
        return n;
    };
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    std::size_t mantissa = digits();
    if (p < text.size() && text[p] == '.') {
        ++p;
        mantissa += digits();
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers, while "-" and
    // "." give 0.
    if (mantissa == 0) return 0;
    // The exponent is taken only if at least one digit follows it. In "3e+x" the scan moves past
    // the sign, but numberEnd stays behind the 3 and the result is 3.
    std::size_t numberEnd = p;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
        if (digits() > 0) numberEnd = p;
    }
    std::string number = text.substr(start, numberEnd - start);
    // from_chars takes no leading "+" and is independent of the locale.
    const bool negative = number[0] == '-';
    // The minus sign is removed too and applied in the return statement, so the range handling
    // below deals with magnitudes only.
    if (number[0] == '+' || negative) number.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars leaves value untouched when the result is out of range, so the result is chosen
    // here by the sign of the exponent: 1e-999 gives 0 and 1e999 gives infinity.
    if (result.ec == std::errc::result_out_of_range) {
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string::npos && number.find('-', e) != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

TValData::TValData() = default;

// Copies type, shape, elements, marks and queue state for a new owner. The dependents, equations,
// connector index and queue slot are not taken over from the source.
TValData::TValData(TObj* newOwner, const TValData& source)
    : Owner(newOwner),
      ElemType(source.ElemType),
      Flags(source.Flags),
      DimCount(source.DimCount),
      Dynamic(source.Dynamic),
      Queued(source.Queued),
      Count(source.Count),
      Current(source.Current),
      Next(source.Next),
      NextMarks(source.NextMarks) {
    std::copy(std::begin(source.Sizes), std::end(source.Sizes), std::begin(Sizes));
    // An unset value uses no storage, so elements left in the source's buffers are dropped.
    if (ElemType == ValUnset) {
        Current.Clear();
        Next.Clear();
    }
    // The copied flag alone would not put this object into the set; the copy needs an entry of its
    // own.
    if (Queued) SimMainServices().AddChangedValue(*this);
}

// The set refers to values by object, so a value has to leave it before its memory goes away.
TValData::~TValData() {
    // SetSizes gives up a queued state without touching the set, so a value whose slot is no
    // longer recorded is looked for in every slot.
    if (Queued && QueueSlot != NoSlot) {
        SimMainServices().RemoveChangedValue(*this);
    } else if (Queued || mayBeListed_) {
        SimMainServices().RemoveChangedValueBySearch(*this);
    }
}

// Returns true only when text became numbers and writing them back gives different text: if "007"
// is read as 7, it comes back as "7". False covers success, a refused conversion and a failed
// allocation alike, so callers look at ElemType afterwards to learn whether the type changed.
bool TValData::ConvertType(std::uint8_t target) {
    // A declared type is fixed; assignments then convert element by element in WriteElement
    // instead.
    if ((Flags & ValDeclared) || target == ElemType) return false;
    if (target != ValDouble && target != ValInt && target != ValString && target != ValUnset) return false;
    if (target == ValUnset) {
        Current.Clear();
        Next.Clear();
        ElemType = ValUnset;
        return false;
    }
    // The new buffers are sized by Count, not by the old vectors; elements missing there become 0
    // or an empty string.
    const std::size_t n = static_cast<std::size_t>(std::max(Count, 0));
    const bool fromString = ElemType == ValString;
    bool lost = false;
    // Both buffers are built aside and moved in at the end, so a failed allocation leaves type and
    // elements as they were.
    TValBuffer made[2];
    try {
        const TValBuffer* from[2] = {&Current, &Next};
        for (int g = 0; g < 2; ++g) {
            const TValBuffer& src = *from[g];
            TValBuffer& dst = made[g];
            auto number = [&](std::size_t i) -> double {
                switch (ElemType) {
                    case ValDouble:
                        return i < src.Doubles.size() ? src.Doubles[i] : 0.0;
                    case ValInt:
                        return i < src.Ints.size() ? src.Ints[i] : 0;
                    case ValString:
                        return i < src.Strings.size() ? TextToNumber(src.Strings[i]) : 0.0;
                    default:
                        return 0.0;
                }
            };
            if (target == ValDouble) {
                dst.Doubles.assign(n, 0.0);
                for (std::size_t i = 0; i < n; ++i) dst.Doubles[i] = number(i);
            } else if (target == ValInt) {
                dst.Ints.assign(n, 0);
                for (std::size_t i = 0; i < n; ++i) {
                    dst.Ints[i] = ElemType == ValInt ? (i < src.Ints.size() ? src.Ints[i] : 0)
                                                     : TruncToInt32(number(i));
                }
            } else {
                dst.Strings.assign(n, std::string());
                for (std::size_t i = 0; i < n; ++i) {
                    // Elements of an unset value match neither case and stay empty strings.
                    if (ElemType == ValDouble && i < src.Doubles.size()) {
                        dst.Strings[i] = ValDataServices().NumberText(src.Doubles[i]);
                    } else if (ElemType == ValInt && i < src.Ints.size()) {
                        dst.Strings[i] = std::to_string(src.Ints[i]);
                    }
                }
            }
            if (fromString) {
                // The loss check covers Next as well as Current and stops at the first difference;
                // an earlier loss is kept.
                for (std::size_t i = 0; i < n && i < src.Strings.size() && !lost; ++i) {
                    const std::string text = target == ValDouble
                                                 ? ValDataServices().NumberText(dst.Doubles[i])
                                                 : std::to_string(dst.Ints[i]);
                    lost = text != src.Strings[i];
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ReportAllocError(ValDataServices().ScriptMachine(), Count);
        return false;
    }
    Current = std::move(made[0]);
    Next = std::move(made[1]);
    ElemType = target;
    return lost;
}

// The sign is dropped and the count capped: -3 is taken as 3 and 9 as 4. DimCount must be set
// before the call to SetSizes, which reads it to know how many sizes apply.
void TValData::SetDimensionCount(int n) {
    const int dims = std::min(n < 0 ? -n : n, 4);
    if (dims == DimCount) return;
    DimCount = static_cast<std::int8_t>(dims);
    SetSizes(1, 1, 1, 1);
}

// Elements keep their flat index, not their coordinates: going from 6 to 8 elements keeps the
// first six and appends two zeros or empty strings. Sizes beyond DimCount are ignored, and those
// below 1 become 1.
void TValData::SetSizes(std::int32_t s0, std::int32_t s1, std::int32_t s2, std::int32_t s3,
                        TExecDM* machine) {
    const std::int32_t given[4] = {s0, s1, s2, s3};
    if (std::equal(std::begin(given), std::end(given), std::begin(Sizes))) return;
    const int dims = std::clamp<int>(DimCount, 0, 4);
    std::int64_t product = 1;
    for (int i = 0; i < dims; ++i) {
        Sizes[i] = std::max(given[i], 1);
        // Capping at one above the limit in each step keeps the product from overflowing, while a
        // product that is too large can still be told apart.
        product = std::min<std::int64_t>(product * Sizes[i], MaxElements + 1);
    }
    // The simulation's set is not told here, so mayBeListed_ remembers that an entry may still
    // exist once Queued and the slot are gone.
    if (Queued) mayBeListed_ = true;
    Queued = false;
    QueueSlot = NoSlot;
    std::int64_t failedCount = 0;
    if (product > MaxElements) {
        failedCount = 1;
    } else {
        try {
            ResizeBuffers(product, false);
            Count = static_cast<std::int32_t>(product);
            return;
        } catch (const std::bad_alloc&) {
            failedCount = product;
        }
    }
    // The value is made whole again before the report runs the part's error handlers.
    ResetToOneElement();
    ReportAllocError(machine, failedCount);
}

// Only the last dimension changes, rounded up to whole rows of the others. With sizes 4 and 3 and
// n = 14, before is 4, last is (14 + 3) / 4 = 4, and Count becomes 16. The result can therefore
// exceed n.
bool TValData::SetElementCount(int n, TExecDM* machine) {
    if (n == 0) n = 1;
    // A value without dimensions is a scalar and keeps its one element.
    if (n == Count || DimCount <= 0) return false;
    const int dims = std::min<int>(DimCount, 4);
    std::int64_t before = 1;
    // The lower bound of 1 keeps the divisor below from being zero.
    for (int i = 0; i + 1 < dims; ++i) before *= std::max(Sizes[i], 1);
    // A negative n gives 0 here and is raised to one row.
    std::int64_t last = n > 0 ? (n + before - 1) / before : 0;
    if (last < 1) last = 1;
    if (before * last > MaxGrownElements) {
        // Along every dimension stays at least one element, even when the others already hold
        // more than a growing array may.
        last = std::max<std::int64_t>(MaxGrownElements / before, 1);
    }
    const std::int64_t newCount = before * last;
    try {
        // Added elements repeat the last one of their own buffer, where SetSizes fills with zeros.
        ResizeBuffers(newCount, true);
    } catch (const std::bad_alloc&) {
        ResetToOneElement();
        ReportAllocError(machine, newCount);
        // Falling back to one element also changes the value, so the caller is told to notify.
        return true;
    }
    // Sizes and Count are written only after both buffers have been resized, so they do not run
    // ahead of the data.
    Sizes[dims - 1] = static_cast<std::int32_t>(last);
    Count = static_cast<std::int32_t>(newCount);
    return true;
}

// Resizes the vector that ElemType selects in both buffers and leaves Count and Sizes to the
// caller. An allocation may fail after Current has been resized and before Next is, which is why
// SetSizes and SetElementCount reset the whole value when they catch it.
void TValData::ResizeBuffers(std::int64_t newCount, bool repeatLast) {
    const auto size = static_cast<std::size_t>(newCount);
    for (TValBuffer* b : {&Current, &Next}) {
        switch (ElemType) {
            case ValDouble:
                b->Doubles.resize(size, repeatLast && !b->Doubles.empty() ? b->Doubles.back() : 0.0);
                break;
            case ValInt:
                b->Ints.resize(size, repeatLast && !b->Ints.empty() ? b->Ints.back() : 0);
                break;
            case ValString: {
                const std::string fill =
                    repeatLast && !b->Strings.empty() ? b->Strings.back() : std::string();
                b->Strings.resize(size, fill);
                break;
            }
            default:
                break;
        }
    }
    // An empty mark list stays empty; otherwise it follows the element count, with new elements
    // unmarked.
    if (!NextMarks.empty()) NextMarks.resize(size, 0);
}

void TValData::ResetToOneElement() {
    // Type and number of dimensions survive; the value then holds one zero or empty element along
    // each dimension.
    std::fill(std::begin(Sizes), std::end(Sizes), 1);
    Count = 1;
    NextMarks = {};
    for (TValBuffer* b : {&Current, &Next}) {
        b->Clear();
        if (ElemType == ValDouble) b->Doubles.assign(1, 0.0);
        if (ElemType == ValInt) b->Ints.assign(1, 0);
        if (ElemType == ValString) b->Strings.assign(1, std::string());
    }
}

void TValData::ReportAllocError(TExecDM* machine, std::int64_t count) {
    ValDataServices().ReportRuntimeError(machine, Owner, 2,
                                         "配列ﾒﾓﾘ確保エラー ( " + std::to_string(count) + " )");
}

// This is the state a failed load ends in: no type, flags, links or elements, and a Count of 1.
// Owner and ConnectorIndex are left alone.
void TValData::MakeUnsetScalar() {
    ElemType = ValUnset;
    Flags = 0;
    DimCount = 0;
    Dynamic = false;
    Queued = false;
    Count = 1;
    Sizes[0] = 1;
    Sizes[1] = Sizes[2] = Sizes[3] = 0;
    Dependents.reset();
    Equations.reset();
    Current.Clear();
    Next.Clear();
    NextMarks = {};
}

// --- the stream record ---

void TValData::WriteElements(TVFile& file, const TValBuffer& from) const {
    // Numbers are written as exactly Count elements without a count in front, padded with zeros if
    // the vector is shorter, because ReadNumbers goes by Count. Strings carry their own count.
    const std::size_t n = static_cast<std::size_t>(std::max(Count, 0));
    if (ElemType == ValString) {
        file.WriteInt(static_cast<std::int32_t>(from.Strings.size()));
        for (const std::string& s : from.Strings) file.WriteString(s);
        return;
    }
    if (ElemType != ValDouble && ElemType != ValInt) return;
    const int width = ElemType == ValDouble ? 8 : 4;
    std::vector<std::uint8_t> chunk;
    chunk.reserve(kChunkBytes);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t bytes[8];
        if (ElemType == ValDouble) {
            PutF64(bytes, i < from.Doubles.size() ? from.Doubles[i] : 0.0);
        } else {
            PutI32(bytes, i < from.Ints.size() ? from.Ints[i] : 0);
        }
        chunk.insert(chunk.end(), bytes, bytes + width);
        // Writes the chunk when one more element would not fit or the last one is in. A full chunk
        // holds 8192 doubles or 16384 integers.
        if (chunk.size() + width > kChunkBytes || i + 1 == n) {
            file.WriteBytes(chunk.data(), static_cast<std::int32_t>(chunk.size()));
            chunk.clear();
        }
    }
}

// The order of the fields is the format: LoadFromVFile reads them in the same order, and the flag
// and shape bytes tell it which optional parts follow.
void TValData::SaveToVFile(TVFile& file) {
    file.WriteByte(ElemType);
    // 0x08 marks records of older writers only: this record always carries its elements.
    const std::uint8_t flags = static_cast<std::uint8_t>(
        (Flags & 0x07) | (Dependents ? ValHasDependents : 0) | (Equations ? ValHasEquations : 0));
    // A list that exists but is empty still sets its bit and writes a count of 0, so it comes back
    // as an empty list rather than none.
    file.WriteByte(flags);
    file.WriteInt(ConnectorIndex);
    if (Dependents) {
        // The count is in integers, not pairs: three dependents write 6, and loading halves it
        // again.
        file.WriteInt(static_cast<std::int32_t>(Dependents->size() * 2));
        for (const TValDependent& d : *Dependents) {
            // A dependent without a part is written as -1, which loading skips.
            file.WriteInt(d.Part ? d.Part->SerialId : -1);
            file.WriteInt(d.CodeIndex);
        }
    }
    if (Equations) {
        file.WriteInt(static_cast<std::int32_t>(Equations->size()));
        for (std::int32_t e : *Equations) file.WriteInt(e);
    }
    const std::uint8_t shape =
        static_cast<std::uint8_t>((DimCount & 0x0F) | (Dynamic ? 0x80 : 0) | (Queued ? 0x40 : 0));
    // The low four bits hold the number of dimensions, 0x80 marks a dynamic value and 0x40 a
    // queued one. A dynamic, queued value with two dimensions gives 0xC2.
    file.Write(&shape, 1);
    file.WriteInt(Count);
    for (std::int32_t s : Sizes) file.WriteInt(s);
    WriteElements(file, Current);
    // Next and the marks matter only while a change is pending; for other values loading fills
    // them with zeros or empty strings.
    if (Queued) {
        WriteElements(file, Next);
        // The marks are padded or cut to Count bytes, the number the loader reads.
        std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(Count, 0)), 0);
        std::copy_n(NextMarks.begin(), std::min(marks.size(), NextMarks.size()), marks.begin());
        if (!marks.empty()) file.WriteBytes(marks.data(), static_cast<std::int32_t>(marks.size()));
    }
    // Saving also trims the flags in memory, so the method cannot be const.
    Flags &= 0x0F;
}

// Count must already be checked as positive and within the limit. The byte check comes before the
// resize, so a large count without data behind it allocates nothing.
bool TValData::ReadNumbers(TVFile& file, std::int64_t end, TValBuffer& into) {
    const int width = ElemType == ValDouble ? 8 : 4;
    const std::size_t n = static_cast<std::size_t>(Count);
    if (static_cast<std::int64_t>(n) * width > BytesLeft(file, end)) return false;
    if (ElemType == ValDouble) {
        into.Doubles.resize(n);
    } else {
        into.Ints.resize(n);
    }
    std::vector<std::uint8_t> chunk;
    for (std::size_t done = 0; done < n;) {
        // A chunk takes whole elements, so none is split between two reads.
        const std::size_t take = std::min(n - done, kChunkBytes / width);
        chunk.assign(take * width, 0);
        file.ReadBytes(chunk.data(), static_cast<std::int32_t>(chunk.size()));
        for (std::size_t i = 0; i < take; ++i) {
            const std::uint8_t* at = chunk.data() + i * width;
            if (ElemType == ValDouble) {
                into.Doubles[done + i] = GetF64(at);
            } else {
                into.Ints[done + i] = GetI32(at);
            }
        }
        done += take;
    }
    return true;
}

bool TValData::ReadStrings(TVFile& file, std::int64_t end) {
    if (BytesLeft(file, end) < 4) return false;
    const std::int32_t k = file.ReadInt();
    // A word with either of the two top bits set is not taken as a count. In the other branch k is
    // therefore not negative, whereas k2 needs its own test.
    if (k & 0xC0000000) {
        // An older form: the whole list as one comma-separated text, whose length word this is.
        file.Seek(file.GetPosition() - 4);
        Current.Strings = SplitCommaText(file.ReadString());
        if (Queued) {
            if (BytesLeft(file, end) < 4) return false;
            Next.Strings = SplitCommaText(file.ReadString());
        } else {
            Next.Strings.assign(Current.Strings.size(), std::string());
        }
    } else {
        // Every string takes at least its length word.
        auto readList = [&](std::int32_t count, std::vector<std::string>& list) {
            // With 400 bytes left, at most 100 strings can follow; a larger count is refused
            // before memory is reserved for it.
            if (count > BytesLeft(file, end) / 4) return false;
            list.clear();
            list.reserve(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
                list.push_back(file.ReadString());
                // The length inside a string can lead past the end, so the position is checked
                // after each one.
                if (BytesLeft(file, end) < 0) return false;
            }
            return true;
        };
        if (!readList(k, Current.Strings)) return false;
        if (Queued) {
            if (BytesLeft(file, end) < 4) return false;
            const std::int32_t k2 = file.ReadInt();
            if (k2 < 0 || !readList(k2, Next.Strings)) return false;
        } else {
            Next.Strings.assign(static_cast<std::size_t>(k), std::string());
        }
    }
    if (BytesLeft(file, end) < 0) return false;
    // The lists always hold `Count` strings, whatever the record's own count said.
    Current.Strings.resize(static_cast<std::size_t>(Count));
    Next.Strings.resize(static_cast<std::size_t>(Count));
    return true;
}

// Returns false after turning the value into an unset scalar, so a half-read record leaves no
// partial state. A Queued state from the record only sets the flag: QueueSlot stays NoSlot and
// this method adds nothing to the set of changed values.
bool TValData::LoadFromVFile(TObj* owner, TVFile& file, TSerialIdTable* ids) {
    Current.Clear();
    Next.Clear();
    NextMarks = {};
    Owner = owner;
    Dependents.reset();
    Equations.reset();
    Queued = false;
    QueueSlot = NoSlot;
    const std::int64_t end = file.GetSize();
    auto fail = [this] {
        MakeUnsetScalar();
        return false;
    };

    // The fixed head takes 6 bytes: type, flags and a four-byte connector index.
    if (BytesLeft(file, end) < 6) return fail();
    ElemType = file.ReadByte() & 0x0F;
    Flags = file.ReadByte();
    ConnectorIndex = file.ReadInt();

    if (Flags & ValHasDependents) {
        if (BytesLeft(file, end) < 4) return fail();
        const std::int32_t n = file.ReadInt();
        // Each pair takes 8 bytes, so the count is checked before the loop reads on.
        if (n < 0 || n / 2 > BytesLeft(file, end) / 8) return fail();
        Dependents.emplace();
        for (std::int32_t i = 0; i < n / 2; ++i) {
            // Both integers are read before the id is judged, so a skipped entry leaves the
            // position at the next pair.
            const std::int32_t id = file.ReadInt();
            const std::int32_t code = file.ReadInt();
            // Ids beyond the document's id count, and ids of connectors or variables, name no part.
            if (!ids || id < 0 || id >= IdLimit(*ids)) continue;
            if (TObj* part = ids->PartAt(id)) Dependents->push_back({part, code});
        }
    }
    if (Flags & ValHasEquations) {
        if (BytesLeft(file, end) < 4) return fail();
        const std::int32_t m = file.ReadInt();
        if (m < 0 || m > BytesLeft(file, end) / 4) return fail();
        Equations.emplace(static_cast<std::size_t>(m));
        for (std::int32_t& e : *Equations) e = file.ReadInt();
    }
    // Such a record ends here; the value becomes a double scalar of 0, and the mask takes the 0x08
    // mark out of the flags.
    if (Flags & ValNoData) {
        ElemType = ValDouble;
        DimCount = 0;
        Dynamic = false;
        Count = 1;
        Sizes[0] = 1;
        Sizes[1] = Sizes[2] = Sizes[3] = 0;
        Current.Doubles.assign(1, 0.0);
        Next.Doubles.assign(1, 0.0);
        NextMarks.assign(1, 0);
        Flags &= 0x07;
        return true;
    }

    // The shape byte, the count and four sizes take 1 + 4 + 16 bytes.
    if (BytesLeft(file, end) < 21) return fail();
    const std::uint8_t shape = file.ReadByte();
    DimCount = static_cast<std::int8_t>(shape & 0x0F);
    Dynamic = (shape & 0x80) != 0;
    Queued = (shape & 0x40) != 0;
    Count = file.ReadInt();
    for (std::int32_t& s : Sizes) s = file.ReadInt();
    if (ElemType != ValDouble && ElemType != ValInt && ElemType != ValString && ElemType != ValUnset)
        return fail();
    if (DimCount > 4) return fail();
    std::int64_t product = 1;
    for (int i = 0; i < DimCount; ++i) {
        // Refusing sizes below 1 keeps the product at 1 or more. As Count must equal it, the casts
        // of Count to an unsigned size further down are sound.
        if (Sizes[i] < 1) return fail();
        product = std::min<std::int64_t>(product * Sizes[i], MaxElements + 1);
    }
    // Without dimensions the product is 1, so a scalar must state a count of 1.
    if (product != Count || Count > MaxElements) return fail();
    // An element count that no data stands behind must not make large buffers.
    const std::int64_t marksBytes = Queued ? Count : 0;
    // In the comma-separated form, n items can be as short as n - 1 separators, hence the one
    // added.
    if (ElemType == ValString && Count > BytesLeft(file, end) + 1) return fail();
    if (marksBytes > BytesLeft(file, end)) return fail();

    if (ElemType == ValString) {
        if (!ReadStrings(file, end)) return fail();
    } else if (ElemType != ValUnset) {
        if (!ReadNumbers(file, end, Current)) return fail();
        if (Queued) {
            if (!ReadNumbers(file, end, Next)) return fail();
        } else if (ElemType == ValDouble) {
            // Next is kept as long as Current even when nothing is pending, so both can be indexed
            // up to Count.
            Next.Doubles.assign(static_cast<std::size_t>(Count), 0.0);
        } else {
            Next.Ints.assign(static_cast<std::size_t>(Count), 0);
        }
    }
    if (Queued) {
        // The elements have used up bytes since the earlier check, so the marks need a check of
        // their own.
        if (Count > BytesLeft(file, end)) return fail();
        NextMarks.assign(static_cast<std::size_t>(Count), 0);
        file.ReadBytes(NextMarks.data(), Count);
    } else if (ElemType != ValUnset) {
        NextMarks.assign(static_cast<std::size_t>(Count), 0);
    }
    if (BytesLeft(file, end) < 0) return fail();
    Flags &= 0x0F;
    return true;
}

// VarList alternates between a name and its value, so values sit at odd indexes with the name just
// before. The match is by address; without an owner or a match the name is empty.
std::string TValData::GetName() const {
    if (!Owner) return {};
    const auto& list = Owner->VarList;
    for (std::size_t i = 1; i < list.size(); i += 2) {
        if (list[i].Value == this) return list[i - 1].Text;
    }
    return {};
}

// Reads element 0 without converting the value. Text goes through LeadingDecimalNumber, so "3 kg"
// gives 3; an empty or unset value gives 0.
double TValData::GetFirstNumber() const {
    switch (ElemType) {
        case ValDouble:
            return Current.Doubles.empty() ? 0.0 : Current.Doubles[0];
        case ValInt:
            return Current.Ints.empty() ? 0.0 : Current.Ints[0];
        case ValString:
            return Current.Strings.empty() ? 0.0 : LeadingDecimalNumber(Current.Strings[0]);
        default:
            return 0.0;
    }
}

// --- change propagation ---

void TValData::NotifyChanged(std::int32_t cause) { ValDataServices().NotifyChanged(*this, cause); }

void TValData::SetFromObjectProperty(TObj& part, std::int32_t id, std::int32_t cause) {
    ValDataServices().SetFromObjectProperty(*this, part, id, cause);
}

// A dynamic value first takes on the source's count. A fixed one keeps its own: surplus source
// elements are ignored, and a short source repeats its last element, so 1, 2 assigned to four
// elements gives 1, 2, 2, 2.
void TValData::AssignFrom(const TValData& source, std::int32_t cause) {
    bool changed = false;
    if (Dynamic && SetElementCount(source.Count, ValDataServices().ScriptMachine())) changed = true;
    // An unset source does not change the type. The conversion alone is not counted as a change;
    // the element writes below decide.
    if (source.ElemType != ElemType &&
        (source.ElemType == ValDouble || source.ElemType == ValInt || source.ElemType == ValString))
        ConvertType(source.ElemType);
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::int32_t j = std::min(i, source.Count - 1);
        changed |= WriteElement(ElemType, Current, i, ReadElement(source.ElemType, source.Current, j));
    }
    if (changed) NotifyChanged(cause);
}

// Writes only element 0; a fixed array keeps its other elements.
void TValData::SetNumber(double value) {
    bool changed = false;
    if (Dynamic && SetElementCount(1, ValDataServices().ScriptMachine())) changed = true;
    if (ElemType != ValDouble) {
        ConvertType(ValDouble);
        // The type is checked again because the result of ConvertType does not tell whether the
        // conversion happened.
        changed |= ElemType == ValDouble;
    }
    // A declared type that refuses the conversion takes the number by its own element rules.
    changed |= WriteElement(ElemType, Current, 0, NumberElement(value));
    if (changed) NotifyChanged(0);
}

// Unlike SetNumber, this shrinks the value to one element whether or not it is dynamic, and
// returns the change instead of notifying.
bool TValData::PutNumber(double value) {
    bool changed = false;
    if (ElemType != ValDouble) {
        ConvertType(ValDouble);
        changed |= ElemType == ValDouble;
    }
    if (Count != 1) {
        // Shrinking keeps element 0, which the write below then compares with the new number.
        ResizeBuffers(1, false);
        std::fill(std::begin(Sizes), std::end(Sizes), 1);
        Count = 1;
        changed = true;
    }
    changed |= WriteElement(ElemType, Current, 0, NumberElement(value));
    return changed;
}

// Turns the value into a one-dimensional list and reports the change without notifying. An empty
// source is stored as one empty string, so Count stays at least 1.
bool TValData::PutStrings(const std::vector<std::string>& source) {
    const std::vector<std::string> items = source.empty() ? std::vector<std::string>{std::string()} : source;
    const auto n = static_cast<std::int32_t>(items.size());
    bool changed = false;
    if (DimCount != 1) {
        DimCount = 1;
        changed = true;
    }
    if (ElemType != ValString) {
        ConvertType(ValString);
        changed |= ElemType == ValString;
    }
    if (ElemType == ValString) {
        // With equal counts only Current is compared and updated; otherwise both buffers are
        // replaced, which keeps their lengths equal.
        if (static_cast<std::int32_t>(Current.Strings.size()) == n && Count == n) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (Current.Strings[i] == items[i]) continue;
                Current.Strings[i] = items[i];
                changed = true;
            }
        } else {
            Current.Strings = items;
            Next.Strings = items;
            changed = true;
        }
        if (!NextMarks.empty()) NextMarks.resize(items.size(), 0);
    } else if (ElemType != ValUnset) {
        // A declared numeric type stays as it is: the buffers take the new length, and
        // WriteElement converts each text to a number.
        if (Count != n) {
            ResizeBuffers(n, false);
            changed = true;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            ElementValue e;
            e.type = ValString;
            e.text = items[static_cast<std::size_t>(i)];
            changed |= WriteElement(ElemType, Current, i, e);
        }
    }
    Sizes[0] = n;
    Sizes[1] = Sizes[2] = Sizes[3] = 1;
    Count = n;
    return changed;
}

// Returns whether Current really changed; a marked element equal to its current one does not
// count.
bool TValData::CommitNext() {
    bool changed = false;
    auto commit = [&](std::size_t i) {
        changed |= WriteElement(ElemType, Current, static_cast<std::int64_t>(i),
                                ReadElement(ElemType, Next, static_cast<std::int64_t>(i)));
    };
    // A single element is taken over without looking at its mark.
    if (Count == 1) {
        if (ElemType == ValString) {
            // One text: the lists are compared and copied whole.
            if (Current.Strings != Next.Strings) {
                Current.Strings = Next.Strings;
                changed = true;
            }
        } else {
            commit(0);
        }
        return changed;
    }
    if (NextMarks.empty()) return false;
    for (std::size_t i = 0; i < NextMarks.size() && i < static_cast<std::size_t>(std::max(Count, 0)); ++i) {
        if (NextMarks[i]) commit(i);
    }
    // The marks are cleared but keep their length, so the next call commits only elements marked
    // after this one.
    std::fill(NextMarks.begin(), NextMarks.end(), 0);
    return changed;
}

}  // namespace tallisk
