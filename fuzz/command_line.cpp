// The command line is whatever the desktop, a shortcut or another program passes.  Up to the first
// zero byte the input is a command line, read against a program folder that holds a board, a
// settings file, a folder and a name with a blank.  After it come arguments separated by zero
// bytes, which are made into a command line the way start-up does and read as start-up reads it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "common/CommandLine.h"

namespace {

struct Setup {
    Setup() {
        for (const char* name : {"tallisk", "lesson.jpeg", "my board.qzb", "start.qzs"})
            tallisk::fuzz::WriteWholeFile(folder.path + "/" + name, {});
        tallisk::platform::MakeDirectories(folder.path + "/boards");
    }
    tallisk::fuzz::FuzzFolder folder{"command"};
    std::string program = folder.path + "/tallisk";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = text.find('\0');
    tallisk::ParseCommandLine(std::string(text.substr(0, zero)), setup.program);
    if (zero == std::string_view::npos) return 0;

    std::vector<std::string> words{setup.program};
    for (std::size_t at = zero + 1; at <= text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    // The line names the running program first, so it is read as the running program's.
    tallisk::ParseCommandLine(tallisk::CommandLineFromArguments(static_cast<int>(argv.size()), argv.data()));
    return 0;
}
