// The exchange forms of the undo history: an entry is applied and the value it replaced is
// written back into the same entry, so that applying it again goes the other way.
#include <cmath>
#include <cstdio>

#include "board/QzExe.h"
#include "common/NumberText.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecApply.h"
#include "recording/RecModelGaps.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// Null for an index outside the value pool, so a damaged entry is skipped by its caller. The
// pointer holds only while the pool keeps its size.
double* PoolSlot(TRecObjData& r, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < r.valuePool.size()
               ? &r.valuePool[static_cast<std::size_t>(index)]
               : nullptr;
}

// Three 32-bit numbers need at most 11 characters each, with two commas and the end mark 36 in
// all, so the buffer cannot cut the text.
std::string Joined(std::int32_t a, std::int32_t b, std::int32_t c) {
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", a, b, c);
    return text;
}

// The page position as a page id with its fraction in steps of 1e-8.
double PageIdPosition(TObj& part) {
    // With `PagePos` 2.25 and a current page whose id is 7 the result is 7.25. Codes 103 and 131
    // store this form because the id still finds the page after its index has changed.
    const double whole = std::trunc(part.PagePos);
    return part.GetPageId(part.CurPage) + std::floor((part.PagePos - whole) * 100000000.0) * 0.00000001;
}

// Null for a word that is no pooled blob or whose index is past the list. `LoadBlob` has to run
// before the entry is read, and the entry may still be null afterwards, so callers test the
// result.
TRecArrayData* Blob(TRecObjData& r, std::int32_t valueWord) {
    if (RecValueKind(valueWord) != RecBlob || valueWord >= RecFirstUnpooledWord) return nullptr;
    const auto index = static_cast<std::size_t>(RecPayload(valueWord));
    if (index >= r.blobs.size()) return nullptr;
    r.LoadBlob(static_cast<std::int32_t>(index));
    return r.blobs[index].get();
}

// What an exchange leaves behind: the value the entry replaced.
struct Previous {
    bool changed = false;
    double number = 0;
    double second = 0;
    std::string text;
};

// Writes the old value to the pool place the value word points to; the word itself stays the same,
// so the entry needs no new pool space. The word's kind decides which field is used, so a case may
// fill `number` and `text` together.
void StorePrevious(TRecObjData& r, std::int32_t valueWord, const Previous& previous) {
    if (!previous.changed) return;
    const std::int32_t kind = RecValueKind(valueWord);
    const std::int32_t index = RecPayload(valueWord);
    if (kind == RecDouble) {
        if (double* slot = PoolSlot(r, index)) *slot = previous.number;
    } else if (kind == RecTwoDoubles) {
        if (double* slot = PoolSlot(r, index)) *slot = previous.number;
        if (double* slot = PoolSlot(r, index + 1)) *slot = previous.second;
    } else if (kind == RecString && static_cast<std::size_t>(index) < r.stringPool.size()) {
        r.stringPool[static_cast<std::size_t>(index)] = previous.text;
    }
}

}  // namespace

// Swaps the value in the pool slot with the one in the part. Nothing is reported here; the linked
// setters run when `ExchangePropertyEvent` gets the same code, and that call leaves the slot
// alone, so the old value stays in it.
void ExchangeGeometry(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord) {
    if (code < 2 || code > 9 || RecValueKind(valueWord) != RecDouble) return;
    double* slot = PoolSlot(r, RecPayload(valueWord));
    if (!slot) return;
    const double value = *slot;
    double previous = 0;
    switch (code) {
        case 2:
            previous = part.X;
            part.X = value;
            break;
        case 3:
            previous = part.Y;
            part.Y = value;
            break;
        case 4:
            previous = part.Alpha;
            // Alpha is a whole number in the part, so the recorded double is rounded: 127.6
            // becomes 128.
            part.Alpha = static_cast<std::int32_t>(std::lround(value));
            break;
        case 5:
            previous = part.Angle;
            part.Angle = value;
            break;
        case 6:
            previous = part.ScaleX;
            part.ScaleX = value;
            break;
        case 7:
            // Codes 7 and 9 carry the scaled size, not the scale. With `Width` 200 and `ScaleX`
            // 0.5 the old value is 100, and a recorded 300 gives a scale of 1.5. The division is
            // left out for a part without width.
            previous = part.Width * part.ScaleX;
            if (part.Width != 0) part.ScaleX = value / part.Width;
            break;
        case 8:
            previous = part.ScaleY;
            part.ScaleY = value;
            break;
        default:
            previous = part.Height * part.ScaleY;
            if (part.Height != 0) part.ScaleY = value / part.Height;
            break;
    }
    *slot = previous;
    // Alpha does not move the part, so connectors are updated for the other codes only, and only
    // when the value differs.
    if (previous != value && code != 4) TObj::UpdateConnectorPositions(part, &r.Owner());
}

