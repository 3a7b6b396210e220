// The run-mode selection and the services the rest of the program asks about single parts while
// a board runs: which part takes the pointer, the end of a drag with its drop rules, the pointer
// in a part's own frame and the text lines of a part.
#include <string>
#include <vector>

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr std::int32_t kSelectEvent = 18;
constexpr std::uint8_t kDragModeLimit = 5;

void MarkFullRedraw(TObj& part) { TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll); }

// Table parts of display types 7 and 8 are drawn as charts: they neither go back nor copy cells.
bool IsChartTable(TObj& part) {
    if (part.Kind != KindTable) return false;
    const std::int32_t type = RunTables().TableFirstDisplayType(part);
    return type == 7 || type == 8;
}

}  // namespace

void TSimMainF::SelectRunObject(TObj* part) {
    if (!BoardRunning) return;
    if (part && !RunBoard().SelectByPointer() && BoardToolServices().ActiveTool() != kToolScissors)
        part = nullptr;
    if (part && (part == Root || !Root || !Root->ShowsOnCurrentPage(part))) part = nullptr;
    if (part == SelectedPart) return;
    RunBoard().ClosePanels();
    TObj* old = SelectedPart;
    if (old && Root && Root->ContainsPart(old)) {
        MarkFullRedraw(*old);
        for (TObj* up = old->Parent; up && up != Root; up = up->Parent)
            if (up->Local) MarkFullRedraw(*up);
    } else {
        old = nullptr;
    }
    SelectedPart = nullptr;
    PublishRunState();
    if (old) {
        // The ports of a part that was moved while selected link to what now lies under them.
        for (auto i = old->Connectors.size(); i-- > 0;)
            if (old->Connectors[i]) old->Connectors[i]->RelinkAfterMove(nullptr);
        // Its wire ends take hold of the parts they now lie on.
        for (auto i = old->Connectors.size(); i-- > 0;)
            if (i < old->Connectors.size() && old->Connectors[i] && old->Connectors[i]->Kind % 5 != 0)
                SnapDroppedConnector(*old->Connectors[i]);
        TObj::FireEvent(*old, kSelectEvent);
    }
    SelectedPart = part;
    PublishRunState();
    if (part) {
        MarkFullRedraw(*part);
        TObj::FireEvent(*part, kSelectEvent);
    }
    RunBoard().ForgetWorkingPartsBut(part);
    MainWindowServices().RequestTitleRefresh();
    ShowPartInEditors(part);
}

void TSimMainF::SelectAndReveal(TObj* part) {
    SelectRunObject(part);
    for (TObj* child = part; child && child->Parent; child = child->Parent)
        child->Parent->GoToPageShowing(child);
}

void TSimMainF::ShowPartInEditors(TObj* part) {
    if (!part) part = Root;
    // The editors' windows that show follow the selection; hidden ones are left alone.
    RunEditors().InfoWindowSetObj(part);
    RunEditors().AnimWindowSetObj(part);
    // Only another text part takes the open text editor: a selection cleared or moved to another
    // kind of part (as the release after the double click that opened the editor does) leaves the
    // edit going.
    if (part && part->Kind == KindText) RunTextEditor().ShowPartInTextEditor(part);
}

TObj* TSimMainF::FindPointerTarget(TObj* top, TObj* hit) {
    if (!hit) return nullptr;
    if (!SelectedPart && RunBoard().PenDrawsOverParts()) return nullptr;
    if (WireConnector) {
        if (WireConnector->Owner && WireConnector->Owner->ContainsPart(hit)) return nullptr;
        for (TConnector* linked : WireConnector->Links)
            if (linked && linked->Owner && linked->Owner->ContainsPart(hit)) return nullptr;
    }
    if (SelectedPart && SelectedPart != top && SelectedPart->ContainsPart(hit) && top &&
        top->ContainsPart(SelectedPart)) {
        for (TObj* p = hit; p; p = p->Parent)
            if (p == SelectedPart || p->Parent == SelectedPart) return p;
        return nullptr;
    }
    const bool toolHolds = !WireConnector && !SelectedPart && RunBoard().ToolHoldsDrag();
    const bool frameless =
        !RunBoard().DrawingToolsOn() && top && !top->Parent && RunMainWindow().BorderlessUnmaximized();
    for (TObj* p = hit; p && p != top; p = p->Parent) {
        if (p->Alpha == 0) continue;
        if (p->Kind == KindTable && RunTables().TableTakesInput(*p)) return p;
        const std::int32_t mode = p->GetEffectiveMouseMode();
        const std::int32_t drag = (toolHolds || frameless) ? 0 : MouseDragMode(*p);
        if (mode != 0 || (drag >= 1 && drag <= kDragModeLimit)) return p;
        if (drag > kDragModeLimit && p->Parent == top) return nullptr;
    }
    return nullptr;
}

void TSimMainF::SetDragPart(TObj* part, TTouchData* given) {
    TTouchData& contact = given ? *given : GetCurrentContact();
    TObj* q = contact.DragPart;
    contact.DragPart = part;
    if (part && part == SelectedPart) {
        contact.LockCleared = part->Lock ? 1 : 0;
        if (part->Lock) TObj::SetLockFlag(*part, false);
    }
    const bool qInside = q && Root && Root->ContainsPart(q);
    if (!part && qInside) {
        if (contact.LockCleared) {
            if (!q->Lock) TObj::SetLockFlag(*q, true);
            contact.LockCleared = 0;
        }
        const std::int32_t parentMode = q->GetMouseParentMode();
        const bool dropRules = q != SelectedPart && (q->Kind != KindTable || contact.PressHitCode == 1) &&
                               parentMode != 5 && parentMode != 9 && parentMode != 10 &&
                               q->Kind != KindRecording && (contact.HitCode == 1 || contact.HitCode == 10);
        if (dropRules) DropDraggedPart(*q, contact);
    }
    if (!qInside) {
        if (part && part != q) TObj::FireEvent(*part, TSimMainF::DragEvent);
    } else if (!part) {
        for (const auto& card : Cards)
            if (card && q->Parent && card->CardPart == q->Parent) card->RunCommand("move0,0", q);
        TObj::FireEvent(*q, TSimMainF::DragEvent);
    } else if (part != q) {
        TObj::FireEvent(*q, TSimMainF::DragEvent);
    }
}

