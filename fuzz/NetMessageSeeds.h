#pragma once
// Seeds of the net_message target, made by the sharing's own writers: the fuzz build's seed maker
// writes them out and the net tests replay them.
#include <string>
#include <utility>
#include <vector>

#include "net/NetJoinProof.h"
#include "net/NetWire.h"

namespace tallisk::fuzz {

inline std::vector<std::pair<std::string, std::string>> NetMessageSeeds() {
    const auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    std::string stream(1, '\0');
    for (const auto& m : {MakeCommand('O'), MakeBoardRequest(), MakeTextLines("?HostName.pc\r\nR/a!0\r\n"),
                          MakeStoredData(0xC0000010u, 8, "R/t!j", "data"), MakeStoredData(0, 0, "*R/t", ""),
                          MakeWholeBoard(1, std::string(12, '\0')), MakeChangeEvent(0xFFFFF, 2, "R/a/@x=1;"),
                          MakeChangeEvent(0x80000005u, 3, std::string("\x08\0\0\0\1\0\0\0R/a/@m=1;", 17)),
                          MakeJoinChallenge(TJoinNonce{}, "saltsaltsal"), MakeRefusal('P'),
                          MakeTextLines("?BackImage.7\r\n?STB_V1.\r\n"),
                          MakeStoredData(64, 48, MakeBackImageText({7, 3, 64, 48, 0, 42, 64, 48}), "stored"),
                          MakeChangeEvent(0xFFFFF, 0, "@PageUID_=7"),
                          MakeStoredData(5, 6, "?PointerData.3", "bord"),
                          MakeStoredData(0, 0, "?PointerData.99999", ""), MakeCommand(0)})
        stream += text(m);
    TNetServerInfo info;
    info.addressText = "192.168.1.2";
    info.linkName = "link";
    info.port = 55089;
    const auto record = info.Encode();
    std::string piece("\x01KXS1", 5);
    std::vector<std::uint8_t> head;
    AppendWord(head, 0);
    AppendWord(head, 1);
    AppendWord(head, 20 + 12 + 8 + 4);
    AppendWord(head, 40000);
    std::vector<std::uint8_t> payload{'P', 0, 0, 0};
    AppendWord(payload, 4);
    AppendWord(payload, 1);
    AppendWord(payload, 0x0201A8C0);
    AppendWord(payload, 55089);
    payload.insert(payload.end(), {'b', 'o', 'r', 'd'});
    piece += text(head) + text(payload);
    // A machine that has not proved the code: its answer, then a page pushed (held until the
    // user's yes, which the second seed gives) and a board announced far too large.
    std::string unproven;
    for (const auto& m : {MakeJoinAnswer("key", TJoinNonce{}), MakeCommand('P', std::string(200, 'p')),
                          MakeStoredData(0, 0, "R/a!j", std::string(100, 'd')), MakeCommand('O')})
        unproven += text(m);
    return {
        {"stream", stream},
        {"unproven-stream", std::string(1, '\x06') + unproven},
        {"unproven-admitted", std::string(1, '\x0C') + unproven},
        {"server-info", std::string(1, '\1') + std::string(record.begin(), record.end())},
        {"discovery", std::string(1, '\1') + MakeDiscoveryRequest(55090, 55089, {2, 9})},
        {"delivery", piece},
        {"info-file", std::string(1, '\2') + text(EncodeSharingInfoFile(info))},
    };
}

}  // namespace tallisk::fuzz
