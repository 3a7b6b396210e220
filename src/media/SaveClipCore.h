#pragma once
// The clip of a recorded board that becomes a movie or GIF animation: which rectangle and at which
// size, as the board remembers it in its container header.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;

struct TClipSettings {
    static constexpr int Offset = 2612;

    std::int32_t AreaMode = 0;  // 0 whole part, 1 centre half, 2 given rectangle
    IntRect Area;               // part pixels from its top-left corner
    std::uint32_t Options = 0;  // bit 0 transparent GIF, bit 1 no 480 rule, 8..15 fps, 16..31 loop index
    std::int32_t SizeChoice = 0;
    std::int32_t Width = 0, Height = 0;

    static TClipSettings Read(TObj& part);
    void Write(TObj& part) const;

    bool Transparent() const { return Options & 1u; }
    bool Limit480() const { return !(Options & 2u); }
    std::int32_t Fps() const {
        const auto f = static_cast<std::int32_t>((Options >> 8) & 0xFF);
        return f == 0 ? 10 : f;
    }
    std::int32_t LoopIndex() const { return static_cast<std::int32_t>((Options >> 16) & 0xFF); }

    // The area of the mode for a part of `width` x `height` (mode 2 keeps the area), and the output
    // size of the size choice.
    void Update(std::int32_t width, std::int32_t height);
};

// The output sizes offered: "x 1", "x 2", "x 1/2", then fixed sizes.
const std::vector<std::string>& ClipSizeEntries();

}  // namespace tallisk
