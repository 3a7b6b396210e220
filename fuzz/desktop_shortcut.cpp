// Desktop shortcuts are text files that any program may have written: read any bytes as one, write
// the shortcut back over it (which reads the file again to keep its other keys), and read that.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/Shortcutfile.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzFolder folder{"shortcut"};
    std::string path = folder.path + "/board.desktop";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, {data, size});
    tallisk::TShortcutInfo info;
    if (!tallisk::ReadShortcut(info, setup.path)) return 0;
    tallisk::WriteShortcut(info, setup.path, true);
    tallisk::ReadShortcut(info, setup.path);
    return 0;
}
