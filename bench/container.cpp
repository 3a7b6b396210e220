// Reading every byte of a 200 MB board through the virtual-file streams and the block cache,
// against reading the same file with plain read() into the same buffer.  How the buffer lies
// against the file's bytes (their offset modulo the copy's 64-byte lines) changes the system's
// copy by 10-20 %, and the streams of a board start at any offset: both sides use one buffer,
// moved through the four 16-byte positions of a line from round to round, so that where the
// allocator happens to put a buffer favours neither.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int kFiles = 1000;
constexpr std::int32_t kFileSize = 200 * 1000;
constexpr std::size_t kBuffer = 256 * 1024;
// A pass takes 15-20 ms and the rounds' own ratios lie 20-40 % apart on a shared machine: with
// 16 rounds the median moved by several per cent from run to run, with 64 by about one.
constexpr int kRounds = 64;

std::string g_folder;
std::string g_path;
// The shared buffer and the position in it that the current round uses.
std::vector<std::uint8_t> g_storage(kBuffer + 128);
std::uint8_t* g_buffer = nullptr;

std::uint8_t* AlignedAt(int shift) {
    const auto address = reinterpret_cast<std::uintptr_t>(g_storage.data());
    return g_storage.data() + ((64 - address % 64) % 64) + shift;
}

void PutI32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

// Header, directory and data as the container format lays them out, written here rather than
// by the program's own writer.
void WriteBoard(const std::string& path) {
    std::vector<std::string> names;
    std::int32_t directorySize = 4;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("Board/part" + std::to_string(i) + "!0");
        directorySize += 4 + static_cast<std::int32_t>(names.back().size()) + 4 + 8;
    }
    std::string head(4096, '\0');
    std::memcpy(&head[2254], "Quorvelan 021000", 16);
    std::string field;
    PutI32(field, 4096);
    PutI32(field, directorySize);
    head.replace(2272, 8, field);
    PutI32(head, kFiles);
    std::int32_t at = 4096 + directorySize;
    for (const std::string& name : names) {
        PutI32(head, static_cast<std::int32_t>(name.size()));
        head += name;
        PutI32(head, 8);
        PutI32(head, at);
        PutI32(head, kFileSize);
        at += kFileSize;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(head.data(), 1, head.size(), out);
    std::string data(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
        for (std::int32_t k = 0; k < kFileSize; ++k) data[k] = static_cast<char>((k * 7 + i) & 0xFF);
        std::fwrite(data.data(), 1, data.size(), out);
    }
    std::fclose(out);
}

std::uint64_t ReadThroughStreams() {
    auto pfile = tallisk::FileM->NewPFile(g_path);
    std::uint8_t* buffer = g_buffer;
    std::uint64_t sum = 0;
    for (const std::string& name : pfile->FileNames()) {
        tallisk::TVFile f(pfile.get(), name);
        const std::int32_t size = f.GetSize();
        for (std::int32_t at = 0; at < size; at += static_cast<std::int32_t>(kBuffer)) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBuffer, size - at));
            f.Read(buffer, n);
            sum += buffer[0] + buffer[n - 1];
        }
    }
    return sum;
}

std::uint64_t ReadPlain() {
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    std::uint8_t* buffer = g_buffer;
    std::uint64_t sum = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, kBuffer);
        if (n <= 0) break;
        sum += buffer[0] + buffer[static_cast<std::size_t>(n) - 1];
    }
    ::close(fd);
    return sum;
}

// The reads the streams make, one pread per stream in name order, without any of our code: what
// the container's layout costs the system, apart from the container's own work.
std::vector<std::pair<std::int64_t, std::int32_t>> g_pieces;

std::uint64_t ReadPieces() {
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    std::uint64_t sum = 0;
    for (const auto& [at, size] : g_pieces) {
        if (::pread(fd, g_buffer, static_cast<std::size_t>(size), at) != size) std::abort();
        sum += g_buffer[0] + g_buffer[size - 1];
    }
    ::close(fd);
    return sum;
}

void BM_ContainerRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadThroughStreams());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileSize);
}
void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadPlain());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileSize);
}
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    tallisk::bench::PinToOneCore();
    tallisk::platform::HeadlessUi ui;
    char pattern[] = "/tmp/tallisk-bench-container-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_folder = pattern;
    g_path = g_folder + "/board.qzb";
    tallisk::ProgramTempFolder = g_folder + "/temp";
    WriteBoard(g_path);
    int status = 0;
    {
        tallisk::TFileM cache;
        g_buffer = AlignedAt(16);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        ReadPlain();  // page cache warm for both
        // Each side's preparation moves the buffer for its next round; both see the same
        // sequence of positions.
        int oursRound = 0;
        int peerRound = 0;
        const tallisk::bench::Comparison c =
            tallisk::bench::Interleave([] { benchmark::DoNotOptimize(ReadThroughStreams()); },
                                       [] { benchmark::DoNotOptimize(ReadPlain()); }, kRounds, 1,
                                       [&] { g_buffer = AlignedAt(16 * (oursRound++ % 4)); },
                                       [&] { g_buffer = AlignedAt(16 * (peerRound++ % 4)); });
        tallisk::bench::Print("container_read", c);
        tallisk::bench::Goal("container_read", c, 1.05);
        {
            auto pfile = tallisk::FileM->NewPFile(g_path);
            for (const auto& [name, list] : pfile->Entries())
                for (const tallisk::TExtent& e : list->Extents) g_pieces.emplace_back(e.Offset, e.Bytes());
        }
        // Our pass against the bare reads it makes: the container's own share.
        oursRound = 0;
        peerRound = 0;
        const tallisk::bench::Comparison own =
            tallisk::bench::Interleave([] { benchmark::DoNotOptimize(ReadThroughStreams()); },
                                       [] { benchmark::DoNotOptimize(ReadPieces()); }, kRounds, 1,
                                       [&] { g_buffer = AlignedAt(16 * (oursRound++ % 4)); },
                                       [&] { g_buffer = AlignedAt(16 * (peerRound++ % 4)); });
        tallisk::bench::Print("container_read_over_preads", own);
        // The bare reads against read(): the layout's share.
        oursRound = 0;
        peerRound = 0;
        const tallisk::bench::Comparison layout = tallisk::bench::Interleave(
            [] { benchmark::DoNotOptimize(ReadPieces()); }, [] { benchmark::DoNotOptimize(ReadPlain()); },
            kRounds, 1, [&] { g_buffer = AlignedAt(16 * (oursRound++ % 4)); },
            [&] { g_buffer = AlignedAt(16 * (peerRound++ % 4)); });
        tallisk::bench::Print("container_preads_over_read", layout);
    }
    std::remove(g_path.c_str());
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return status;
}
