// Expression list files come from any text editor: every byte sequence must decode and read into
// a board (or be passed over) without faults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "expr/ExpressionExport.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/headless/Headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::platform::HeadlessUi ui;
    static tallisk::TProgF prog;
    // The part tree asks the compiler to detach the parts it destroys.
    tallisk::SetProgServices(&prog.PartServices());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto root = std::make_unique<tallisk::TObj>(nullptr, "Board", tallisk::KindImage, -1);
    auto* a = new tallisk::TObj(root.get(), "A", tallisk::KindText, -1);
    auto* b = new tallisk::TObj(a, "B", tallisk::KindText, -1);
    a->ExprSource = "double x, y; x + y = 1;";
    b->ExprSource = "int n; n = 2;";
    tallisk::ApplyExpressionLines(prog, *b, tallisk::DecodeExpressionFile(bytes));
    // What was read is written out again.
    tallisk::EncodeExpressionFile(tallisk::BuildExpressionList(*root, tallisk::TExportTime{}));
    prog.CompileErrorFlag = false;
    ui.boxes.Clear();
    return 0;
}
