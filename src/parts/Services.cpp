/*
 * Gives the rest of the program one access point per service interface. A getter and its setter
 * meet in the same slot, chosen by the interface type alone, so callers reach an implementation
 * without knowing its class. IsUserSender is itself such a caller, asking whichever change hub is
 * installed at that moment.
 */
#include "parts/Services.h"

#include "parts/Obj.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

// Defined here because destroying a TObj needs its full type, which the header only
// forward-declares. The part is gone when this returns, so callers must not touch it afterwards.
void TSimMainServicesNone::DeferObjectDelete(std::unique_ptr<TObj> part, TObj* /*sender*/) { part.reset(); }

TProgServices& ProgServices() { return SlotOf<TProgServices>().Get(); }
TMachineServices& MachineServices() { return SlotOf<TMachineServices>().Get(); }
TSimMainServices& SimMainServices() { return SlotOf<TSimMainServices>().Get(); }
TMainWindowServices& MainWindowServices() { return SlotOf<TMainWindowServices>().Get(); }
TDrawingModuleServices& DrawingModuleServices() { return SlotOf<TDrawingModuleServices>().Get(); }
TPageListServices& PageListServices() { return SlotOf<TPageListServices>().Get(); }
TNetServices& NetServices() { return SlotOf<TNetServices>().Get(); }
TChangeHub& ChangeHub() { return SlotOf<TChangeHub>().Get(); }
TWindowModeServices& WindowModeServices() { return SlotOf<TWindowModeServices>().Get(); }
TRemoteControl& RemoteControl() { return SlotOf<TRemoteControl>().Get(); }
TBoardRecordingServices& BoardRecording() { return SlotOf<TBoardRecordingServices>().Get(); }

// Replaces the previous pointer; later getter calls see the new one.
void SetProgServices(TProgServices* services) { SlotOf<TProgServices>().installed = services; }
void SetMachineServices(TMachineServices* services) { SlotOf<TMachineServices>().installed = services; }
void SetSimMainServices(TSimMainServices* services) { SlotOf<TSimMainServices>().installed = services; }
void SetMainWindowServices(TMainWindowServices* services) {
    SlotOf<TMainWindowServices>().installed = services;
}
void SetDrawingModuleServices(TDrawingModuleServices* services) {
    SlotOf<TDrawingModuleServices>().installed = services;
}
void SetPageListServices(TPageListServices* services) { SlotOf<TPageListServices>().installed = services; }
void SetNetServices(TNetServices* services) { SlotOf<TNetServices>().installed = services; }
void SetChangeHub(TChangeHub* hub) { SlotOf<TChangeHub>().installed = hub; }

// A null sender returns true without consulting the hub. With the quiet hub, Exists() is false, so
// any non-null sender gives false.
bool IsUserSender(const TObj* sender) {
    return sender == nullptr || (ChangeHub().Exists() && sender == ChangeHub().UndoPart());
}

}  // namespace tallisk
