// A part's settings applied by the undo history or received from a peer: the animation window that
// shows the part takes the new settings at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "TempBlockCache.h"
#include "common/Globals.h"
#include "editors/AnimEdit.h"
#include "editors/EditorsInstallation.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "recording/RecArrayData.h"
#include "recording/RecObjData.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

TEST(SettingsRefresh, AReceivedSettingsChangeShowsInTheOpenAnimationWindow) {
    test::TempBlockCache cache(platform::SystemTempFolder() + "/tallisk-editors-refresh");
    auto board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
    TObj* part = new TObj(board.get(), "clock", KindImage, -1);
    TObj peer(nullptr, "RecForRecive", KindControl, -1);
    auto engine = std::make_unique<TSimMainF>();
    engine->Root = board.get();
    BoardRunning = 1;
    {
        TEditorsInstallation editors;
        platform::SlotOf<TRecordingEditors>().installed = &editors;
        // The peer's settings: a shortest wait of 0.125 s.
        part->Settings.SetAnimMinWait(125);
        TRecArrayData blob;
        TRecObjData::SnapshotSettings(blob, *part);
        part->Settings.SetAnimMinWait(0);
        TAnimEditF& window = editors.AnimWindow();
        window.ShowForPart(*part);
        QApplication::processEvents();
        ASSERT_EQ(window.WaitEdit(0)->text(), "  0.000");

        TRecObjData::ApplySettings(blob, *board, &peer);
        EXPECT_EQ(part->Settings.AnimMinWait(), 125);
        EXPECT_EQ(window.WaitEdit(0)->text(), "  0.125");
        platform::SlotOf<TRecordingEditors>().installed = nullptr;
    }
    BoardRunning = 0;
    engine.reset();
    board.reset();
}

}  // namespace
}  // namespace tallisk
