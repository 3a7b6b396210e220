// An equation record arrives inside part-tree records as any byte sequence: read it, and what was
// read must write back as exactly the bytes it was read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "parts/Equation.h"
#include "parts/Obj.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"equation"};
    tallisk::TObj owner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    TVFile file(setup.files.scratch.get(), "rec");
    fuzz::PutFile(file, {data, size});
    file.Seek(0);
    TEquationData equation(&setup.owner);
    if (!equation.LoadFromVFile(file)) return 0;
    const std::int32_t used = file.GetPosition();
    TVFile out(setup.files.scratch.get(), "out");
    out.Clear();
    equation.SaveToVFile(out);
    std::vector<std::uint8_t> written(static_cast<std::size_t>(out.GetSize()));
    out.Seek(0);
    if (!written.empty()) out.Read(written.data(), static_cast<std::int32_t>(written.size()));
    if (written.size() != static_cast<std::size_t>(used) ||
        !std::equal(written.begin(), written.end(), data)) {
        std::abort();
    }
    return 0;
}
