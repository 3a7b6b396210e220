#pragma once
// One sharing board of a test or benchmark: its own board, settings and engine, with the services
// the program would install for it installed while it runs its tick, as if it ran in a program of
// its own.  Sides in one process talk over loopback.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardSettings.h"
#include "container/File.h"
#include "container/PFile.h"
#include "net/Net.h"
#include "net/NetJoinProof.h"
#include "net/NetStartup.h"
#include "parts/Obj.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "platform/Sockets.h"

namespace tallisk::test {

// Ports nothing on this machine listens on.
inline std::int32_t FreeNetPort(std::int32_t from) {
    for (std::int32_t port = from; port < from + 2000; ++port) {
        platform::TSockets probe;
        const platform::TSocket udp = platform::SockOpenDatagramPort(port, "127.0.0.1");
        const bool free = udp != platform::NoSocket && probe.SockListen(port, "127.0.0.1") == 0;
        platform::SockClose(udp);
        if (free) return port;
    }
    return 0;
}

// A connection that speaks the protocol by hand.
struct RawPeer {
    explicit RawPeer(std::int32_t port, const std::string& from = {}) {
        sock.SockConnect("127.0.0.1", port, from);
    }
    void Send(const std::vector<std::uint8_t>& m) {
        std::size_t at = 0;
        for (int i = 0; i < 100000 && at < m.size(); ++i) {
            const std::int32_t n =
                sock.SockSendCurrent(m.data() + at, static_cast<std::int32_t>(m.size() - at));
            if (n > 0) at += static_cast<std::size_t>(n);
        }
    }
    platform::TSockets sock;
    TFrameReader reader;
};

class NetSide;
// The next message a hand-driven peer receives while the server runs.
bool NextMessage(RawPeer& raw, NetSide& server, std::vector<std::uint8_t>& message, int ticks = 2000);
// A hand-driven peer that proved the server's code and read its whole board.
std::unique_ptr<RawPeer> ProvenPeer(NetSide& server, std::vector<std::uint8_t>& board);

class TypedCodeHost final : public TNetHost {
public:
    std::optional<std::string> AskJoinCode(const std::string&) override { return code; }
    void SharingChanged() override { ++changes; }
    void ShowJobProgress(const std::string& caption, const std::string& text, std::int32_t) override {
        captions.push_back(caption);
        if (!text.empty()) texts.push_back(text);
    }
    void AppendJobLog(const std::string& line) override { log.push_back(line); }
    void JobEnded(bool closeWhenDone) override { ended.push_back(closeWhenDone); }
    void ShowSendDialog() override { ++sendDialogs; }
    void ShowSendProgress() override { ++progressShown; }
    std::optional<std::string> code;
    int changes = 0, sendDialogs = 0, progressShown = 0;
    std::vector<std::string> captions, texts, log;
    std::vector<bool> ended;
};

class NetSide {
public:
    struct Shown : TMainWindowServices::None {
        TObj* board = nullptr;
        TObj* OpenBoard() override { return board; }
    };
    struct Running : TSimMainServices::None {
        TObj* board = nullptr;
        TObj* CurrentPart() override { return board; }
    };

    explicit NetSide(std::int32_t firstPort) : board(nullptr, "R", KindControl, 0) {
        board.PFile = FileM->NewPFile("");
        board.PFile->Owner = &board;
        board.Width = 400;
        board.Height = 300;
        settings.NetPorts = {firstPort, firstPort + 1, firstPort + 2, firstPort + 3};
        installation = std::make_unique<TNetInstallation>(host, settings);
        Net().SetLocalAddress("127.0.0.1");
        shown.board = running.board = &board;
        Use();
        Net().InitForBoard(&board);
    }
    ~NetSide() {
        Use();
        Net().CloseConnections();
        services.RemoveAll();
        installation.reset();
    }

    TNetF& Net() { return installation->Engine(); }
    // Installs this side's services, as its own program would have them.
    void Use() {
        services.RemoveAll();
        installation->InstallInto(services);
        services.Install<TMainWindowServices>(shown);
        services.Install<TSimMainServices>(running);
        if (pageKinds) services.Install<TPageKindServices>(*pageKinds);
    }
    void Tick() {
        Use();
        Net().ServerStep();
        Net().ExchangeStep();
    }
    void JoinAt(const NetSide& server, const std::string& code) {
        Use();
        TNetServerInfo target;
        target.addressText = "127.0.0.1";
        target.port = server.installation->Engine().ServingPort();
        Net().JoinServer(target, code);
    }

    TBoardSettings settings;
    TypedCodeHost host;
    TObj board;
    Shown shown;
    Running running;
    // What the side's main window shows behind its pages; none: plain pages.
    TPageKindServices* pageKinds = nullptr;
    std::unique_ptr<TNetInstallation> installation;
    platform::ServiceInstallations services;
};

inline bool NextMessage(RawPeer& raw, NetSide& server, std::vector<std::uint8_t>& message, int ticks) {
    message.clear();
    for (int i = 0; i < ticks; ++i) {
        bool moved = false;
        if (raw.reader.Step(raw.sock.Current(), message, moved) == TFrameReader::TResult::Message)
            return true;
        server.Tick();
    }
    return false;
}

inline std::unique_ptr<RawPeer> ProvenPeer(NetSide& server, std::vector<std::uint8_t>& board) {
    auto raw = std::make_unique<RawPeer>(server.Net().ServingPort());
    std::vector<std::uint8_t> message;
    if (!NextMessage(*raw, server, message)) return nullptr;
    const auto challenge = ParseJoinChallenge(message.data(), static_cast<std::int32_t>(message.size()));
    if (!challenge) return nullptr;
    raw->Send(MakeJoinAnswer(JoinKeyFor(server.Net().JoinCode(), challenge->salt), challenge->nonce));
    if (!NextMessage(*raw, server, board) || FrameKind(ReadWord(board.data())) != NetWholeBoard)
        return nullptr;
    return raw;
}

}  // namespace tallisk::test
