// A network event line and its value block come from a peer as any bytes: the block and the line
// split as SplitTwo says.  The line is decoded into the receive recorder and applied on a small
// shown board with a part, a child and a variable, with the block as the received blob (or none
// when the block is empty), as the network form does; a block that names its part by path applies
// itself instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "recording/CommToKXLink.h"
#include "recording/RecArrayData.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"

namespace {

using namespace tallisk;

struct Shown : TMainWindowServicesNone {
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

struct Setup {
    Setup() {
        RegisterRecordingKind();
        platform::SlotOf<TMainWindowServices>().installed = &shown;
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
    }
    fuzz::FuzzBlockCache files{"net-line"};
    TProgF prog;
    Shown shown;
    std::unique_ptr<TCommToKXLinkF> hub;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    fuzz::TwoStreams streams;
    if (!fuzz::SplitTwo(data, size, streams)) return 0;
    TRecArrayData block;
    const bool withBlock =
        !streams.first.empty() &&
        block.ReadNetBlock(streams.first.data(), static_cast<std::int32_t>(streams.first.size()));

    TObj root(nullptr, "R", KindControl, 0);
    if (!root.PFile) return 0;
    auto* a = new TObj(&root, "a", KindControl, 0);
    new TObj(a, "b", KindControl, 0);
    a->VarList.emplace_back("v", 0x100000);
    a->VarList.emplace_back("");
    auto value = std::make_unique<TValData>();
    value->Owner = a;
    a->VarList.back().SetOwned(std::move(value));
    block.pageId = root.GetPageId(0);
    TObj receive(nullptr, "RecForRecive", KindRecording, -1);
    TRecObjData* recorder = RecorderOf(receive);
    if (!recorder) return 0;
    setup.shown.board = &root;
    const std::string line(reinterpret_cast<const char*>(streams.second.data()), streams.second.size());
    TokenList tokens;
    PositionList positions;
    setup.prog.Tokenize(&receive, tokens, &positions, line);
    if (!withBlock || !TRecObjData::ApplyReceivedBlob(block, root, &receive))
        recorder->DecodeNetworkLine(line, tokens, positions, withBlock ? &block : nullptr);
    recorder->ResetDecodedEvents();
    setup.shown.board = nullptr;
    return 0;
}
