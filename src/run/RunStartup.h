#pragma once
// Start-up of the run engine: creates the engine (reached through `SimMainF` from then on) and
// installs its services for the folders below it: the changed-value set and contacts of the
// script machine, the deferred operations and run-part services of the part tree, the handler
// lists that follow the compiler, and the deferred recompiles of script commands.
#include <memory>

namespace tallisk {

class TSimMainF;
class TSimMainLinks;

// Owns the engine and its installed services; destroying it removes both, in reverse order.
class TRunEngineInstallation {
public:
    TRunEngineInstallation();
    ~TRunEngineInstallation();
    TRunEngineInstallation(const TRunEngineInstallation&) = delete;
    TRunEngineInstallation& operator=(const TRunEngineInstallation&) = delete;

    TSimMainF& Engine() { return *engine_; }

private:
    std::unique_ptr<TSimMainF> engine_;
    std::unique_ptr<TSimMainLinks> links_;
};

// Call once at start-up, after the user-interface services (the loop timer comes from them), the
// script machine and the compiler exist, and after the other folders installed their compiler,
// operator and connector services (the engine hands on what is theirs to those installed before
// it).  Keep the result until exit; the main window ends a run itself before it goes.
std::unique_ptr<TRunEngineInstallation> StartRunEngine();

}  // namespace tallisk
