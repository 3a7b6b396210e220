// Scripts arrive inside boards: any text must compile (or fail with messages) without faults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/headless/Headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::platform::HeadlessUi ui;
    static tallisk::TProgF prog;
    // The part tree asks the compiler to detach the parts it destroys.
    tallisk::SetProgServices(&prog.PartServices());
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first half goes to the parent, the rest to a child, so references between parts are reached.
    const std::size_t half = text.size() / 2;
    auto root = std::make_unique<tallisk::TObj>(nullptr, "Board", tallisk::KindImage, -1);
    auto* child = new tallisk::TObj(root.get(), "a", tallisk::KindText, -1);
    root->ExprSource = text.substr(0, half);
    child->ExprSource = text.substr(half);
    prog.CompileTree(*root, false);
    prog.CompileErrorFlag = false;
    ui.boxes.Clear();
    return 0;
}
