/*
 * Places connectors on the board, binds them to variables of their part, links them in pairs and
 * stores them in a stream. A link lives in the lists of both connectors, so LinkTo and UnlinkAt
 * each call themselves once on the other side and then let the flow hooks bring the values up to
 * date. Undo is recorded before a change and the change hub is notified after it. RelinkAfterMove
 * ties this together: it refreshes the board position, scores the connectors of sibling parts,
 * cuts links and makes at most one new one. A binding is an index into the owner's variable list,
 * and the variable in turn remembers its first connector.
 */
#include "parts/Connector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRecord.h"
#include "parts/SerialIds.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

using parts_internal::GetF64;
using parts_internal::GetI32;
using parts_internal::PutF64;
using parts_internal::PutI32;

namespace {

// Bit 0x10 of the first settings byte counts only while the board runs. RelinkAfterMove uses this
// to cut a link between two such parts even though they still share a page.
bool ActiveInRun(const TObj& part) { return BoardRunning && (part.Settings.Bytes[0] & 0x10); }

// A part pressed by the numbers it receives: the high half of its mouse byte.
bool IsPressPart(const TObj& part) { return (part.Settings.Bytes[5] >> 4) != 0; }

// The walk behind FindTargetPart (`targetRules`) and FindOverPart.
TObj* FindPartUnder(const TConnector& c, TObj& p, bool targetRules) {
    // These kinds end the search for their whole subtree, because the children are not looked at
    // either.
    if (IsPenOrBucket(p.Kind)) return nullptr;
    if (p.CurPage >= 0 && p.CurPage < p.PageCount()) {
        const auto& list = p.PageList[static_cast<std::size_t>(p.CurPage)].Placements;
        // Later placements lie on top, so the walk runs backwards. Children are tried before the
        // part's own bounds, which means a child that sticks out of its parent can still be hit.
        for (std::size_t i = list.size(); i-- > 0;) {
            TObj* child = list[i] ? list[i]->Child : nullptr;
            if (!child || (p.Kind == KindRecording && child->Kind == KindSound)) continue;
            if (TObj* found = FindPartUnder(c, *child, targetRules)) return found;
        }
    }
    // The owner always holds its own connector's centre when a receiver is looked for.
    double x = 0;
    double y = 0;
    if (!(targetRules && &p == c.Owner)) {
        TObjMatrix m;
        p.GetBoundsRect(c.Owner, 1.0, &m);
        // The connector's point is brought into p's own frame, whose origin is the middle of the
        // part, so that the test below works for scaled and turned parts as well.
        x = m.InverseX(c.RelX, c.RelY);
        y = m.InverseY(c.RelX, c.RelY);
    }
    // The margin is 2 units on every side: a part 64 wide accepts x from -34 to 34. Writing the
    // test as a negated "inside" also rejects a NaN coordinate.
    if (!(std::fabs(x) <= p.Width / 2.0 + 2 && std::fabs(y) <= p.Height / 2.0 + 2)) return nullptr;
    if (p.Kind == KindTable) return &p;
    if (p.PageCount() >= 2 || (targetRules && IsPressPart(p))) return &p;
    // A plain part hands the hit to a parent that is a table or has several pages. The owner is
    // excluded, since otherwise a connector could pick the parent its own part sits in.
    if (p.Parent && &p != c.Owner) {
        if (p.Parent->Kind == KindTable || p.Parent->PageCount() > 1) return p.Parent;
    }
    return p.Kind == KindText ? &p : nullptr;
}

// Whether some page of `parent` shows both parts.
bool ShareAPage(TObj& parent, TObj& a, TObj* b) {
    // Both parts must be direct children of `parent`; a null part or one moved elsewhere shares
    // nothing.
    if (!b || b->Parent != &parent || a.Parent != &parent) return false;
    for (std::int32_t page = 0; page < parent.PageCount(); ++page) {
        if (a.FindPlacement(page) && b->FindPlacement(page)) return true;
    }
    return false;
}

}  // namespace

TConnectorFlowHooks& ConnectorFlowHooks() { return platform::SlotOf<TConnectorFlowHooks>().Get(); }
void SetConnectorFlowHooks(TConnectorFlowHooks* h) { platform::SlotOf<TConnectorFlowHooks>().installed = h; }

