#include "mainwindow/ProgramStartup.h"

#include "container/File.h"
#include "expr/Prog.h"
#include "imaging/Animeffect.h"
#include "imaging/Cursor.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "machine/MachineStartup.h"
#include "run/RunStartup.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"
#include "tables/TablesStartup.h"

namespace tallisk {

namespace {

// What image parts ask of the run engine: animations of imported pictures and the run's step count.
class TRunImageKindServices : public TImageKindServices {
public:
    void StartAnimation(TObj& part) override { SimMainUnits().StartAnimation(part, -1, -1, &part); }
    std::optional<std::int32_t> RunTickCount() override {
        if (!SimMainF) return std::nullopt;
        return static_cast<std::int32_t>(SimMainF->SimTime);
    }
};

}  // namespace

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
    tables_ = StartTables();
    imageKind_ = std::make_unique<TRunImageKindServices>();
    SetImageKindServices(imageKind_.get());
    cursorDM_ = std::make_unique<TCursorDM>();
    ready_ = true;
}

TProgramStartup::~TProgramStartup() {
    cursorDM_.reset();
    SetImageKindServices(nullptr);
    imageKind_.reset();
    tables_.reset();
    run_.reset();
    exec_.reset();
    prog_.reset();
    animEffect_.reset();
    fileM_.reset();
}

}  // namespace tallisk
