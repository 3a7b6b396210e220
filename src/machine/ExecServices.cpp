#include "machine/ExecServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

TRunShared& RunShared() {
    static TRunShared shared;
    return shared;
}

TMachineRunEngine& MachineRunEngine() { return SlotOf<TMachineRunEngine>().Get(); }
TMachineInfoWindow& MachineInfoWindow() { return SlotOf<TMachineInfoWindow>().Get(); }
TMachineKinds& MachineKinds() { return SlotOf<TMachineKinds>().Get(); }
TMachineConnectorFlow& MachineConnectorFlow() { return SlotOf<TMachineConnectorFlow>().Get(); }

void SetMachineRunEngine(TMachineRunEngine* s) { SlotOf<TMachineRunEngine>().installed = s; }
void SetMachineInfoWindow(TMachineInfoWindow* s) { SlotOf<TMachineInfoWindow>().installed = s; }
void SetMachineKinds(TMachineKinds* s) { SlotOf<TMachineKinds>().installed = s; }
void SetMachineConnectorFlow(TMachineConnectorFlow* s) { SlotOf<TMachineConnectorFlow>().installed = s; }

}  // namespace tallisk
