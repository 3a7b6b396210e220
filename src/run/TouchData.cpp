// Contacts: every pen, touch and mouse event of a contact passes through UpdateContact, which
// decides between single-pointer input (handed to the run-mode pointer handling) and two-contact
// gestures; the contact that stands for the pointer; and the path function of link drags.
#include "run/TouchData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// The limits of ±2e9 lie inside the 32-bit range of about ±2.147e9, so the cast stays defined for
// huge coordinates; 5e9 becomes 2000000000, and -3.7 becomes -3.
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2e9, 2e9)); }

// The result is a snapshot of plain pointers; the window's list keeps ownership. Empty slots are
// skipped, and a window without a list gives an empty vector. The engine's own mouse record is not
// in it, so code that needs that one adds it separately.
std::vector<TTouchData*> WindowContacts() {
    std::vector<TTouchData*> contacts;
    if (TContactList* list = RunMainWindow().Contacts()) {
        for (const auto& record : list->Records)
            if (record) contacts.push_back(record.get());
    }
    return contacts;
}

TObj* SelectedPart() { return SimMainF ? SimMainF->SelectedPart : nullptr; }

// The selected part is the part or its parent.
bool SelectionHolds(const TObj* part) {
    TObj* selected = SelectedPart();
    return selected && part && (selected == part || selected == part->Parent);
}

// Modes 1 to 5 let the pointer change the part; MoveGesture narrows what modes 1, 2 and 3 may
// alter.
bool Draggable(std::int32_t mode) { return mode >= 1 && mode <= 5; }

}  // namespace

// A record made while the window shows no root falls back to the engine's root, and Root stays
// null if there is no engine either.
TTouchData::TTouchData(std::int32_t id) : Id(id) {
    TRunMainWindow& window = RunMainWindow();
    Root = window.ShownRoot();
    if (!Root && SimMainF) Root = SimMainF->Root;
    ViewScaleX = window.ViewScaleX();
    ViewScaleY = window.ViewScaleY();
}

// Takes window coordinates and stores board coordinates by adding the view offset, after
// refreshing root, scale and offset, which can change between events. The part is chosen only
// while the contact is idle, so one press keeps its part even when the pointer leaves it.
// DetectGesture runs before the dispatch because a Down that completes a pair must already go to
// GestureEvent.
void TTouchData::UpdateContact(std::int32_t bits, double x, double y) {
    TRunMainWindow& window = RunMainWindow();
    EventBits = bits;
    if (TObj* shown = window.ShownRoot()) Root = shown;
    ViewScaleX = window.ViewScaleX();
    ViewScaleY = window.ViewScaleY();
    ViewOffsetX = window.ViewOffsetX();
    ViewOffsetY = window.ViewOffsetY();
    BoardX = ViewOffsetX + x;
    BoardY = ViewOffsetY + y;
    if (!Pressed && !InGesture) ChoosePart();
    if (RunBoard().PinchZoomEnabled() && (bits & Down) && !InGesture) DetectGesture();
    if (InGesture)
        GestureEvent();
    else
        PointerEvent();
}

void TTouchData::ChoosePart() {
    Part = RunMainWindow().HitTestParts(BoardX, BoardY, HitCode);
    if (!Part) return;
    // Only parts that answer the pointer are chosen; the others let it through to the board.
    if (SelectionHolds(Part) || Part->Settings.MouseByte() != 0 || Draggable(MouseDragMode(*Part))) return;
    Part = nullptr;
}

// Closes the single-pointer press through RunMouseUp with no part under the release, then sets
// Pressed again because the finger is still down and GrabGesture pairs pressed contacts only.
void TTouchData::EndPressForGesture(TObj* part) {
    SimMainUnits().RunMouseUp(Trunc(BoardX), Trunc(BoardY), part, Root, nullptr, nullptr, Moved != 0, 0,
                              this);
    Pressed = 1;
}

// Joins this contact with pressed ones on the same part, provided that part is held by the
// selection or the other contact is already dragging in a draggable mode. A contact already in a
// press has it ended before its InGesture flag is set, so no single-pointer drag stays open
// beneath the gesture.
void TTouchData::DetectGesture() {
    for (TTouchData* other : WindowContacts()) {
        if (other == this) continue;
        const bool qualifies = (Part && SelectionHolds(Part)) || Draggable(other->DragMode);
        if (!qualifies || !other->Pressed || other->Part != Part) continue;
        if (!InGesture) {
            if (Pressed) EndPressForGesture(Part);
            Part = other->Part;
            InGesture = 1;
        }
        if (!other->InGesture) {
            other->EndPressForGesture(other->Part);
            other->Part = Part;
            other->InGesture = 1;
        }
    }
    // A touch on the empty board: one finger pans a zoomed view, two fingers zoom.
    if (!InGesture && !Part) {
        GrabGesture();
        InGesture = 1;
    }
}