const char* ConnectorKindLabel(std::uint8_t kind) {
    switch (kind) {
        case ConnectAuto:
            return "接続用ｺﾈｸﾀ（自動）";
        case Deform:
            return "変形用ｺﾈｸﾀ";
        case FixInput:
            return "固定用ｺﾈｸﾀ（入力）";
        case DeformRotate:
            return "変形用ｺﾈｸﾀ（回転）";
        case FixOutput:
            return "固定用ｺﾈｸﾀ（出力）";
        case ConnectFixed:
            return "接続用ｺﾈｸﾀ（固定）";
        default:
            return "";
    }
}

TConnector::TConnector() = default;

// The serial id also starts again at 0, so a link to the copy is saved as 0 until the copy is
// given an id of its own.
TConnector::TConnector(const TConnector& source)
    : RelX(source.RelX),
      RelY(source.RelY),
      Radius(source.Radius),
      Kind(source.Kind),
      Owner(source.Owner),
      AbsX(source.AbsX),
      AbsY(source.AbsY) {}

TConnector::~TConnector() = default;

bool TConnector::IsLinkedTo(const TConnector* other) const {
    return std::find(Links.begin(), Links.end(), other) != Links.end();
}

int TConnector::IndexInOwner() const {
    if (!Owner) return -1;
    const auto& list = Owner->Connectors;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

// --- the stream record ---

std::int32_t TConnector::SaveToVFile(TVFile& file) const {
    const auto n = static_cast<std::int32_t>(Links.size());
    // The zero fill also covers bytes 37 to 39, which no field uses, so equal connectors give
    // equal records.
    std::uint8_t record[RecordSize] = {};
    PutF64(record + 0, RelX);
    PutF64(record + 8, RelY);
    PutF64(record + 16, AbsX);
    PutF64(record + 24, AbsY);
    PutI32(record + 32, Radius);
    record[36] = Kind;
    PutI32(record + 40, VarIndex);
    PutI32(record + 44, n);
    file.WriteBytes(record, RecordSize);
    for (std::int32_t i = 0; i < n; ++i) {
        const TConnector* linked = Links[static_cast<std::size_t>(i)];
        // A link that cannot be named is written as 0 instead of being left out, because the count
        // in the record has already promised n ids. Serial ids must therefore be assigned before
        // saving.
        file.WriteInt(linked && linked->Owner && linked->SerialId > 0 ? linked->SerialId : 0);
    }
    return n;
}

bool TConnector::LoadFromVFile(TVFile& file, TSerialIdTable* ids) {
    const std::int64_t end = file.GetSize();
    if (end - file.GetPosition() < RecordSize) return false;
    std::uint8_t record[RecordSize] = {};
    file.ReadBytes(record, RecordSize);
    RelX = GetF64(record + 0);
    RelY = GetF64(record + 8);
    AbsX = GetF64(record + 16);
    AbsY = GetF64(record + 24);
    Radius = GetI32(record + 32);
    Kind = record[36];
    VarIndex = GetI32(record + 40);
    const std::int32_t n = GetI32(record + 44);
    // The stored board position only records the last one; the owner's place decides.
    UpdateAbsolutePosition();
    Links.clear();
    if (n == 0) return true;
    // Each id takes four bytes, so with 10 bytes left a count of 3 is refused. This keeps a
    // damaged count from reaching the reserve below. By now the position, kind and binding have
    // already been replaced, even though the answer is false.
    if (n < 0 || n > (end - file.GetPosition()) / 4) return false;

    // Without a table the ids are only compared with those on the page, so any positive id may
    // be looked for.
    const std::int64_t limit = ids ? std::min<std::int64_t>(ids->Container().IdCount, ids->Size())
                                   : std::numeric_limits<std::int32_t>::max();
    Links.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = file.ReadInt();
        // The id has been read before it is skipped, so the stream stays in step. Zeros written by
        // SaveToVFile end here.
        if (id <= 0 || id >= limit) continue;
        if (ids) {
            // An id held by a part or a variable names no connector.
            if (TConnector* linked = ids->ConnectorAt(id)) Links.push_back(linked);
        } else if (TConnector* linked = FindOnPageById(id)) {
            // Only this connector's list is filled. LinkTo is not used, so loading records no undo
            // step and refreshes no values.
            Links.push_back(linked);
        } else {
            ShowErrorBox("ｺﾈｸﾀ情報の読み込みエラーが発生しました。");
        }
    }
    return true;
}

