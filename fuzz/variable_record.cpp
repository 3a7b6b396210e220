// A variable record arrives as any byte sequence: read it from a virtual file of a scratch
// container, with and without an id table for its dependents, write it back when it was read,
// and destroy it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "parts/Valdata.h"
#include "parts/Obj.h"
#include "parts/SerialIds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::FuzzBlockCache setup("variable");
    tallisk::platform::HeadlessUi ui;
    if (size == 0) return 0;
    // The first byte chooses whether the record's dependents are resolved through an id table.
    const bool withIds = (data[0] & 1) != 0;
    tallisk::TVFile file(setup.scratch.get(), "rec");
    tallisk::fuzz::PutFile(file, {data + 1, size - 1});
    file.Seek(0);

    // The id table owns the placeholder parts that dependents name: it outlives the value.
    std::unique_ptr<tallisk::TSerialIdTable> ids;
    if (withIds)
        ids = std::make_unique<tallisk::TSerialIdTable>(*setup.scratch, 16, static_cast<std::int64_t>(size));
    tallisk::TObj owner;
    {
        tallisk::TValData value;
        if (value.LoadFromVFile(&owner, file, ids.get())) {
            tallisk::TVFile out(setup.scratch.get(), "out");
            out.Clear();
            value.SaveToVFile(out);
        }
    }
    return 0;
}
