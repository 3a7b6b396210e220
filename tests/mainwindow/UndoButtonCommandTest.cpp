// The undo and redo buttons' command asks the change hub for one step; the run tick carries it out.
#include <gtest/gtest.h>

#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "mainwindow/MainForRun.h"
#include "parts/Services.h"

namespace tallisk {
namespace {

class AskedHub final : public TChangeHub {
public:
    void RequestUndo() override { asked.push_back(ToolUndo); }
    void RequestRedo() override { asked.push_back(ToolRedo); }
    std::vector<std::int64_t> asked;
};

TEST(UndoButtonCommand, UndoAndRedoButtonsRequestOneStepEach) {
    test::WindowTestEnv env;
    AskedHub hub;
    SetChangeHub(&hub);
    {
        TMainForRunF window;
        for (const std::intptr_t button :
             {std::intptr_t{ToolUndo}, std::intptr_t{ToolRedo}, std::intptr_t{70}}) {
            TEventData command;
            command.Code = 59;
            command.Argument1 = button;
            window.ExecuteCommand(command);
        }
    }
    SetChangeHub(nullptr);
    EXPECT_EQ(hub.asked, (std::vector<std::int64_t>{ToolUndo, ToolRedo}));
}

}  // namespace
}  // namespace tallisk
