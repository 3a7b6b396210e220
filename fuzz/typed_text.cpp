// Text parts arrive inside boards, and a pupil's Shift+Enter makes their text a script: any text
// must be made compilable and give its generated scripts without faults.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/Prog.h"
#include "machine/TypedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::TProgF prog;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string normalized = tallisk::NormalizeTypedText(nullptr, text);
    const std::vector<tallisk::TTypedToken> tokens = tallisk::TokenizeTyped(nullptr, normalized);
    std::int32_t assignment = -1;
    for (std::size_t i = 0; i < tokens.size() && assignment < 0; ++i) {
        (void)tallisk::ClassifyReference(tokens[i].Slice);
        if (tokens[i].Kind == tallisk::TkAssign) assignment = static_cast<std::int32_t>(i);
    }
    (void)tallisk::RangeTemplate("@@x", tokens, assignment);
    (void)tallisk::FunctionPartScript(tallisk::JoinedBody(nullptr, normalized, "In"));
    (void)tallisk::MessageButtonScript(text);
    (void)tallisk::TypedLooksNumeric(text);
    prog.CompileErrorFlag = false;
    return 0;
}
