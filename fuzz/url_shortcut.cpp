// An Internet shortcut file dropped on the board or opened as a launcher can come from any program:
// its link is read from any bytes and written into the launcher's script as a string constant.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/TextHelpers.h"
#include "kinds/ExeObjData.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzFolder folder{"url"};
    std::string path = folder.path + "/link.url";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, {data, size});
    const std::string target = tallisk::InternetShortcutTarget(setup.path);
    for (const char c : target)
        if (static_cast<unsigned char>(c) < 32) __builtin_trap();
    // The script names the target between double quotes: nothing of it may end the string early.
    const std::string quoted = tallisk::EscapeText(target);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '"') __builtin_trap();
        if (quoted[i] == '\\' && ++i == quoted.size()) __builtin_trap();
    }
    return 0;
}
