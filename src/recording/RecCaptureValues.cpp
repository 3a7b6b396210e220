// The values the capture hooks store: a property read from the part, the value the hub hands in,
// and variables, each as one value word.
#include <cmath>
#include <cstdio>

#include "common/Globals.h"
#include "machine/ExecServices.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecModelGaps.h"
#include "run/SimMain.h"

namespace tallisk {

namespace capture {

std::int32_t ParentPageId(TObj& part) {
    return part.Parent ? PageIdOf(*part.Parent, part.Parent->CurPage) : NoPage;
}

std::int32_t PageIdOf(TObj& part, std::int32_t page) { return part.GetPageId(page); }

// The whole part of a page position is an index and is replaced by that page's id; the fraction
// stays, cut to eight decimals. If page 3 has the id 40, position 3.25 becomes 40.25.
double PageIdForm(TObj& part, double pagePos) {
    const double whole = std::trunc(pagePos);
    const double fraction = std::floor((pagePos - whole) * 100000000.0) * 0.00000001;
    return part.GetPageId(static_cast<std::int32_t>(whole)) + fraction;
}

// The recorder takes ownership, and the word names the blob by its place: a third blob gets index
// 2 and the word 0x04000002. Blobs can't change places later unless the words that name them are
// rewritten.
std::int32_t AddBlob(TRecObjData& r, std::unique_ptr<TRecArrayData> blob) {
    r.blobs.push_back(std::move(blob));
    return RecValueWord(RecBlob, static_cast<std::int32_t>(r.blobs.size() - 1));
}

bool Inside(const TObj* base, const TObj* part) { return base && part && base->ContainsPart(part); }

}  // namespace capture

namespace {

using capture::AddBlob;

// The text of code 54: whether the page animation runs, then the two animation counters.
std::string RunOrStopText(TObj& part, bool running) {
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", running ? 1 : 0, part.Settings.AnimCount(),
                  static_cast<int>(part.Settings.RunsLeft()));
    return text;
}

// Comparing with zero first makes any nonzero setting add just its own weight: DispAnim and
// LoopAnim together give 8 + 2 = 10.
std::int32_t AnimFlagsValue(TObj& part) {
    return (part.Settings.DispAnim() != 0) * 8 + (part.Settings.AutoZeroPage() != 0) * 4 +
           (part.Settings.LoopAnim() != 0) * 2 + (part.Settings.StepAnim() != 0);
}

// Code 14: a table's cells as a string-list blob; a table bound to a data part inside the
// recorded base names that part instead.
std::int32_t TableValue(TRecObjData& r, TObj& part) {
    if (part.Kind != KindTable) return r.EncodeDouble(0);
    const std::vector<std::string>* cells = MachineTables().TableCells(part);
    auto blob = std::make_unique<TRecArrayData>();
    if (cells)
        blob->SetStrings(static_cast<std::int32_t>(cells->size()), *cells);
    else
        blob->SetStrings(0, {});
    return AddBlob(r, std::move(blob));
}

// The value a placement holds for codes 1..9.
double PlacementValue(const TObj& part, const TPlacement& q, std::int32_t code) {
    // Codes 6 and 8 give the bare scale, 7 and 9 the scaled size: ScaleX 1.5 on a part 200 wide
    // gives 1.5 for code 6 and 300 for code 7.
    switch (code) {
        case 1:
            return q.PagePos;
        case 2:
            return q.X;
        case 3:
            return q.Y;
        case 4:
            return q.Alpha;
        case 5:
            return q.Angle;
        case 6:
            return q.ScaleX;
        case 7:
            return q.ScaleX * part.Width;
        case 8:
            return q.ScaleY;
        case 9:
            return q.ScaleY * part.Height;
        default:
            return 0;
    }
}

// The number a part holds for codes 1..9 and 111..119.
double PartNumber(const TObj& part, std::int32_t code) {
    // These are the part's own fields, not those of a placement. Codes 116 to 119 keep scale and
    // size apart and read the scale through GetScaleX and GetScaleY.
    switch (code) {
        case 1:
            return part.PagePos;
        case 2:
            return part.X;
        case 3:
            return part.Y;
        case 4:
            return part.Alpha;
        case 5:
            return part.Angle;
        case 6:
        case 7:
            return part.Width * part.ScaleX;
        case 8:
        case 9:
            return part.Height * part.ScaleY;
        case 116:
            return part.GetScaleX();
        case 117:
            return part.GetScaleX() * part.Width;
        case 118:
            return part.GetScaleY();
        case 119:
            return part.GetScaleY() * part.Height;
        default:
            // Codes 111 to 115 are 1 to 5 plus 110: 113 comes back as 3 and gives Y. One level is
            // enough, since 1 to 5 have their own cases.
            return code > 110 && code < 116 ? PartNumber(part, code - 110) : 0;
    }
}

std::int32_t EncodeNumbers(TRecObjData& r, std::initializer_list<double> values) {
    return r.EncodeDoubles(values.begin(), static_cast<std::int32_t>(values.size()));
}

}  // namespace

