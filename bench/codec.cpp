// Converting Japanese text from the system code page: our converter against iconv over the
// whole buffer in one call.
#include "platform/Codec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "IconvPeer.h"
#include "Millis.h"

namespace {

std::string Sample() {
    std::string s;
    // Each pass adds 12 bytes, so the sample is 24,000 bytes long. It mixes double-byte characters
    // with plain ASCII, and the trail bytes 0x69 and 0x60 lie in the ASCII range, so a converter
    // has to keep track of lead bytes.
    for (int i = 0; i < 2000; ++i) s += "\x95\x94\x95\x69 abc \x81\x60 ";
    return s;
}

std::string PeerConvert(const std::string& in) { return tallisk::bench::IconvToUtf8(in, "CP932"); }

void BM_Ours(benchmark::State& state) {
    const std::string in = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(tallisk::platform::Cp932ToUtf8(in));
}
void BM_Peer(benchmark::State& state) {
    const std::string in = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(PeerConvert(in));
}
BENCHMARK(BM_Ours);
BENCHMARK(BM_Peer);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string in = Sample();
    // The check runs outside the timing; a difference is only printed and the exit status stays 0.
    if (tallisk::platform::Cp932ToUtf8(in) != PeerConvert(in))
        std::printf("warning: the conversions differ\n");
    // 21 rounds with 20 conversions per side in each.
    Print("cp932_to_utf8", Interleave([&] { benchmark::DoNotOptimize(tallisk::platform::Cp932ToUtf8(in)); },
                                      [&] { benchmark::DoNotOptimize(PeerConvert(in)); }, 21, 20));
    return 0;
}
