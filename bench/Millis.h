#pragma once
// The wall time of a number of rounds, for the ratio lines the benchmarks print after their runs.
#include <chrono>

namespace tallisk::bench {

template <class F>
double Millis(F f, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tallisk::bench
