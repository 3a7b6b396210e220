#pragma once
// What table parts ask of the folders above them: the run engine, the main window and the board
// tools.  Each answer is "none" by default; start-up installs what the owning folders offer
// (SetTableServices; null restores the default).  Board sharing is reached through the text
// parts' sharing services, which serve every kind whose whole content goes to the peers.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

class TTableServices {
public:
    virtual ~TTableServices() = default;

    // --- run engine ---
    // The run step counter (steps of 10 ms at 100 % speed).
    virtual std::int32_t RunStepCount() { return 0; }
    // Puts a table whose push button shows a held value change on the engine's list, once; the
    // engine releases it ten steps later.
    virtual void AddHeldTable(TObj& /*part*/) {}
    // The part holding the run-mode selection, or null.
    virtual TObj* RunSelection() { return nullptr; }
    // The current pointer in the part's own frame (x right, y up); false when there is none.
    virtual bool PointerInPart(TObj& /*part*/, double& /*x*/, double& /*y*/) { return false; }

    // --- main window ---
    // The shown parts whose centre lies inside the part's area: the part, its ancestors and
    // descendants left out, of nested parts only the outermost.
    virtual std::vector<TObj*> PartsOverPart(TObj& /*part*/) { return {}; }
    // The last left press and release on the board (milliseconds of the day), and the flag that
    // makes the current release no click.
    virtual std::int32_t LeftPressTime() { return 0; }
    virtual std::int32_t LeftReleaseTime() { return 0; }
    virtual bool NoClick() { return false; }
    virtual void SetNoClick() {}

    // --- board tools ---
    // The board setting "計算用ﾎﾞﾀﾝを長めに表示".
    virtual bool ShowButtonsLonger() { return false; }
};

TTableServices& TableServices();
void SetTableServices(TTableServices* services);

}  // namespace tallisk