TConnector* TConnector::FindOnPageById(std::int32_t id) const {
    if (!Owner || !Owner->Parent) return nullptr;
    const TObj* parent = Owner->Parent;
    if (parent->CurPage < 0 || parent->CurPage >= parent->PageCount()) return nullptr;
    for (const auto& placement : parent->PageList[parent->CurPage].Placements) {
        const TObj* part = placement ? placement->Child : nullptr;
        if (!part || part == Owner) continue;
        for (const auto& c : part->Connectors) {
            if (c && c->SerialId == id) return c.get();
        }
    }
    return nullptr;
}

// Scales, turns and then shifts the position. The owner's Y grows upward while board y grows
// downward, hence the minus sign. With RelX 10, RelY 0, scale 1, a quarter turn and the owner at
// (100, 50), the result is (100, -60): ten units above the owner's centre at (100, -50).
void TConnector::UpdateAbsolutePosition() {
    if (!Owner) return;
    const double ex = Owner->GetScaleX() * RelX;
    const double ey = Owner->GetScaleY() * RelY;
    const double a = Owner->Angle;
    if (a == 0) {
        AbsX = ex + Owner->X;
        AbsY = ey - Owner->Y;
    } else {
        AbsX = ex * std::cos(a) + ey * std::sin(a) + Owner->X;
        AbsY = -ex * std::sin(a) + ey * std::cos(a) - Owner->Y;
    }
}

// --- binding ---

TValData* TConnector::BoundVariable() const {
    // The variable list holds pairs, the name entry first and the entry with the value right after
    // it. VarIndex points at the name, so i + 1 must exist too.
    if (!Owner || VarIndex < 0) return nullptr;
    const auto& list = Owner->VarList;
    const auto i = static_cast<std::size_t>(VarIndex);
    if (i + 1 >= list.size() || VarScope(list[i].Code) != 1) return nullptr;
    return list[i + 1].Value;
}

std::string TConnector::GetVariableName() const {
    // Unlike BoundVariable this does not look at the scope, so an entry that is not the part's own
    // variable still yields its name.
    if (!Owner || VarIndex < 0 || static_cast<std::size_t>(VarIndex) >= Owner->VarList.size()) return {};
    return Owner->VarList[static_cast<std::size_t>(VarIndex)].Text;
}

void TConnector::BindVariableByName(const std::string& name) {
    if (Owner) {
        const auto& list = Owner->VarList;
        // Steps by two to visit name entries only. When nothing matches, the old binding is given
        // up through SetVariableIndex(-1).
        for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
            if (VarScope(list[i].Code) == 1 && EqualsIgnoringCase(list[i].Text, name)) {
                SetVariableIndex(static_cast<std::int32_t>(i));
                return;
            }
        }
    }
    SetVariableIndex(-1);
}

// Keeps ConnectorIndex of a variable at the lowest position among the connectors bound to it. If
// connectors 0 and 2 share a variable, unbinding 0 moves the index to 2, and binding 0 again
// brings it back to 0. The connector must already be in its owner's list, because without a
// position it cannot register with the variable.
std::int32_t TConnector::SetVariableIndex(std::int32_t index) {
    if (TValData* old = BoundVariable()) {
        old->ConnectorIndex = -1;
        const auto& list = Owner->Connectors;
        for (std::size_t k = 0; k < list.size(); ++k) {
            // This comparison needs the old VarIndex, so the member may change only at the end of
            // the method.
            if (list[k].get() != this && list[k] && list[k]->VarIndex == VarIndex) {
                old->ConnectorIndex = static_cast<std::int32_t>(k);
                break;
            }
        }
    }
    if (index != -1 && Owner && index >= 0 && static_cast<std::size_t>(index) + 1 < Owner->VarList.size()) {
        TValData* value = Owner->VarList[static_cast<std::size_t>(index) + 1].Value;
        const int position = IndexInOwner();
        if (value && position >= 0 && (value->ConnectorIndex == -1 || value->ConnectorIndex > position)) {
            value->ConnectorIndex = position;
        }
    }
    // An index beyond the list is stored as given; BoundVariable then answers null for it.
    VarIndex = index;
    return index;
}

