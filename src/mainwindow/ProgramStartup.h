#pragma once
#include <memory>

namespace tallisk {

class TFileM;
class TAnimEffectDM;
class TProgF;
class TExecDM;
class TRunEngineInstallation;
class TTablesInstallation;
class TImageKindServices;
class TCursorDM;

// The program's engines, made in their start-up order and destroyed in reverse: the block cache,
// the transition engine, the compiler, the script machine with its handlers, the part kinds and
// the run engine.  Made once by main() after the user-interface services are installed.
class TProgramStartup {
public:
    TProgramStartup();
    ~TProgramStartup();
    TProgramStartup(const TProgramStartup&) = delete;
    TProgramStartup& operator=(const TProgramStartup&) = delete;

    // False when the machine has too little memory to run; the error box has been shown.
    bool Ready() const { return ready_; }

private:
    std::unique_ptr<TFileM> fileM_;
    std::unique_ptr<TAnimEffectDM> animEffect_;
    std::unique_ptr<TProgF> prog_;
    std::unique_ptr<TExecDM> exec_;
    std::unique_ptr<TRunEngineInstallation> run_;
    std::unique_ptr<TTablesInstallation> tables_;
    std::unique_ptr<TImageKindServices> imageKind_;
    std::unique_ptr<TCursorDM> cursorDM_;
    bool ready_ = false;
};

}  // namespace tallisk