// A move of either finger is worked out by the leader, which holds the values saved at the grab. A
// contact without a leader, such as a third finger left out of the pair, moves nothing.
void TTouchData::GestureEvent() {
    if (EventBits & Down) {
        GrabGesture();
        Pressed = 1;
    }
    if ((EventBits & Move) && Pressed && Leader) Leader->MoveGesture();
    if (!(EventBits & Up)) return;
    if (Pressed && Leader) {
        TObj* part = Leader->Part;
        if (part && part != DrawingModuleServices().AttachedBoard())
            part->BakeScaleIntoSize(nullptr);
        else
            RunBoard().EndPageDrag(false);
    }
    // Pressed has to be cleared before the others grab again, or GrabGesture would pair the
    // remaining finger with the one just lifted.
    Pressed = 0;
    InGesture = 0;
    // A finger that stays continues alone.
    TTouchData* leader = Leader;
    // Leader and Partner are copied first because the GrabGesture calls below reset these links on
    // this contact. If the partner lifts, the leader grabs anew; if the leader lifts, its partner
    // does. Either way the part continues from its present pose without a jump.
    TTouchData* partner = Partner;
    if (leader && leader != this) leader->GrabGesture();
    if (partner && partner != this && partner != leader) partner->GrabGesture();
    ChangeHub().EndUndoStep();
}

void TTouchData::PointerEvent() {
    TSimMainUnits& units = SimMainUnits();
    const std::int32_t ix = Trunc(BoardX);
    const std::int32_t iy = Trunc(BoardY);
    // The move is sent before the press is marked, so a touch that arrives without earlier
    // hovering still reports its position ahead of the button going down.
    if ((EventBits & Down) && !Pressed) {
        units.RunMouseMove(ix, iy, Part, Root, HitCode, ViewScaleX, ViewScaleY, this);
        Pressed = 1;
        units.RunMouseDown(ix, iy, Part, Root, HitCode, 0, ViewScaleX, ViewScaleY, this);
    }
    if (EventBits & Move) {
        if (Pressed)
            units.DragObject(ix, iy, *this);
        else
            units.RunMouseMove(ix, iy, Part, Root, HitCode, ViewScaleX, ViewScaleY, this);
    }
    if (!(EventBits & Up)) return;
    std::int16_t zone = 0;
    // Hit-tested afresh, since the release may lie over another part than the pressed one;
    // RunMouseUp receives both. Pressed is cleared only after that call.
    TObj* under = RunMainWindow().HitTestParts(BoardX, BoardY, zone);
    units.RunMouseUp(ix, iy, Part, Root, under, under, Moved != 0, 0, this);
    Pressed = 0;
    ChangeHub().EndUndoStep();
}

