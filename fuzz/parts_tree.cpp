// A part-tree record arrives as any byte sequence: open a board whose "/" holds it, write the
// tree back when it opened, and destroy it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Globals.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "platform/headless/Headless.h"

namespace {

struct Setup {
    Setup() {
        char pattern[] = "/tmp/tallisk-fuzz-parts-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        tallisk::ProgramTempFolder = std::string(pattern) + "/temp";
        cache = std::make_unique<tallisk::TFileM>(std::uint64_t{1} << 30);
    }
    std::unique_ptr<tallisk::TFileM> cache;
};

void PutI32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}

// A plain container whose only virtual file "/" holds the bytes.
std::string ContainerWithTree(const std::string& tree) {
    std::string directory;
    PutI32(directory, 1);
    PutI32(directory, 1);
    directory += "/";
    PutI32(directory, 8);
    const std::int32_t dataAt = 4096 + static_cast<std::int32_t>(directory.size()) + 8;
    PutI32(directory, tree.empty() ? 0 : dataAt);
    PutI32(directory, static_cast<std::int32_t>(tree.size()));
    std::string image(4096, '\0');
    image.replace(2254, 16, "Quorvelan 021000");
    std::string offsets;
    PutI32(offsets, 4096);
    PutI32(offsets, static_cast<std::int32_t>(directory.size()));
    image.replace(2272, 8, offsets);
    return image + directory + tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::platform::HeadlessUi ui;
    const std::string tree(reinterpret_cast<const char*>(data), size);
    tallisk::TObj board{tallisk::TMemoryStream(ContainerWithTree(tree))};
    if (board.Kind != 0 && board.PFile) {
        tallisk::TVFile file(board.PFile.get(), "/");
        file.Clear();
        const std::int32_t count = board.AssignSerialIds(0);
        file.WriteInt(count);
        board.Write(file);
    }
    return 0;
}
