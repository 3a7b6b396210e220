#pragma once
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace tallisk::platform {

// A service interface declares its methods pure and names its quiet answer, a separate class
// beside it that does nothing and answers "none":
//
//     class TFooNone;
//     class TFoo {
//     public:
//         using None = TFooNone;
//         virtual ~TFoo() = default;
//         virtual void Bar() = 0;
//     };
//     class TFooNone : public TFoo { public: void Bar() override {} };
//
// The quiet answer is only the slot's fallback and the base of tests' neighbours: the program
// installs a real implementation, or the explicit "not available" one of the main window, for
// every slot it uses.  The start-up completeness check reads the list below to prove it.
template <class T>
struct QuietAnswerOf {
    using type = typename T::None;
};

// Every slot of the code the program is built from, listed when the program is loaded (not when
// a slot is first used), with whether an implementation is installed in it now.
struct SlotRecord {
    const char* typeName;  // the interface's type name as the compiler gives it
    bool (*installed)();
};
std::vector<SlotRecord>& SlotRecords();
bool ListSlot(const char* typeName, bool (*installed)());
// The interface's name as written in the source.
std::string SlotName(const SlotRecord& record);

// The implementation of a service interface in force: what a higher folder installed, else the
// interface's quiet answer.  One slot per interface type, made on first use.
template <class T>
struct ServiceSlot {
    typename QuietAnswerOf<T>::type fallback;
    T* installed = nullptr;
    T& Get() { return installed ? *installed : fallback; }
};

template <class T>
ServiceSlot<T>& SlotOf();

template <class T>
struct SlotListing {
    static bool Installed() { return SlotOf<T>().installed != nullptr; }
    static inline const bool listed = ListSlot(typeid(T).name(), &Installed);
};

template <class T>
ServiceSlot<T>& SlotOf() {
    static_assert(std::is_abstract_v<T>, "a service interface declares its methods pure");
    static_assert(std::is_base_of_v<T, typename QuietAnswerOf<T>::type>,
                  "an interface's quiet answer derives from the interface");
    // Naming the listing here lists the slot at load time in every program that can use it.
    (void)SlotListing<T>::listed;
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
