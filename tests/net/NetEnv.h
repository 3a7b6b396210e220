#pragma once
// Sharing boards in one test process: each side has its own board, settings and engine, and the
// services the program would install for it are installed while that side runs its tick, as if
// each ran in a program of its own.  The sides talk over loopback.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "NetSide.h"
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
