/*
 * Applies the options that a start command line carries to an opened board, then starts or stops
 * an animation on request. The first method changes speed, volume, window placement and pages at
 * once, but only returns the animation request, which the second method understands.
 */
#include <random>

#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PageOptions.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {
// The change hub's code of the run speed.
constexpr std::int32_t kRunSpeedChange = 150;
}  // namespace

std::int32_t TMainForRunF::ApplyPageOptions(TObj& root) {
    const TPageOptions options = ParsePageOptions(StartCommandLine);
    if (!options.Found) return -2;
    if (options.Speed) {
        keys_.SpeedCell = *options.Speed;
        if (SimMainF) SimMainF->SetSpeed(*options.Speed, nullptr);
        // Sharing peers and the board's own record hear the speed as they hear any speed change.
        ChangeHub().NotifyPropertyChanged(root, kRunSpeedChange, nullptr, nullptr, -1);
    }
    if (options.Volume) keys_.VolumeCell = *options.Volume;
    if (options.Placement) {
        startPlacement_ = *options.Placement;
        ChangeWindowFlag(Qt::FramelessWindowHint, startPlacement_ == 2);
        if (startPlacement_ == 2) MinimizeOtherInstances();
    }
    // The list is resolved against the page count before rebuilding; a shuffle asked for as well
    // then works on the rebuilt pages.
    if (options.PageList) RebuildPages(root, ListedPages(*options.PageList, root.PageCount()));
    if (options.ShuffleAfter) {
        std::mt19937 generator{std::random_device{}()};
        ShufflePages(root, *options.ShuffleAfter, [&](std::int32_t n) {
            return n <= 1 ? 0
                          : static_cast<std::int32_t>(
                                std::uniform_int_distribution<std::int32_t>(0, n - 1)(generator));
        });
    }
    return options.AnimationRequest;
}

// Request -1 stops the animation and 0 or more starts that one; -2, returned when no options were
// found, passes both tests and changes nothing.
void TMainForRunF::StartRequestedAnimation(TObj& root, std::int32_t request) {
    if (!SimMainF) return;
    if (request == -1) SimMainF->StopAnimation(root, nullptr);
    if (request >= 0) SimMainF->StartAnimation(root, request, -1, nullptr);
}

}  // namespace tallisk