// Makes this contact the leader and saves the pose that later moves are measured from. Alone, it
// is its own partner, which MoveGesture and ZoomBoardGesture read as a one-finger drag. Call it
// again whenever the set of fingers changes, because the saved distances and midpoint hold for one
// pairing only.
void TTouchData::GrabGesture() {
    Leader = this;
    Partner = this;
    TTouchData* found = nullptr;
    for (TTouchData* other : WindowContacts()) {
        if (other == this || other->Part != Part) continue;
        other->Leader = nullptr;
        other->Partner = nullptr;
        const double dx = other->BoardX - BoardX;
        const double dy = other->BoardY - BoardY;
        // A contact at exactly the same point is not paired, as there would be no finger distance
        // to divide by. With several candidates the last in the list wins, and the others stay
        // without a leader.
        if (other->Pressed && dx * dx + dy * dy > 0) found = other;
    }
    if (found) {
        Partner = found;
        found->Leader = this;
        found->Partner = found;
    }
    TObj* target = Part ? Part : Root;
    if (!target) return;
    StartX = target->X;
    StartY = target->Y;
    GrabScaleX = target->ScaleX;
    GrabScaleY = target->ScaleY;
    GrabAngle = target->Angle;
    TTouchData& p = *Partner;
    // The board itself is held: finger positions are kept in window coordinates, because zooming
    // moves the view offset and would distort board coordinates.
    if (!target->Parent) {
        target->GetTransformedBounds(Root, ViewScaleX, ViewScaleY, &ParentTransform);
        PartTransform = ParentTransform;
        LocalTransform = ParentTransform;
        GrabZoom = RunBoard().ScriptZoom(-1, 0, 0, 0, 0);
        GrabViewRect = RunBoard().ZoomRect();
        GrabLocalX = WindowX();
        GrabLocalY = WindowY();
        p.GrabLocalX = p.WindowX();
        p.GrabLocalY = p.WindowY();
        // For the board, StartX and StartY are not a position of the target but the unscaled board
        // point midway between the fingers. With BoardX 100 and 300 at view scale 2 this gives 400
        // / 2 / 2 = 100. ZoomBoardGesture passes that point on together with the current midpoint.
        StartX = (BoardX + p.BoardX) / 2 / ViewScaleX;
        StartY = (BoardY + p.BoardY) / 2 / ViewScaleY;
        return;
    }
    if (target == Root) return;
    target->Parent->GetTransformedBounds(Root, ViewScaleX, ViewScaleY, &ParentTransform);
    target->GetTransformedBounds(Root, ViewScaleX, ViewScaleY, &PartTransform);
    target->GetTransformedBounds(target->Parent, 1, 1, &LocalTransform);
    // Finger positions are kept in the parent's frame, so they stay comparable when the view
    // changes during the gesture. Y points down there while the part's own Y points up, hence the
    // plus sign in vy below.
    GrabLocalX = ParentTransform.InverseX(BoardX, BoardY);
    GrabLocalY = ParentTransform.InverseY(BoardX, BoardY);
    p.GrabLocalX = ParentTransform.InverseX(p.BoardX, p.BoardY);
    p.GrabLocalY = ParentTransform.InverseY(p.BoardX, p.BoardY);
    const double mx = (GrabLocalX + p.GrabLocalX) / 2;
    const double my = (GrabLocalY + p.GrabLocalY) / 2;
    const double vx = target->X - mx;
    const double vy = target->Y + my;
    if (std::abs(vx) < 1e-8 || std::abs(vy) < 1e-8) {
        GrabDistance = 0;
        GrabDirection = 0;
    } else {
        GrabDistance = std::hypot(vx, vy);
        GrabDirection = std::atan2(vy, vx);
    }
}

