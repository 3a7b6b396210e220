#pragma once
// The window's modes (framed, full screen, kept on top), where a framed window goes on which
// monitor, and the slide show's page times.
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/BoardWindow.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"

namespace tallisk {

enum TWindowMode : std::int32_t {
    kWindowFramed = 0,
    kWindowFullScreen = 2,
    kWindowOnTop = 4,
    // Framed, placed anew; a second request goes back to where the window was.
    kWindowPlacedAnew = 7,
};

// The framed window's client size for a board: with the drawing tools a board narrower than 640
// is widened to 640 and one lower than 480 raised to 480, each keeping its shape; then, up to 20
// times, a size that does not fit the work area with the frame is cut to three quarters when that
// fits, else halved.
QSize FramedBoardSize(QSize board, bool drawingTools, QSize frame, QSize work);

// The monitor that shares the largest area with `rect` (ties: the earlier; none: 0).
std::int32_t MonitorIndexForRect(const std::vector<QRect>& monitors, const QRect& rect);

// A page's time as the slide show keeps it, by the page's id.
struct TPageTime {
    std::int32_t PageId = 0;
    std::int32_t Ms = 0;
};

class TMainForRunF;

// The window modes as the board tools, the command dispatcher, the renderer and the run loop reach
// them: the overlay, page kinds and snapshots, the presentation link, the slide show and hints.
class TWindowModesLink final : public TBoardWindowModes,
                               public TWindowModeCommands,
                               public TWindowModeServices,
                               public TPageKindServices,
                               public TPresentationLink,
                               public TRecordingPageSnapshots {
public:
    // --- TBoardWindowModes ---
    bool TransparentMode() override;
    void RefreshOverlayPicture() override;
    std::uint32_t MinimumPixelValue() override;
    void NudgePointer() override;
    void SetOverlayInput(bool on) override;
    void SetOverlayMode(bool on) override;
    void RestartOverlayPageTiming() override;
    void MakePageSnapshot() override;
    bool SlideShowRunning() override;
    void EndSlideShow() override;
    std::int32_t HintLevel() override;
    void SetHintLevel(std::int32_t level) override;
    // --- TWindowModeCommands ---
    void ShowHelp() override;
    void SetWindowMode(std::intptr_t mode) override;
    void MakePageSnapshotIfMissing() override;
    void SwitchPageKind(std::intptr_t kind, const std::string& linkFile) override;
    void StartSlideShow() override;
    void ShowRunTimeMenu(std::int32_t x, std::int32_t y) override;
    // --- TWindowModeServices ---
    void MouseCheckTimerTimer() override;
    bool OverlayCaptureMode() override;
    void OverlayCaptureStep() override;
    // --- TPageKindServices ---
    bool IsDesktopPageShown(std::int32_t page) override;
    const TImg* DesktopImage() override;
    bool LinkedProgramShown(std::int32_t page) override;
    TObj* PageBackgroundPart(std::int32_t page) override;
    bool FramesPageBackground(const TObj& part) override;
    // --- TPresentationLink ---
    void LinkedPageStep() override;
    // --- TRecordingPageSnapshots ---
    void MakePageSnapshot(std::int32_t page, TObj* target) override;
    bool SuppressPageSnapshots(bool on) override;

private:
    std::int32_t hintLevel_ = 0;
};

}  // namespace tallisk
