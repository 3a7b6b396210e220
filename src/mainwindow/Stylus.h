#pragma once
// The pen-tablet module: pen and touch samples of the window system reach the board's pointer road
// with their pressure (0..4096), their sub-pixel position and the end of the pen in use; turning
// the pen to its eraser end picks the eraser, turning it back the pen slot used last.
#include <cstdint>
#include <string>

namespace tallisk {

// What the module asks of the drawing engine: the tool for the end of the pen now in use (the
// engine remembers the pen slot and refreshes the cursor).
class TStylusHost {
public:
    virtual ~TStylusHost() = default;
    virtual void SelectToolForPenEnd(bool eraserEnd) = 0;
};

class TStylusDM {
public:
    explicit TStylusDM(TStylusHost& host) : host_(host) {}

    static constexpr std::int32_t FullPressure = 4096;
    // The end of the pen in use.
    static constexpr std::int32_t CursorUnknown = -1, CursorTip = 0, CursorEraser = 2;

    // A device value of a pressure axis whose maximum is `range`, as 0..4096; -1 when the axis has
    // no range (the sample carries no pressure).
    static std::int32_t PressureOf(std::int64_t value, std::int64_t range);

    // Pressure of the last sample, 0..4096, or -1 (mouse, touch without pressure).
    std::int32_t Pressure = -1;
    double PenX = 0, PenY = 0;
    double SubPixelX = 0, SubPixelY = 0;
    std::int32_t CursorKind = CursorUnknown;

    // A sample at a client point with its pressure (-1: none).
    void TakeSample(double x, double y, std::int32_t pressure);
    // The end of the pen (tip or eraser) of the sample; a change switches between the eraser and
    // the pen.  The first call only records the end.
    void SetCursorKind(std::int32_t kind);

    // The Wintab driver interface does not exist on this system: opening it fails the way a
    // missing driver does, leaving pen input to the window system's tablet events.
    bool OpenWintab(bool open);
    bool WintabOpen() const { return false; }
    const std::string& WintabProblem() const { return wintabProblem_; }

private:
    TStylusHost& host_;
    bool kindSeen_ = false;
    std::string wintabProblem_;
};

}  // namespace tallisk