// Computes the pose from the values saved at the grab, not from the previous move, so rounding
// does not add up. The midpoint of the fingers carries the part, their distance scales it and
// their direction turns it; a single finger leaves ratio at 1 and only moves it.
void TTouchData::MoveGesture() {
    if (!Partner) return;
    TObj* target = Part ? Part : Root;
    if (!target) return;
    if (target == Root) {
        ZoomBoardGesture();
        return;
    }
    if (!target->Parent) return;
    TTouchData& p = *Partner;
    TRunMainWindow& window = RunMainWindow();
    const double offsetX = window.ViewOffsetX();
    const double offsetY = window.ViewOffsetY();
    // Fetched again on each move, and both fingers are mapped with the window's present offsets,
    // because the one that sent no event may hold an outdated offset.
    target->Parent->GetTransformedBounds(Root, ViewScaleX, ViewScaleY, &ParentTransform);
    const auto map = [&](const TTouchData& c, double& x, double& y) {
        const double bx = c.WindowX() + offsetX;
        const double by = c.WindowY() + offsetY;
        x = ParentTransform.InverseX(bx, by);
        y = ParentTransform.InverseY(bx, by);
    };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    map(*this, x1, y1);
    map(p, x2, y2);
    double d0 = 0, d1 = 0;
    if (&p != this) {
        d0 = std::hypot(p.GrabLocalX - GrabLocalX, p.GrabLocalY - GrabLocalY);
        d1 = std::hypot(x2 - x1, y2 - y1);
    }
    double ratio = 1;
    double scaleX = GrabScaleX, scaleY = GrabScaleY, angle = GrabAngle;
    if (d0 > 1e-8 && d1 > 1e-8) {
        // Fingers 100 apart at the grab and 150 now give 1.5: a scale of 2 becomes 3, and a part
        // 40 from the midpoint ends up 60 from it.
        ratio = d1 / d0;
        scaleX = GrabScaleX * ratio;
        scaleY = GrabScaleY * ratio;
        // The saved direction minus the present one, since Y points down here and angles count the
        // other way: from (100, 0) to (0, -100) is 0 - (-90) = +90 degrees.
        angle = GrabAngle + (std::atan2(p.GrabLocalY - GrabLocalY, p.GrabLocalX - GrabLocalX) -
                             std::atan2(y2 - y1, x2 - x1));
        // Never a full turn between two moves.
        const double current = target->Angle;
        constexpr double kPi = std::numbers::pi;
        constexpr double kTurn = 2 * kPi;
        // atan2 jumps at half a turn, so whole turns are added or removed until the angle lies
        // within half a turn of the current one. With the part at 170 degrees and a result of
        // -170, one turn is added and the part goes on to 190 instead of spinning back.
        if (angle < current - kPi) angle += (std::floor((current - kPi - angle) / kTurn) + 1) * kTurn;
        if (angle > current + kPi) angle -= (std::floor((angle - current - kPi) / kTurn) + 1) * kTurn;
    }
    const double phi = angle - GrabAngle + GrabDirection;
    const double ox = ratio * GrabDistance * std::cos(phi);
    const double oy = ratio * GrabDistance * std::sin(phi);
    const double newX = (x1 + x2) / 2 + ox;
    const double newY = -((y1 + y2) / 2 - oy);
    // Mode 1 keeps scale and angle, mode 2 keeps the scale, mode 3 keeps the angle; other modes
    // take all computed values.
    switch (MouseDragMode(*target)) {
        case 1:
            scaleX = target->ScaleX;
            scaleY = target->ScaleY;
            angle = target->Angle;
            break;
        case 2:
            scaleX = target->ScaleX;
            scaleY = target->ScaleY;
            break;
        case 3:
            angle = target->Angle;
            break;
        default:
            break;
    }
    if (scaleX == target->ScaleX && scaleY == target->ScaleY && angle == target->Angle && newX == target->X &&
        newY == target->Y)
        return;
    const double oldAngle = target->Angle, oldScaleX = target->ScaleX, oldScaleY = target->ScaleY;
    const double oldX = target->X, oldY = target->Y;
    // All five fields get their new values before the first setter runs, and each setter is handed
    // the old value, which can no longer be read from the part.
    target->Angle = angle;
    target->ScaleX = scaleX;
    target->ScaleY = scaleY;
    target->X = newX;
    target->Y = newY;
    target->SetAngleFrom(nullptr, &oldAngle);
    target->SetScaleXFrom(nullptr, &oldScaleX);
    target->SetScaleYFrom(nullptr, &oldScaleY);
    target->SetXFrom(nullptr, &oldX);
    target->SetYFrom(nullptr, &oldY);
}

// Ratios strictly between 0.95 and 1.05 count as 1, so two fingers can pan without the zoom
// trembling. From a zoom of 2, a spread from 100 to 104 keeps 2 and a spread to 150 gives 3. One
// finger has no distance, so it pans at the saved zoom. The result stays within 1 and 25.
void TTouchData::ZoomBoardGesture() {
    if (!Partner) return;
    const TTouchData& p = *Partner;
    const double x1 = WindowX(), y1 = WindowY();
    const double x2 = p.WindowX(), y2 = p.WindowY();
    double g = 0, d = 0;
    if (&p != this) {
        g = std::hypot(p.GrabLocalX - GrabLocalX, p.GrabLocalY - GrabLocalY);
        d = std::hypot(x2 - x1, y2 - y1);
    }
    double ratio = g <= 1e-8 || d <= 1e-8 ? 1 : d / g;
    if (ratio > 0.95 && ratio < 1.05) ratio = 1;
    // An unzoomed view starts zooming only once the pinch opened by a fifth.
    if (GrabZoom == 1 && ratio < 1.2) ratio = 1;
    const double zoom = std::clamp(ratio * GrabZoom, 1.0, 25.0);
    RunBoard().ScriptZoom(zoom, (x1 + x2) / 2, (y1 + y2) / 2, StartX, StartY);
}

