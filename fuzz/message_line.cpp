// The message window's lines come from scripts, traces and peers' run-time errors, and a click on
// one names the part and the position to show; the speed box takes whatever is typed into it.  The
// input is one line; it is also typed into the speed box and queued, shown and saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "run/PrintQueue.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzFolder folder{"message"};
    std::string saved = folder.path + "/shown.txt";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const tallisk::LineTarget target = tallisk::ParseLineTarget(line);
    if (target.path.size() > line.size()) __builtin_trap();
    const tallisk::SpeedBoxText speed = tallisk::ApplySpeedBox(line);
    if (speed.speed < 0 || speed.speed > 99999) __builtin_trap();
    tallisk::PrintQueue queue;
    queue.QueueLine(line);
    queue.ClearForErrors();
    queue.Step(false, false, true);
    if (queue.Shown().size() != 1) __builtin_trap();
    queue.SaveShown(setup.saved);
    return 0;
}
