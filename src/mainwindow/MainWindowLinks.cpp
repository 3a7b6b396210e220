/*
 * Connects the rest of the program to the main window through service interfaces. One stateless
 * object implements the general ones and passes calls on to the window's view, keys, pointer or
 * engine, reading the global window pointer at each call that needs it; without a window such a
 * call does nothing or returns an empty answer. The installation object owns this link and its
 * sibling links, registers them under their interfaces, and for its own lifetime holds the hook
 * that frees caches when an image allocation fails.
 */
#include "mainwindow/MainWindowLinks.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

#include "board/QzExe.h"
#include "container/PFile.h"
#include "dialogs/BoardKeys.h"
#include "expr/CompilerServices.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "machine/BoardCommandServices.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/FormLinks.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QtKeys.h"
#include "mainwindow/QzExeLink.h"
#include "mainwindow/RunWindowLinks.h"
#include "parts/Obj.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"
#include "tables/TableServices.h"

namespace tallisk {

namespace {

// The compiler's request for a text part that a script names among a part's children.
constexpr std::int32_t kCreateNamedTextPart = 82;

// The command queue carries its part arguments as integers, so a queued command holds a bare
// address and does not itself keep the part alive.
std::intptr_t PartArgument(TObj* part) { return reinterpret_cast<std::intptr_t>(part); }

}  // namespace

// Has no fields, so it can be created and registered before there is a window. An override that
// uses the window must test the pointer itself, as nothing here guarantees that it is set.
class TMainWindowLinks final : public TMainWindowServices,
                               public TRenderWindowServices,
                               public TCommandMainWindow,
                               public TProgramWriterServices,
                               public TPrintKeyHost,
                               public TDialogKeyHost,
                               public TMainWindowCommands,
                               public TCompilerMainWindow,
                               public TStrokeEndServices {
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
    // Reads the same cell that ApplyPageOptions fills from the start options; -1 tells the caller
    // that there is no window to ask.
    std::int32_t CaptionSpeed() override { return MainForRunF ? MainForRunF->Keys().SpeedCell : -1; }
    // Writes the cell alone: unlike ApplyPageOptions, it neither sets the run engine's speed nor
    // notifies the change hub, so a caller that needs those must do them itself.
    void SetCaptionSpeed(std::int32_t percent) override {
        if (MainForRunF) MainForRunF->Keys().SpeedCell = percent;
    }
    void UpdateBoardIfRunning() override {
        if (MainForRunF) MainForRunF->UpdateBoardIfRunning();
    }
    // --- program writer: the running program and the open board's container ---
    std::string RunningProgramPath() override { return platform::ProgramFilePath(); }
    std::string ProgramFolder() override { return platform::ProgramFolder(); }
    // Null means either no open board or a board without a container. The pointer is borrowed from
    // the board and must not be kept beyond it.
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
    void RepaintChildForms() override {
        if (!MainForRunF) return;
        // findChildren goes through the whole widget tree, so isWindow picks out the separate
        // forms from the controls inside them. update only schedules a repaint, which Qt does
        // later from its event loop.
        for (QWidget* child : MainForRunF->findChildren<QWidget*>())
            if (child->isWindow() && child->isVisible()) child->update();
    }
    // qApp is null while no application object exists, which counts as no session ending.
    bool SessionEnding() override { return qApp && qApp->isSavingSession(); }
    // With a window, x and y are filled even when the result is false: for a client area starting
    // at screen position (100, 50), a cursor at (90, 60) gives -10 and 10, and false. Without a
    // window they stay untouched.
    bool CursorInClient(std::int32_t& x, std::int32_t& y) override {
        if (!MainForRunF) return false;
        const QPoint at = MainForRunF->mapFromGlobal(QCursor::pos());
        x = at.x();
        y = at.y();
        return MainForRunF->rect().contains(at);
    }
    TObj* PartAtPoint(double x, double y, bool textAndTablesOnly) override {
        // The namespace qualifier is needed: inside the class the plain name would find this
        // member instead of the free function that searches the display list.
        return MainForRunF ? tallisk::PartAtPoint(MainForRunF->View().Display, x, y, textAndTablesOnly)
                           : nullptr;
    }

    // --- renderer ---
    void FormResize() override {
        if (MainForRunF) MainForRunF->FormResize();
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
    // Sends the window through Qt's normal close event, which a handler can refuse, so a caller
    // cannot take the window as closed on return.
    void CloseMainWindow() override {
        if (MainForRunF) MainForRunF->close();
    }

    // --- the command queue: scripts' part messages and tool buttons, the compiler's missing text
    // parts, all carried out later on the main thread ---
    void PostTextCommand(TObj* part, TObj* second, const std::string& text, std::int32_t code) override {
        // The queue's code is one byte, so codes must lie within 0 to 255; 300 would arrive as 44.
        // Without a window the command is dropped and the caller is not told.
        if (MainForRunF)
            MainForRunF->View().PostTextCommand(PartArgument(part), PartArgument(second), text,
                                                static_cast<std::uint8_t>(code));
    }
    // The parent fills both part arguments. As this only queues the request, the compiler cannot
    // count on the text part existing when the call returns.
    void RequestReferencedTextPart(TObj& parent, const std::string& name) override {
        PostTextCommand(&parent, &parent, name, kCreateNamedTextPart);
    }

    // --- figures from strokes: the part under a wire's end, the wire itself left out ---
    TObj* PartUnderStrokeEnd(TObj& /*figure*/, TConnector& end, std::int32_t x, std::int32_t y,
                             std::int32_t layerWidth, std::int32_t layerHeight) override {
        // The layer sizes are divisors below, so an empty layer ends the search here with no part
        // found.
        if (!MainForRunF || !QzExeDM || layerWidth <= 0 || layerHeight <= 0) return nullptr;
        const TQzExeDM& engine = *QzExeDM;
        // Tenths of a layer pixel to the unzoomed view, then through the zoom rectangle to the
        // window's view image, as the pen layer places its own strokes.
        const double viewX = 0.1 * x * engine.ViewWidth / layerWidth;
        const double viewY = 0.1 * y * engine.ViewHeight / layerHeight;
        const IntRect& zoom = engine.ViewRect;
        // Example: x = 2000 on a layer 800 wide, with a view 1600 wide, gives viewX = 400; a zoom
        // rectangle from 100 with width 800 then gives (400 - 100) * 1600 / 800 = 600. An empty
        // rectangle leaves the coordinate unzoomed and avoids dividing by zero.
        const double windowX =
            zoom.Width() > 0 ? (viewX - zoom.left) * engine.ViewWidth / zoom.Width() : viewX;
        const double windowY =
            zoom.Height() > 0 ? (viewY - zoom.top) * engine.ViewHeight / zoom.Height() : viewY;
        std::int16_t zone = 0;
        // The view origin is added last, because the hit test works in window coordinates and not
        // in those of the view image. The zone it reports is needed only to make the call and is
        // dropped.
        return tallisk::HitTestParts(MainForRunF->View().Display, MainForRunF->Pointer().HitContext(),
                                     windowX + ViewOriginX, windowY + ViewOriginY, zone, &end, false);
    }

    // --- the message window's keys ---
    void ForwardKeyDown(const QKeyEvent& event) override {
        // The keypad modifier is passed along because Qt reports keypad keys with the same key
        // codes as the main block. A result of 0 means no matching virtual key, and nothing is
        // forwarded.
        std::int32_t key = VirtualKeyOf(event.key(), event.modifiers() & Qt::KeypadModifier);
        if (MainForRunF && key != 0) MainForRunF->Keys().ForwardKeyDown(key, false, KeyShiftOf(event));
    }
    void ForwardKeyPress(const QKeyEvent& event) override {
        // Keys that type no character give 0 and stop here; they reach the window through the
        // key-down path only.
        std::int32_t character = TypedCharacterOf(event);
        if (MainForRunF && character != 0) MainForRunF->Keys().ForwardKeyPress(character, false);
    }

    // --- the board's dialogs' keys: marked as coming from another window ---
    void ForwardDialogKeyDown(const QKeyEvent& event, bool onlyOwn) override {
        std::int32_t key = VirtualKeyOf(event.key(), event.modifiers() & Qt::KeypadModifier);
        // Differs from the message window's path only in handing on the caller's onlyOwn, where
        // that one passes false.
        if (MainForRunF && key != 0) MainForRunF->Keys().ForwardKeyDown(key, onlyOwn, KeyShiftOf(event));
    }
    void ForwardDialogKeyPress(const QKeyEvent& event, bool onlyOwn) override {
        std::int32_t character = TypedCharacterOf(event);
        if (MainForRunF && character != 0) MainForRunF->Keys().ForwardKeyPress(character, onlyOwn);
    }
};

// An image allocation failed: the pen layers and the cached file blocks of the run's board and of
// the open board are given back before the one retry.  Allocates no image.
void ReleaseWindowImageCaches() {
    DrawingModuleServices().DropLayerCaches(false);
    // The run's root may be a part inside a board, so its own Root is followed to reach the part
    // that holds the container.
    TObj* running = SimMainF && SimMainF->Root ? SimMainF->Root->Root : nullptr;
    if (running && running->PFile) running->PFile->FlushCache();
    TObj* open = MainForRunF ? MainForRunF->BoardRoot() : nullptr;
    // When the run uses the open board, its container was flushed just above; the comparison
    // avoids doing it twice.
    if (open && open != running && open->PFile) open->PFile->FlushCache();
}

// Setting the hook returns the one it replaces, so the last initialiser both makes the new hook
// active and keeps the old one for the destructor.
TMainWindowInstallation::TMainWindowInstallation()
    : links_(std::make_unique<TMainWindowLinks>()),
      board_(std::make_unique<TBoardWindowLinks>()),
      run_(std::make_unique<TRunWindowLinks>()),
      runPointer_(std::make_unique<TRunEnginePointerLinks>()),
      forms_(std::make_unique<TMainWindowForms>()),
      modes_(std::make_unique<TWindowModesLink>()),
      previousReleaseHook_(SetReleaseImageCaches(ReleaseWindowImageCaches)) {}

// Puts the earlier hook back. Installations that overlap must therefore end in reverse order, or
// an outdated hook would become active again.
TMainWindowInstallation::~TMainWindowInstallation() {
    SetReleaseImageCaches(std::move(previousReleaseHook_));
}

// Deriving a link class from an interface does not register it: each interface needs its own line
// here. The objects stay owned by this installation, so it has to outlive the use of the services.
// Interfaces given the same object share whatever state it holds.
void TMainWindowInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TMainWindowServices>(*links_);
    services.Install<TRenderWindowServices>(*links_);
    services.Install<TCommandMainWindow>(*links_);
    services.Install<TProgramWriterServices>(*links_);
    services.Install<TPrintKeyHost>(*links_);
    services.Install<TDialogKeyHost>(*links_);
    services.Install<TMainWindowCommands>(*links_);
    services.Install<TCompilerMainWindow>(*links_);
    services.Install<TStrokeEndServices>(*links_);
    services.Install<TTableWindowServices>(*run_);
    services.Install<TBoardWindowServices>(*board_);
    services.Install<TSelectionFrameServices>(*board_);
    services.Install<TRunMainWindow>(*run_);
    services.Install<TWindowRunEngine>(*runPointer_);
    services.Install<FormServices>(*forms_);
    services.Install<TBoardWindowModes>(*modes_);
    services.Install<TWindowModeCommands>(*modes_);
    services.Install<TWindowModeServices>(*modes_);
    services.Install<TPageKindServices>(*modes_);
    services.Install<TRecordingPageSnapshots>(*modes_);
    services.Install<TPresentationLink>(*modes_);
}

}  // namespace tallisk
