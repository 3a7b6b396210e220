// Page kinds: what a page shows behind the board (nothing, the desktop, a linked presentation, the
// camera), freezing that into a snapshot part, and passing page steps on to the linked program.
#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "imaging/Image.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PageSnapshots.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/DesktopWindows.h"

namespace tallisk {

namespace {

TQzExeDM* ToolsEngine() { return DrawingToolsOn ? QzExeDM : nullptr; }

bool SharingClient() { return NetServices().Exists() && NetServices().IsClientConnected(); }

}  // namespace

std::int32_t TMainForRunF::RemovePageSnapshots(std::int32_t page, bool remove) {
    TObj* root = BoardRoot();
    return root ? tallisk::RemovePageSnapshots(*root, page, remove) : 0;
}

void TMainForRunF::MakePageSnapshot(std::int32_t page, TObj* target) {
    TObj* root = BoardRoot();
    if (!root) return;
    if (page == -1 || page == -2) page = root->CurPage;
    if (page < 0 || page >= root->PageCount()) return;
    if (!target) target = root;
    const std::int32_t kind = root->GetPageKind(page);
    if (page == root->CurPage) shownPageKind_ = kind;
    if (kind == kPageNormal || pageSnapshotsSuppressed_) return;
    const bool overlay = OverlayModeOn();
    const bool desktop = (kind == kPageTransparent && overlay) ||
                         (kind == kPageLinkedProgram && overlay && link_.LinkMode != 0);
    // The camera's picture lies on the board as a part of its own; only the screen behind freezes.
    if (!desktop) return;
    if (target == root && tallisk::RemovePageSnapshots(*root, page, false) != 0) return;
    CaptureBehindOverlay(-1, true);
    TSnapshotSource source;
    source.Desktop = desktopImage_.get();
    if (MakePageSnapshotPart(*root, page, *target, source)) {
        if (page == root->CurPage) captureBand_ = -2;
        TObj::SetDirtyFlags(*root, root->DirtyFlags | DirtyAll);
        view_.RebuildDisplayList();
    }
}

bool TMainForRunF::SuppressPageSnapshots(bool on) {
    const bool was = pageSnapshotsSuppressed_;
    pageSnapshotsSuppressed_ = on;
    return was;
}

void TMainForRunF::ClearPageImage() {
    TObj* root = BoardRoot();
    if (!root || !root->KindData) return;
    const std::int32_t page = root->CurPage;
    std::unique_ptr<TImg> image = root->KindData->ReadPageImage(page, root->Width, root->Height);
    if (!image || !image->HasBuffer()) image = std::make_unique<TImg>(root->Width, root->Height);
    if (!image->HasBuffer()) return;
    const TImg kept(*image);
    image->Fill(0);
    root->KindData->SetPageImage(page, *image, nullptr);
    // The old picture goes with the change, so that the clearing can be undone.
    ChangeHub().NotifyObjImageChanged(*root, *image, page, nullptr, &kept);
    TObj::SetDirtyFlags(*root, root->DirtyFlags | DirtyAll);
}

void TMainForRunF::SwitchPageKind(std::int32_t kind, bool keep, const std::string& linkFile) {
    TObj* root = BoardRoot();
    if (!root || kind < kPageNormal || kind > kPageCamera) return;
    TQzExeDM* engine = ToolsEngine();
    const auto newPageAfter = [&] {
        if (!engine) return;
        engine->InsertBoardPage(root, false, true);
        RemovePageSnapshots(-1, true);
        if (kind != root->GetPageKind(root->CurPage)) ClearPageImage();
    };
    if (!keep) {
        TObj::SetDirtyFlags(*root, root->DirtyFlags | DirtyAll);
    } else {
        MakePageSnapshot(-1, root);
        if (kind != kPageLinkedProgram) newPageAfter();
    }
    switch (kind) {
        case kPageNormal:
            SetOverlayMode(false);
            break;
        case kPageTransparent:
            if (link_.LinkMode == 1) link_.ShowLinkedApp(false);
            if (engine && engine->IsZoomed()) engine->ResetZoom();
            if (engine && OverlayModeOn() && root->GetPageKind(root->CurPage) == kPageLinkedProgram &&
                engine->ButtonsShown) {
                // The overlay still shows the linked program's page under the buttons: one update
                // without them redraws it; what could not be drawn yet goes with a fresh overlay.
                engine->ShowToolButtons(false, true);
                view_.RunUpdateCycle();
                engine->ShowToolButtons(true, true);
                if (engine->RenderRequested) SetOverlayMode(false);
            }
            // Without a compositor the page stays as it was: it could show nothing behind it.
            if (!SetOverlayMode(true)) return;
            break;
        case kPageLinkedProgram: {
            std::int32_t page = root->CurPage;
            if (!linkFile.empty()) {
                link_.OpenPresentationLink(linkFile);
                if (linkFile == "*") page = -1;
            }
            if (BoardRunning && keep && root->CurPage == page) newPageAfter();
            if (link_.LinkMode == 1) {
                if (!SetOverlayMode(true)) return;
                link_.ShowLinkedApp(true);
                if (engine && engine->IsZoomed()) engine->ResetZoom();
                if (view_.ShownPart) TObj::SetDirtyFlags(*view_.ShownPart, view_.ShownPart->DirtyFlags | DirtyAll);
            }
            break;
        }
        case kPageCamera:
            WindowMediaServices().CreateCameraPart(*root);
            break;
        default:
            break;
    }
    root->SetPageKind(kind);
    captureBand_ = -1;
    if (engine) engine->LayoutToolButtons();
    // A framed window is an ordinary one in front of the others, unless kept on top; a borderless
    // one stays over them.
    KeepOnTop(!Bordered() || windowMode_ == kWindowOnTop);
}

void TMainForRunF::ForwardPageStep() {
    TObj* root = BoardRoot();
    if (!root) return;
    const std::int32_t kind = root->GetPageKind(root->CurPage);
    if (kind == kPageNormal || RemovePageSnapshots(-1, false) != 0) return;
    if (kind == kPageCamera) {
        WindowMediaServices().CreateCameraPart(*root);
        return;
    }
    if (!OverlayModeOn()) return;
    // The linked program turns its page with the board: one Page Down, to its window only.
    if ((kind == kPageLinkedProgram || kind == kPageTransparent) && link_.LinkMode == 1) {
        const std::int32_t running = BoardRunning;
        BoardRunning = 0;
        link_.PageDownLinkedWindow();
        BoardRunning = running;
    }
    if (kind == kPageLinkedProgram) {
        if (TQzExeDM* engine = ToolsEngine()) engine->ResetZoom();
    }
}

void TMainForRunF::StartPageKind(TObj& root) {
    const bool overlayAsked = view_.OverlayMode;
    view_.OverlayMode = false;
    if (!DrawingToolsOn || RuntimeOnlyBoard) {
        if (overlayAsked) SetOverlayMode(true);
        return;
    }
    const std::int32_t kind = root.GetPageKind(root.CurPage);
    if (kind == kPageNormal || RemovePageSnapshots(-1, false) != 0) return;
    if (kind == kPageTransparent && Bordered() && !overlayAsked) return;
    SwitchPageKind(kind, false);
}

void TMainForRunF::OpenStartPresentation(const std::string& path) {
    BeginProgress("ファイルを開いています", false);
    UpdateProgress("ファイルを開いています", -25);
    SwitchPageKind(kPageLinkedProgram, false, path);
    BeginProgress("", false);
    presentationOpened_ = true;
    if (link_.LinkMode > 0 && isVisible()) BringToFront();
}

TObj* TMainForRunF::PageBackgroundPart(std::int32_t page) {
    // A board joined to a server shows the server's picture behind its pages; otherwise a camera
    // page shows the camera part made for the board's capture pages.
    if (SharingClient()) return NetServices().SharedScreenPart();
    const TObj* root = BoardRoot();
    if (!root || root->GetPageKind(page) != kPageCamera) return nullptr;
    return WindowMediaServices().CameraPagePart(*root);
}

bool TMainForRunF::FramesPageBackground(const TObj& part) {
    const TObj* root = BoardRoot();
    if (!root || SharingClient() || &part != WindowMediaServices().CameraPagePart(*root)) return false;
    return BoardMediaServices().CameraCaptureLive();
}

bool TMainForRunF::ShowsScreenBehind() {
    const TObj* root = BoardRoot();
    if (!OverlayModeOn() || !root) return false;
    const std::int32_t kind = root->GetPageKind(root->CurPage);
    return kind == kPageTransparent || (kind == kPageLinkedProgram && link_.LinkMode == 1);
}

bool TMainForRunF::LinkedProgramShown(std::int32_t page) {
    TObj* root = BoardRoot();
    if (!root || !OverlayModeOn() || link_.LinkMode < 1 || SharingClient()) return false;
    if (page < 0) page = root->CurPage;
    return root->GetPageKind(page) == kPageLinkedProgram;
}

bool TMainForRunF::IsDesktopPageShown(std::int32_t page) {
    const TQzExeDM* engine = ToolsEngine();
    TObj* root = BoardRoot();
    if (!engine || !engine->ViewImage || !root) return false;
    if (page < 0) page = root->CurPage;
    shownPageKind_ = root->GetPageKind(page);
    if (SharingClient()) return shownPageKind_ == kPageTransparent;
    return shownPageKind_ == kPageTransparent && OverlayModeOn() && windowMode_ == kWindowFullScreen;
}

}  // namespace tallisk
