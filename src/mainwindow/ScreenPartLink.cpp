/*
 * Opens a modal capture window and puts what it yields on the board. AddScreenPart picks the
 * window by `kind`, lets it run to its end, moves the result out and hands it to Place. A result
 * is either a free part held by a unique_ptr or a bare pointer to a part already made on the
 * board, and Place finishes the two differently.
 */
#include "mainwindow/ScreenPartLink.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "files/AddOrReplace.h"
#include "mainwindow/MainForRun.h"
#include "media/forms/RecScreen.h"
#include "media/forms/RecScreenByCutter.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ScreenCapture.h"

namespace tallisk {

void TScreenPartLink::AddScreenPart(std::int32_t kind, bool asChild) {
    if (!MainForRunF || !engine_.Board) return;
    if (!screen_.Available()) {
        ShowErrorBox("画面の取り込みは、X11 の画面でのみ使用出来ます。");
        return;
    }
    if (kind == 5) {
        TRecScreenByCutterHost host;
        if (engine_.Board->PFile) host.BackgroundColor = engine_.Board->PFile->Header.BackgroundColor();
        host.DropFiles = [](const std::vector<std::string>& files) {
            if (MainForRunF) MainForRunF->QueueDroppedFiles(files);
        };
        // Declared outside the block so that the result outlives the cutter window, which is
        // destroyed before Place touches the board.
        std::unique_ptr<TObj> result;
        {
            TRecScreenByCutterF cutter(MainForRunF, screen_, host);
            cutter.exec();
            result = std::move(cutter.Result);
        }
        if (result) Place(std::move(result), nullptr);
        return;
    }
    if (kind != 8) return;
    TObj* parent = engine_.NewPartParent(asChild);
    TRecScreenHost host;
    host.SetCaption = [](const std::string& text) {
        if (!MainForRunF) return;
        if (text.empty())
            MainForRunF->RebuildCaption();
        else
            MainForRunF->setWindowTitle(QString::fromStdString(text));
    };
    host.CurrentPart = [] { return SimMainServices().CurrentPart(); };
    host.TempFolder = ProgramTempFolder;
    std::unique_ptr<TObj> still;
    TObj* recorded = nullptr;
    {
        TRecScreenF capture(MainForRunF, screen_, host);
        capture.ParentPart = parent;
        capture.AreaComboBox->setCurrentIndex(0);
        capture.PrepareCapture();
        // Maximised also where no window manager does it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            capture.setGeometry(screen->availableGeometry());
        capture.showMaximized();
        capture.exec();
        still = std::move(capture.StillResult);
        recorded = capture.RecordedResult;
    }
    if (still || recorded) Place(std::move(still), recorded);
}

void TScreenPartLink::Place(std::unique_ptr<TObj> free, TObj* made) {
    // A still picture wins over a recording when both are passed, because this branch returns. The
    // call below gets a bare pointer while `free` stays the owner, so this part is destroyed when
    // Place returns.
    if (free) {
        // A part outside the board goes in as the main window adds any part brought to it.
        TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
        if (request.Board) AddOrReplaceParts(request, free.get(), nullptr, AddAtCentreAndSelect, 0, 0);
        BeginProgress("", false);
        return;
    }
    if (!made) return;
    made->SetMouseDragMode(4, nullptr);
    // Larger than its parent: scaled down to fit.
    if (made->Parent && made->Width > 0 && made->Height > 0) {
        // The smaller ratio keeps the proportions: 1600 x 900 in a parent of 800 x 600 gives 0.5
        // and 0.67, so both scales become 0.5. The size checks above keep zero out of the
        // divisions.
        const double fit = std::min(static_cast<double>(made->Parent->Width) / made->Width,
                                    static_cast<double>(made->Parent->Height) / made->Height);
        if (fit < 1) {
            made->SetScaleX(fit);
            made->SetScaleY(fit);
        }
    }
    if (made->PageCount() >= 2) TObj::ConfigurePageControls(*made, true, false, nullptr);
    ChangeHub().NotifyObjReplaced(nullptr, made, -1, nullptr);
    SimMainServices().SelectRunObject(made);
}

}  // namespace tallisk