// The drop rules of a released part: text and table parts dropped on another part than the one
// they came from go back, and tables take cells from what is dropped on them.
void TSimMainF::DropDraggedPart(TObj& q, TTouchData& contact) {
    TObj* t = RunMainWindow().FindDropTargetPart(&q, contact.LastX, contact.LastY, false);
    if (!t) return;
    TObj* t0 = RunMainWindow().FindDropTargetPart(&q, contact.PressX, contact.PressY, false);
    const bool chart = IsChartTable(q);
    if (!chart && (q.Kind == KindTable || q.Kind == KindText) && t != t0 && t->GetMouseMode() != 2) {
        ChangeHub().EndUndoStep();
        const double oldX = q.X;
        const double oldY = q.Y;
        q.SetX(contact.StartX);
        q.SetXFrom(nullptr, &oldX);
        q.SetY(-contact.StartY);
        q.SetYFrom(nullptr, &oldY);
        contact.PressHitCode = 0;
    }
    if (t->Kind != KindTable) return;
    if (t->GetMouseMode() == 2) {
        RunTables().TableHoverInput(*t, false, nullptr);
        return;
    }
    if (chart) return;
    if (q.Kind == KindTable) {
        if (!RunTables().TableHasKind4Port(*t))
            RunTables().FillTableCells(*t, RunTables().TableCellLines(q), &q);
        else
            RunTables().FillTableCells(q, RunTables().TableCellLines(*t), t);
    } else if (q.Kind == KindText) {
        const std::vector<std::string> lines = GetObjectTextLines(q);
        if (!lines.empty()) RunTables().FillTableCells(*t, lines, &q);
    }
}

void TSimMainF::KeepDraggedObjectInside(TTouchData* given) {
    TTouchData& contact = given ? *given : GetCurrentContact();
    TObj* part = contact.DragPart;
    if (!part) return;
    if (contact.GrabScaleX != 0) {
        const double oldAngle = part->Angle, oldScaleX = part->ScaleX, oldScaleY = part->ScaleY;
        const double oldX = part->X, oldY = part->Y;
        if (RunMainWindow().PointerAtEdge()) {
            if (part->Parent) {
                const double halfW = part->Parent->Width / 2, halfH = part->Parent->Height / 2;
                if (part->X < -halfW || part->X > halfW) {
                    part->SetX(part->X < -halfW ? -halfW : halfW);
                    part->SetXFrom(nullptr, &oldX);
                }
                if (part->Y < -halfH || part->Y > halfH) {
                    part->SetY(part->Y < -halfH ? -halfH : halfH);
                    part->SetYFrom(nullptr, &oldY);
                }
            }
        } else {
            // The drag was broken off: the part takes the place, size and turn it had at the press.
            part->SetAngle(-contact.GrabAngle);
            part->SetScaleX(contact.GrabScaleX);
            part->SetScaleY(contact.GrabScaleY);
            part->SetX(contact.StartX);
            part->SetY(-contact.StartY);
            part->SetAngleFrom(nullptr, &oldAngle);
            part->SetScaleXFrom(nullptr, &oldScaleX);
            part->SetScaleYFrom(nullptr, &oldScaleY);
            part->SetXFrom(nullptr, &oldX);
            part->SetYFrom(nullptr, &oldY);
        }
    }
    contact.HitCode = 0;
    SetDragPart(nullptr, &contact);
}

double TSimMainF::GetPointerPosInObject(TObj& part, bool wantY) {
    TTouchData& contact = GetCurrentContact();
    if (!BoardRunning || !contact.Root) return 0;
    double x = contact.LastX / contact.ViewScaleX;
    double y = contact.LastY / contact.ViewScaleY;
    TObj* root = RootOf(part);
    if (root != &part) {
        TObjMatrix rootM;
        root->GetBoundsRect(root, 1, &rootM);
        const double bx = rootM.ForwardX(x, y), by = rootM.ForwardY(x, y);
        TObjMatrix partM;
        part.GetBoundsRect(root, 1, &partM);
        x = partM.InverseX(bx, by);
        y = partM.InverseY(bx, by);
    }
    return wantY ? -y : x;
}

std::vector<std::string> TSimMainF::GetObjectTextLines(TObj& part, std::vector<std::string> lines) {
    if (part.Kind == KindTable) return RunTables().TableCellLines(part);
    if (part.Kind == KindText) {
        const std::string text = Trim(part.Text);
        const std::size_t before = lines.size();
        std::size_t start = 0;
        for (std::size_t cut; (cut = text.find('\n', start)) != std::string::npos; start = cut + 1)
            lines.push_back(Trim(text.substr(start, cut - start)));
        std::string rest = Trim(text.substr(start));
        if (!rest.empty()) lines.push_back(rest);
        if (lines.size() == before) lines.emplace_back();
        return lines;
    }
    for (TObj* child : PlacedChildren(part, part.CurPage))
        if (child->Kind == KindTable || child->Kind == KindText)
            return GetObjectTextLines(*child, std::move(lines));
    return lines;
}

}  // namespace tallisk
