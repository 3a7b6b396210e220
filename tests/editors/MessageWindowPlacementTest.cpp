// The run's message window opens in the lower right corner of the main window's monitor the first
// time, keeps where the user puts it afterwards, and keeps above the board.
#include <gtest/gtest.h>

#include <QWindow>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/HeadlessScreen.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"

namespace tallisk {
namespace message_window_placement_test {

TEST(MessageWindowPlacement, OpensInTheLowerRightCornerThenStaysWhereItIsMoved) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    headless.screen.cursor = {900, 500};
    TSimMainF engine;
    TPrintF window(engine);
    window.resize(400, 200);
    window.show();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.bottomRight(), QPoint(1920 - 8 - 1, 1040 - 8 - 1)) << "not in the corner";
    window.move(300, 200);
    window.hide();
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(300, 200)) << "moved back after the user placed it";
}

// A clicked line that names a part opens the part's script in the information window, unless the
// board shows as an overlay over other programs' windows, where no editing window may come up.
TEST(MessageWindowLines, AClickedLineOpensThePartsScriptExceptOverAnOverlay) {
    struct Board final : TMainWindowServicesNone {
        TObj* OpenBoard() override { return board; }
        TObj* board = nullptr;
    } main;
    struct Window final : TRunMainWindowNone {
        bool OverlayWindow() override { return overlay; }
        bool overlay = false;
    } window;
    struct Editors final : TRunEditorsNone {
        void ShowExprPosition(TObj* part, std::int32_t line, std::int32_t /*column*/) override {
            shown.push_back({part, line});
        }
        std::vector<std::pair<TObj*, std::int32_t>> shown;
    } editors;
    TObj board(nullptr, "Board", KindControl, -1);
    TObj& ball = *new TObj(&board, "Ball", KindControl, -1);
    main.board = &board;
    platform::ServiceInstallations services;
    services.Install<TMainWindowServices>(main);
    services.Install<TRunMainWindow>(window);
    services.Install<TRunEditors>(editors);
    const bool toolsWere = DrawingToolsOn;
    DrawingToolsOn = true;
    TSimMainF engine;
    TPrintF messages(engine);
    for (const bool overlay : {false, true}) {
        window.overlay = overlay;
        editors.shown.clear();
        messages.OpenLine("> Board/Ball(3) error");
        if (overlay) {
            EXPECT_TRUE(editors.shown.empty()) << "the script opened over the overlay";
        } else {
            ASSERT_EQ(editors.shown.size(), 1u);
            EXPECT_EQ(editors.shown[0].first, &ball);
            EXPECT_EQ(editors.shown[0].second, 3);
        }
    }
    DrawingToolsOn = toolsWere;
}

}  // namespace message_window_placement_test
}  // namespace tallisk
