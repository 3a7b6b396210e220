// What another machine sends a live board, as any bytes.  The first byte chooses the side: even,
// the board serves and the messages come from one of its peers that proved the code (its text
// queries are answered and the streams it names are served); odd, the board is a client and the
// messages come from its server (its stored data written as awaited streams, the picture behind
// the page that it asked for drawn).  The rest is a run
// of messages, each as long as its header says (cut to what is left).  Pages and boards pushed
// with 'P' and 'S' are added as if the user said yes (a board that is to replace the open one is
// read the same way and then handed to the main window, which this target has not).  After each message the
// exchange step applies what arrived: change events (pointers and the view among them), stored data (the
// picture behind the page among them) and parts to reload.  The board is made anew per input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "expr/Prog.h"
#include "kinds/Kinds.h"
#include "net/Net.h"
#include "net/NetClientData.h"
#include "net/NetStartup.h"
#include "net/NetTransfer.h"
#include "net/NetWire.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"

namespace {

using namespace tallisk;

struct Shown : TMainWindowServicesNone {
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};
struct Running : TSimMainServicesNone {
    TObj* board = nullptr;
    TObj* CurrentPart() override { return board; }
};

struct Setup {
    Setup() {
        fuzz::LimitPixelBuffers<std::size_t{64} << 20>();
        RegisterRecordingKind();
        RegisterImageKind();
        RegisterDrawnKinds();
        RegisterExeKind();
        RegisterTableKind();
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
        installation = std::make_unique<TNetInstallation>(host, settings);
        installation->InstallInto(services);
        services.Install<TMainWindowServices>(shown);
        services.Install<TSimMainServices>(running);
        // The window shows the board's whole area, so pointers and the picture behind the page
        // are placed on a view.
        tools.ViewImage = std::make_unique<TImg>(400, 300);
        tools.ViewRect = {0, 0, 400, 300};
        tools.ViewWidth = 400;
        tools.ViewHeight = 300;
    }
    fuzz::FuzzBlockCache files{"net-apply"};
    TProgF prog;
    TQzExeDM tools;
    TSimMainF run;
    std::unique_ptr<TCommToKXLinkF> hub;
    TNetHostNone host;
    TBoardSettings settings;
    Shown shown;
    Running running;
    std::unique_ptr<TNetInstallation> installation;
    platform::ServiceInstallations services;
};

std::unique_ptr<TObj> SmallBoard() {
    auto board = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
    board->PFile = FileM->NewPFile("");
    if (!board->PFile) return nullptr;
    board->PFile->Owner = board.get();
    board->Width = 400;
    board->Height = 300;
    board->InsertPage(1, "", board->NewPageId());
    auto* a = new TObj(board.get(), "a", KindControl, 0);
    a->SetSize(40, 30, nullptr);
    new TObj(a, "b", KindControl, 0);
    new TObj(board.get(), "t", KindTable, 0);
    board->AssignPageIdsDeep();
    return board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size == 0) return 0;
    std::unique_ptr<TObj> board = SmallBoard();
    if (!board) return 0;
    setup.shown.board = setup.running.board = board.get();
    setup.tools.Board = board.get();
    TNetF& net = setup.installation->Engine();
    net.BoardChanged(board.get());
    net.CreateRecorders();
    const bool client = data[0] & 1;
    TNetClientData peer(platform::NoSocket, platform::MonotonicMs());
    peer.proven = true;
    peer.address = "192.168.0.2";
    peer.peerNumber = 1;
    TNetTransfer transfer(net);

    for (std::size_t at = 1; at + 4 <= size;) {
        // A client asks for the picture behind the page it shows before it reads, as its exchange
        // step does (once it has a board from its server).
        if (client) net.RequestBackImageOnPageChange();
        const auto length = static_cast<std::size_t>(std::clamp<std::int32_t>(
            FrameLength(ReadWord(data + at)), 4, static_cast<std::int32_t>(size - at)));
        std::vector<std::uint8_t> message(data + at, data + at + length);
        at += length;
        // The frame reader hands on a message exactly as long as its header says.
        PutWord(message.data(),
                MakeHeader(FrameKind(ReadWord(message.data())), static_cast<std::int32_t>(length)));
        const std::int32_t kind = FrameKind(ReadWord(message.data()));
        if (kind == NetCommand && length > 8 && (message[4] == 'P' || message[4] == 'S'))
            transfer.ApplyPushedBoard(message.data() + 8, static_cast<std::int64_t>(length) - 8, false);
        else if (client && kind == NetStoredData)
            transfer.ApplyStoredData(message, true);
        else if (client)
            net.HandleServerMessage(message);
        else if (!net.HandlePeerMessage(peer, MakeBuffer(std::move(message))))
            for (const std::string& name : std::exchange(peer.requested, {}))
                transfer.ServeStreamRequest(name, peer);
        net.ExchangeStep();
        if (!net.Board()) break;
    }
    net.BoardChanged(nullptr);
    setup.tools.Board = nullptr;
    setup.shown.board = setup.running.board = nullptr;
    return 0;
}
