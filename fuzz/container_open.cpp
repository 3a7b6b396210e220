// A board file arrives as any byte sequence: open it as each kind of document, read every
// virtual file and its strings, and write into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

struct Setup {
    tallisk::platform::HeadlessUi ui;
    tallisk::fuzz::FuzzBlockCache files{"container"};
};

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
    static Setup setup;
    if (size < 1) return 0;
    tallisk::platform::HeadlessUi ui;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<tallisk::TPFile> pfile;
    static const char* const kinds[] = {".qzb", ".jpeg", ".exe"};
    const int kind = data[0] % 4;
    if (kind == 3) {
        pfile = setup.files.cache->NewPFileFromStream(tallisk::TMemoryStream(bytes));
    } else {
        const std::string path = setup.files.folder + "/input" + kinds[kind];
        tallisk::platform::File file = tallisk::platform::File::Open(
            path, tallisk::platform::Access::ReadWrite, tallisk::platform::ShareMode::None,
            tallisk::platform::Disposition::CreateAlways);
        file.WriteAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
        file.Close();
        pfile = setup.files.cache->NewPFile(path);
    }
    Exercise(pfile.get());
    pfile.reset();
    return 0;
}
