// The 256-colour icon of a 32 x 32 picture, as stored in a board file's header.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/Image.h"

namespace tallisk {

namespace {

// Reduces a 32 x 32 picture to a palette of at most 256 colours, one index per pixel and a 1-bit
// transparency mask. EncodeIcon256 appends the colours of the visible pixels to an IconPalette,
// thins it, and only then asks for indexes, since thinning moves entries and an index has to fit a
// byte. Both passes over the pixels use the same alpha limit, so a pixel that gets an index has
// also offered its colour.
constexpr std::int32_t kIconSize = 32;
constexpr std::size_t kCubeColours = 125;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::uint32_t kIconVisibleAlpha = 25;  // at or below: transparent

// Sum of the channel differences, from 0 to 765; the top byte is ignored. 0x102030 against black
// gives 16 + 32 + 48 = 96.
inline std::int32_t Distance(std::uint32_t a, std::uint32_t b) {
    return std::abs(static_cast<std::int32_t>((a >> 16) & 0xFF) -
                    static_cast<std::int32_t>((b >> 16) & 0xFF)) +
           std::abs(static_cast<std::int32_t>((a >> 8) & 0xFF) - static_cast<std::int32_t>((b >> 8) & 0xFF)) +
           std::abs(static_cast<std::int32_t>(a & 0xFF) - static_cast<std::int32_t>(b & 0xFF));
}

// A fixed colour cube and the picture's own colours, thinned to 256 by dropping, one at a time,
// the picture colour that lies closest to another.
class IconPalette {
public:
    IconPalette() {
        // Five levels per channel give the 125 entries that kCubeColours counts. Black comes
        // first, at index 0, and white last, at 124.
        const std::uint32_t levels[5] = {0, 64, 128, 192, 255};
        for (std::uint32_t r : levels)
            for (std::uint32_t g : levels)
                for (std::uint32_t b : levels) colours_.push_back(r << 16 | g << 8 | b);
    }

    void Append(std::uint32_t colour) {
        for (std::uint32_t c : colours_) {
            if (c == colour) return;
        }
        colours_.push_back(colour);
    }

    // Searches start at kCubeColours, so the cube is never thinned, though its colours count as
    // neighbours. Each picture colour caches its nearest other colour, which saves comparing all
    // pairs again for every drop. On a tie the lowest index is dropped.
    void Thin() {
        distance_.assign(colours_.size(), 0);
        nearest_.assign(colours_.size(), 0);
        for (std::size_t i = kCubeColours; i < colours_.size(); ++i) FindNearest(i);
        while (colours_.size() > kPaletteEntries) {
            std::size_t victim = kCubeColours;
            for (std::size_t i = kCubeColours + 1; i < colours_.size(); ++i) {
                if (distance_[i] < distance_[victim]) victim = i;
            }
            // The last colour moves into the freed place.
            const std::size_t last = colours_.size() - 1;
            colours_[victim] = colours_[last];
            distance_[victim] = distance_[last];
            nearest_[victim] = nearest_[last];
            colours_.pop_back();
            distance_.pop_back();
            nearest_.pop_back();
            // Repairs the cached neighbours. If 130 is dropped and 299 was last, links to 299 now
            // mean 130, while links to the old 130 need a new search. When the victim is itself
            // the last, only the search applies.
            for (std::size_t i = kCubeColours; i < colours_.size(); ++i) {
                if (nearest_[i] == last && victim != last) {
                    nearest_[i] = victim;
                } else if (nearest_[i] == victim) {
                    FindNearest(i);
                }
            }
        }
    }

    std::uint8_t IndexOf(std::uint32_t colour) const {
        // Above the largest possible distance, so the first entry is always taken. A colour still
        // in the palette finds itself at distance 0; a dropped one gets the closest left, the
        // lower index on a tie.
        std::int32_t best = 320000;
        std::size_t index = 0;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const std::int32_t d = Distance(colour, colours_[i]);
            if (d < best) {
                best = d;
                index = i;
            }
        }
        return static_cast<std::uint8_t>(index);
    }

    const std::vector<std::uint32_t>& Colours() const { return colours_; }

private:
    void FindNearest(std::size_t i) {
        std::int32_t best = 10000000;
        std::size_t index = 0;
        for (std::size_t j = 0; j < colours_.size(); ++j) {
            if (j == i) continue;
            const std::int32_t d = Distance(colours_[i], colours_[j]);
            if (d < best) {
                best = d;
                index = j;
            }
        }
        distance_[i] = best;
        nearest_[i] = index;
    }

    std::vector<std::uint32_t> colours_;
    std::vector<std::int32_t> distance_;
    std::vector<std::size_t> nearest_;
};

}  // namespace

bool TImg::EncodeIcon256(std::uint8_t* out) const {
    if (!out || !HasBuffer() || Width != kIconSize || Height != kIconSize) return false;
    IconPalette palette;
    for (std::int32_t y = 0; y < kIconSize; ++y) {
        for (std::int32_t x = 0; x < kIconSize; ++x) {
            const std::uint32_t p = Row(y)[x];
            if ((p >> 24) > kIconVisibleAlpha) palette.Append(p & 0x00FFFFFFu);
        }
    }
    palette.Thin();

    // Clearing first matters: unused palette entries, each fourth palette byte, the indexes of
    // transparent pixels and the mask bits of visible ones are not written later.
    std::memset(out, 0, kIcon256Bytes);
    const std::vector<std::uint32_t>& colours = palette.Colours();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        out[4 * i] = static_cast<std::uint8_t>(colours[i] & 0xFF);
        out[4 * i + 1] = static_cast<std::uint8_t>((colours[i] >> 8) & 0xFF);
        out[4 * i + 2] = static_cast<std::uint8_t>((colours[i] >> 16) & 0xFF);
    }
    std::uint8_t* indexes = out + 1024;
    std::uint8_t* andMask = out + 2048;
    for (std::int32_t k = 0; k < kIconSize; ++k) {
        const std::uint32_t* row = Row(kIconSize - 1 - k);  // bottom row first
        for (std::int32_t x = 0; x < kIconSize; ++x) {
            if ((row[x] >> 24) > kIconVisibleAlpha) {
                indexes[k * kIconSize + x] = palette.IndexOf(row[x] & 0x00FFFFFFu);
            } else {
                // Mask rows take 4 bytes, leftmost pixel in the highest bit: x = 10 sets 0x80 >> 2
                // = 0x20 in the row's byte 1.
                andMask[k * 4 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return true;
}

}  // namespace tallisk
