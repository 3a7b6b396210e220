#include "mainwindow/BoardToolAdapter.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "files/AddOrReplace.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/NotAvailable.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/x11/X11ScreenGrab.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kCopiedStyleFlag = 0x1000000u;

bool IsCameraPart(const TObj& part) {
    return part.Kind == KindExe && part.KindData && part.KindData->InCameraMode();
}

}  // namespace

void TBoardToolAdapter::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TBoardToolCommands>(*this);
    services.Install<TBoardScreenGrab>(*this);
    services.Install<platform::Clipboard>(clipboard_);
    services.Install<TNewPartCommands>(*this);
    TFileM::SetClipboardProbe([] { return platform::CurrentClipboard().HasPasteable(); });
}

std::uint64_t TBoardToolAdapter::WindowNumber() const {
    return MainForRunF ? static_cast<std::uint64_t>(MainForRunF->winId()) : 0;
}

bool TBoardToolAdapter::GrabBehindView(const IntRect& view, TImg& image) {
    if (!MainForRunF || QGuiApplication::platformName() != "xcb") return false;
    const QPoint origin = MainForRunF->mapToGlobal(QPoint(view.left, view.top));
    platform::Bitmap bitmap;
    if (!platform::GrabScreenRect(origin.x(), origin.y(), static_cast<std::int32_t>(view.Width()),
                                  static_cast<std::int32_t>(view.Height()), bitmap))
        return false;
    image.AssignBitmap(bitmap, true);
    return true;
}

void TBoardToolAdapter::ShowPartActionPanel(TObj& /*part*/, std::int32_t /*mode*/) {
    TellNotAvailable("部品の操作パネル");
}

void TBoardToolAdapter::EditLastAddedPart() {
    TObj* part = engine_.LastAddedPart;
    TObj* board = engine_.Board;
    if (!part || !board) return;
    const TObj* up = part;
    while (up && up != board) up = up->Parent;
    if (!up) return;
    const std::uint32_t flags = engine_.TextStyleFlags;
    const IntRect anchor = engine_.PartScreenRect(part, (flags & kCopiedStyleFlag) != 0);
    // A part copied from a style source starts empty: its copied text only carried the look.
    if (flags >= kCopiedStyleFlag && flags <= 0x1FFFFFFu) part->SetText("");
    engine_.TextStyleFlags = 0;
    WindowEditors().EditTextPart(*part, anchor);
    SimMainServices().SelectRunObject(part);
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    engine_.PopupMiniPanel(part, x, y);
}

void TBoardToolAdapter::ShowColorDialog() { TellNotAvailable("色の編集"); }

void TBoardToolAdapter::ShowAnimEditor() { TellNotAvailable("アニメーションの設定"); }

// The tool panels (the pen palette on a second press of the active pen, the scissors' panel) come
// with their own dialogs.
void TBoardToolAdapter::OpenToolPanel() { TellNotAvailable("ペンの設定パネル"); }

void TBoardToolAdapter::PasteFromClipboard(TObj* /*source*/) {
    TPastedPart paste = engine_.MakePastePart(platform::CurrentClipboard().Take(), WindowNumber());
    if (!paste.Files.empty()) {
        if (MainForRunF) MainForRunF->QueueDroppedFiles(paste.Files);
        return;
    }
    if (!paste.Part || !MainForRunF) return;
    ChangeHub().EndUndoStep();
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    // The edit panel is not shown for a paste: the part goes onto the board at the pointer.
    const TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    if (request.Board) AddOrReplaceParts(request, paste.Part, nullptr, AddToBoard, x, y);
    BoardWindowServices().RepeatPointerMove();
}

void TBoardToolAdapter::ApplyChangeItem(TObj& /*part*/, std::intptr_t /*item*/) {
    TellNotAvailable("部品の変換");
}

void TBoardToolAdapter::ResizePartDialog(TObj& /*part*/, std::intptr_t /*item*/) {
    TellNotAvailable("サイズの変更");
}

void TBoardToolAdapter::ApplyScaleCommand(std::intptr_t /*item*/) { TellNotAvailable("倍率の適用"); }

void TBoardToolAdapter::OpenPartEditor(TObj* part) {
    if (StandaloneProgramMode) return;
    if (!part) part = SimMainServices().FocusPart();
    if (part && part != engine_.Board) {
        // The kinds' own editors come with their kinds; text is edited here.
        if (part->Kind == KindSound) return TellNotAvailable("音の編集");
        if (part->Kind == KindRecording) return TellNotAvailable("記録の編集");
        if (part->Kind == KindDraw) return TellNotAvailable("図形の編集");
        if (part->Kind == KindTable) return TellNotAvailable("表の編集");
        if (IsCameraPart(*part)) return TellNotAvailable("カメラの設定");
    }
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    engine_.GestureRect = {x, y, x, y};
    engine_.AddTextPartAtGesture(0);
}

void TBoardToolAdapter::OpenConnectorEditor(TObj& /*part*/) { TellNotAvailable("コネクタの編集"); }

bool TBoardToolAdapter::CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard) {
    return engine_.CutWithScissors(mode, wholeArea, coverCard);
}

void TBoardToolAdapter::RestoreStrokeAndCut() { engine_.RestoreStrokeAndCut(); }

void TBoardToolAdapter::StrokeToLinePart() { engine_.StrokeToLinePart(); }

bool TBoardToolAdapter::ScissorsToolActive() { return engine_.ActiveTool == ToolScissors; }

void TBoardToolAdapter::CutPartsAlongLine(TObj* shown) { engine_.CutPartsAlongLine(shown); }

void TBoardToolAdapter::CopyToClipboard(std::intptr_t item) {
    if (StandaloneProgramMode) return;
    engine_.CopyToClipboard(item == MenuCut, WindowNumber());
}

void TBoardToolAdapter::AddTextPartAtGesture(std::intptr_t style) { engine_.AddTextPartAtGesture(style); }

void TBoardToolAdapter::AddToNextPage(TObj& /*container*/, TObj* /*part*/) {
    TellNotAvailable("次のページへ追加");
}

void TBoardToolAdapter::ShowAddCameraImage() { TellNotAvailable("カメラ画像の追加"); }

void TBoardToolAdapter::AddPartOfKind(std::int32_t kind, bool asChildOfSelected) {
    switch (kind) {
        case 3:
            return TellNotAvailable("ｻｳﾝﾄﾞ");
        case 5:
        case 8:
            return TellNotAvailable("画面");
        case 6:
            return TellNotAvailable("表ｸﾞﾗﾌ");
        default:
            break;
    }
    engine_.AddPartOfKind(kind, asChildOfSelected);
    if (kind != 1 && MainForRunF) MainForRunF->activateWindow();
}

void TBoardToolAdapter::ShowPopupMenu(std::int32_t /*x*/, std::int32_t /*y*/) {
    TellNotAvailable("メニュー");
}

}  // namespace tallisk
