// A part-tree record arrives as any byte sequence: open a board whose "/" holds it, write the
// tree back when it opened, and destroy it.  The first byte picks the board's version, so that
// the readers of older records are reached too (those open from a file).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "container/MemoryStream.h"
#include "parts/Obj.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"parts"};
    std::string boardPath = files.folder + "/board.qzb";
};

void PutI32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}

// A plain container whose only virtual file "/" holds the bytes.
std::string ContainerWithTree(const std::string& tree, const char* magic) {
    std::string directory;
    PutI32(directory, 1);
    PutI32(directory, 1);
    directory += "/";
    PutI32(directory, 8);
    const std::int32_t dataAt = 4096 + static_cast<std::int32_t>(directory.size()) + 8;
    PutI32(directory, tree.empty() ? 0 : dataAt);
    PutI32(directory, static_cast<std::int32_t>(tree.size()));
    std::string image(4096, '\0');
    image.replace(2254, 16, magic);
    std::string offsets;
    PutI32(offsets, 4096);
    PutI32(offsets, static_cast<std::int32_t>(directory.size()));
    image.replace(2272, 8, offsets);
    return image + directory + tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    static const char* const kMagics[] = {"Quorvelan 021000", "Quorvelan 020600", "Quorvelan 020520",
                                          "Quorvelan 020501", "Quorvelan 020400"};
    if (size == 0) return 0;
    tallisk::platform::HeadlessUi ui;
    const std::size_t pick = data[0] % 6;
    const std::string tree(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<tallisk::TObj> board;
    if (pick == 5) {
        board = std::make_unique<tallisk::TObj>(tallisk::TMemoryStream(ContainerWithTree(tree, kMagics[0])));
    } else {
        const std::string image = ContainerWithTree(tree, kMagics[pick]);
        tallisk::fuzz::WriteWholeFile(setup.boardPath,
                                      {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
        board = std::make_unique<tallisk::TObj>(setup.boardPath);
    }
    if (board->Kind != 0 && board->PFile) {
        tallisk::TVFile file(board->PFile.get(), "/");
        file.Clear();
        const std::int32_t count = board->AssignSerialIds(0);
        file.WriteInt(count);
        board->Write(file);
    }
    return 0;
}
