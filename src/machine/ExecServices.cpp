/*
 * Keeps one shared run-state object and finds each owner's service through a slot of its own type.
 * The Set functions store the start-up's pointer in that slot, and the getters return whatever the
 * slot's Get answers.
 */
#include "machine/ExecServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

TRunShared& RunShared() {
    // Built on the first call, so callers during static initialisation also find it ready.
    static TRunShared shared;
    return shared;
}

TMachineRunEngine& MachineRunEngine() { return SlotOf<TMachineRunEngine>().Get(); }
TMachineInfoWindow& MachineInfoWindow() { return SlotOf<TMachineInfoWindow>().Get(); }
TMachineTables& MachineTables() { return SlotOf<TMachineTables>().Get(); }
TMachineKinds& MachineKinds() { return SlotOf<TMachineKinds>().Get(); }

void SetMachineRunEngine(TMachineRunEngine* s) { SlotOf<TMachineRunEngine>().installed = s; }
void SetMachineInfoWindow(TMachineInfoWindow* s) { SlotOf<TMachineInfoWindow>().installed = s; }
void SetMachineTables(TMachineTables* s) { SlotOf<TMachineTables>().installed = s; }
void SetMachineKinds(TMachineKinds* s) { SlotOf<TMachineKinds>().installed = s; }

}  // namespace tallisk
