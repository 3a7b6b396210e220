// The second press on the active tool's button: its settings panel, and what its answer does.
#include <QWidget>

#include "board/QzExe.h"
#include "board/ToolPanels.h"
#include "common/Colors.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "mainwindow/BoardToolAdapter.h"
#include "mainwindow/MainForRun.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The scissors panel's buttons.
enum TScissorsAnswer : std::int32_t {
    kCaptureScreen = 1,
    kDrawingToParts = 4,
    kCameraImage = 5,
    kBackgroundToParts = 6,
    kPageToPart = 7,
    kRebuildButtons = 8,
    kRebuildButtonsToo = 9,
};

// The part action that turns the shown page into a part at the pointer (it reads the pointer).
constexpr std::int32_t kPageToPartAction = 5;

}  // namespace

void TBoardToolAdapter::OpenToolPanel() {
    // A second press while a dialog is up closes that dialog: no second panel over the first.
    if (auto* open = static_cast<QWidget*>(Forms().OpenModalDialog())) {
        open->close();
        return;
    }
    const std::int32_t tool = engine_.ActiveTool;
    const auto slot = static_cast<std::size_t>(tool - ToolEraser);
    if (tool >= ToolPenFirst && tool <= ToolPenFirst + 4) {
        TPenPanelValues values;
        values.Colour = ColorToPixel(engine_.PenColour[slot]);
        values.Kind = engine_.CurrentPenKind();
        values.Size = engine_.PenSize[slot];
        values.Options = engine_.PenOptions[slot];
        PenPanel().ShowPenPanel(values);
        if (values.Result != -1) {
            engine_.PenColour[slot] = SwapRedBlue(values.Colour);
            engine_.PenKind[slot] = static_cast<std::int8_t>(values.Kind);
            engine_.PenSize[slot] = values.Size;
            engine_.PenOptions[slot] = values.Options;
            engine_.UpdateGridState();
        }
        // Written and redrawn also when cancelled: the button shows what the board now holds.
        engine_.WriteExeConfig(nullptr);
        engine_.BuildToolButtonImages();
        engine_.InvalidateButton(tool);
    } else if (tool == ToolEraser) {
        TPenPanelValues values;
        values.EraserMode = true;
        values.Kind = 0;
        values.Size = engine_.PenSize[slot];
        PenPanel().ShowPenPanel(values);
        if (values.Result != -1) engine_.ClearFrontLayer(values.Result);
        engine_.PenKind[slot] = static_cast<std::int8_t>(values.Kind);
        engine_.PenSize[slot] = values.Size;
        engine_.WriteExeConfig(nullptr);
    } else if (tool == ToolScissors && !StandaloneProgramMode) {
        const std::int32_t answer = ScissorsPanel().ShowScissorsPanel();
        // What the answer starts runs to its end before other messages are handled.
        SuppressMessagePump();
        try {
            ActOnScissorsAnswer(answer);
        } catch (...) {
            ResumeMessagePump();
            throw;
        }
        ResumeMessagePump();
    }
}

void TBoardToolAdapter::ActOnScissorsAnswer(std::int32_t answer) {
    switch (answer) {
        case kCaptureScreen:
        case kCameraImage:
            if (answer == kCaptureScreen)
                AddPartOfKind(5, true);
            else
                ShowAddCameraImage();
            engine_.SelectTool(ToolArrow);
            Forms().SetScreenCursor(crDefault);
            break;
        case kDrawingToParts:
            engine_.LayerToImageParts(true);
            break;
        case kBackgroundToParts:
            engine_.BoardImageToParts();
            break;
        case kPageToPart:
            if (engine_.Board) CarryOutPartAction(kPageToPartAction, *engine_.Board, 0, 0);
            break;
        case kRebuildButtons:
        case kRebuildButtonsToo:
            engine_.BuildToolButtonImages();
            engine_.InvalidateButton(engine_.ActiveTool);
            break;
        default:
            break;
    }
}

}  // namespace tallisk
