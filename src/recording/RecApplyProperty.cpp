// One property or command event, and its exchange form for the undo history.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "board/QzExe.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "kinds/ShapeObjData.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/CommToKXLink.h"
#include "recording/RecApply.h"
#include "recording/RecModelGaps.h"
#include "recording/RecObjData.h"
#include "recording/RecPlayback.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// A received size is bounded by the largest layer: a peer never makes a part of gigabytes.
constexpr std::int32_t kMaxReceivedSide = kMaxLayerSide;

// Tells lines from other machines apart from the playback of a record part. Without a receive
// recorder the answer is false, and the stricter rules for received events do not apply.
bool IsReceiveRecorder(TRecObjData& r) {
    TObj* receive = NetServices().ReceiveRecorder();
    return receive && receive == &r.Owner();
}

// For settings that are written straight into the part: no linked setter runs for them, so the
// change hub has to be told here, after the write.
void Notify(TObj& part, std::int32_t code, TObj* source) {
    ChangeHub().NotifyPropertyChanged(part, code, source, nullptr, -1);
}

// Adds to the flags already set, so that dirty marks still waiting on the part are not lost.
void Redraw(TObj& part) { TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll); }

// The sizes are compared first because `std::equal` reads as many characters from `b` as `a` has.
// The cast is needed since `tolower` is undefined for negative character values.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The comma-separated integers of a text (each read up to the next comma).
std::vector<std::int32_t> Integers(const std::string& text) {
    // An empty text gives an empty list and a comma at the end adds no item, so callers check the
    // size before they use an index.
    std::vector<std::int32_t> list;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) list.push_back(TruncToInt32(TextToNumber(item)));
    return list;
}

// A page position given by a page id with its fraction; -1 when the page is not there.
double PagePosById(TObj& part, double v) {
    // With page id 12 at index 3, a value of 12.5 gives 3.5. An index is never negative, so
    // callers can take a result below 0 as not found.
    const double whole = std::floor(v);
    const std::int32_t index = part.FindPageById(static_cast<std::int32_t>(whole));
    if (index < 0 || index >= part.PageCount()) return -1;
    return index + (v - whole);
}

// The number code 96 carries: mouse byte 3 and drag byte 5 give 773. Packing the present state the
// same way lets one comparison detect a repeated event.
std::int32_t PackedMouse(TObj& part) { return part.Settings.MouseByte() * 256 + part.Settings.DragByte(); }
// The flag word of code 99, with `DispAnim` as bit 3 down to `StepAnim` as bit 0. The order must
// match the shifts in `ApplyPropertyEvent`.
std::int32_t PackedFlags(TObj& part) {
    return (part.Settings.DispAnim() != 0) * 8 + (part.Settings.AutoZeroPage() != 0) * 4 +
           (part.Settings.LoopAnim() != 0) * 2 + (part.Settings.StepAnim() != 0);
}

// A part name that keeps paths whole.
bool UsableName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

// Code 94: a path, a comma and the new name.  Returns the renamed part, null when none.
TObj* ApplyRename(TRecObjData& r, TObj& part, const std::string& text, std::string& oldName) {
    // The first comma ends the path, so the new name may itself contain commas. A text without a
    // comma renames nothing.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return nullptr;
    const std::string path = text.substr(0, comma);
    const std::string name = text.substr(comma + 1);
    TObj* target = &part;
    // `FindByPath` is given a path that begins with the part's own name; an empty path means the
    // part itself.
    if (!path.empty()) target = part.FindByPath((part.Name + "/" + path).c_str());
    // A part without a parent is not renamed. A slash in the name would read as a further path
    // step, so `UsableName` refuses it.
    if (!target || !UsableName(name) || !target->Parent) return nullptr;
    // The old name is saved before `Rename` because the change hub is told afterwards and gets
    // both the old name and the renamed part.
    oldName = target->Name;
    target->Rename(name, true);
    ChangeHub().NotifyObjRenamed(oldName, *target, &r.Owner());
    MainWindowServices().RefreshCaptionAndMenu();
    return target;
}