// Undoes the effect of an unfinished press and does nothing for a contact that is not pressed. It
// relies on DragPart, LockCleared and the saved start values, so it must run before those are
// cleared.
void TTouchData::RestoreDraggedObject() {
    if (!Pressed) return;
    if (LockCleared && DragPart && DragPart->Parent && !DragPart->Lock) TObj::SetLockFlag(*DragPart, true);
    if (!InGesture) {
        // PressMode packs two codes: the high part concerns the parent's page position, the low
        // four bits the pressed part. For example, 0x52 splits into 5, which puts the parent's
        // page position back, and 2, which ends the mouse-over state.
        const std::int32_t parentMode = PressMode >> 4;
        if (DragPart && DragPart->Parent &&
            (parentMode == 5 || parentMode == 6 || parentMode == 9 || parentMode == 10))
            DragPart->Parent->SetPagePos(StartParentPagePos);
        if (Part && SimMainF) {
            if ((PressMode & 0x0F) == 2) SimMainF->SetMouseOver(Part, false);
            if ((PressMode & 0x0F) == 5 && DragPart && DragPart->Parent)
                SimMainF->StopAnimation(*DragPart->Parent, nullptr);
        }
        if (Draggable(DragMode) && DragPart) {
            DragPart->SetX(StartX);
            // The start Y of a single-pointer drag is put back with its sign turned, whereas
            // GrabGesture stores the part's Y as it is; the gesture branch below therefore
            // restores it unchanged.
            DragPart->SetY(-StartY);
            DragPart->SetScaleX(GrabScaleX);
            DragPart->SetScaleY(GrabScaleY);
            DragPart->SetAngle(PressAngle);
        }
        // With both modes at 0, a second call does not restore the pose or page position again.
        PressMode = 0;
        DragMode = 0;
        return;
    }
    // The grab values belong to the leader, so the partner leaves the restoring to it.
    if (Leader != this) return;
    TObj* target = Part ? Part : Root;
    if (!target) return;
    if (target->Parent) {
        target->SetX(StartX);
        target->SetY(StartY);
        target->SetScaleX(GrabScaleX);
        target->SetScaleY(GrabScaleY);
        target->SetAngle(GrabAngle);
        return;
    }
    TRunBoard& board = RunBoard();
    // A board that was unzoomed at the grab is restored with an empty rectangle, otherwise with
    // the saved one. StartX and StartY hold a pinch point in this case and must not be written to
    // the target.
    const IntRect wanted = GrabZoom == 1 ? IntRect{} : GrabViewRect;
    if (board.ZoomRect() != wanted) board.RestoreZoomRect(wanted);
    board.EndPageDrag(true);
}

// The part is restored while the press state is still intact, then the state is cleared, and the
// event comes last, so scripts it triggers find the contact already idle.
void TTouchData::CancelPress() {
    RestoreDraggedObject();
    TObj* dragged = DragPart;
    DragPart = nullptr;
    LockCleared = 0;
    Pressed = 0;
    InGesture = 0;
    Buttons = 0;
    ScriptPressed = 0;
    // Scripts that follow the drag hear its end; nothing is dropped where the press was abandoned.
    if (dragged) TObj::FireEvent(*dragged, TSimMainF::DragEvent);
}

// --- the contact lists ---

TTouchData* TContactList::Find(std::int32_t id) {
    // Ids and Records run in parallel, index by index; the double bound keeps the search inside
    // the shorter one.
    for (std::size_t i = 0; i < Ids.size() && i < Records.size(); ++i)
        if (Ids[i] == id) return Records[i].get();
    return nullptr;
}

// Registering a known id returns the existing record with its press state. Records are held by
// unique_ptr, so a returned reference survives growth of the list.
TTouchData& TContactList::Register(std::int32_t id) {
    if (TTouchData* known = Find(id)) return *known;
    Ids.push_back(id);
    Records.push_back(std::make_unique<TTouchData>(id));
    return *Records.back();
}

bool TContactList::Live(std::int32_t id) {
    const TTouchData* record = Find(id);
    return record && record->Pressed;
}

bool TContactList::AnyLive() const {
    return std::any_of(Records.begin(), Records.end(), [](const auto& r) { return r && r->Pressed; });
}

// Ends every pressed contact, either by putting its part back or by playing a release at its last
// position. The records themselves stay in the list.
void TContactList::EndAll(bool putBack) {
    for (const auto& record : Records) {
        if (!record || !record->Pressed) continue;
        if (putBack) {
            record->CancelPress();
            continue;
        }
        // UpdateContact adds the view offset again, so it is subtracted here to pass window
        // coordinates.
        record->UpdateContact(TTouchData::Up, record->BoardX - record->ViewOffsetX,
                              record->BoardY - record->ViewOffsetY);
        record->Pressed = 0;
    }
    // The links are cut in a second pass because a release in the first one can make a remaining
    // finger grab again and set new links.
    for (const auto& record : Records) {
        if (!record) continue;
        record->Leader = nullptr;
        record->Partner = nullptr;
    }
}

// --- the engine's side ---

