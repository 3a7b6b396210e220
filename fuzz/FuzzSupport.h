#pragma once
// What the fuzz targets share: a temporary folder of their own for the block cache's files and a
// block cache large enough that eviction never interferes with a run.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Globals.h"
#include "container/File.h"

namespace tallisk::fuzz {

class FuzzBlockCache {
public:
    // `name` becomes part of the folder's name under /tmp.
    explicit FuzzBlockCache(const std::string& name) {
        std::string pattern = "/tmp/tallisk-fuzz-" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        ProgramTempFolder = folder + "/temp";
        cache = std::make_unique<TFileM>(std::uint64_t{1} << 30);
    }

    std::string folder;
    std::unique_ptr<TFileM> cache;
};

}  // namespace tallisk::fuzz
