#pragma once
// What table parts ask of the folders above them, one interface per owner: the run engine, the
// main window and the board tools.  Start-up installs each owner's implementation.  Board sharing is reached
// through the text parts' sharing services, which serve every kind whose whole content goes to the peers.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

class TTableServicesNone;
// Owner: the run engine (and the part tree's draw list it reads).
class TTableServices {
public:
    using None = TTableServicesNone;
    virtual ~TTableServices() = default;
    // The run step counter (steps of 10 ms at 100 % speed).
    virtual std::int32_t RunStepCount() = 0;
    // Puts a table whose push button shows a held value change on the engine's list, once; the
    // engine releases it ten steps later.
    virtual void AddHeldTable(TObj& part) = 0;
    // The part holding the run-mode selection, or null.
    virtual TObj* RunSelection() = 0;
    // The current pointer in the part's own frame (x right, y up); false when there is none.
    virtual bool PointerInPart(TObj& part, double& x, double& y) = 0;
    // The shown parts whose centre lies inside the part's area: the part, its ancestors and
    // descendants left out, of nested parts only the outermost.
    virtual std::vector<TObj*> PartsOverPart(TObj& part) = 0;
};

// TTableServices's quiet answer: does nothing and answers "none".
class TTableServicesNone : public TTableServices {
public:
    std::int32_t RunStepCount() override { return 0; }
    void AddHeldTable(TObj& /*part*/) override {}
    TObj* RunSelection() override { return nullptr; }
    bool PointerInPart(TObj& /*part*/, double& /*x*/, double& /*y*/) override { return false; }
    std::vector<TObj*> PartsOverPart(TObj& /*part*/) override { return {}; }
};

class TTableWindowServicesNone;
// Owner: the main window.  Its pointer state.
class TTableWindowServices {
public:
    using None = TTableWindowServicesNone;
    virtual ~TTableWindowServices() = default;
    // The last left press and release on the board (milliseconds of the day), and the flag that
    // makes the current release no click.
    virtual std::int32_t LeftPressTime() = 0;
    virtual std::int32_t LeftReleaseTime() = 0;
    virtual bool NoClick() = 0;
    virtual void SetNoClick() = 0;
};

// TTableWindowServices's quiet answer: does nothing and answers "none".
class TTableWindowServicesNone : public TTableWindowServices {
public:
    std::int32_t LeftPressTime() override { return 0; }
    std::int32_t LeftReleaseTime() override { return 0; }
    bool NoClick() override { return false; }
    void SetNoClick() override {}
};

class TTableBoardServicesNone;
// Owner: the board tools.
class TTableBoardServices {
public:
    using None = TTableBoardServicesNone;
    virtual ~TTableBoardServices() = default;
    // The board setting "計算用ﾎﾞﾀﾝを長めに表示".
    virtual bool ShowButtonsLonger() = 0;
};

// TTableBoardServices's quiet answer: does nothing and answers "none".
class TTableBoardServicesNone : public TTableBoardServices {
public:
    bool ShowButtonsLonger() override { return false; }
};

TTableServices& TableServices();
void SetTableServices(TTableServices* services);
TTableWindowServices& TableWindowServices();
TTableBoardServices& TableBoardServices();

}  // namespace tallisk
