// Run-mode pointer input: which part the hovering pointer is over and what its mouse settings
// make of it, the cursor, the pointer-position events, the press with its table input and drag
// start, and the release with its click, drop and port relinking.
#include "run/RunPointer.h"

#include <cmath>

#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjHitTest.h"
#include "platform/Codec.h"
#include "platform/Cursors.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// The three event codes are matched against the Event of each entry in a part's Referrers list.
constexpr std::int32_t kPressEvent = 16;
constexpr std::int32_t kPointerXEvent = 24;
constexpr std::int32_t kPointerYEvent = 25;
// The button bits combine in a contact's Buttons, so left and middle held together give 1 | 4 = 5,
// and 0 means that no button is down.
constexpr std::int32_t kLeftBit = 1;
constexpr std::int32_t kRightBit = 2;
constexpr std::int32_t kMiddleBit = 4;
// These two are compared both with GetMouseMode and with the low four bits of a contact's
// PressMode.
constexpr std::int32_t kHoldForNextPage = 2;
constexpr std::int32_t kHoldToRun = 5;

// Button 0 is the left and 1 the right; every other number counts as the middle button.
std::int32_t ButtonBit(std::int32_t button) {
    return button == 0 ? kLeftBit : button == 1 ? kRightBit : kMiddleBit;
}

bool TableTakesInput(TObj& part) { return part.Kind == KindTable && RunTables().TableTakesInput(part); }

// Whether the part or a parent below the root shown has a "mousedragmode".  The root shown is never
// dragged, so its own mode does not count: with it, a press on a grid under a board with a drag mode
// would go on to a drag that has nothing to move, and the pressed cell would never change.
bool DraggableBelow(TObj& part, const TObj* root) {
    // The walk stops before the root, so a press directly on the root gives false. If root is null
    // or not an ancestor, it runs to the topmost parent.
    for (TObj* p = &part; p && p != root; p = p->Parent)
        if (MouseDragMode(*p) != 0) return true;
    return false;
}

// The first non-zero "mousedragmode" from the part up to the root.
std::uint8_t InheritedDragMode(TObj& part) {
    // Unlike DraggableBelow, this walk includes the root and goes to the topmost parent, so the
    // nearest part with a mode wins: a part with 0 under a parent with 3 gives 3.
    for (TObj* p = &part; p; p = p->Parent)
        if (const std::int32_t mode = MouseDragMode(*p); mode != 0) return static_cast<std::uint8_t>(mode);
    return 0;
}

// The overlay window's own default arrow.
const std::int16_t& CURDEFWB = CURDEFQz;

// Chooses the cursor from the contact's modes; 0 means no special cursor. A mouse mode on hit code
// 1 comes before the drag mode, so a part with both shows its click or link cursor there and its
// drag cursor on the other hit codes.
std::int16_t PartCursor(TTouchData& c, TObj* root, std::int16_t hitCode) {
    std::int16_t cursor = 0;
    TObj* part = c.Part;
    if (!part) return cursor;
    if (c.PressMode != 0 && hitCode == 1) {
        // The bits above the low four select the link cursors: 0x70 >> 4 is 7 and gives CURLINKON.
        // RunMouseDown reads the low four bits of the same value separately.
        switch (c.PressMode >> 4) {
            case 5:
            case 6:
            case 9:
            case 10:
                cursor = CURLINKDRAG;
                break;
            case 7:
            case 14:
            case 15:
                cursor = CURLINKON;
                break;
            default:
                if (part->Kind != KindTable)
                    cursor = CURPTOFF;
                else if (c.DragMode != 0)
                    cursor = CURDROFF;
                break;
        }
    } else if (c.DragMode >= 1 && c.DragMode <= 5) {
        cursor = HandleCursor(*part, root, hitCode, c.DragMode == 2 ? 2 : 0);
    }
    // Hit code 10 is tested last because it overrides whatever the modes chose above.
    if (hitCode == 10) cursor = CURPTOFF;
    return cursor;
}

// While an overlay window exists, a result of 0 is replaced by that window's arrow, so it shows a
// definite cursor of its own.
std::int16_t CursorFor(TTouchData& c, TObj* root, std::int16_t hitCode) {
    const std::int16_t cursor = PartCursor(c, root, hitCode);
    return cursor == 0 && RunMainWindow().OverlayWindow() ? CURDEFWB : cursor;
}

}  // namespace

