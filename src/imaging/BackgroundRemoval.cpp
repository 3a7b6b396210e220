// Making a picture's background transparent: a key colour with soft edges, or the background
// region reached from the border.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "imaging/Image.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kOutside = 0x10;
constexpr std::int32_t kSolidAlpha = 64;

// The per-pixel work mask: a cell per pixel, row by row, behind 2w + 2 spare cells, in an array of
// (w + 4) x (h + 4) cells, so that the index neighbours of every pixel (which wrap into the
// adjacent row at the left and right edges, and into the spare cells above and below) exist.
class CellMask {
public:
    CellMask(std::int32_t width, std::int32_t height)
        : w_(width),
          h_(height),
          base_(2 * std::int64_t{width} + 2),
          cells_(static_cast<std::size_t>((std::int64_t{width} + 4) * (std::int64_t{height} + 4)), 0) {}

    std::uint8_t& operator[](std::int64_t i) { return cells_[static_cast<std::size_t>(base_ + i)]; }
    std::int64_t Cells() const { return std::int64_t{w_} * h_; }
    std::vector<std::uint8_t>& All() { return cells_; }

    // Applies `fn` to the cell and its eight index neighbours.
    template <typename Fn>
    void WithNeighbours(std::int64_t i, Fn fn) {
        const std::int64_t w = w_;
        for (std::int64_t d :
             {-w - 1, -w, -w + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, w - 1, w, w + 1})
            fn((*this)[i + d]);
    }

    // Marks the 4-connected region of 0 cells that holds (x, y), row segment by row segment.
    void Fill(std::int32_t x, std::int32_t y) {
        if (At(x, y) != 0) return;
        std::vector<std::pair<std::int32_t, std::int32_t>> pending{{x, y}};
        while (!pending.empty()) {
            const auto [sx, sy] = pending.back();
            pending.pop_back();
            if (At(sx, sy) != 0) continue;
            std::int32_t left = sx;
            std::int32_t right = sx;
            while (left > 0 && At(left - 1, sy) == 0) --left;
            while (right + 1 < w_ && At(right + 1, sy) == 0) ++right;
            for (std::int32_t i = left; i <= right; ++i) At(i, sy) = kOutside;
            for (std::int32_t ny : {sy - 1, sy + 1}) {
                if (ny < 0 || ny >= h_) continue;
                bool inRun = false;
                for (std::int32_t i = left; i <= right; ++i) {
                    const bool open = At(i, ny) == 0;
                    if (open && !inRun) pending.emplace_back(i, ny);
                    inRun = open;
                }
            }
        }
    }

    void FillFromBorder() {
        for (std::int32_t x = 0; x < w_; ++x) {
            Fill(x, 0);
            Fill(x, h_ - 1);
        }
        for (std::int32_t y = 0; y < h_; ++y) {
            Fill(0, y);
            Fill(w_ - 1, y);
        }
    }

private:
    std::uint8_t& At(std::int32_t x, std::int32_t y) { return (*this)[std::int64_t{y} * w_ + x]; }

    std::int32_t w_;
    std::int32_t h_;
    std::int64_t base_;
    std::vector<std::uint8_t> cells_;
};

inline std::int32_t Channel(std::uint32_t p, int shift) {
    return static_cast<std::int32_t>((p >> shift) & 0xFF);
}

// The most frequent colour of the histogram (the first bin on ties) as 0x00RRGGBB.
std::uint32_t BackgroundColour(const std::vector<std::uint32_t>& bins) {
    const auto best = std::max_element(bins.begin(), bins.end());  // first of the largest
    const std::uint32_t bin = static_cast<std::uint32_t>(best - bins.begin());
    return (4 * (bin / 4096)) << 16 | (4 * ((bin / 64) % 64)) << 8 | 4 * (bin % 64);
}

inline std::size_t Bin(std::uint32_t p) {
    return (Channel(p, 16) / 4) * 4096 + (Channel(p, 8) / 4) * 64 + Channel(p, 0) / 4;
}

}  // namespace

void TImg::RemoveBackground(std::int32_t flags, std::uint32_t keyColour) {
    if (flags & 2) CutOutBackground();
    if (flags & 1) ColorToAlpha(keyColour);
}

