#include <gtest/gtest.h>

#include <memory>

#include "container/File.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"
#include "imaging/Cursor.h"
#include "machine/Exec.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/headless/Headless.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

TEST(ProgramStartup, MakesEveryEngineInOrderAndTakesThemAwayAgain) {
    platform::HeadlessUi ui;
    {
        TProgramStartup engines;
        ASSERT_TRUE(engines.Ready());
        EXPECT_NE(FileM, nullptr);
        EXPECT_NE(ProgF, nullptr);
        EXPECT_NE(ExecDM, nullptr);
        EXPECT_NE(SimMainF, nullptr);
        ASSERT_NE(CursorDM, nullptr);
        EXPECT_TRUE(CursorDM->HasShareIcon(TCursorDM::ShareIconCount - 1));
        // Operators, commands and equations have their handlers.
        for (const std::int32_t op : {OpMultiply, OpSet2, OpRun0, OpDraw2, OpEquation, OpCallFunction})
            EXPECT_NE(GetOpHandler(op), nullptr) << op;
        // Image, text and table parts get their kind data.
        TObj board(nullptr, "board", KindControl, 0);
        for (const std::int32_t kind : {KindImage, KindImage8, KindText, KindTable}) {
            TObj* part = new TObj(&board, "p" + std::to_string(kind), kind, 0);
            EXPECT_NE(part->KindData, nullptr) << kind;
        }
    }
    EXPECT_EQ(CursorDM, nullptr);
    EXPECT_EQ(SimMainF, nullptr);
    EXPECT_EQ(ExecDM, nullptr);
    EXPECT_EQ(ProgF, nullptr);
    EXPECT_EQ(FileM, nullptr);
}

}  // namespace
}  // namespace tallisk