// The corners are taken in the root's coordinates, so that rotation and scaling of the parents in
// between count when the cursor for a zone is picked. Without the cursor module the result is 0,
// the same as no special cursor.
std::int16_t HandleCursor(TObj& part, TObj* root, std::int32_t zone, std::int32_t step) {
    if (!CursorDM) return 0;
    TZonePart zonePart;
    double xs[4], ys[4];
    part.CornersToAncestor(root, xs, ys);
    for (int i = 0; i < 4; ++i) {
        zonePart.X[i] = xs[i];
        zonePart.Y[i] = ys[i];
    }
    // One negative scale mirrors the part, two do not: -1 and 1 multiply to -1, while -1 and -1
    // multiply to 1, which is a half turn.
    zonePart.Mirrored = part.GetScaleX() * part.GetScaleY() < 0;
    zonePart.IsReference = &part == root;
    return CursorDM->CursorForZone(&zonePart, zone, step);
}

// Returns whether an entry with this code was found, whatever its handler did.
bool TSimMainF::RunHandlersOf(TObj& owner, std::int32_t code) {
    bool found = false;
    // Handlers may recompile and change the list: go by index over what is there.
    for (std::size_t i = 0; i < owner.Referrers.size(); ++i) {
        if (owner.Referrers[i].Event != code) continue;
        found = true;
        RunHandler(owner, i, code, &owner);
    }
    return found;
}

// The event goes from the contact's part up through every parent, innermost first, and does not
// stop at a part that handles it. Over empty space only the running root gets it. Both the press
// and the left release use this chain.
void TSimMainF::FirePressChain(TTouchData& contact) {
    if (!contact.Part) {
        if (Root) TObj::FireEvent(*Root, kPressEvent);
        return;
    }
    for (TObj* p = contact.Part; p; p = p->Parent) TObj::FireEvent(*p, kPressEvent);
}

// Records position, control and part without touching modes or cursor, and without asking whether
// the engine runs. It shares LastX and LastY with RunMouseMove, so a later call of either with the
// same position sees no movement and does not run the position handlers twice.
void TSimMainF::TrackPointer(std::int32_t x, std::int32_t y, TObj* part, TObj* /*root*/, void* control,
                             double /*viewScaleX*/, double /*viewScaleY*/, TTouchData* given) {
    TTouchData& c = given ? *given : GetCurrentContact();
    const bool moved = x != c.LastX || y != c.LastY;
    c.LastX = x;
    c.LastY = y;
    c.Control = control;
    c.Part = part;
    if (BoardRunning && moved && Root) {
        RunHandlersOf(*Root, kPointerXEvent);
        RunHandlersOf(*Root, kPointerYEvent);
    }
}

void TSimMainF::RunMouseMove(std::int32_t x, std::int32_t y, TObj* part, TObj* root, void* control,
                             std::int16_t hitCode, double viewScaleX, double viewScaleY, TTouchData* given) {
    TTouchData& c = given ? *given : GetCurrentContact();
    // A contact passed in keeps its own hit code, view scales and root; only the current contact
    // takes them from the arguments. This happens even while the engine is stopped. With a button
    // down the part stays the pressed one, even when the pointer has left it.
    if (!given) {
        c.HitCode = hitCode;
        c.ViewScaleX = viewScaleX;
        c.ViewScaleY = viewScaleY;
        c.Root = root;
        if (c.Buttons == 0) c.Part = part;
    }
    if (!EngineRunning) return;
    const bool moved = x != c.LastX || y != c.LastY;
    c.LastX = x;
    c.LastY = y;
    c.Control = control;

    // The modes follow the pointer only while no button is down, so a drag keeps those it began
    // with. RunMouseDown does not work them out itself before it calls PressForDrag, so a press
    // starts from what the last hover left here.
    if (c.Buttons == 0) {
        if (!part) {
            c.Part = nullptr;
            c.PressMode = 0;
            c.DragMode = 0;
        } else if (!SelectedPart || SelectedPart == root) {
            c.Part = part;
            // With no selection, or with the root selected, the mouse mode counts on hit code 1
            // only, and the drag mode may come from a parent.
            c.PressMode = hitCode == 1 ? part->GetEffectiveMouseMode() : 0;
            c.DragMode = InheritedDragMode(*part);
        } else {
            c.Part = part;
            // With a part below the root selected, whatever lies inside the selection loses its
            // mouse mode, so a click there does not trigger it.
            c.PressMode = SelectedPart->ContainsPart(part) ? 0 : part->GetEffectiveMouseMode();
            c.DragMode = part == SelectedPart ? static_cast<std::uint8_t>(MouseDragMode(*part)) : 1;
            // Here the drag mode always ends up between 1 and 4: a selected part with mode 0 or 7
            // gets 4, one with 3 keeps 3, and every other part has 1.
            if (c.DragMode == 0 || c.DragMode >= 5) c.DragMode = 4;
        }
    }

    // The cursor is derived from the contact's part, which during a press can differ from the part
    // now under the pointer.
    const std::int16_t cursor = CursorFor(c, root, hitCode);
    TObj* p = c.Part;
    // Local parts that show a table's own hover input keep the cursor the table chose.
    const bool keepsCursor = p && p->Local && !p->Clip && p->Kind == KindTable && p->GetMouseMode() == 2 &&
                             RunTables().TableFirstDisplayType(*p) == 0 && p != SelectedPart &&
                             !(SelectedPart && p->Parent == SelectedPart);
    platform::CursorService& cursors = platform::Cursors();
    // The cursor is set only when it differs from the one shown. A pointer at rest leaves it alone
    // unless something is selected.
    if (control && !keepsCursor && cursor != cursors.ShownCursor() && (moved || SelectedPart))
        cursors.ShowCursor(cursor);

    PartInfoText = p ? platform::Utf8ToUtf16(p->GetInfoText()) : std::u16string();
    if (BoardRunning && moved && Root) {
        RunHandlersOf(*Root, kPointerXEvent);
        RunHandlersOf(*Root, kPointerYEvent);
    }
}

