// A board file arrives as any byte sequence: open it as each kind of document, read every
// virtual file and its strings, and write into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "container/ImageBoard.h"
#include "container/MemoryStream.h"

namespace {

void Exercise(tallisk::TPFile* pfile) {
    std::vector<std::uint8_t> piece(65536);
    for (const std::string& name : pfile->FileNames()) {
        tallisk::TVFile f(pfile, name);
        const std::int32_t size = f.GetSize();
        for (std::int32_t at = 0; at < size; at += 65536) f.Read(piece.data(), 65536);
        f.Seek(0);
        for (int i = 0; i < 4 && f.GetPosition() < size; ++i) {
            f.ReadString();
            f.ReadText();
        }
        f.Seek(size / 2);
        f.Write("xyz", 3);
        f.Seek(size + 5000);
        f.Write("end", 3);
        f.Truncate(size / 3);
        f.Seek(0);
        f.Read(piece.data(), 100);
    }
    pfile->PurgeCaches();
    pfile->RemoveEmptyFiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::FuzzBlockCache setup("container");
    if (size < 1) return 0;
    tallisk::platform::HeadlessUi ui;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<tallisk::TPFile> pfile;
    static const char* const kinds[] = {".qzb", ".jpeg", ".exe"};
    const int kind = data[0] % 4;
    if (kind == 3) {
        pfile = setup.cache->NewPFileFromStream(tallisk::TMemoryStream(bytes));
    } else {
        const std::string path = setup.folder + "/input" + kinds[kind];
        tallisk::fuzz::WriteWholeFile(path, {data + 1, size - 1});
        pfile = setup.cache->NewPFile(path);
        // What the open roads ask of a JPEG that did not open as a board.
        bool told = false;
        if (kind == 1) tallisk::HoldsUnreadableBoard(path, told);
    }
    Exercise(pfile.get());
    pfile.reset();
    return 0;
}
