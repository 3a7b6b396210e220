#pragma once
// The run benchmarks' board: 1,000 parts of which 100 have step handlers that assign a delayed value
// read by a second statement, compiled by the real compiler and run by the real machine and run
// engine; optionally every part runs a page animation through 3 pages.
#include <memory>
#include <string>

#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/Operators.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "run/RunStartup.h"
#include "run/SimMain.h"

namespace tallisk::bench {

constexpr int kParts = 1000;
constexpr int kHandlers = 100;

struct RunBoard {
    tallisk::platform::HeadlessUi ui;
    tallisk::TProgF prog;
    tallisk::TExecDM machine;
    std::unique_ptr<tallisk::TSimMainF> run = std::make_unique<tallisk::TSimMainF>();
    tallisk::TSimMainLinks links{*run};
    tallisk::platform::ServiceInstallations services;
    std::unique_ptr<tallisk::TObj> root =
        std::make_unique<tallisk::TObj>(nullptr, "Board", tallisk::KindControl, -1);

    explicit RunBoard(bool animated) {
        // As the program's start-up installs them.
        services.Install<tallisk::TProgServices>(prog.PartServices());
        services.Install<tallisk::TMachineServices>(machine.PartServices());
        services.Install<tallisk::TValDataServices>(machine.ValueServices());
        services.Install<tallisk::TSimMainServices>(links);
        services.Install<tallisk::TCompilerRunEngine>(links);
        services.Install<tallisk::TMachineRunEngine>(links);
        services.Install<tallisk::TCommandRunEngine>(links);
        tallisk::RegisterOperatorHandlers();
        tallisk::TSimMainF& engine = *run;
        for (int i = 0; i < kParts; ++i) {
            std::string name = "P";
            name += std::to_string(i);
            auto* part = new tallisk::TObj(root.get(), name, tallisk::KindControl, -1);
            part->X = i % 40 * 20;
            part->Y = i / 40 * 20;
            if (animated) {
                // Three pages of 1000 ms, looping from the run start on.
                part->InsertPage(1, "2", -1);
                part->InsertPage(2, "3", -1);
                part->Settings.SetDefaultPageTime(1000);
                part->Settings.AnimModeCode() = 1;
                part->Settings.LoopAnim() = 1;
            }
            if (i % (kParts / kHandlers) == 0) {
                // One step handler; its delayed value commits at the next step and runs the second
                // statement as its dependent.
                part->ExprSource = "c #= @simtime;\nt = c * 2;\n";
            }
        }
        for (auto& child : root->Children) {
            if (!child->ExprSource.empty()) prog.CompileObject(*child, false);
        }
        engine.BeginRun(*root);
        engine.SimMainLoopTimerTimer();  // the run start's resynchronisation
    }
    ~RunBoard() { run->ResetRun(true, true); }

    std::uint32_t Step() {
        tallisk::TSimMainF& engine = *run;
        // 10 ms since the previous tick at 100 %: exactly one step; the tick's pause only moves
        // the fake clock.
        engine.LastTickTime = ui.clock.MsOfDay() - 10;
        engine.RunTick();
        return engine.SimTime;
    }
};

}  // namespace tallisk::bench