// Reads the part's present state for a code. `next` must be null or point to a TPlacement and is
// used for 121 to 129 and 133; `reference` is used for 134 to 136. An unlisted code stores the
// number 0.
std::int32_t EncodeProperty(TRecObjData& r, TObj& part, std::int32_t code, const void* next,
                            const double* reference) {
    const TRunShared& run = RunShared();
    const bool runMode = BoardRunning != 0;
    const auto* nextPlacement = static_cast<const TPlacement*>(next);
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 111:
        case 112:
        case 113:
        case 114:
        case 115:
        case 116:
        case 117:
        case 118:
        case 119:
            return r.EncodeDouble(PartNumber(part, code));
        case 10:
            return r.EncodeString(part.Text);
        case 11:
            return r.EncodeDouble(part.PageCount());
        case 13:
            return r.EncodeDouble(part.GetNameNumber());
        case 14:
            return TableValue(r, part);
        case 15:
        case 102:
            return r.EncodeString(part.GetPageName(part.CurPage));
        case 16: {
            if (!runMode) return r.EncodeDouble(0);
            const TContact contact = MachineRunEngine().CurrentContact();
            // The button value is kept for the part in contact and doubled for any other: 1 is
            // stored as 1 there and as 2 elsewhere.
            return r.EncodeDouble(contact.Part == &part ? contact.Buttons : contact.Buttons * 2);
        }
        case 17:
        case 51: {
            // Settled before the part's kind is looked at, so that code 51 gives 2 for a recording
            // part too.
            if (code == 51) return r.EncodeDouble(2);
            if (part.Kind != KindRecording) return r.EncodeDouble(1);
            // A recording part stores its recorder's state, moved into 10..13, where other parts
            // store 1. Without a recorder the state counts as 0 and gives 10.
            const TRecObjData* own = RecorderOf(part);
            const std::int32_t state = own ? own->state : 0;
            return r.EncodeDouble(state <= 2 ? 10 : state == 3 ? 11 : state == 4 ? 12 : 13);
        }
        case 18:
            return r.EncodeDouble(runMode && run.SelectedPart == &part ? 1 : 0);
        case 19:
            return r.EncodeDouble(runMode && MachineRunEngine().CurrentContact().Dragged == &part ? 1 : 0);
        case 20:
            // The run keeps one text for each key event, so a part gets it only as the target of
            // that event; any other part stores an empty string.
            return r.EncodeString(run.KeyDownTarget == &part ? run.KeyDownText : std::string());
        case 21:
            return r.EncodeString(run.KeyPressTarget == &part ? run.KeyPressText : std::string());
        case 22:
            return r.EncodeString(run.KeyUpTarget == &part ? run.KeyUpText : std::string());
        case 23:
            return r.EncodeDouble(runMode && (part.Settings.RunFlags() & 0x40) ? 1 : 0);
        case 24:
        case 25:
            return r.EncodeDouble(MachineRunEngine().PointerPosInObject(part, code - 24));
        case 26:
            return r.EncodeDouble(runMode ? 1 : 0);
        case 27:
            return r.EncodeDouble(runMode ? run.StepCounter : 0);
        case 28:
            return r.EncodeDouble(run.TimeValue);
        case 29:
            return r.EncodeDouble(run.DateValue);
        case 38:
            return r.EncodeDouble(part.Settings.GlideTarget());
        case 54:
            return r.EncodeString(RunOrStopText(part, part.Settings.AnimRunning() != 0));
        case 96:
            // Two settings share one number: 2 and 3 become 2 * 256 + 3 = 515. They can be told
            // apart again only while DragByte stays within 0..255.
            return r.EncodeDouble(part.Settings.MouseByte() * 256 + part.Settings.DragByte());
        case 97:
            return r.EncodeDouble(part.GetAnimEffect());
        case 98:
            return r.EncodeDouble(part.Settings.MouseJumpPage());
        case 99:
            return r.EncodeDouble(AnimFlagsValue(part));
        case 103:
            return r.EncodeDouble(capture::PageIdForm(part, part.PagePos));
        case 104:
            return r.AddConnectorBlob(part);
        case 121:
        case 122:
        case 123:
        case 124:
        case 125:
        case 126:
        case 127:
        case 128:
        case 129: {
            // The order is the value now, the id of the parent's next page, the value in `next`.
            // For code 122, X 10 now and 60 in `next` with page id 7 give 10, 7, 60. The placement
            // on the parent's current page goes before the part's own field; without `next` the
            // present value is repeated.
            TPlacement* q = part.Parent ? part.FindPlacement(part.Parent->CurPage) : nullptr;
            const double now = q ? PlacementValue(part, *q, code - 120) : PartNumber(part, code - 120);
            const double then = nextPlacement ? PlacementValue(part, *nextPlacement, code - 120) : now;
            const double nextId =
                part.Parent ? capture::PageIdOf(*part.Parent, part.Parent->GetNextPage()) : NoPage;
            return EncodeNumbers(r, {now, nextId, then});
        }
        case 131:
            // Both pages are the part's own here, not its parent's. Code 132 stores the same pair
            // as plain indexes.
            return EncodeNumbers(r, {capture::PageIdForm(part, part.PagePos),
                                     static_cast<double>(capture::PageIdOf(part, part.GetNextPage()))});
        case 132:
            return EncodeNumbers(r, {part.PagePos, static_cast<double>(part.GetNextPage())});
        case 133: {
            TPlacement* q = part.Parent ? part.FindPlacement(part.Parent->CurPage) : nullptr;
            const double nextId =
                part.Parent ? capture::PageIdOf(*part.Parent, part.Parent->GetNextPage()) : NoPage;
            // Unlike 121 to 129, the coming page position stands first and the present one third.
            // The two target pages close the list, with -1 for a missing placement.
            return EncodeNumbers(r, {nextPlacement ? nextPlacement->PagePos : part.PagePos, nextId,
                                     q ? q->PagePos : part.PagePos, q ? q->TargetPage : -1.0,
                                     nextPlacement ? nextPlacement->TargetPage : -1.0});
        }
        case 134:
            // Codes 134 to 136 store the distance from `reference`: X 120 with reference 100 gives
            // 20. Without a reference the full value is stored.
            return r.EncodeDouble(part.X - (reference ? *reference : 0));
        case 135:
            return r.EncodeDouble(part.Y - (reference ? *reference : 0));
        case 136:
            return r.EncodeDouble(part.Angle - (reference ? *reference : 0));
        case 150:
            return r.EncodeDouble(SimMainF ? SimMainF->RunSpeed : 100);
        default:
            return r.EncodeDouble(0);
    }
}

