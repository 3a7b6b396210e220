#include "mainwindow/WindowModes.h"

#include "mainwindow/MainForRun.h"
#include "mainwindow/NotAvailable.h"

namespace tallisk {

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
    return {static_cast<int>(std::max<std::int64_t>(w, 1)), static_cast<int>(std::max<std::int64_t>(h, 1))};
}

std::int32_t MonitorIndexForRect(const std::vector<QRect>& monitors, const QRect& rect) {
    std::int32_t best = 0;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect shared = monitors[i].intersected(rect);
        const std::int64_t area = shared.isEmpty() ? 0 : std::int64_t{shared.width()} * shared.height();
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

void TWindowModesLink::SetOverlayMode(bool on) {
    if (on) TellNotAvailable("透明ページの重ね表示");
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

void TWindowModesLink::SwitchPageKind(std::intptr_t) { TellNotAvailable("ページの背景の切替え"); }

void TWindowModesLink::StartSlideShow() {
    if (MainForRunF) MainForRunF->StartSlideShow();
}

void TWindowModesLink::ShowRunTimeMenu(std::int32_t, std::int32_t) { TellNotAvailable("メニュー"); }

}  // namespace tallisk