void TImg::ColorToAlpha(std::uint32_t keyColour) {
    if (!HasBuffer()) return;
    const std::int32_t key[3] = {Channel(keyColour, 16), Channel(keyColour, 8), Channel(keyColour, 0)};
    const std::uint32_t transparentKey = keyColour & 0x00FFFFFFu;
    const std::int64_t count = std::int64_t{Width} * Height;
    std::uint32_t* pixels = Pixels.get();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::int32_t alpha = static_cast<std::int32_t>(p >> 24);
        const std::int32_t own[3] = {Channel(p, 16), Channel(p, 8), Channel(p, 0)};
        std::int32_t d = 0;
        for (int c = 0; c < 3; ++c) {
            // The pixel as it looks over the key colour.
            const std::int32_t mixed =
                alpha == 255 ? own[c] : (alpha * own[c] + (255 - alpha) * key[c]) / 255;
            d = std::max(d, std::abs(mixed - key[c]));
        }
        std::int32_t a = alpha * d / 255;
        if (a < 4) a = 0;
        a = std::min(2 * a, 255);
        if (a == 0) {
            pixels[i] = transparentKey;
            continue;
        }
        std::uint32_t out = static_cast<std::uint32_t>(a) << 24;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t v = std::clamp(key[c] + (own[c] - key[c]) * 255 / a, 0, 255);
            out |= static_cast<std::uint32_t>(v) << (16 - 8 * c);
        }
        pixels[i] = out;
    }
}

void TImg::CutOutBackground() {
    if (!HasBuffer() || Width <= 0 || Height <= 0) return;
    const std::int32_t w = Width;
    CellMask mask(Width, Height);
    const std::int64_t count = mask.Cells();
    std::uint32_t* pixels = Pixels.get();
    auto solid = [&](std::int64_t i) { return (pixels[i] >> 24) >= kSolidAlpha; };

    // Solid cells, and the transparent region reached from the border.
    for (std::int64_t i = 0; i < count; ++i) mask[i] = solid(i) ? 1 : 0;
    mask.FillFromBorder();

    // The band within one cell of that region.
    for (std::uint8_t& cell : mask.All()) cell &= kOutside;
    for (std::int64_t i = 0; i < count; ++i) {
        if (mask[i] & kOutside) mask.WithNeighbours(i, [](std::uint8_t& cell) { cell |= 1; });
    }
    for (std::uint8_t& cell : mask.All()) cell &= 1;

    // The background colour: the commonest colour of the solid pixels two to three cells inside
    // the band, or of the border pixels when there are none.
    std::vector<std::uint32_t> bins(262144, 0);
    bool any = false;
    for (std::int64_t i = 0; i < count; ++i) {
        if (mask[i] != 0 || !solid(i)) continue;
        if (mask[i + 2] == 1 || mask[i + 2 * w] == 1 || mask[i - 2] == 1 || mask[i - 2 * w] == 1) {
            bins[Bin(pixels[i])] += pixels[i] >> 30;  // alpha div 64
            any = true;
        }
    }
    if (!any) {
        for (std::int32_t x = 0; x < Width; ++x) {
            ++bins[Bin(Row(0)[x])];
            ++bins[Bin(Row(Height - 1)[x])];
        }
        for (std::int32_t y = 0; y < Height; ++y) {
            ++bins[Bin(Row(y)[0])];
            ++bins[Bin(Row(y)[Width - 1])];
        }
    }
    const std::uint32_t background = BackgroundColour(bins);
    std::vector<std::uint32_t>().swap(bins);

    // Background-coloured and transparent cells, grown by one cell toward the band.
    const std::int64_t steps[4] = {-1, 1, -std::int64_t{w}, std::int64_t{w}};
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        if (!solid(i)) {
            mask[i] = 1;
        } else if (std::abs(Channel(p, 16) - Channel(background, 16)) <= 25 &&
                   std::abs(Channel(p, 8) - Channel(background, 8)) <= 25 &&
                   std::abs(Channel(p, 0) - Channel(background, 0)) <= 25) {
            mask[i] = 2;
            for (std::int64_t step : steps) {
                if (mask[i + 2 * step] == 1) mask[i + step] = 2;
            }
        }
    }
    for (std::int64_t i = 0; i < count; ++i) mask[i] = mask[i] == 0 ? 1 : 0;
    mask.FillFromBorder();

    // How many of each cell's nine are background.
    for (std::int64_t i = 0; i < count; ++i) mask[i] = (mask[i] & kOutside) ? 0x80 : 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (mask[i] & 0x80) mask.WithNeighbours(i, [](std::uint8_t& cell) { ++cell; });
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t n = mask[i] & 0x7F;
        if (n > 5) {
            pixels[i] = 0;
        } else {
            const std::uint32_t alpha = (pixels[i] >> 24) * static_cast<std::uint32_t>(5 - n) / 5;
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | alpha << 24;
        }
    }
}

}  // namespace tallisk