// `code` alone decides how `value` is read: as a double, an int32, a string, two doubles or a list
// of strings. The pointer carries no type, so the caller must match it exactly.
std::int32_t EncodeGivenValue(TRecObjData& r, TObj& part, std::int32_t code, const void* value) {
    // Both lambdas read `value` only when called, so a code that ignores it, such as 51, also
    // works with a null pointer.
    const auto number = [value] { return *static_cast<const double*>(value); };
    const auto integer = [value] { return *static_cast<const std::int32_t*>(value); };
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 38:
            return r.EncodeDouble(number());
        case 4:
        case 96:
        case 97:
        case 98:
        case 99:
            return r.EncodeDouble(integer());
        case 10:
        case 15:
        case 102:
            return r.EncodeString(*static_cast<const std::string*>(value));
        case 54: {
            // While the animation runs, the given text is passed over and a stop text with the
            // present counters is stored, such as 0,3,2.
            if (part.Settings.AnimRunning()) return r.EncodeString(RunOrStopText(part, false));
            return r.EncodeString(*static_cast<const std::string*>(value));
        }
        case 103:
            return r.EncodeDouble(capture::PageIdForm(part, number()));
        case 131: {
            const auto* two = static_cast<const double*>(value);
            // A negative target page means none and becomes NoPage without a lookup.
            const auto target = static_cast<std::int32_t>(two[1]);
            return EncodeNumbers(
                r, {capture::PageIdForm(part, two[0]),
                    static_cast<double>(target < 0 ? NoPage : capture::PageIdOf(part, target))});
        }
        case 51:
            return r.EncodeDouble(2);
        case 14: {
            // The same pointer leads to a list of strings for a table and to a double for a
            // control; for other kinds it is not read.
            if (part.Kind == KindTable) {
                const auto& cells = *static_cast<const std::vector<std::string>*>(value);
                auto blob = std::make_unique<TRecArrayData>();
                blob->SetStrings(static_cast<std::int32_t>(cells.size()), cells);
                return AddBlob(r, std::move(blob));
            }
            return r.EncodeDouble(part.Kind == KindControl ? number() : 0);
        }
        default:
            // The remaining codes store the part's own state. With both pointers null, 121 to 129
            // repeat the present value and 134 to 136 give the full one.
            return EncodeProperty(r, part, code, nullptr, nullptr);
    }
}

