// A part snapshot arrives from the undo history, recordings and other machines as any byte
// sequence: apply it to the part it names (a part of three pages with page lists), then take a
// snapshot of the result.  The script is not compiled here; the compiler has targets of its own.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "parts/Obj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static fuzz::FuzzBlockCache setup("snapshot");
    TObj board(nullptr, "board", KindControl, 0);
    if (!board.PFile) return 0;
    auto* part = new TObj(&board, "a", KindControl, 0);
    part->InsertPage(1, "second", -1);
    part->InsertPage(2, "third", -1);
    part->PageTimes = std::vector<std::int32_t>{500, 1500};
    part->AssignPageIdsDeep();
    TVFile file(board.PFile.get(), "snapshot");
    fuzz::PutFile(file, {data, size});
    file.Seek(0);
    part->ReadHeader(file);
    file.Clear();
    part->WriteHeader(file);
    return 0;
}
