#pragma once
// What the program cannot do yet, in one place.  Every service interface whose owner is not built
// yet gets its implementation here: where a person's action reaches it, it tells the user that the
// function is not available (or answers as the greyed-out control of its own road does); it is
// never silent.  When an owner is built, its entries here go.
#include <memory>
#include <string>
#include <vector>

#include "platform/ServiceSlot.h"

namespace tallisk {

// The information box that says a function cannot be used yet, naming it as the user knows it.
void TellNotAvailable(const std::string& function);

class TNotAvailableServices {
public:
    TNotAvailableServices();
    ~TNotAvailableServices();
    TNotAvailableServices(const TNotAvailableServices&) = delete;
    TNotAvailableServices& operator=(const TNotAvailableServices&) = delete;

    // Installs every "not available" implementation into its slot.
    void InstallInto(platform::ServiceInstallations& services);

private:
    struct Implementations;
    std::unique_ptr<Implementations> impl_;
};

}  // namespace tallisk
