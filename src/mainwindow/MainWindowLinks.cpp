#include "mainwindow/MainWindowLinks.h"

#include <QKeyEvent>

#include "container/PFile.h"
#include "imaging/Image.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/FormLinks.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/QtKeys.h"
#include "mainwindow/QzExeLink.h"
#include "mainwindow/RunWindowLinks.h"
#include "parts/Obj.h"
#include "parts/ObjRender.h"
#include "parts/ObjSave.h"
#include "parts/Services.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"

namespace tallisk {

class TMainWindowLinks final : public TMainWindowServices,
                               public TRenderWindowServices,
                               public TCommandMainWindow,
                               public TSaveServices,
                               public TProgramWriterServices,
                               public TPrintKeyHost {
public:
    // --- part tree and run engine ---
    void ForgetPart(TObj* part, TObj* replacement, std::int32_t page, TObj* /*sender*/) override {
        if (MainForRunF) MainForRunF->ForgetPart(part, replacement, page);
    }
    TObj* OpenBoard() override { return MainForRunF ? MainForRunF->BoardRoot() : nullptr; }
    void RefreshCaptionAndMenu() override {
        // The main loop calls this once per pass, after its run tick.
        if (!MainForRunF) return;
        MainForRunF->View().CaptionDirty = true;
        MainForRunF->AfterRunTick();
    }
    std::int32_t CaptionSpeed() override { return MainForRunF ? MainForRunF->Keys().SpeedCell : -1; }
    void SetCaptionSpeed(std::int32_t percent) override {
        if (MainForRunF) MainForRunF->Keys().SpeedCell = percent;
    }
    void UpdateBoardIfRunning() override {
        if (MainForRunF) MainForRunF->UpdateBoardIfRunning();
    }
    // --- program writer: the open board's container ---
    const TPFile* MainBoardContainer() override {
        TObj* board = MainForRunF ? MainForRunF->BoardRoot() : nullptr;
        return board ? board->PFile.get() : nullptr;
    }
    void RequestTitleRefresh() override {
        if (MainForRunF) MainForRunF->View().CaptionDirty = true;
    }
    void CloseBoard() override {
        if (MainForRunF) MainForRunF->CloseBoard();
    }
    void ResetInputState() override {
        if (MainForRunF) MainForRunF->ResetInputState();
    }
    TObj* PartAtPoint(double x, double y, bool textAndTablesOnly) override {
        return MainForRunF ? tallisk::PartAtPoint(MainForRunF->View().Display, x, y, textAndTablesOnly)
                           : nullptr;
    }

    // --- renderer ---
    void FormResize() override {
        if (MainForRunF) MainForRunF->View().FormResize(MainForRunF->width(), MainForRunF->height());
    }
    void ComputeViewTransform() override {
        if (MainForRunF) MainForRunF->View().ComputeViewTransform();
    }

    // --- script commands ---
    TObj* FindPartAboveOrBelow(TObj& part, bool above) override {
        return MainForRunF ? tallisk::FindPartAboveOrBelow(MainForRunF->View().Display, &part, above)
                           : nullptr;
    }
    void ReleaseLeftButton() override {
        if (MainForRunF) MainForRunF->Pointer().ReleaseLeftButton();
    }
    void CloseMainWindow() override {
        if (MainForRunF) MainForRunF->close();
    }

    // --- the message window's keys ---
    void ForwardKeyDown(const QKeyEvent& event) override {
        std::int32_t key = VirtualKeyOf(event.key(), event.modifiers() & Qt::KeypadModifier);
        if (MainForRunF && key != 0) MainForRunF->Keys().ForwardKeyDown(key, false, KeyShiftOf(event));
    }
    void ForwardKeyPress(const QKeyEvent& event) override {
        std::int32_t character = TypedCharacterOf(event);
        if (MainForRunF && character != 0) MainForRunF->Keys().ForwardKeyPress(character, false);
    }
};

// An image allocation failed: the pen layers and the cached file blocks of the run's board and of
// the open board are given back before the one retry.  Allocates no image.
void ReleaseWindowImageCaches() {
    DrawingModuleServices().DropLayerCaches(false);
    TObj* running = SimMainF && SimMainF->Root ? SimMainF->Root->Root : nullptr;
    if (running && running->PFile) running->PFile->FlushCache();
    TObj* open = MainForRunF ? MainForRunF->BoardRoot() : nullptr;
    if (open && open != running && open->PFile) open->PFile->FlushCache();
}

TMainWindowInstallation::TMainWindowInstallation()
    : links_(std::make_unique<TMainWindowLinks>()),
      board_(std::make_unique<TBoardWindowLinks>()),
      run_(std::make_unique<TRunWindowLinks>()),
      runPointer_(std::make_unique<TRunEnginePointerLinks>()),
      forms_(std::make_unique<TMainWindowForms>()),
      previousReleaseHook_(SetReleaseImageCaches(ReleaseWindowImageCaches)) {}

TMainWindowInstallation::~TMainWindowInstallation() {
    SetReleaseImageCaches(std::move(previousReleaseHook_));
}

void TMainWindowInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TMainWindowServices>(*links_);
    services.Install<TRenderWindowServices>(*links_);
    services.Install<TCommandMainWindow>(*links_);
    services.Install<TSaveServices>(*links_);
    services.Install<TProgramWriterServices>(*links_);
    services.Install<TPrintKeyHost>(*links_);
    services.Install<TBoardWindowServices>(*board_);
    services.Install<TRunMainWindow>(*run_);
    services.Install<TWindowRunEngine>(*runPointer_);
    services.Install<FormServices>(*forms_);
}

}  // namespace tallisk
