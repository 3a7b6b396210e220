// A transfer record and an update block arrive from the network as any byte sequence: read the
// record into an emptied board (written and emptied again when it reads), apply the bytes as an
// update block to a part, and destroy both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "parts/Obj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::FuzzBlockCache setup("transfer");
    tallisk::platform::HeadlessUi ui;
    {
        tallisk::TObj root;
        root.PFile = setup.cache->NewPFile("");
        if (!root.PFile) return 0;
        root.PFile->Owner = &root;
        root.ClearContents();
        tallisk::TVFile file(root.PFile.get(), "/");
        tallisk::fuzz::PutFile(file, {data, size});
        file.Seek(0);
        if (root.ReadForTransfer(file)) {
            file.Clear();
            file.WriteInt(root.AssignSerialIds(0));
            root.WriteForTransfer(file);
            root.ClearContents();
        }
    }
    {
        tallisk::TObj root;
        root.PFile = setup.cache->NewPFile("");
        if (!root.PFile) return 0;
        root.PFile->Owner = &root;
        auto* part = new tallisk::TObj(&root, "T", tallisk::KindText, 0);
        new tallisk::TObj(part, "C", tallisk::KindControl, 0);
        root.AssignPageIdsDeep();
        part->ApplyTransferUpdate(data, static_cast<std::int64_t>(size), 8, 6, true);
        part->ApplyTransferUpdate(data, static_cast<std::int64_t>(size), 8, 6, false);
    }
    return 0;
}