// Code 14 on a table part.
void ApplyTableData(TRecObjData& r, TObj& part, std::int32_t valueWord, TObj* source) {
    if (part.Kind != KindTable) return;
    TMachineTables& tables = MachineTables();
    const std::int32_t kind = RecValueKind(valueWord);
    if (kind == RecBlob && valueWord < RecFirstUnpooledWord) {
        // A blob replaces the cells as a whole. If the index is out of range or the blob holds no
        // strings, the table stays as it is.
        const auto index = static_cast<std::size_t>(RecPayload(valueWord));
        if (index >= r.blobs.size()) return;
        r.LoadBlob(static_cast<std::int32_t>(index));
        const TRecArrayData* blob = r.blobs[index].get();
        if (blob && blob->kind == BlobStrings && blob->strings)
            tables.SetTableCells(part, *blob->strings, source);
        return;
    }
    std::string s = ValueText(r, valueWord);
    // A leading space marks plain text: " Sales" sets the cell "Sales" without a search. "Sales"
    // is first looked up as a path below the recorder's parent, and a text starting like a number,
    // such as "12", goes straight into the cell.
    if (!s.empty() && s[0] == ' ') {
        s.erase(0, 1);
    } else if (!s.empty() && !(s[0] == '+' || s[0] == '-' || s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) {
        TObj* parent = r.Owner().Parent;
        TObj* found = parent ? parent->FindChildByPath(s) : nullptr;
        if (found && found->Kind == KindTable) {
            if (std::vector<std::string>* cells = tables.TableCells(*found)) {
                // Copied first, because the path may lead to this same table, and its cells would
                // then be replaced while they are being read.
                const std::vector<std::string> copy = *cells;
                tables.SetTableCells(part, copy, source);
                tables.ReadTableConnectorInputs(part);
                return;
            }
        } else if (found && found->Kind == KindText && found->KindData) {
            std::vector<std::string> lines;
            std::stringstream in(found->KindData->GetPlainText());
            for (std::string line; std::getline(in, line);) {
                // `getline` stops at the line feed only, so the carriage return of a CR LF pair
                // would end up in the cell.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
            }
            if (!lines.empty()) {
                tables.SetTableCells(part, lines, source);
                return;
            }
        }
    }
    // Also reached when the path finds no table or text part, or the text has no lines; the text
    // then becomes the only cell.
    tables.SetTableCells(part, {s}, source);
}

// Code 17 on a record part shown by the run engine's board: stop, play or pause it.
void ApplyRecordClick(TObj& part, std::int32_t value) {
    // A record part reacts only while the run board shows it on its current page. A click asking
    // for the state the recorder already has returns without a redraw.
    TObj* run = TCommToKXLinkF::RunBoard();
    TRecObjData* other = RecorderOf(part);
    if (!other || !run || !run->ShowsOnCurrentPage(&part)) return;
    if (value == 11 && other->state != RecStopped) {
        // The playback side is called before the state changes, here and for play. Pausing only
        // sets the state and then deals with the sounds.
        RequestStop(*other);
        other->SetState(RecStopped);
    } else if (value == 12 && other->state != RecPlaying) {
        StartPlayback(*other);
        other->SetState(RecPlaying);
    } else if (value == 13 && other->state != RecPaused) {
        other->SetState(RecPaused);
        for (const auto& child : part.Children) {
            // Only direct children that are sound parts are handled. A playing wave is suspended,
            // and the page goes back to 0 whether it was playing or not.
            if (child->Kind != KindSound) continue;
            if (RecordingMedia().WavePlaying(*child)) RecordingMedia().SuspendWave(*child, true);
            child->SetPagePos(0);
        }
    } else {
        return;
    }
    Redraw(part);
}

// The four fractions of a value word of kind 5.
bool ViewFractions(const TRecObjData& r, std::int32_t valueWord, std::array<double, 4>& f) {
    // All four numbers must lie inside the pool. `f` is written only when they do, so on false the
    // caller's array is unchanged.
    if (RecValueKind(valueWord) != RecFourDoubles) return false;
    const auto index = static_cast<std::size_t>(RecPayload(valueWord));
    if (index + 4 > r.valuePool.size()) return false;
    for (std::size_t i = 0; i < 4; ++i) f[i] = r.valuePool[index + i];
    return true;
}

// Fractions a damaged recording cannot turn into a view far off the board.
bool UsableFractions(const std::array<double, 4>& view) {
    // `isfinite` rejects NaN and infinities. The range lets a view reach one board width or height
    // past each edge, so -0.2 to 1.2 passes and 2.5 does not.
    return std::all_of(view.begin(), view.end(), [](double f) { return std::isfinite(f) && f >= -1 && f <= 2; });
}

}  // namespace

