#include "machine/ExecServices.h"

namespace tallisk {

namespace {

template <class T>
struct Slot {
    T fallback;
    T* installed = nullptr;
    T& Get() { return installed ? *installed : fallback; }
};

template <class T>
Slot<T>& SlotOf() {
    static Slot<T> slot;
    return slot;
}

}  // namespace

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
