#pragma once
// Seeds of the net_apply target, made by the sharing's own writers: the fuzz build's seed maker
// writes them out and the replay test runs them.
#include <string>
#include <utility>
#include <vector>

#include "net/NetWire.h"

namespace tallisk::fuzz {

inline std::vector<std::pair<std::string, std::string>> NetApplySeeds() {
    const auto join = [](char side, const std::vector<std::vector<std::uint8_t>>& messages) {
        std::string out(1, side);
        for (const auto& m : messages) out.append(m.begin(), m.end());
        return out;
    };
    // Page ids of the target's board: its two pages get 0 and 1; it shows page 0.
    const std::vector<std::vector<std::uint8_t>> events{
        MakeChangeEvent(0, 1, "a/@x1=42;"),
        MakeChangeEvent(1, 1, "a/b/@x1=7;"),
        MakeChangeEvent(0xFFFFF, 1, "+zoom=0.1,0.1,0.9,0.9,150"),
        MakeChangeEvent(0, 1, "@m=30,-40;"),
        MakeChangeEvent(0xFFFFF, 0, "@p=1;"),
        MakeChangeEvent(0x80000000u, 1, std::string("\x08\0\0\0\1\0\0\0a/@x1=D0;", 17)),
        MakeChangeEvent(0xFFFFF, 0, ""),
    };
    const std::vector<std::vector<std::uint8_t>> stored{
        MakeStoredData(0xC0000028u, 30, "R/a!j", "update"),
        MakeStoredData(0, 0, "*R/t", ""),
        MakeStoredData(400, 300, "DrawData.0", std::string(64, '\xC3')),
        MakeStoredData(64, 48, MakeBackImageText({0, 1, 64, 48, 0, 0, 64, 6}),
                       std::string(64 * 6 * 4, '\x7F')),
        MakeStoredData(5, 6, "?PointerData.3", "bord"),
    };
    const std::vector<std::vector<std::uint8_t>> queries{
        MakeTextLines("?HostName.pupil\r\n?Zoom.\r\n?Pointer.\r\n?BackImage.0\r\n?STB_V1."),
        MakeTextLines("QzExeConfig.dat\r\nDrawData.0\r\nDrawData.1\r\nR/a!0\r\nR/t!0\r\nR/gone!0"),
        MakeBoardRequest(),
    };
    return {
        {"peer-events", join('\0', events)},
        {"server-events", join('\1', events)},
        {"peer-stored", join('\0', stored)},
        {"server-stored", join('\1', stored)},
        {"peer-queries", join('\0', queries)},
        {"server-board", join('\1', {MakeWholeBoard(2, std::string(16, '\0')), MakeCommand('Q')})},
        {"pages", join('\0', {MakeCommand('P', std::string(64, 'x'))})},
    };
}

}  // namespace tallisk::fuzz
