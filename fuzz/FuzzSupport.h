#pragma once
// What the fuzz targets share: a temporary folder of their own that goes when the target ends, a
// block cache large enough that eviction never interferes with a run, a limit on picture sizes,
// and the few steps that put fuzz bytes where a reader expects them.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::fuzz {

// A new folder in memory (or under the system's temporary folder where there is no memory file
// system), removed with everything in it when the object goes.  Settings and saves flush to disk
// as the program's own do; on a disk that cost tens of milliseconds per input.  Targets keep
// theirs in a function-local static, so the removal runs at the exit() with which libFuzzer ends
// a run.
class FuzzFolder {
public:
    // `name` becomes part of the folder's name.
    explicit FuzzFolder(const std::string& name) {
        const char* const memory = "/dev/shm";
        const std::string base = ::access(memory, W_OK | X_OK) == 0 ? memory : platform::SystemTempFolder();
        std::string pattern = base + "/tallisk-fuzz-" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string path;
};

// The block cache with the containers' working files in a fuzz folder, a container without a main
// file for targets that read records from virtual files, and message boxes that are only recorded.
// The cache goes before the folder, so its files are closed when the folder is removed.
class FuzzBlockCache {
public:
    explicit FuzzBlockCache(const std::string& name) : files(name), folder(files.path) {
        ProgramTempFolder = folder + "/temp";
        cache = std::make_unique<TFileM>(std::uint64_t{1} << 30);
        scratch = cache->NewPFile("");
        if (!scratch) std::abort();
    }

    platform::HeadlessUi ui;
    FuzzFolder files;
    std::string folder;
    std::unique_ptr<TFileM> cache;
    std::unique_ptr<TPFile> scratch;
};

// Pixel buffers above `bytes` are refused like a failed allocation, so that a header claiming a
// huge picture costs no more than a real failure would.
template <std::size_t bytes>
void LimitPixelBuffers() {
    SetPixelAllocatorForTest([](std::size_t size) { return size > bytes ? nullptr : std::calloc(size, 1); });
}

// Makes the virtual file hold exactly these bytes; it is left at their end.
inline void PutFile(TVFile& file, std::span<const std::uint8_t> bytes) {
    file.Clear();
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Writes a disk file for a reader that takes a path, without the flushes of the program's own saves.
inline void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // An empty span may have no data pointer, which fwrite must not be given.
    if (!out || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) ||
        std::fclose(out) != 0)
        std::abort();
}

// Inputs that feed two streams begin with the first stream's length, two bytes little-endian (cut
// to what follows); the second stream takes the rest.  The seed maker writes them with JoinTwo.
struct TwoStreams {
    std::span<const std::uint8_t> first, second;
};
inline bool SplitTwo(const std::uint8_t* data, std::size_t size, TwoStreams& out) {
    if (size < 2) return false;
    const std::size_t first = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 2);
    out.first = {data + 2, first};
    out.second = {data + 2 + first, size - 2 - first};
    return true;
}
inline std::string JoinTwo(const std::string& first, const std::string& second) {
    const std::size_t n = std::min<std::size_t>(first.size(), 0xFFFF);
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + first.substr(0, n) + second;
}

}  // namespace tallisk::fuzz
