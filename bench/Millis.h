#pragma once
// Timing for the lines the benchmarks print after Google Benchmark's own output.  The machines are
// shared and noisy, so a comparison runs our code and its peer in interleaved rounds, alternating
// which side goes first, on one core, and takes the median of each side.  Times are the CPU time
// of the whole process (every thread of it): time the machine gives to other programs while ours
// waits for its core does not count for either side.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tallisk::bench {

inline double ProcessMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of `rounds` calls in milliseconds.
template <class F>
double Millis(F f, int rounds) {
    const double start = ProcessMillis();
    for (int i = 0; i < rounds; ++i) f();
    return ProcessMillis() - start;
}

// Keeps the process, and every thread it starts later (Qt's raster workers too), on the core it
// runs on now, so that neither side of a comparison gets more than one core.
inline void PinToOneCore() {
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value a fraction `p` of the way up the sorted values (0.5: the middle one, the upper of two).
inline double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Milliseconds per run of each side, medians over the rounds, and how far the rounds' own ratios
// lie apart: (largest - smallest) / median, 0 with a single round.
struct Comparison {
    double Ours = 0;
    double Peer = 0;
    double Spread = 0;
    double Ratio() const { return Peer > 0 ? Ours / Peer : 0; }
};

inline double SpreadOf(const std::vector<double>& ours, const std::vector<double>& peer) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
    if (ratios.size() < 2) return 0;
    const double median = Median(ratios);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return median > 0 ? (*high - *low) / median : 0;
}

struct NoPreparation {
    void operator()() const {}
};

// `rounds` rounds of `runs` runs of each side, the side that goes first alternating.  Before each
// timed block a side's `prepare` runs, outside the time (to restore a destination that the runs
// change); each side prepares its own, so that what it left in the caches is its own.
template <class Ours, class Peer, class PrepareOurs = NoPreparation, class PreparePeer = NoPreparation>
Comparison Interleave(Ours ours, Peer peer, int rounds, int runs = 1, PrepareOurs prepareOurs = {},
                      PreparePeer preparePeer = {}) {
    std::vector<double> a, b;
    auto time = [&](auto& prepare, auto& side, std::vector<double>& out) {
        prepare();
        out.push_back(Millis(side, runs) / runs);
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            time(prepareOurs, ours, a);
            time(preparePeer, peer, b);
        } else {
            time(preparePeer, peer, b);
            time(prepareOurs, ours, a);
        }
    }
    return {Median(a), Median(b), SpreadOf(a, b)};
}

// "time <name> <ms>", "time <name>_peer <ms>" and "ratio <name> <ours / peer>".
inline void Print(const char* name, const Comparison& c) {
    std::printf("time %s %.3f\ntime %s_peer %.3f\nratio %s %.3f\n", name, c.Ours, name, c.Peer, name,
                c.Ratio());
}

// A row of the goals table: "goal <name> ... met" or "... MISSED".  A missed goal is reported,
// never a failure of the run.
inline void Goal(const char* name, double value, double limit, const char* unit = "ms") {
    std::printf("goal %s: %.3f %s, goal <= %.3f %s: %s\n", name, value, unit, limit, unit,
                value <= limit ? "met" : "MISSED");
}
inline void Goal(const char* name, const Comparison& c, double limit) {
    std::printf("goal %s: ours %.3f ms, peer %.3f ms, ratio %.3f (spread %.0f%%), goal <= %.2f: %s\n", name,
                c.Ours, c.Peer, c.Ratio(), c.Spread * 100, limit, c.Ratio() <= limit ? "met" : "MISSED");
}

}  // namespace tallisk::bench
