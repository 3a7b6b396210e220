/*
 * Forwards calls made on the service interfaces to one engine object, which both adapter classes
 * hold by reference, so the engine must outlive them. Most bodies are a single call; a few in the
 * first class go through SimMainUnits() and so reach the engine by way of whatever is installed
 * there. The remaining work is small: building lists from engine state, setting a contact's part
 * aside during a click, and turning window positions into whole pixels. Neither class keeps run
 * state of its own here, so each answer reflects the engine at the moment of the call.
 */
#include "run/RunStartup.h"

#include <algorithm>
#include <cmath>

#include "parts/Connector.h"
#include "parts/Obj.h"
#include "platform/Codec.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"
#include "run/TouchData.h"

namespace tallisk {

// The result holds the four fields as they stand now; a caller that runs a handler in between has
// to ask again to see changes.
TContact TSimMainLinks::CurrentContact() {
    const TTouchData& contact = engine_.GetCurrentContact();
    return TContact{contact.Part, contact.DragPart, contact.ScriptPressed, contact.ScriptClicking};
}
double TSimMainLinks::PointerPosInObject(TObj& part, int axis) {
    return SimMainUnits().PointerPosInObject(part, axis);
}
void TSimMainLinks::MakeRoomForError() { SimMainUnits().MakeRoomForError(); }
bool TSimMainLinks::IsRunPaused() { return engine_.Paused; }
void TSimMainLinks::TogglePause() { engine_.TogglePause(); }

void TSimMainLinks::PressThroughContact(TObj& part) {
    // The click goes through the current contact with its current part set aside, so that the
    // click is the part's own and not a drag of what the contact holds.
    TTouchData& contact = engine_.GetCurrentContact();
    // The contact is changed in place, so its part must be put back after the click; that also
    // overwrites whatever the click left in the field.
    TObj* const held = contact.Part;
    contact.Part = nullptr;
    engine_.ClickObject(part, -1, nullptr, &contact);
    contact.Part = held;
}

void TSimMainLinks::ResetAllCards() { engine_.ResetAllCards(); }

void TSimMainLinks::ForgetObj(TObj& part) { engine_.ForgetRunPart(part); }
TObj* TSimMainLinks::FocusPart() { return engine_.SelectedPart; }
void TSimMainLinks::SelectRunObject(TObj* part) { SimMainUnits().SelectRunObject(part); }
void TSimMainLinks::DeactivateObjectTree(TObj& part) { engine_.DeactivateObjectTree(&part); }
// Ownership of the part passes to the engine with the move, so the caller must not count on its
// pointer afterwards.
void TSimMainLinks::DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) {
    engine_.DeferObjectDelete(std::move(part), sender);
}
bool TSimMainLinks::IsDeferredDelete(const TObj& part) { return engine_.IsDeferredDelete(part); }
// This is the engine's PortDragPart, not the DragPart of a contact, which CurrentContactPart
// returns.
TObj* TSimMainLinks::DraggedPart() { return engine_.PortDragPart; }
// The linear search keeps each part in the list once, in the order of first arrival.
void TSimMainLinks::AddRelinkedPart(TObj& part) {
    for (TObj* known : engine_.RelinkedParts)
        if (known == &part) return;
    engine_.RelinkedParts.push_back(&part);
}
void TSimMainLinks::AddChangedValue(TValData& value) { engine_.AddChangedValue(value); }
void TSimMainLinks::RemoveChangedValue(TValData& value) { engine_.RemoveChangedValue(value); }
// Unlike RemoveChangedValue, which relies on the slot number stored in the value, this one looks
// through the whole set.
void TSimMainLinks::RemoveChangedValueBySearch(TValData& value) { engine_.DropChangedValue(value); }

// The connectors are borrowed: the engine's entries keep ownership, so the pointers hold only
// while those entries do.
std::vector<TSimMainServices::SavedConnector> TSimMainLinks::SavedFocusConnectors() {
    std::vector<SavedConnector> saved;
    for (const auto& entry : engine_.SavedFocusConnectors)
        saved.push_back({entry.VarName, entry.Connector.get()});
    return saved;
}
// Gives the same connectors in the same order, without their names and under the same borrowing
// rule.
std::vector<TConnector*> TSimMainLinks::SavedFocusConnectorsToEdit() {
    std::vector<TConnector*> saved;
    for (const auto& entry : engine_.SavedFocusConnectors) saved.push_back(entry.Connector.get());
    return saved;
}
TObj* TSimMainLinks::CurrentPart() { return engine_.CurrentPart; }
void TSimMainLinks::SetCurrentPart(TObj* part) { engine_.CurrentPart = part; }
void TSimMainLinks::DropRunImage(TObj& part) { engine_.DropStampImage(part); }
void TSimMainLinks::ChangeObjectPage(TObj& part, std::int32_t oldPage) {
    engine_.ChangeObjectPage(&part, oldPage);
}
void TSimMainLinks::RefreshAutoAnimation(TObj& part, TObj* sender) {
    engine_.ApplyAnimSettings(part, sender);
}

TObj* TSimMainLinks::CurrentRoot() { return engine_.Root; }
// The index counts single list positions, three to a handler, so the third handler is at 6; the id
// is the event code that selects the handler list.
void TSimMainLinks::OnReferrerInserted(std::int32_t index, std::int32_t id) {
    engine_.InsertEventTriple(index, id);
}
void TSimMainLinks::OnReferrerRemoved(std::int32_t index) { engine_.RemoveEventTriple(index); }

