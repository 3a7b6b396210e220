#include "mainwindow/ProgramStartup.h"

#include "container/File.h"
#include "expr/Prog.h"
#include "imaging/Animeffect.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "machine/MachineStartup.h"
#include "run/RunStartup.h"

namespace tallisk {

TProgramStartup::TProgramStartup() {
    fileM_ = std::make_unique<TFileM>();
    if (fileM_->MemoryTooLow()) return;
    animEffect_ = std::make_unique<TAnimEffectDM>();
    prog_ = std::make_unique<TProgF>();
    exec_ = std::make_unique<TExecDM>();
    StartMachineHandlers();
    RegisterImageKind();
    RegisterTextKind();
    run_ = StartRunEngine();
    ready_ = true;
}

TProgramStartup::~TProgramStartup() {
    run_.reset();
    exec_.reset();
    prog_.reset();
    animEffect_.reset();
    fileM_.reset();
}

}  // namespace tallisk
