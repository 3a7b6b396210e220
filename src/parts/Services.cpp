#include "parts/Services.h"

#include "parts/Obj.h"

namespace tallisk {

namespace {

template <class T>
struct Slot {
    T fallback;
    T* installed = nullptr;
    T& Get() { return installed ? *installed : fallback; }
};

Slot<TProgServices>& Prog() {
    static Slot<TProgServices> slot;
    return slot;
}
Slot<TMachineServices>& Machine() {
    static Slot<TMachineServices> slot;
    return slot;
}
Slot<TSimMainServices>& SimMain() {
    static Slot<TSimMainServices> slot;
    return slot;
}
Slot<TMainWindowServices>& MainWindow() {
    static Slot<TMainWindowServices> slot;
    return slot;
}
Slot<TBoardToolServices>& BoardTools() {
    static Slot<TBoardToolServices> slot;
    return slot;
}
Slot<TPageListServices>& PageList() {
    static Slot<TPageListServices> slot;
    return slot;
}
Slot<TNetServices>& Net() {
    static Slot<TNetServices> slot;
    return slot;
}
Slot<TChangeHub>& Hub() {
    static Slot<TChangeHub> slot;
    return slot;
}

}  // namespace

void TSimMainServices::DeferObjectDelete(std::unique_ptr<TObj> part, TObj* /*sender*/) { part.reset(); }

TProgServices& ProgServices() { return Prog().Get(); }
TMachineServices& MachineServices() { return Machine().Get(); }
TSimMainServices& SimMainServices() { return SimMain().Get(); }
TMainWindowServices& MainWindowServices() { return MainWindow().Get(); }
TBoardToolServices& BoardToolServices() { return BoardTools().Get(); }
TPageListServices& PageListServices() { return PageList().Get(); }
TNetServices& NetServices() { return Net().Get(); }
TChangeHub& ChangeHub() { return Hub().Get(); }

void SetProgServices(TProgServices* services) { Prog().installed = services; }
void SetMachineServices(TMachineServices* services) { Machine().installed = services; }
void SetSimMainServices(TSimMainServices* services) { SimMain().installed = services; }
void SetMainWindowServices(TMainWindowServices* services) { MainWindow().installed = services; }
void SetBoardToolServices(TBoardToolServices* services) { BoardTools().installed = services; }
void SetPageListServices(TPageListServices* services) { PageList().installed = services; }
void SetNetServices(TNetServices* services) { Net().installed = services; }
void SetChangeHub(TChangeHub* hub) { Hub().installed = hub; }

bool IsUserSender(const TObj* sender) {
    return sender == nullptr || (ChangeHub().Exists() && sender == ChangeHub().UndoPart());
}

}  // namespace tallisk
