// Scripts arrive inside boards: any byte sequence must tokenize without faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expr/Prog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::TProgF prog;
    tallisk::TokenList tokens;
    tallisk::PositionList positions;
    prog.Tokenize(nullptr, tokens, &positions, std::string_view(reinterpret_cast<const char*>(data), size));
    prog.CompileErrorFlag = false;
    return 0;
}