void TurnPage(TObj& part, double v, std::int32_t next, TObj* source) {
    // Position, glide start and target are stored before `SetPagePosFrom` passes the change on, so
    // whatever that call reaches already finds all three in place.
    part.StorePagePos(v);
    part.Settings.SetGlideStart(v);
    part.SetTargetPage(next);
    part.SetPagePosFrom(source, nullptr, -1);
}

// Changes the view only if the engine has an image and a view size above zero, as the fractions
// are scaled by that size.
void ApplyViewRect(TRecObjData& r, const std::array<double, 4>& view) {
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    if (!engine || !engine->ViewImage || engine->ViewWidth <= 0 || engine->ViewHeight <= 0) return;
    const double w = engine->ViewWidth, h = engine->ViewHeight;
    // Has to come before the rounding, because `lround` has no defined result for NaN or for
    // values too large for its type.
    if (!UsableFractions(view)) return;
    // In a view 800 wide, fractions 0.25 and 0.75 give the edges 200 and 600.
    const IntRect rect{static_cast<std::int32_t>(std::lround(w * view[0])),
                       static_cast<std::int32_t>(std::lround(h * view[1])),
                       static_cast<std::int32_t>(std::lround(w * view[2])),
                       static_cast<std::int32_t>(std::lround(h * view[3]))};
    // Rounding can make slightly different fractions the same rectangle, and then nothing is
    // reported. Swapped or equal edges are dropped as empty.
    if (rect == engine->ViewRect || rect.IsEmpty()) return;
    // The old rectangle is kept for the change hub. The zoom fraction is stored after the new
    // rectangle is set and before the hub is told.
    const IntRect old = engine->ViewRect;
    engine->ViewRect = rect;
    engine->StoreZoomFraction(nullptr);
    ChangeHub().NotifyViewChanged(rect, engine->ViewWidth, engine->ViewHeight, &r.Owner(), old);
    engine->InvalidateBoardRect(engine->ViewImage->PlaceRect);
}

