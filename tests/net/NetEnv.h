#pragma once
// Sharing boards in one test process: each side has its own board, settings and engine, and the
// services the program would install for it are installed while that side runs its tick, as if
// each ran in a program of its own.  The sides talk over loopback.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TempBlockCache.h"
#include "board/BoardSettings.h"
#include "common/FormServices.h"
#include "container/File.h"
#include "container/PFile.h"
#include "expr/Prog.h"
#include "net/Net.h"
#include "net/NetStartup.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/Sockets.h"
#include "platform/headless/Headless.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"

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

class TypedCodeHost final : public TNetHost {
public:
    std::optional<std::string> AskJoinCode(const std::string&) override { return code; }
    void SharingChanged() override { ++changes; }
    std::optional<std::string> code;
    int changes = 0;
};

class NetSide {
public:
    struct Shown : TMainWindowServices {
        TObj* board = nullptr;
        TObj* OpenBoard() override { return board; }
    };
    struct Running : TSimMainServices {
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
        slots.RemoveAll();
        installation.reset();
    }

    TNetF& Net() { return installation->Engine(); }
    // Installs this side's services, as its own program would have them.
    void Use() {
        slots.RemoveAll();
        installation->InstallInto(slots);
        slots.Install<TMainWindowServices>(shown);
        slots.Install<TSimMainServices>(running);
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
    std::unique_ptr<TNetInstallation> installation;
    platform::ServiceInstallations slots;
};

class NetEnv : public ::testing::Test {
protected:
    NetEnv() : files(platform::SystemTempFolder() + "/tallisk-net-test") {
        RegisterRecordingKind();
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
    }
    ~NetEnv() override {
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        platform::SlotOf<TChangeHub>().installed = nullptr;
        hub.reset();
        UnregisterRecordingKind();
    }

    // Ticks every side until `done` holds; false when it never did.
    template <class... Sides>
    bool TickUntil(const std::function<bool()>& done, Sides&... sides) {
        for (int i = 0; i < 20000; ++i) {
            if (done()) return true;
            (sides.Tick(), ...);
        }
        return done();
    }
    template <class... Sides>
    void TickTimes(int n, Sides&... sides) {
        for (int i = 0; i < n; ++i) (sides.Tick(), ...);
    }
    // A server serving with its code, and its port.
    bool Serve(NetSide& server) {
        server.Use();
        server.Net().StartServing();
        return TickUntil([&] { return server.Net().IsServing(); }, server);
    }

    platform::HeadlessUi ui;
    TempBlockCache files;
    TProgF prog;
    std::unique_ptr<TCommToKXLinkF> hub;
};

}  // namespace tallisk::test