TTouchData& TSimMainF::GetCurrentContact() {
    // Pens and fingers that do not drive the mouse road have records of their own in the window's
    // list; handing one of them to the mouse would make the two fight over one press.
    if (!MouseContact) MouseContact = std::make_unique<TTouchData>(-1);
    return *MouseContact;
}

// Clears the pointers to the part in the window's contacts and the mouse record, so later events
// do not reach it through them. The records and their press state remain.
void TSimMainF::ForgetContactsOf(const TObj& part) {
    std::vector<TTouchData*> contacts = WindowContacts();
    if (MouseContact) contacts.push_back(MouseContact.get());
    for (TTouchData* c : contacts) {
        if (c->Part == &part) c->Part = nullptr;
        if (c->DragPart == &part) c->DragPart = nullptr;
        if (c->PressRoot == &part) c->PressRoot = nullptr;
        if (c->Root == &part) c->Root = nullptr;
    }
}

// Repeats the drag at the last known point without a new pointer event. Contacts in a gesture are
// left out, as MoveGesture positions their part.
void TSimMainF::DragHeldParts() {
    for (TTouchData* c : WindowContacts())
        if (c->DragPart && c->Pressed && !c->InGesture) SimMainUnits().DragObject(c->LastX, c->LastY, *c);
}

// Finds the page position, on the way from page n to targetPage, at which a point fixed to the
// part comes nearest to the given point. The turning path is replaced by ten straight pieces. A
// position on a whole page, or one without both placements, is returned unchanged.
double TSimMainF::NearestPathPagePos(TObj& part, double pagePos, std::int32_t targetPage, double offsetX,
                                     double offsetY, double pointX, double pointY) {
    const std::int32_t n = Trunc(pagePos);
    const double f = pagePos - n;
    if (f < 1e-8 || f > 0.99999999 || n == targetPage) return pagePos;
    const TPlacement* a = part.FindPlacement(n);
    const TPlacement* b = part.FindPlacement(targetPage);
    // A straight path (equal angles) the caller projects itself.
    if (!a || !b || a->Angle == b->Angle) return pagePos;
    constexpr int kSegments = 10;
    // Scales the offset, turns it and adds it to the interpolated placement; the offset's Y points
    // down, the result's up. At scale 1, offset (10, 5) lands at (px + 10, py - 5) for angle 0 and
    // at (px + 5, py + 10) for 90 degrees.
    const auto pointAt = [&](double t, double& x, double& y) {
        const double px = a->X + (b->X - a->X) * t;
        const double py = a->Y + (b->Y - a->Y) * t;
        const double sx = offsetX * (a->ScaleX + (b->ScaleX - a->ScaleX) * t);
        const double sy = offsetY * (a->ScaleY + (b->ScaleY - a->ScaleY) * t);
        const double angle = a->Angle + (b->Angle - a->Angle) * t;
        x = px + sx * std::cos(angle) + sy * std::sin(angle);
        y = py - (sy * std::cos(angle) - sx * std::sin(angle));
    };
    double best = 1000000;
    double result = pagePos;
    for (int i = 0; i < kSegments; ++i) {
        const double t0 = static_cast<double>(i) / kSegments;
        const double t1 = i + 1 == kSegments ? 1.0 : static_cast<double>(i + 1) / kSegments;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        pointAt(t0, x0, y0);
        pointAt(t1, x1, y1);
        const double length = std::hypot(x1 - x0, y1 - y0);
        // A piece without length has no direction to project on and would divide by zero; if all
        // ten are like that, pagePos is returned.
        if (length <= 0) continue;
        // The distance along the piece to the foot of the perpendicular; outside the piece, the
        // nearer end counts instead.
        double s = ((pointX - x0) * (x1 - x0) + (pointY - y0) * (y1 - y0)) / length;
        double distance = 0;
        if (s < 0) {
            distance = std::hypot(pointX - x0, pointY - y0);
            s = 0;
        } else if (s > length) {
            distance = std::hypot(pointX - x1, pointY - y1);
            s = length;
        } else {
            distance = std::abs((pointX - x0) * (y1 - y0) - (pointY - y0) * (x1 - x0)) / length;
        }
        if (distance < best) {
            best = distance;
            // Turns the place on the piece back into a page position: with n = 2, the piece from
            // 0.3 to 0.4, length 20 and s = 5, it is 2 + 0.3 + 0.1 * 0.25 = 2.325. On equal
            // distances the earlier piece stays.
            result = n + t0 + (t1 - t0) * s / length;
        }
    }
    return result;
}

}  // namespace tallisk