void ApplyPropertyEvent(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord,
                        std::int32_t page) {
    // None while the recorder itself records. Some cases name the owner as the source in any state
    // instead.
    TObj* source = ApplySource(r);
    const double v = ValueNumber(r, valueWord);
    switch (code) {
        case 1: {
            const double x = part.Settings.StepAnim() ? std::floor(v) : v;
            // A received line never turns an execution part this way, nor does codes 103 and 131
            // for it. An equal position ends here, so repeated events cause no notification.
            if ((part.Kind == KindExe && IsReceiveRecorder(r)) || x == part.PagePos) return;
            TurnPage(part, x, part.TargetPage(), source);
            return;
        }
        // For codes 2 to 9 and 134 to 136 the value word is not used here. The geometry must
        // already be in the part, written by `WriteGeometryQuiet` or `ExchangeGeometry`; the
        // setter then passes on what it finds there.
        case 2:
            part.SetXFrom(source, nullptr);
            return;
        case 3:
            part.SetYFrom(source, nullptr);
            return;
        case 4:
            part.SetAlphaFrom(source, nullptr);
            return;
        case 5:
        case 136:
            part.SetAngleFrom(source, nullptr);
            return;
        // Width shares the setter of `ScaleX`, and height that of `ScaleY`, because a recorded
        // size is turned into a scale before this point.
        case 6:
        case 7:
            part.SetScaleXFrom(source, nullptr);
            return;
        case 8:
        case 9:
            part.SetScaleYFrom(source, nullptr);
            return;
        case 134:
        case 135:
            (code == 134 ? part.SetXFrom(source, nullptr) : part.SetYFrom(source, nullptr));
            // For a part with an angle the other coordinate goes through its setter as well, after
            // the one the code names.
            if (part.Angle != 0)
                (code == 134 ? part.SetYFrom(source, nullptr) : part.SetXFrom(source, nullptr));
            return;
        case 10: {
            const std::string s = ValueText(r, valueWord);
            if (s == part.Text) return;
            part.Text = s;
            part.SetTextFrom(source, nullptr);
            return;
        }
        case 14:
            ApplyTableData(r, part, valueWord, source);
            return;
        case 15: {
            const std::string s = ValueText(r, valueWord);
            // The current page is tested first: if several pages share the name, the part stays
            // where it is instead of jumping to the first of them.
            if (EqualsIgnoringCase(s, part.GetPageName(part.CurPage))) return;
            for (std::int32_t i = 0; i < part.PageCount(); ++i) {
                if (!EqualsIgnoringCase(part.GetPageName(i), s)) continue;
                // The first page with the name wins and the part's target page is kept. A name
                // that no page has changes nothing.
                if (i != part.PagePos) TurnPage(part, i, part.TargetPage(), source);
                return;
            }
            return;
        }
        case 17: {
            const auto value = static_cast<std::int32_t>(v);
            // Clicks 1 and 2 are passed on as -1 and -2. Other numbers matter only for a record
            // part, where `ApplyRecordClick` knows 11 to 13.
            if (value == 1 || value == 2) {
                // A received click never runs what an execution part launches.
                if (!(part.Kind == KindExe && IsReceiveRecorder(r)))
                    SimMainUnits().ClickObject(part, -value, &r.Owner());
            } else if (part.Kind == KindRecording) {
                ApplyRecordClick(part, value);
            }
            return;
        }
        case 20:
        case 21:
        case 22:
            if (!SimMainF) return;
            if (code == 20) SimMainF->FireKeyDown(&part, true, ValueText(r, valueWord));
            if (code == 21) SimMainF->FireKeyPress(&part, true, ValueText(r, valueWord));
            if (code == 22) SimMainF->FireKeyUp(&part, true, ValueText(r, valueWord));
            return;
        case 38: {
            // While the page hold is on, a received move does not turn a part without a parent.
            // Code 64 releases the hold.
            if (IsReceiveRecorder(r) && !part.Parent && RecordingNet().PageHold()) return;
            // The position is read before `GotoPage` can change it, and it goes to the hub under
            // code 1. Code 38 is reported only after the move was requested.
            const double now = part.PagePos;
            ChangeHub().NotifyPropertyChanged(part, 1, &r.Owner(), &now, -1);
            if (SimMainF) SimMainF->GotoPage(part, v);
            Notify(part, 38, &r.Owner());
            return;
        }
        case 52: {
            std::array<double, 4> f{};
            if (!ViewFractions(r, valueWord, f)) return;
            // In an export of the board the recorded view moves the area the frames show.
            if (SimMainF && SimMainF->ExportRunning && SimMainF->ExportRoot &&
                r.Owner().Parent == SimMainF->ExportRoot) {
                // The same limits as in `ApplyViewRect`, with the empty rectangle ruled out by
                // comparing the edges, as nothing is rounded to pixels here.
                if (!UsableFractions(f) || f[0] >= f[2] || f[1] >= f[3]) return;
                SimMainF->SetExportView(f[0], f[1], f[2], f[3]);
                r.viewChanged = true;
                return;
            }
            TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
            // Only a recorder placed directly on the engine's board may move the view; one deeper
            // in the part tree has no effect.
            if (!engine || !engine->Board || r.Owner().Parent != engine->Board) return;
            ApplyViewRect(r, f);
            r.viewChanged = true;
            return;
        }
        case 54: {
            // Starting or stopping a record or execution part is left alone for recorded and
            // received events alike.
            if (part.Kind == KindRecording || part.Kind == KindExe) return;
            const std::vector<std::int32_t> items = Integers(ValueText(r, valueWord));
            // A first item of 1 starts the animation and anything else stops it, an empty list
            // included. Missing numbers count as 0.
            if (!items.empty() && items[0] == 1) {
                if (SimMainF)
                    SimMainF->StartAnimation(part, items.size() > 1 ? items[1] : 0,
                                             items.size() > 2 ? items[2] : 0, source);
            } else {
                SimMainUnits().StopAnimation(part, source);
            }
            return;
        }
        case 55:
            ApplyPointerEvent(r, valueWord);
            return;
        case 61:
            // "1" and "2" report a baked scale, "0" a baked rotation.
            part.BakeScaleOrRotation(ValueText(r, valueWord) != "0", &r.Owner());
            return;
        case 63: {
            const std::vector<std::int32_t> b = Integers(ValueText(r, valueWord));
            if (b.size() < 4) return;
            // The edges are subtracted in 64 bits: 2000000000 minus -2000000000 would overflow 32
            // bits and could slip past the size limit.
            const std::int64_t width = std::int64_t{b[2]} - b[0], height = std::int64_t{b[3]} - b[1];
            if (width <= 0 || height <= 0 || width > kMaxReceivedSide || height > kMaxReceivedSide) return;
            // A shape takes only the size, so its recorded left and top are not used. Other parts
            // get the whole rectangle.
            if (part.Kind == KindShape && part.KindData) {
                if (auto* shape = dynamic_cast<TShapeObjData*>(part.KindData.get()))
                    shape->SetInnerSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                        &r.Owner());
            } else {
                part.SetBoundsRect(b[0], b[1], b[2], b[3], &r.Owner());
            }
            return;
        }
        case 64: {
            TObj* open = TCommToKXLinkF::ShownBoard();
            // The hold is released before the page is set, and also when no board is shown.
            RecordingNet().ReleasePageHold();
            if (open) open->SetPagePos(TextToNumber(ValueText(r, valueWord)));
            return;
        }
        case 94: {
            std::string oldName;
            ApplyRename(r, part, ValueText(r, valueWord), oldName);
            return;
        }
        case 96: {
            const auto value = static_cast<std::int32_t>(v);
            if (value == PackedMouse(part)) return;
            // Undoes the packing of `PackedMouse`: 773 gives 773 / 256 = 3 and 773 % 256 = 5.
            part.Settings.MouseByte() = static_cast<std::uint8_t>(value / 256);
            part.Settings.DragByte() = static_cast<std::uint8_t>(value % 256);
            Notify(part, 96, source);
            Redraw(part);
            return;
        }
        case 97: {
            std::int32_t at = page;
            std::int32_t now = 0;
            // A page outside the part's list means the effect of the part as a whole, so -1 is
            // passed to the setter. The present value is read from the same place that would be
            // written.
            if (at < 0 || at >= part.PageCount()) {
                now = part.GetAnimEffect();
                at = -1;
            } else {
                now = part.GetPageAnimEffect(at);
            }
            const auto word = static_cast<std::int32_t>(std::lround(v));
            if (word == now) return;
            part.SetPageAnimEffectFrom(word, source, at);
            Redraw(part);
            return;
        }
        case 98: {
            // Narrowed to 16 bits before the comparison, so that the stored and the recorded
            // number are compared in the same form.
            const auto jump = static_cast<std::int16_t>(v);
            if (jump == part.Settings.MouseJumpPage()) return;
            part.Settings.SetMouseJumpPage(jump);
            Notify(part, 98, source);
            Redraw(part);
            return;
        }
        case 99: {
            // The flags are read from the word itself, so a pooled number is ignored;
            // `ExchangePropertyEvent` converts its value before it calls.
            if (RecValueKind(valueWord) != RecInt) return;
            const std::int32_t flags = RecImmediateValue(valueWord);
            if (flags == PackedFlags(part)) return;
            // A word of 11 is 8 + 2 + 1 and sets `DispAnim`, `LoopAnim` and `StepAnim` while it
            // clears `AutoZeroPage`.
            part.Settings.DispAnim() = (flags >> 3) & 1;
            part.Settings.AutoZeroPage() = (flags >> 2) & 1;
            part.Settings.LoopAnim() = (flags >> 1) & 1;
            part.Settings.StepAnim() = flags & 1;
            Notify(part, 99, source);
            Redraw(part);
            return;
        }
        case 102: {
            const std::string s = ValueText(r, valueWord);
            if (s == part.GetPageName(part.CurPage)) return;
            // The event names no page, so the name goes to whichever page is current when it is
            // applied.
            part.SetPageName(part.CurPage, s);
            Notify(part, 102, source);
            Redraw(part);
            return;
        }
        case 103:
        case 131: {
            double x = PagePosById(part, v);
            if (x < 0) return;
            if (part.Settings.StepAnim()) x = std::floor(x);
            // In playback a part without a parent is not turned here. The page is only noted in
            // `pendingPage`, rounded to a whole one, so 2.4 is kept as 2.
            if (!part.Parent && !IsReceiveRecorder(r)) {
                r.pendingPage = static_cast<std::int32_t>(std::lround(x));
                return;
            }
            if (part.Kind == KindExe && IsReceiveRecorder(r)) return;
            // Code 103 keeps the target page; code 131 replaces it, with -1 when the event has no
            // second number.
            std::int32_t next = part.TargetPage();
            if (code == 131) {
                next = -1;
                if (RecValueKind(valueWord) == RecTwoDoubles) {
                    const auto index = static_cast<std::size_t>(RecPayload(valueWord)) + 1;
                    const double id = index < r.valuePool.size() ? r.valuePool[index] : NoPage;
                    next = part.FindPageById(static_cast<std::int32_t>(std::lround(id)));
                    // An index past the last page counts as no target.
                    if (next >= part.PageCount()) next = -1;
                    // A peer sends the next page, not its target page, so the received value has
                    // to be converted using the position it came with.
                    if (IsReceiveRecorder(r)) next = TargetFromNextPage(part, x, next);
                }
                // Code 131 has work to do when either the position or the target differs. A
                // running move is then stopped before the turn, so that it does not carry the part
                // on from the new position.
                if (x == part.PagePos && next == part.TargetPage()) return;
                if (SimMainF) SimMainF->StopGotoPage(part);
            } else if (x == part.PagePos) {
                return;
            }
            TurnPage(part, x, next, source);
            return;
        }
        case 104:
            if (RecValueKind(valueWord) == RecBlob && valueWord < RecFirstUnpooledWord) {
                const auto index = static_cast<std::size_t>(RecPayload(valueWord));
                if (index >= r.blobs.size()) return;
                r.LoadBlob(static_cast<std::int32_t>(index));
                // The connectors are applied to the root of the part's tree, not to the part, so a
                // part without a root is skipped.
                if (TRecArrayData* blob = r.blobs[index].get(); blob && part.Root)
                    TRecObjData::ApplyConnectors(*blob, *part.Root, source);
            }
            return;
        case 150:
            if (SimMainF) SimMainF->SetSpeed(static_cast<std::int32_t>(std::lround(v)), source);
            return;
        // A code that is not listed changes nothing, so an event of an unknown kind is passed
        // over.
        default:
            return;
    }
}

}  // namespace tallisk
