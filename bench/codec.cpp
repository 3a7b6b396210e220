// Converting Japanese text from the system code page: our converter against iconv over the
// whole buffer in one call.
#include "platform/Codec.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Millis.h"

namespace {

std::string Sample() {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += "\x95\x94\x95\x69 abc \x81\x60 ";
    return s;
}

std::string PeerConvert(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(in.size() * 3, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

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

using tallisk::bench::Millis;

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string in = Sample();
    const double ours = Millis([&] { benchmark::DoNotOptimize(tallisk::platform::Cp932ToUtf8(in)); }, 50);
    const double peer = Millis([&] { benchmark::DoNotOptimize(PeerConvert(in)); }, 50);
    std::printf("time cp932_to_utf8 %.3f\nratio cp932_to_utf8 %.3f\n", ours / 50, ours / peer);
    return 0;
}
