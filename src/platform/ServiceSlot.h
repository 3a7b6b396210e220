#pragma once

namespace tallisk::platform {

// The implementation of a service interface in force: what a higher folder installed, else a
// do-nothing default instance.  One slot per interface type, made on first use.
template <class T>
struct ServiceSlot {
    T fallback;
    T* installed = nullptr;
    T& Get() { return installed ? *installed : fallback; }
};

template <class T>
ServiceSlot<T>& SlotOf() {
    static ServiceSlot<T> slot;
    return slot;
}

}  // namespace tallisk::platform