// --- links ---

void TConnector::LinkTo(TConnector& other, TObj* source) {
    // Undo has to see the link list before it changes. A repeated request adds no entry but still
    // records, refreshes and notifies.
    if (Owner) ChangeHub().RecordConnectorUndo(*Owner, source);
    if (!IsLinkedTo(&other)) Links.push_back(&other);
    if (!other.IsLinkedTo(this)) {
        // This side is already listed, so the nested call adds its own entry and goes no deeper.
        // It also refreshes the other side before this one. The push below depends on the kind of
        // the connector on which the linking was started, as the nested call skips this block.
        other.LinkTo(*this, source);
        if (Kind == FixOutput && Owner) ConnectorFlowHooks().PushPartProperty(other, *Owner, 100);
    }
    ConnectorFlowHooks().RefreshAfterLink(*this);
    if (Owner) ChangeHub().NotifyConnectorChanged(*Owner, source);
}

void TConnector::UnlinkAt(int position, TObj* source) {
    if (position < 0 || position >= static_cast<int>(Links.size())) return;
    if (Owner) ChangeHub().RecordConnectorUndo(*Owner, source);
    std::vector<TConnector*> visited;
    // The driving variable must be looked up before the cut, since afterwards it may no longer be
    // reachable from here.
    TValData* before = FindSourceVariable(visited);
    TConnector* removed = Links[static_cast<std::size_t>(position)];
    // The entry goes before the other side is called. The nested UnlinkAt searches this list for
    // its own connector and would otherwise come back for the same link.
    Links.erase(Links.begin() + position);
    if (removed) {
        for (;;) {
            const auto& theirs = removed->Links;
            // The search starts afresh on each turn because the nested call changes the list. The
            // loop ends when the other side no longer names this connector.
            const auto at = std::find(theirs.begin(), theirs.end(), this);
            if (at == theirs.end()) break;
            removed->UnlinkAt(static_cast<int>(at - theirs.begin()), source);
        }
        ConnectorFlowHooks().RefreshAfterUnlink(*this, before, *removed);
    }
    if (Owner) {
        SimMainServices().AddRelinkedPart(*Owner);
        ChangeHub().NotifyConnectorChanged(*Owner, source);
    }
}

void TConnector::UnlinkAll(TObj* source) {
    // Cutting one link can take others with it, so the list is re-measured at every step.
    for (int i = static_cast<int>(Links.size()) - 1; i >= 0 && !Links.empty(); --i) {
        if (i < static_cast<int>(Links.size())) UnlinkAt(i, source);
    }
}

// Walks the links depth first. As every link leads back to where it came from, `visited` is what
// stops the recursion, and callers start with an empty list. A bound variable that is neither
// assigned nor solved does not end the search.
TValData* TConnector::FindSourceVariable(std::vector<TConnector*>& visited) {
    visited.push_back(this);
    if (TValData* value = BoundVariable()) {
        if (value->Flags & (ValEquationUnknown | ValAssigned)) return value;
    }
    for (TConnector* linked : Links) {
        if (!linked || std::find(visited.begin(), visited.end(), linked) != visited.end()) continue;
        if (TValData* found = linked->FindSourceVariable(visited)) return found;
    }
    return nullptr;
}

// --- the parts under a connector, and relinking ---

TObj* TConnector::FindTargetPart(TObj& part) { return Owner ? FindPartUnder(*this, part, true) : nullptr; }

TObj* TConnector::FindOverPart(TObj& part) { return Owner ? FindPartUnder(*this, part, false) : nullptr; }