void TSimMainF::RunMouseDown(std::int32_t x, std::int32_t y, TObj* part, TObj* root, std::int16_t hitCode,
                             std::int32_t button, double viewScaleX, double viewScaleY, TTouchData* given) {
    TTouchData& c = given ? *given : GetCurrentContact();
    if (!given) {
        c.HitCode = hitCode;
        c.ViewScaleX = viewScaleX;
        c.ViewScaleY = viewScaleY;
    }
    if (!EngineRunning) return;
    c.Root = root;
    c.Part = part;
    // Only the first button of a press resets Moved; a second button pressed during a drag must
    // not make the drag look like a click.
    if (c.Buttons == 0) c.Moved = 0;
    // Hit code 11 is pressed like 1, while the contact's HitCode keeps the 11.
    if (hitCode == 11) hitCode = 1;
    c.PressX = c.LastX = x;
    c.PressY = c.LastY = y;
    c.Buttons |= ButtonBit(button);
    // Only the left button starts the time from which RunMouseUp measures the hold, and only it
    // fires the press events. These fire even with no part under the pointer, before the return
    // below.
    if (button == 0) {
        c.Pressed = 1;
        c.PressTime = MsOfDay();
        c.ScriptPressed = 1;
        FirePressChain(c);
    }
    if (!part) return;
    // The part's scale, angle and page position are stored as they were at the press, before
    // PressForDrag runs.
    c.PressHitCode = hitCode;
    c.EdgeDecision = 0;
    c.FreeTransform = 0;
    c.KeepAspect = 1;
    c.PressScaleX = part->ScaleX;
    c.PressScaleY = part->ScaleY;
    c.PressAngle = part->Angle;
    c.StartPagePos = part->PagePos;
    c.StartParentPagePos = part->Parent ? part->Parent->PagePos : 0;

    if (part->Kind == KindTable && c.PressHitCode == 10) {
        // A table held down ("押している間だけ", such as a calculation's push button) reads 1 while
        // pressed: the hover starts the hold, the press below writes the 1 and the release's hover
        // takes it away again.
        if (part->GetMouseMode() == kHoldForNextPage) SetMouseOver(part, true);
        // The transform turns the pointer position into the table's own coordinates. It stays on
        // the contact because RunMouseUp maps the release point through it as well.
        part->GetTransformedBounds(c.Root, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
        const double u = c.ParentTransform.InverseX(x, y), v = c.ParentTransform.InverseY(x, y);
        if (RunTables().TableHandleMouse(*part, u, v, part == root, x, y)) {
            SetDragPart(part, &c);
            // A held table is not dragged, so the drag part set just above is dropped again.
            if (part->GetMouseMode() == kHoldForNextPage) {
                c.DragPart = nullptr;
                part->Settings.RunFlags() |= kPointerOver;
            }
            // A grid on a part that a drag moves hands the drag on to the part; otherwise the
            // drag stays with the table.
            if (RunTables().TableFirstDisplayType(*part) != 0 || !DraggableBelow(*part, root)) return;
        }
        // From here on the press counts as an ordinary one on the part, which lets the release
        // treat it as a drop.
        c.PressHitCode = 1;
    }

    PressForDrag(c, *part, root, x, y);

    // Only the low four bits decide what starts at the press: 0x75 & 0x0F is 5 and starts the
    // animation. RunMouseUp ends both of these holds again.
    switch (c.PressMode & 0x0F) {
        case kHoldForNextPage:
            if (!TableTakesInput(*part)) SetMouseOver(part, true);
            break;
        case kHoldToRun:
            StartAnimation(*part, -1, 0, nullptr);
            break;
        default:
            break;
    }
}

void TSimMainF::RunMouseUp(std::int32_t x, std::int32_t y, TObj* root, TObj* pressed, bool moved,
                           std::int32_t button, TTouchData* given) {
    if (!EngineRunning) return;
    TTouchData& c = given ? *given : GetCurrentContact();
    c.LastX = x;
    c.LastY = y;
    // This must be read before the bit is cleared below; a left release without a recorded press
    // goes no further than the bookkeeping.
    const bool leftWasHeld = (c.Buttons & kLeftBit) != 0;
    std::int32_t held = 0;
    const std::int32_t bit = ButtonBit(button);
    if (bit == kLeftBit) {
        held = MsBetween(MsOfDay(), c.PressTime);
        c.Pressed = 0;
    }
    c.Buttons &= ~bit;
    if (moved) c.Moved = 1;
    // The dragged part is remembered before SetDragPart clears it, because its ports are relinked
    // at the very end, after the click or drop.
    TObj* const dragged = c.DragPart;
    // The drag ends only when the last button is up.
    if (c.Buttons == 0) SetDragPart(nullptr, &c);
    if (bit != kLeftBit || !leftWasHeld) return;

    if (BoardRunning && c.ScriptPressed == 1) FirePressChain(c);
    // Clearing the flag means one left press gives at most one chain of release events.
    c.ScriptPressed = 0;
    TObj* part = c.Part;
    const bool inRun = part && Root && Root->ContainsPart(part);
    if (inRun && part->Kind == KindTable && part->GetMouseMode() != kHoldForNextPage) {
        const double u = c.ParentTransform.InverseX(x, y), v = c.ParentTransform.InverseY(x, y);
        // When the table has used the release, Moved is set so that the same release is not also
        // run as a click.
        if (RunTables().TableHandleMouseUp(*part, u, v, x, y)) c.Moved = 1;
    }
    WireConnector = nullptr;
    // A selected part pressed on a hit code other than 0 and 1 gets its scale turned into size at
    // the release. Contacts passed in are left out.
    if (!given && SelectedPart && SelectedPart != root && c.PressHitCode != 0 && c.PressHitCode != 1)
        SelectedPart->BakeScaleIntoSize(nullptr);
    // The part given by the caller need not be the contact's part, so the hold is ended on both.
    if (pressed && pressed->GetMouseMode() == kHoldForNextPage) SetMouseOver(pressed, false);

    if (part) {
        if (part->GetMouseMode() == kHoldForNextPage) SetMouseOver(part, false);
        if (part->GetMouseMode() == kHoldToRun && part->Settings.AnimRunning() != 0)
            StopAnimation(*part, nullptr);
        // A click needs both no movement and a hold of at most kClickHoldMs. A longer hold without
        // movement goes to the drop path, where ReleaseAsDrop may still refuse it.
        if (!c.Moved && held <= kClickHoldMs)
            ReleaseAsClick(c, *part, root, x, y, held);
        else if (c.PressHitCode == 1)
            ReleaseAsDrop(c, x, y);
    }
    RelinkDroppedPorts(dragged);
    // This comes after the relinking, so unused connectors are judged by the final links. Parts no
    // longer under the running root are skipped, and the list is emptied in any case.
    for (TObj* relinked : RelinkedParts)
        if (Root && Root->ContainsPart(relinked)) TObj::DeleteUnusedConnectors(*relinked, nullptr);
    RelinkedParts.clear();
}

// Tries the targets in order: a control button of the part, the part's own mouse mode, then
// whatever a new hit test finds. Each step that applies ends the click.
void TSimMainF::ReleaseAsClick(TTouchData& c, TObj& part, TObj* root, std::int32_t x, std::int32_t y,
                               std::int32_t held) {
    if (part.Kind == KindExe && part.KindData &&
        part.KindData->HitControlButton(root, x, y, true, c.ViewScaleX, c.ViewScaleY))
        return;
    if (c.PressMode != 0) {
        ClickObject(part, held, nullptr, &c);
        return;
    }
    // A table that takes input already had this click in the press and release handling, and an
    // active selection suppresses the search below.
    if (TableTakesInput(part) || SelectedPart) return;
    // A click on a part without a mouse mode goes to what lies under the pointer for the eraser:
    // a part inside it, or one of its ports.
    std::int16_t zone = 0;
    TObj* found = RunMainWindow().HitTestParts(x, y, zone);
    // Finding the same part again counts only for zones 12 to 1012: zone 12 goes on, zone 5
    // returns.
    if (!found || (found == &part && (zone < 12 || zone > 1012))) return;
    // The contact is moved over to the found part, since ClickObject works from it.
    c.Part = found;
    c.PressHitCode = zone;
    c.PressMode = found->GetEffectiveMouseMode();
    c.DragMode = static_cast<std::uint8_t>(MouseDragMode(*found));
    if (TableTakesInput(*found)) {
        if (found->GetMouseMode() == kHoldForNextPage) return;
        // The press went to another part, so this table has seen nothing yet. It gets its own
        // transform and then press and release together at the same point.
        found->GetTransformedBounds(c.Root, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
        const double u = c.ParentTransform.InverseX(x, y), v = c.ParentTransform.InverseY(x, y);
        RunTables().TableHandleMouse(*found, u, v, found == root, x, y);
        RunTables().TableHandleMouseUp(*found, u, v, x, y);
    } else if (c.PressMode != 0) {
        ClickObject(*found, held, nullptr, &c);
    }
}

// Only a target with a parent and with parent mode 5, 7 or 15 accepts a drop; in all other cases
// the contact stays unchanged.
void TSimMainF::ReleaseAsDrop(TTouchData& c, std::int32_t x, std::int32_t y) {
    TObj* target = RunMainWindow().FindDropTargetPart(c.Part, x, y, true);
    if (!target || !target->Parent) return;
    const std::int32_t mode = target->GetMouseParentMode();
    if (mode != 5 && mode != 7 && mode != 15) return;
    TObj* dropped = c.Part;
    // A part that was held long but not moved is dropped only if it has no parent mode of its own.
    if (dropped && !c.Moved && dropped->GetMouseParentMode() != 0) return;
    if (dropped && SelectedPart && SelectedPart->ContainsPart(dropped)) return;
    // For the time of one click the target is pressed as a link part carrying the dropped part.
    TObj* const saved = c.DragPart;
    c.DragPart = dropped;
    c.Part = target;
    c.PressHitCode = 1;
    // In 0x70 the upper part is 7, one of the link values in PartCursor, and the low four bits are
    // 0, so no hold mode is set.
    c.PressMode = 0x70;
    c.DragMode = static_cast<std::uint8_t>(MouseDragMode(*target));
    ClickObject(*target, 0, nullptr, &c);
    // Only DragPart is restored; the contact's part, hit code and modes stay those of the target.
    c.DragPart = saved;
}

// Nothing is done for the selected part, or for one that is outside the running root or not shown
// at its current page position.
void TSimMainF::RelinkDroppedPorts(TObj* dragged) {
    if (!dragged || dragged == SelectedPart || !Root || !Root->ContainsPart(dragged) ||
        !Root->ShowsAtPagePos(dragged, Root->PagePos))
        return;
    for (std::size_t i = 0; i < dragged->Connectors.size(); ++i) {
        TConnector* port = dragged->Connectors[i].get();
        if (!port) continue;
        port->RelinkAfterMove(nullptr);
        const std::size_t links = port->Links.size();
        // Relinking can change the list being walked, so the loop ends as soon as the count
        // differs: if the first of three links goes away, the other two are not visited in this
        // pass.
        for (std::size_t k = 0; k < port->Links.size() && port->Links.size() == links; ++k) {
            TConnector* linked = port->Links[k];
            if (linked && linked->Owner && Root->ShowsAtPagePos(linked->Owner, Root->PagePos))
                linked->RelinkAfterMove(nullptr);
        }
    }
    // Snapping waits for a second pass, so that every port has been relinked before the first one
    // snaps. Automatic and fixed ports are left out.
    for (std::size_t i = 0; i < dragged->Connectors.size(); ++i) {
        TConnector* port = dragged->Connectors[i].get();
        if (port && port->Kind != ConnectAuto && port->Kind != ConnectFixed) SnapDroppedConnector(*port);
    }
}

}  // namespace tallisk
