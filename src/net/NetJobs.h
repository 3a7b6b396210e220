#pragma once
// One page sent to or fetched from another serving board over a connection of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "net/Net.h"

namespace tallisk {

struct TNetF::TPageJob {
    enum TState { Connecting, Sending, Awaiting, Closing, Done };
    bool receive = false;
    std::string address;
    std::int32_t port = 0;
    platform::TSocket socket = platform::NoSocket;
    TState state = Connecting;
    TSendQueue out;
    TFrameReader in;
    std::int64_t since = 0;
    bool failed = false;
    ~TPageJob() { platform::SockClose(socket); }
};

}  // namespace tallisk
