// A script's web page arriving: decoding an 8 MB Shift-JIS page and cutting it into lines (on the
// fetching thread) against iconv over the same bytes, and putting the lines into a part (on the
// main thread, the board waiting).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "IconvPeer.h"
#include "Millis.h"
#include "net/ConnectToNet.h"
#include "parts/Obj.h"

namespace {

std::string Page() {
    std::string page = "<html><head><meta charset=Shift_JIS></head><body>\r\n";
    const std::string line = "\x8e\xf6\x8b\xc6\x82\xcc\x94\xc2 abc \x81\x60 \xb1\xb2\xb3 0123456789<br>\r\n";
    while (page.size() < (8u << 20) - line.size()) page += line;
    return page;
}

std::string PeerConvert(const std::string& in) { return tallisk::bench::IconvToUtf8(in, "CP932"); }

void BM_Decode(benchmark::State& state) {
    const std::string page = Page();
    for (auto _ : state) benchmark::DoNotOptimize(tallisk::SplitReplyLines(tallisk::DecodeHttpReply(page)));
}
void BM_Iconv(benchmark::State& state) {
    const std::string page = Page();
    for (auto _ : state) benchmark::DoNotOptimize(PeerConvert(page));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string page = Page();
    const Comparison decode = Interleave(
        [&] { benchmark::DoNotOptimize(tallisk::SplitReplyLines(tallisk::DecodeHttpReply(page))); },
        [&] { benchmark::DoNotOptimize(PeerConvert(page)); }, 7, 1);
    Print("httpget_decode", decode);
    Goal("httpget_decode", decode, 1.2);
    // The main thread's part: handing the lines that the fetching thread made to a part.
    const std::vector<std::string> lines = tallisk::SplitReplyLines(tallisk::DecodeHttpReply(page));
    tallisk::TObj board(nullptr, "board", tallisk::KindControl, 0);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        board.DataList = {""};
        std::vector<std::string> copy = lines;
        times.push_back(Millis([&] { tallisk::PutHttpLines(board, std::move(copy)); }, 1));
    }
    std::printf("time httpget_apply %.3f\n", Median(times));
    return 0;
}