void TSimMainLinks::StartAnimation(TObj& part, std::int32_t count, std::int32_t waitMs, TObj* sender) {
    engine_.StartAnimation(part, count, waitMs, sender);
}
void TSimMainLinks::StopAnimation(TObj& part, TObj* sender) { engine_.StopAnimation(part, sender); }
void TSimMainLinks::GotoPage(TObj& part, double target) { engine_.GotoPage(part, target); }
void TSimMainLinks::StopGotoPage(TObj& part) { engine_.StopGotoPage(part); }
void TSimMainLinks::DeferRecompile(TObj& part, TObj* caller) { engine_.DeferRecompile(part, caller); }
void TSimMainLinks::DeferRecordReload(TObj& part, TObj* caller) { engine_.DeferRecordReload(part, caller); }
void TSimMainLinks::CardCommand(TObj& part, const std::string& text, TObj* caller) {
    engine_.CardCommand(part, text, caller);
}

void TSimMainLinks::AddDrawStamp(TObj& part, double x, double y, std::int32_t alpha) {
    engine_.AddDrawStamp(part, x, y, alpha);
}
TViewArea TSimMainLinks::ViewArea() {
    return TViewArea{engine_.ExportRunning, engine_.ExportLeft, engine_.ExportTop, engine_.ExportRight,
                     engine_.ExportBottom};
}

void TSimMainUnitLinks::StopAnimation(TObj& part, TObj* sender) { engine_.StopAnimation(part, sender); }
// Returns the part being dragged, which can differ from the contact's Part; null means that no
// drag is under way.
TObj* TSimMainUnitLinks::CurrentContactPart() { return engine_.GetCurrentContact().DragPart; }
// Null makes the engine use its current contact.
void TSimMainUnitLinks::KeepDraggedObjectInside() { engine_.KeepDraggedObjectInside(nullptr); }
void TSimMainUnitLinks::SelectRunObject(TObj* part) { engine_.SelectRunObject(part); }
// Axis 1 asks for y and any other value for x. The engine negates y, so it grows upwards, and
// answers 0 when no board runs or the contact has no root.
double TSimMainUnitLinks::PointerPosInObject(TObj& part, int axis) {
    return engine_.GetPointerPosInObject(part, axis == 1);
}
void TSimMainUnitLinks::ClickObject(TObj& part, std::int32_t mode, TObj* sender) {
    engine_.ClickObject(part, mode, sender, nullptr);
}
TObj* TSimMainUnitLinks::ResolvePointerTarget(TObj* shown, TObj* hit) {
    return engine_.FindPointerTarget(shown, hit);
}

namespace {

// Board-view points arrive as doubles from the window and as whole pixels to the engine.
std::int32_t Pixel(double v) { return static_cast<std::int32_t>(std::floor(std::clamp(v, -2e9, 2e9))); }

// The cursor follows the mouse; pen and finger contacts leave it alone.
void* CursorOwner(TTouchData* contact) { return contact ? nullptr : &SimMainUnits(); }

}  // namespace

// Pixel rounds down, not towards zero, so 12.7 becomes 12 and -0.5 becomes -1, which keeps pixels
// evenly wide across the origin. Its clamp to two thousand million either way keeps the cast
// within 32 bits. A null contact stands for the mouse, the one case that passes a cursor owner.
void TSimMainUnitLinks::RunMouseMove(double x, double y, TObj* part, TObj* shown, std::int16_t zone,
                                     double viewScaleX, double viewScaleY, TTouchData* contact) {
    engine_.RunMouseMove(Pixel(x), Pixel(y), part, shown, CursorOwner(contact), zone, viewScaleX, viewScaleY,
                         contact);
}
void TSimMainUnitLinks::RunMouseDown(double x, double y, TObj* part, TObj* shown, std::int16_t zone,
                                     std::int32_t button, double viewScaleX, double viewScaleY,
                                     TTouchData* contact) {
    engine_.RunMouseDown(Pixel(x), Pixel(y), part, shown, zone, button, viewScaleX, viewScaleY, contact);
}
void TSimMainUnitLinks::RunMouseDrag(double x, double y) { engine_.DragObject(Pixel(x), Pixel(y), nullptr); }
// The engine takes shown before pressed, the reverse of this interface. Both are TObj pointers, so
// the compiler would not notice a mix-up. The hit and under parts are not used.
void TSimMainUnitLinks::RunMouseUp(double x, double y, TObj* pressed, TObj* shown, TObj* /*hit*/,
                                   TObj* /*under*/, bool moved, std::int32_t button, TTouchData* contact) {
    engine_.RunMouseUp(Pixel(x), Pixel(y), shown, pressed, moved, button, contact);
}
void TSimMainUnitLinks::RunPointerUpdate(double x, double y, TObj* part, TObj* shown, double viewScaleX,
                                         double viewScaleY) {
    engine_.TrackPointer(Pixel(x), Pixel(y), part, shown, nullptr, viewScaleX, viewScaleY, nullptr);
}
std::string TSimMainUnitLinks::PointerInfoText() { return platform::Utf16ToUtf8(engine_.PartInfoText); }
// The coordinates are already whole pixels here, so they skip the rounding that the other pointer
// calls need.
void TSimMainUnitLinks::DragObject(std::int32_t x, std::int32_t y, TTouchData& contact) {
    engine_.DragObject(x, y, &contact);
}

}  // namespace tallisk
