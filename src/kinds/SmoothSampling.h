#pragma once
// Pictures that kinds bake once and keep are sampled smoothly, whatever the fast-drawing switch
// says for the screen.
#include "common/Globals.h"

namespace tallisk {

// Holds the fast-sampling switch off for a scope.
class SmoothSampling {
public:
    SmoothSampling() : saved_(FastDraw) { FastDraw = false; }
    ~SmoothSampling() { FastDraw = saved_; }
    SmoothSampling(const SmoothSampling&) = delete;
    SmoothSampling& operator=(const SmoothSampling&) = delete;

private:
    bool saved_;
};

}  // namespace tallisk
