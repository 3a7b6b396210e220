/*
 * Works out the size of a framed board window, picks the monitor for a rectangle, and passes
 * window-mode calls on to the main window. TWindowModesLink answers several interfaces with one
 * object, so the board tools, dispatcher, renderer and recorder end at the same MainForRunF. It
 * looks that pointer up at call time, so a call made while there is no window does nothing, or
 * answers false, 0 or null. The hint level is the one value it stores itself, to have an answer
 * for that time.
 */
#include "mainwindow/WindowModes.h"

#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/SettingsControls.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"

namespace tallisk {

// The minimum for the drawing tools comes first and the work area has the last word, so the result
// can end below 640 x 480 again. A 320 x 200 board with the tools grows to 640 x 400, then to 768
// x 480. With a 10 x 30 frame in a 700 x 500 work area that is too wide, and three quarters, 576 x
// 360, is returned.
QSize FramedBoardSize(QSize board, bool drawingTools, QSize frame, QSize work) {
    std::int64_t w = std::max(board.width(), 1);
    std::int64_t h = std::max(board.height(), 1);
    if (drawingTools) {
        if (w < 640) {
            h = h * 640 / w;
            w = 640;
        }
        if (h < 480) {
            w = w * 480 / std::max<std::int64_t>(h, 1);
            h = 480;
        }
    }
    const auto fits = [&](std::int64_t cw, std::int64_t ch) {
        return frame.width() + cw <= work.width() && frame.height() + ch <= work.height();
    };
    // Three quarters is tried before each halving so that no more size is given up than needed:
    // 1600 x 1200 in 1000 x 800 without a frame fails at 1200 x 900, is halved, and fits at 800 x
    // 600. The bound on the rounds ends the loop when the frame alone exceeds the work area and no
    // size can fit.
    for (int round = 0; round < 20; ++round) {
        if (fits(w, h)) break;
        if (fits(w * 3 / 4, h * 3 / 4)) {
            w = w * 3 / 4;
            h = h * 3 / 4;
            break;
        }
        w /= 2;
        h /= 2;
    }
    // Repeated halving can reach 0, so each side is held at 1 or more.
    return {static_cast<int>(std::max<std::int64_t>(w, 1)), static_cast<int>(std::max<std::int64_t>(h, 1))};
}

std::int32_t MonitorIndexForRect(const std::vector<QRect>& monitors, const QRect& rect) {
    std::int32_t best = 0;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect shared = monitors[i].intersected(rect);
        // One side is widened before the multiplication, so the area is computed in 64 bits.
        const std::int64_t area = shared.isEmpty() ? 0 : std::int64_t{shared.width()} * shared.height();
        // The strict comparison keeps the earlier monitor on a tie. An empty list also gives 0, so
        // the caller must check the list before using the result as an index.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

bool TWindowModesLink::TransparentMode() { return MainForRunF && MainForRunF->OverlayModeOn(); }

void TWindowModesLink::RefreshOverlayPicture() {
    if (MainForRunF && MainForRunF->OverlayModeOn()) MainForRunF->CaptureBehindOverlay(-1, false);
}

std::uint32_t TWindowModesLink::MinimumPixelValue() {
    // TransparentMode is true only with a window present, which is what allows the pointer to be
    // used here without a test of its own.
    return TransparentMode() ? MainForRunF->OverlayKeys().ButtonFloor : 0;
}

void TWindowModesLink::NudgePointer() {
    if (MainForRunF) MainForRunF->NudgePointer();
}

void TWindowModesLink::SetOverlayInput(bool on) {
    if (MainForRunF) MainForRunF->SetOverlayInput(on);
}

void TWindowModesLink::SetOverlayMode(bool on) {
    if (MainForRunF) MainForRunF->SetOverlayMode(on);
}

void TWindowModesLink::RestartOverlayPageTiming() {
    if (MainForRunF) MainForRunF->RestartOverlayCapture();
}

void TWindowModesLink::MakePageSnapshot() {
    if (MainForRunF) MainForRunF->MakePageSnapshot(-1, nullptr);
}

// The recording side chooses page and target; the overload without parameters fixes them to -1 and
// null.
void TWindowModesLink::MakePageSnapshot(std::int32_t page, TObj* target) {
    if (MainForRunF) MainForRunF->MakePageSnapshot(page, target);
}

bool TWindowModesLink::SuppressPageSnapshots(bool on) {
    return MainForRunF && MainForRunF->SuppressPageSnapshots(on);
}

void TWindowModesLink::MakePageSnapshotIfMissing() {
    if (!MainForRunF || !BoardRunning || !MainForRunF->OverlayModeOn()) return;
    // A count of 0 from RemovePageSnapshots is the sign that a snapshot is missing, so this call
    // has to come before the new one is made.
    if (MainForRunF->RemovePageSnapshots(-1, false) == 0) MainForRunF->MakePageSnapshot(-1, nullptr);
}

bool TWindowModesLink::OverlayCaptureMode() { return TransparentMode(); }

void TWindowModesLink::OverlayCaptureStep() {
    if (MainForRunF) MainForRunF->CaptureBehindOverlayStep();
}

bool TWindowModesLink::IsDesktopPageShown(std::int32_t page) {
    return MainForRunF && MainForRunF->IsDesktopPageShown(page);
}

const TImg* TWindowModesLink::DesktopImage() { return MainForRunF ? MainForRunF->DesktopImage() : nullptr; }

bool TWindowModesLink::LinkedProgramShown(std::int32_t page) {
    return MainForRunF && MainForRunF->LinkedProgramShown(page);
}

TObj* TWindowModesLink::PageBackgroundPart(std::int32_t page) {
    return MainForRunF ? MainForRunF->PageBackgroundPart(page) : nullptr;
}

bool TWindowModesLink::FramesPageBackground(const TObj& part) {
    return MainForRunF && MainForRunF->FramesPageBackground(part);
}

void TWindowModesLink::LinkedPageStep() {
    if (MainForRunF) MainForRunF->ForwardPageStep();
}

std::int32_t TWindowModesLink::HintLevel() {
    // The window's level is the board's, which it read from the board's options.
    return MainForRunF ? MainForRunF->BoardOptions().HintLevel : hintLevel_;
}

void TWindowModesLink::SetHintLevel(std::int32_t level) {
    // Stored even without a window, so that HintLevel can return it then. With a window HintLevel
    // reads the board's options instead, so the level must be handed to the window too.
    hintLevel_ = level;
    if (MainForRunF) MainForRunF->TakeHintLevel(level);
}

void TWindowModesLink::MouseCheckTimerTimer() {
    if (MainForRunF) MainForRunF->MouseCheckTimerTimer();
}

bool TWindowModesLink::SlideShowRunning() { return MainForRunF && MainForRunF->SlideShowRunning(); }

void TWindowModesLink::EndSlideShow() {
    if (MainForRunF) MainForRunF->EndSlideShow();
}

void TWindowModesLink::ShowHelp() {
    if (MainForRunF) MainForRunF->ShowHelp();
}

void TWindowModesLink::SetWindowMode(std::intptr_t mode) {
    if (MainForRunF) MainForRunF->SetWindowMode(static_cast<std::int32_t>(mode));
}

void TWindowModesLink::SwitchPageKind(std::intptr_t kind, const std::string& linkFile) {
    // Leaving here spares the later lines a window test. QzExeDM is a separate pointer and is
    // tested before it is dereferenced.
    if (!MainForRunF) return;
    // With "背景切換でﾍﾟｰｼﾞを追加" the page is kept as a snapshot and the new background goes on a
    // new page.
    const bool keep = DrawingToolsOn && QzExeDM && AddsPageOnBackgroundChange(*QzExeDM);
    MainForRunF->SwitchPageKind(static_cast<std::int32_t>(kind), keep, linkFile);
}

void TWindowModesLink::StartSlideShow() {
    if (MainForRunF) MainForRunF->StartSlideShow();
}

void TWindowModesLink::ShowRunTimeMenu(std::int32_t x, std::int32_t y) {
    if (MainForRunF) MainForRunF->ShowRunTimeMenu(x, y);
}

}  // namespace tallisk
