#include "mainwindow/Stylus.h"

#include <algorithm>
#include <cmath>

namespace tallisk {

std::int32_t TStylusDM::PressureOf(std::int64_t value, std::int64_t range) {
    if (range <= 0) return -1;
    const std::int64_t pressure = (std::clamp<std::int64_t>(value, 0, range) << 12) / range;
    return static_cast<std::int32_t>(pressure);
}

void TStylusDM::TakeSample(double x, double y, std::int32_t pressure) {
    PenX = x;
    PenY = y;
    SubPixelX = x - std::floor(x);
    SubPixelY = y - std::floor(y);
    Pressure = pressure;
}

void TStylusDM::SetCursorKind(std::int32_t kind) {
    if (!kindSeen_) {
        kindSeen_ = true;
        CursorKind = kind;
        return;
    }
    if (kind == CursorKind) return;
    CursorKind = kind;
    if (kind == CursorTip || kind == CursorEraser) host_.SelectToolForPenEnd(kind == CursorEraser);
}

bool TStylusDM::OpenWintab(bool open) {
    if (!open) return false;
    wintabProblem_ = "Wintab is not available on this system";
    return false;
}

}  // namespace tallisk
