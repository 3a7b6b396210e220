#include "run/RunStartup.h"

#include "parts/Obj.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

TContact TSimMainLinks::CurrentContact() { return SimMainUnits().CurrentContact(); }
double TSimMainLinks::PointerPosInObject(TObj& part, int axis) {
    return SimMainUnits().PointerPosInObject(part, axis);
}
void TSimMainLinks::MakeRoomForError() { SimMainUnits().MakeRoomForError(); }
bool TSimMainLinks::IsRunPaused() { return engine_.Paused; }
void TSimMainLinks::TogglePause() { engine_.TogglePause(); }

void TSimMainLinks::ForgetObj(TObj& part) { engine_.ForgetRunPart(part); }
TObj* TSimMainLinks::FocusPart() { return engine_.SelectedPart; }
void TSimMainLinks::SelectRunObject(TObj* part) { SimMainUnits().SelectRunObject(part); }
void TSimMainLinks::DeactivateObjectTree(TObj& part) { SimMainUnits().DeactivateObjectTree(part); }
void TSimMainLinks::DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) {
    engine_.DeferObjectDelete(std::move(part), sender);
}
bool TSimMainLinks::IsDeferredDelete(const TObj& part) { return engine_.IsDeferredDelete(part); }
TObj* TSimMainLinks::DraggedPart() { return engine_.PortDragPart; }
void TSimMainLinks::AddRelinkedPart(TObj& part) {
    for (TObj* known : engine_.RelinkedParts)
        if (known == &part) return;
    engine_.RelinkedParts.push_back(&part);
}
void TSimMainLinks::AddChangedValue(TValData& value) { engine_.AddChangedValue(value); }
void TSimMainLinks::RemoveChangedValue(TValData& value) { engine_.RemoveChangedValue(value); }
void TSimMainLinks::RemoveChangedValueBySearch(TValData& value) { engine_.DropChangedValue(value); }

TObj* TSimMainLinks::CurrentRoot() { return engine_.Root; }
void TSimMainLinks::OnReferrerInserted(std::int32_t index, std::int32_t id) {
    engine_.InsertEventTriple(index, id);
}
void TSimMainLinks::OnReferrerRemoved(std::int32_t index) { engine_.RemoveEventTriple(index); }

void TSimMainLinks::StartAnimation(TObj& part, std::int32_t count, std::int32_t waitMs, TObj* sender) {
    SimMainUnits().StartAnimation(part, count, waitMs, sender);
}
void TSimMainLinks::StopAnimation(TObj& part, TObj* sender) { SimMainUnits().StopAnimation(part, sender); }
void TSimMainLinks::GotoPage(TObj& part, double target) { SimMainUnits().GotoPage(part, target); }
void TSimMainLinks::StopGotoPage(TObj& part) { SimMainUnits().StopGotoPage(part); }
void TSimMainLinks::DeferRecompile(TObj& part, TObj* caller) { engine_.DeferRecompile(part, caller); }
void TSimMainLinks::DeferRecordReload(TObj& part, TObj* caller) { engine_.DeferRecordReload(part, caller); }
void TSimMainLinks::CardCommand(TObj& part, const std::string& text, TObj* caller) {
    SimMainUnits().CardCommand(part, text, caller);
}

}  // namespace tallisk
