// The settings file is a text file that any editor may have touched: read any bytes as one, and
// the store must write a text that reads back into the same store (saving it again changes
// nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzFolder folder{"settings"};
    std::string path = folder.path + "/tallisk.ini";
};

// Loads the store's file and saves it again; the text saved.
std::string Resave(const std::string& path) {
    tallisk::platform::SettingsStore store(path);
    if (!store.Load()) std::abort();
    store.Value("Tallisk", "LastSaveFileName");
    if (!store.Save()) std::abort();
    return tallisk::platform::ReadWholeFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, {data, size});
    const std::string once = Resave(setup.path);
    if (Resave(setup.path) != once) std::abort();
    return 0;
}
