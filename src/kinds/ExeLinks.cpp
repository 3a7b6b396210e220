/*
 * Connects execution parts with the compiler, the run engine and the script machine through one
 * object that implements all four service interfaces. Calls about a part are passed to its
 * execution data and do nothing for other kinds, except that image parts also release their pixel
 * cache. Calls in the other direction go to the global run engine and file objects, with a
 * fallback while these do not exist.
 */
#include "kinds/ExeLinks.h"

#include "container/File.h"
#include "expr/CompilerServices.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Null for a part of another kind and for an execution part without data, so each caller tests the
// result before using it.
TExeObjData* ExeData(TObj& part) {
    return part.Kind == KindExe ? dynamic_cast<TExeObjData*>(part.KindData.get()) : nullptr;
}

}  // namespace

class TExeKindLinks final : public TCompilerKinds,
                            public TRunKinds,
                            public TMachineKinds,
                            public TExeRunServices {
public:
    // What the compiler, the run engine and the script machine ask of execution parts.
    void UpdateExeMode(TObj& part) override {
        if (TExeObjData* data = ExeData(part)) data->UpdateMode();
    }
    void StopExeDevice(TObj& part) override {
        if (TExeObjData* data = ExeData(part)) data->StopDevice();
    }
    // For an execution part this discards the working image without storing it; for an image part
    // only the pixel cache goes.
    void FreeRunPicture(TObj& part) override {
        if (TExeObjData* data = ExeData(part)) {
            data->DropImageCache();
        } else if (IsImageKind(part.Kind) && part.KindData) {
            part.KindData->DropPixelCache();
        }
    }
    void SendTextToDevice(TObj& part, std::int32_t id) override {
        if (TExeObjData* data = ExeData(part)) data->SendTextToDevice(id);
    }

    // What execution parts ask of the run engine and the block cache.
    std::optional<std::uint32_t> SimTime() override {
        if (!SimMainF) return std::nullopt;
        return SimMainF->SimTime;
    }
    std::int32_t ExecRunMemo() override { return SimMainF ? SimMainF->ExecRunMemo : 0; }
    void SetExecRunMemo(std::int32_t value) override {
        if (SimMainF) SimMainF->ExecRunMemo = value;
    }
    // Without a file object the request is dropped silently.
    void QueueLaunch(const std::string& file, const std::string& parameters, TLaunchHow how) override {
        if (FileM) FileM->QueueLaunch(file, parameters, how);
    }
};

// The constructor and destructor are defined here because the header only declares TExeKindLinks,
// and unique_ptr needs the full type to delete it.
TExeKindInstallation::TExeKindInstallation() : links_(std::make_unique<TExeKindLinks>()) {}

TExeKindInstallation::~TExeKindInstallation() = default;

void TExeKindInstallation::InstallInto(platform::ServiceInstallations& services) {
    // The same object is registered once under each interface.
    services.Install<TCompilerKinds>(*links_);
    services.Install<TRunKinds>(*links_);
    services.Install<TMachineKinds>(*links_);
    services.Install<TExeRunServices>(*links_);
}

}  // namespace tallisk
