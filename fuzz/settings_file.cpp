// A settings file (.qzs) arrives as any byte sequence: its header string, in either of its two
// forms, then the settings record.  Load it into the engine, read its start mode and change it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "parts/Services.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"settings-file"};
    std::string path = files.files.path + "/input.qzs";
    // The engine's parts ask the services slot to forget them when they go at exit: the slot is
    // made first, so that it is destroyed after them.
    bool servicesFirst = (tallisk::SimMainServices(), true);
    tallisk::TQzExeDM engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, std::span<const std::uint8_t>(data, size));
    tallisk::LoadSettingsFile(setup.engine, setup.path, true);
    if (tallisk::ReadSettingsStartMode(setup.path) == 1) tallisk::WriteSettingsStartMode(setup.path, 2);
    return 0;
}