// An array (Count above 1) is stored whole in a blob, a single value directly. The blob setters
// for numbers get a bare pointer, so the vector that matches ElemType must hold at least Count
// elements.
std::int32_t EncodeVariable(TRecObjData& r, TValData& variable) {
    if (variable.Count > 1) {
        auto blob = std::make_unique<TRecArrayData>();
        switch (variable.ElemType) {
            case ValDouble:
                blob->SetDoubles(variable.Count, variable.Current.Doubles.data());
                break;
            case ValInt:
                blob->SetInts(variable.Count, variable.Current.Ints.data());
                break;
            case ValString:
                blob->SetStrings(variable.Count, variable.Current.Strings);
                break;
            default:
                return r.EncodeDouble(0);
        }
        return AddBlob(r, std::move(blob));
    }
    switch (variable.ElemType) {
        case ValDouble:
            return r.EncodeDouble(variable.Current.Doubles.empty() ? 0 : variable.Current.Doubles[0]);
        case ValInt:
            return r.EncodeDouble(variable.Current.Ints.empty() ? 0 : variable.Current.Ints[0]);
        case ValString:
            return r.EncodeString(variable.Current.Strings.empty() ? std::string()
                                                                   : variable.Current.Strings[0]);
        default:
            return r.EncodeDouble(0);
    }
}

// Takes the values from Next, and only where NextMarks flags them. The result 0 means there is
// nothing to store; the immediate word for a real zero is 0x01010000, so the two stay distinct.
std::int32_t EncodeVariableChange(TRecObjData& r, TValData& variable) {
    const std::vector<std::uint8_t>& marks = variable.NextMarks;
    if (variable.Count > 1) {
        // The blob gets the marks without their length, so there must be one for each element; a
        // shorter list counts as no change.
        if (marks.size() < static_cast<std::size_t>(variable.Count)) return 0;
        auto blob = std::make_unique<TRecArrayData>();
        switch (variable.ElemType) {
            case ValDouble:
                blob->SetChangedDoubles(variable.Count, marks.data(), variable.Next.Doubles.data());
                break;
            case ValInt:
                blob->SetChangedInts(variable.Count, marks.data(), variable.Next.Ints.data());
                break;
            case ValString:
                blob->SetChangedStrings(variable.Count, marks.data(), variable.Next.Strings);
                break;
            default:
                return 0;
        }
        // Asked before AddBlob, so that a blob without ranges never enters the pool.
        if (!blob->HasRanges()) return 0;
        return AddBlob(r, std::move(blob));
    }
    if (marks.empty() || !marks[0]) return 0;
    switch (variable.ElemType) {
        case ValDouble:
            return r.EncodeDouble(variable.Next.Doubles.empty() ? 0 : variable.Next.Doubles[0]);
        case ValInt:
            return r.EncodeDouble(variable.Next.Ints.empty() ? 0 : variable.Next.Ints[0]);
        case ValString:
            return r.EncodeString(variable.Next.Strings.empty() ? std::string() : variable.Next.Strings[0]);
        default:
            return 0;
    }
}

}  // namespace tallisk
