// A connector record arrives inside part-tree records as any byte sequence: read it into a
// connector of a part whose siblings carry connectors, with its links resolved through an id table
// (the tree reader) or among the connectors on the page (a pasted part), then ask it what the
// record set and write it back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "expr/Prog.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/SerialIds.h"

namespace {

struct Setup {
    Setup() {
        using namespace tallisk;
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        owner = new TObj(board.get(), "a", KindControl, 0);
        owner->ExprSource = "double x, y; int n;";
        prog.CompileObject(*owner, false);
        for (std::int32_t id : {2, 5}) {
            auto* sibling = new TObj(board.get(), "s" + std::to_string(id), KindControl, 0);
            sibling->Connectors.push_back(std::make_unique<TConnector>());
            sibling->Connectors.back()->Owner = sibling;
            sibling->Connectors.back()->SerialId = id;
        }
    }
    tallisk::fuzz::FuzzBlockCache files{"connector"};
    tallisk::TProgF prog;
    std::unique_ptr<tallisk::TObj> board;
    tallisk::TObj* owner = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    if (size < 1) return 0;
    TPFile& container = *setup.board->PFile;
    TVFile file(&container, "rec");
    fuzz::PutFile(file, {data + 1, size - 1});
    file.Seek(0);
    // The first byte chooses how links resolve.
    std::unique_ptr<TSerialIdTable> ids;
    if (data[0] & 1) ids = std::make_unique<TSerialIdTable>(container, 16, static_cast<std::int64_t>(size));
    TConnector connector;
    connector.Owner = setup.owner;
    if (connector.LoadFromVFile(file, ids.get())) {
        connector.GetVariableName();
        connector.BoundVariable();
        TVFile out(&container, "out");
        out.Clear();
        connector.SaveToVFile(out);
    }
    setup.files.ui.boxes.Clear();
    return 0;
}
