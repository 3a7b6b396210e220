#pragma once
#include <type_traits>
#include <vector>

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

// Installs implementations into their slots, in the order asked, and takes them out again in
// reverse order when destroyed.  The interface is always named: one object often implements
// several interfaces.
class ServiceInstallations {
public:
    ServiceInstallations() = default;
    ~ServiceInstallations() { RemoveAll(); }
    ServiceInstallations(const ServiceInstallations&) = delete;
    ServiceInstallations& operator=(const ServiceInstallations&) = delete;

    template <class T>
    void Install(std::type_identity_t<T>& implementation) {
        SlotOf<T>().installed = &implementation;
        removals_.push_back([] { SlotOf<T>().installed = nullptr; });
    }

    // Takes every installed implementation out again, the last installed first.
    void RemoveAll() {
        while (!removals_.empty()) {
            removals_.back()();
            removals_.pop_back();
        }
    }

private:
    std::vector<void (*)()> removals_;
};

}  // namespace tallisk::platform