bool ExchangePropertyEvent(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t word,
                           std::int32_t /*pageId*/) {
    // An event is three words with its value word last, so all three must lie inside the list
    // before word + 2 is read.
    if (word < 0 || static_cast<std::size_t>(word) + 3 > r.events.size()) return true;
    const std::int32_t valueWord = r.events[static_cast<std::size_t>(word) + 2];
    // The owner is the source of each change made directly here, also while the recorder records,
    // where `ApplySource` would give none.
    TObj* owner = &r.Owner();
    const double v = ValueNumber(r, valueWord);
    Previous previous;
    switch (code) {
        case 1:
        case 38: {
            // Only code 1 drops the fraction for a part with `StepAnim`; 2.7 becomes 2 there,
            // while code 38 keeps it.
            const double x = code == 1 && part.Settings.StepAnim() ? std::floor(v) : v;
            if (x == part.PagePos) break;
            // The old position is taken before `StorePagePos` overwrites it. Code 38 sets the
            // position at once here, whereas `ApplyPropertyEvent` sends the part there through
            // `GotoPage`.
            previous = {true, part.PagePos, 0, {}};
            part.StorePagePos(x);
            part.Settings.SetGlideStart(x);
            part.SetTargetPage(-1);
            part.SetPagePosFrom(owner, nullptr, -1);
            break;
        }
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            // `ExchangeGeometry` does the swap of the value for these codes; this call only runs
            // the linked setter. `previous` stays unset so that the swapped slot is not written
            // again.
            ApplyPropertyEvent(r, part, code, valueWord, -1);
            break;
        case 10: {
            const std::string s = ValueText(r, valueWord);
            if (s == part.Text) break;
            previous.changed = true;
            previous.text = part.Text;
            part.Text = s;
            part.SetTextFrom(owner, nullptr);
            break;
        }
        case 14: {
            TRecArrayData* blob = Blob(r, valueWord);
            std::vector<std::string>* cells = MachineTables().TableCells(part);
            if (part.Kind != KindTable || !blob || blob->kind != BlobStrings || !blob->strings || !cells)
                break;
            // A copy, because `cells` points into the table that the next call fills anew. The old
            // cells then go into the blob, so `previous` is not needed.
            std::vector<std::string> kept = *cells;
            MachineTables().SetTableCells(part, *blob->strings, owner);
            blob->SetStrings(static_cast<std::int32_t>(kept.size()), kept);
            break;
        }
        case 15:
            ApplyPropertyEvent(r, part, code, valueWord, -1);
            // `ApplyPropertyEvent` keeps the target page when it turns by name; in the undo
            // history the part is left without one.
            part.SetTargetPage(-1);
            break;
        case 52: {
            TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
            if (!engine || &part != engine->Board || RecValueKind(valueWord) != RecFourDoubles) break;
            const auto index = static_cast<std::size_t>(RecPayload(valueWord));
            if (index + 4 > r.valuePool.size() || engine->ViewWidth <= 0 || engine->ViewHeight <= 0) break;
            // The old rectangle must be read before `ApplyViewRect` replaces it. It goes back as
            // fractions of the view size: a left edge of 200 in a view 800 wide is stored as 0.25.
            // Four numbers do not fit `Previous`, so the pool is written directly.
            const IntRect kept = engine->ViewRect;
            ApplyViewRect(r, {r.valuePool[index], r.valuePool[index + 1], r.valuePool[index + 2],
                              r.valuePool[index + 3]});
            const double w = engine->ViewWidth, h = engine->ViewHeight;
            r.valuePool[index] = kept.left / w;
            r.valuePool[index + 1] = kept.top / h;
            r.valuePool[index + 2] = kept.right / w;
            r.valuePool[index + 3] = kept.bottom / h;
            r.viewChanged = true;
            break;
        }
        case 54: {
            const std::string s = ValueText(r, valueWord);
            // Missing items stay 0. The bound `at <= s.size()` allows a text ending in a comma,
            // where `substr` at the end gives an empty item.
            std::int32_t items[3] = {0, 0, 0};
            std::size_t n = 0, at = 0;
            while (n < 3 && at <= s.size()) {
                const std::size_t comma = s.find(',', at);
                items[n++] = TruncToInt32(
                    TextToNumber(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            previous.changed = true;
            // The entry flips its first item on each pass: "1,3,5" starts the animation with 3 and
            // 5 and is stored as "0,3,5", which stops it next time and is stored as "1,3,5" again.
            if (items[0] == 1) {
                if (SimMainF) SimMainF->StartAnimation(part, items[1], items[2], owner);
                previous.text = Joined(0, items[1], items[2]);
            } else {
                SimMainUnits().StopAnimation(part, owner);
                previous.text = Joined(1, items[1], items[2]);
            }
            break;
        }
        case 63: {
            const IntRect b = part.GetLocalRect();
            char text[64];
            std::snprintf(text, sizeof text, "%d,%d,%d,%d", b.left, b.top, b.right, b.bottom);
            const std::string s = ValueText(r, valueWord);
            // The bounds are compared as text, so a rectangle equal to the present one leaves the
            // entry as it was.
            if (s == text || s.empty()) break;
            previous.changed = true;
            previous.text = text;
            ApplyPropertyEvent(r, part, code, valueWord, -1);
            break;
        }
        case 90:
            // The blob takes part in the swap itself, so `previous` stays unset and
            // `StorePrevious` does nothing for this code; the same holds for code 95.
            if (TRecArrayData* blob = Blob(r, valueWord); blob && TCommToKXLinkF::RunBoard())
                blob->SwapPart(*TCommToKXLinkF::RunBoard(), owner);
            break;
        case 94: {
            const std::string s = ValueText(r, valueWord);
            const std::size_t comma = s.find(',');
            const std::string path = comma == std::string::npos ? s : s.substr(0, comma);
            // The part must be found before the rename, as the path in the text holds its old
            // name.
            TObj* target = path.empty() ? &part : part.FindByPath((part.Name + "/" + path).c_str());
            const std::string oldName = target ? target->Name : std::string();
            ApplyPropertyEvent(r, part, code, valueWord, -1);
            // An unchanged name means that the rename was refused or had no effect, and the entry
            // must then stay as it is.
            if (!target || target->Name == oldName) break;
            previous.changed = true;
            // The path is read after the rename, so it leads to the part under its new name. If
            // "a/b,c" was applied and the path now reads "a/c", the entry becomes "a/c,b".
            previous.text = target->GetPathBelowRoot() + "," + oldName;
            break;
        }
        case 95:
            if (TRecArrayData* blob = Blob(r, valueWord)) blob->SwapPageList(part, owner, true);
            break;
        case 96:
        case 97:
        case 98:
        case 99:
        case 102: {
            // These settings are read before and after the call, since `ApplyPropertyEvent` does
            // not say whether it changed anything. The old value is stored only when the two
            // differ.
            double before = 0;
            std::string beforeText;
            if (code == 96) before = part.Settings.MouseByte() * 256 + part.Settings.DragByte();
            if (code == 97) before = part.GetAnimEffect();
            if (code == 98) before = part.Settings.MouseJumpPage();
            if (code == 99)
                before = (part.Settings.DispAnim() != 0) * 8 + (part.Settings.AutoZeroPage() != 0) * 4 +
                         (part.Settings.LoopAnim() != 0) * 2 + (part.Settings.StepAnim() != 0);
            if (code == 102) beforeText = part.GetPageName(part.CurPage);
            // Code 99 takes its flags from the rounded number.
            const std::int32_t word99 = RecImmediateWord(static_cast<std::int32_t>(std::lround(v)) & 0xF);
            ApplyPropertyEvent(r, part, code, code == 99 ? word99 : valueWord, -1);
            double after = 0;
            if (code == 96) after = part.Settings.MouseByte() * 256 + part.Settings.DragByte();
            if (code == 97) after = part.GetAnimEffect();
            if (code == 98) after = part.Settings.MouseJumpPage();
            if (code == 99)
                after = (part.Settings.DispAnim() != 0) * 8 + (part.Settings.AutoZeroPage() != 0) * 4 +
                        (part.Settings.LoopAnim() != 0) * 2 + (part.Settings.StepAnim() != 0);
            previous.changed = code == 102 ? part.GetPageName(part.CurPage) != beforeText : after != before;
            previous.number = before;
            previous.text = beforeText;
            break;
        }
        case 103:
        case 131: {
            // Position and target are both kept as page ids, in the form in which this case reads
            // them again.
            const double before = PageIdPosition(part);
            const std::int32_t beforeNext = part.TargetPage();
            const double whole = std::floor(v);
            const std::int32_t index = part.FindPageById(static_cast<std::int32_t>(whole));
            if (index < 0 || index >= part.PageCount()) break;
            // If page id 7 sits at index 2, a value of 7.25 gives position 2.25, or 2 for a part
            // with `StepAnim`.
            double x = index + (v - whole);
            if (part.Settings.StepAnim()) x = std::floor(x);
            std::int32_t next = -1;
            if (code == 131 && RecValueKind(valueWord) == RecTwoDoubles) {
                // The second number of code 131 is the id of the target page. Code 103 has none
                // and clears the target.
                const double* id = PoolSlot(r, RecPayload(valueWord) + 1);
                next = id ? part.FindPageById(static_cast<std::int32_t>(std::lround(*id))) : -1;
                if (next >= part.PageCount()) next = -1;
            }
            if (x == part.PagePos && (code == 103 || next == part.TargetPage())) break;
            // A part without a target stores `NoPage`. With a word of one double only the position
            // is written back, because `StorePrevious` goes by the word's kind.
            previous = {
                true, before, beforeNext < 0 ? static_cast<double>(NoPage) : part.GetPageId(beforeNext), {}};
            part.StorePagePos(x);
            part.Settings.SetGlideStart(x);
            part.SetTargetPage(next);
            part.SetPagePosFrom(owner, nullptr, -1);
            break;
        }
        default:
            // Other codes are applied without keeping an old value, so the entry still holds what
            // it held.
            ApplyPropertyEvent(r, part, code, valueWord, -1);
            break;
    }
    StorePrevious(r, valueWord, previous);
    return true;
}

}  // namespace tallisk