// Collects overlapping connectors as candidates and uses them twice: existing links to a candidate
// are kept, and if no link remains, one candidate may be linked.
void TConnector::RelinkAfterMove(TObj* source) {
    TObj* owner = Owner;
    if (!owner || !owner->Parent) return;
    TObj& parent = *owner->Parent;
    UpdateAbsolutePosition();
    if (parent.CurPage < 0 || parent.CurPage >= parent.PageCount()) return;
    const auto& placements = parent.PageList[static_cast<std::size_t>(parent.CurPage)].Placements;
    if (placements.empty()) return;

    // Overlap scores are squared distances less the squared radius sum: below 0 the circles
    // overlap.  A part without deforming connectors is preferred by a large bonus.
    const std::int32_t endpoints = owner->CountEndpointConnectors();
    double best = 0.0;
    TConnector* bestConnector = nullptr;
    std::vector<TConnector*> candidates;
    bool passed = false;
    for (const auto& placement : placements) {
        TObj* other = placement ? placement->Child : nullptr;
        if (!other) continue;
        if (other == owner) {
            passed = true;
            continue;
        }
        if (other->Connectors.empty()) continue;
        const double penalty = other->CountEndpointConnectors() == 0 ? 1000000.0 : 0.0;
        // Without endpoint connectors on the owner, each sibling is scored from zero and can offer
        // its own candidate. Otherwise one best connector is sought across all siblings.
        if (endpoints == 0) best = 0.0;
        for (const auto& held : other->Connectors) {
            TConnector& b = *held;
            bool allowed;
            if (IsConnecting()) {
                // `passed` tells whether the sibling comes after the owner in placement order. A
                // connecting connector looks among the parts above, a fixing one among those
                // below, and a deforming one on both sides.
                allowed = (b.IsDeforming() || b.IsFixing()) && passed;
            } else if (IsFixing()) {
                allowed = b.IsConnecting() && !passed;
            } else {
                allowed = b.IsConnecting() || b.IsDeforming();
            }
            if (!allowed) continue;
            const double dx = AbsX - b.AbsX;
            const double dy = AbsY - b.AbsY;
            const std::int64_t reach = std::int64_t{Radius} + b.Radius;
            // Radii of 8 and 8 at a distance of 10 give 100 - 256 = -156, or -1000156 with the
            // bonus.
            double score = dx * dx + dy * dy - static_cast<double>(reach * reach);
            if (score < 0) score -= penalty;
            // The tolerance of 1 lets a later connector win a near tie. It can also admit a score
            // just above 0, which is why candidates are taken only when best is below 0.
            if (score <= best + 1.0) {
                best = score;
                bestConnector = &b;
            }
        }
        if (endpoints == 0 && best < 0 && bestConnector) candidates.push_back(bestConnector);
    }
    if (endpoints != 0 && best < 0 && bestConnector) candidates.push_back(bestConnector);

    for (int i = static_cast<int>(Links.size()) - 1; i >= 0; --i) {
        // One cut may remove several entries, so the position is checked again.
        if (i >= static_cast<int>(Links.size())) continue;
        TConnector* linked = Links[static_cast<std::size_t>(i)];
        if (std::find(candidates.begin(), candidates.end(), linked) != candidates.end()) continue;
        TObj* linkedPart = linked ? linked->Owner : nullptr;
        const bool bothActive = linkedPart && ActiveInRun(*owner) && ActiveInRun(*linkedPart);
        // Losing the overlap alone does not cut a link: the parts must also have stopped sharing a
        // page, or both be active in the run.
        if (bothActive || !ShareAPage(parent, *owner, linkedPart)) UnlinkAt(i, source);
    }

    const std::int32_t ownZ = owner->GetZOrder(-1);
    // Starts with the candidate found last. The empty list is required, so a connector that kept a
    // link gets no second one here.
    for (auto it = candidates.rbegin(); it != candidates.rend() && Links.empty(); ++it) {
        TConnector& candidate = **it;
        if (!candidate.Owner || candidate.Owner->GetZOrder(-1) >= ownZ) continue;
        TObj* receiver = candidate.FindTargetPart(*candidate.Owner);
        if (receiver && receiver->PageCount() >= 2) {
            // The old value is read before linking, because LinkTo's refresh may already change
            // the receiver.
            const double old = receiver->PagePos;
            LinkTo(candidate, source);
            receiver->SetPagePosFrom(source, &old, receiver->TargetPage());
        } else if (receiver && receiver->Kind == KindText) {
            const std::string old = receiver->Text;
            LinkTo(candidate, source);
            receiver->SetTextFrom(source, &old);
        } else {
            LinkTo(candidate, source);
        }
        break;
    }
}

}  // namespace tallisk
