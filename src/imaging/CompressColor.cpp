/*
 * Builds one palette for several pictures and maps each picture onto it. Pixels are masked and
 * counted into Colors and Weights, two parallel arrays sorted by colour; when these outgrow
 * kMaxCounted, Shift rises and colours that meet under the coarser mask are summed. MakePalette
 * then merges the cheapest colours into their nearest neighbours until byte indexes suffice.
 * MapImage looks each pixel up through a bucket cache and spreads the remaining error over later
 * pixels. The cached indexes belong to one palette, so a new palette has to start with Init.
 */
#include "imaging/CompressColor.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

namespace {

inline std::int32_t Red(std::uint32_t c) { return static_cast<std::int32_t>((c >> 16) & 0xFF); }
inline std::int32_t Green(std::uint32_t c) { return static_cast<std::int32_t>((c >> 8) & 0xFF); }
inline std::int32_t Blue(std::uint32_t c) { return static_cast<std::int32_t>(c & 0xFF); }

// Alpha plays no part. Black against white gives the largest result, 3 * 255 * 255 = 195075; the
// 64-bit type leaves room to multiply it by a weight.
inline std::int64_t SquaredDistance(std::uint32_t a, std::uint32_t b) {
    const std::int64_t dr = Red(a) - Red(b);
    const std::int64_t dg = Green(a) - Green(b);
    const std::int64_t db = Blue(a) - Blue(b);
    return dr * dr + dg * dg + db * db;
}

// Spreads a channel that kept only its high bits over 0..255 (254 at shift 1 becomes 255).
inline std::uint8_t Expand(std::int32_t c, std::int32_t shift) {
    if (shift <= 0) return static_cast<std::uint8_t>(c);
    const std::int32_t high = c & ((255 << shift) & 255);
    // Fills the cleared low bits in proportion to the channel: 128 at shift 3 gives (128 * 7 +
    // 128) >> 8 = 4, so 132, while 0 stays 0.
    return static_cast<std::uint8_t>(high + ((c * ((1 << shift) - 1) + 128) >> 8));
}

}  // namespace

void TCompressColorF::Init() {
    Colors.clear();
    Weights.clear();
    Shift = 0;
    // Indexes cached for an earlier palette would be wrong for the next one, so both tables are
    // emptied.
    IndexCache.assign(kBuckets, 0xFF);
    CheckCache.assign(kBuckets, 0xFF);
    entries_ = 0;
}

void TCompressColorF::AddImage(std::int32_t width, std::int32_t height, const std::uint32_t* pixels) {
    if (!pixels || width <= 0 || height <= 0) return;
    last1_ = kNone;
    last2_ = kNone;
    const std::int64_t count = std::int64_t{width} * height;
    for (std::int64_t i = 0; i < count; ++i) {
        // The mask is worked out anew for each pixel because Count can raise Shift midway. It also
        // clears the alpha byte, so no value can equal kNone.
        const std::uint32_t value = pixels[i] & Mask();
        // A run of one colour, or of two alternating ones (dither), counts each colour once.
        if (value == last1_ || value == last2_) continue;
        Count(value);
    }
}

void TCompressColorF::Count(std::uint32_t value) {
    const auto at = std::lower_bound(Colors.begin(), Colors.end(), value);
    // Taken before the insert, which invalidates `at`; using the same position for both arrays
    // keeps them parallel.
    const auto index = at - Colors.begin();
    if (at != Colors.end() && *at == value) {
        ++Weights[static_cast<std::size_t>(index)];
    } else {
        Colors.insert(at, value);
        Weights.insert(Weights.begin() + index, 1);
        // A failed ReduceDepth leaves the list too long, so the loop tries the next shift. Shift 5
        // is sure to succeed, as 3 bits per channel allow only 8 * 8 * 8 = 512 colours; shift 4
        // still allows 4096.
        while (static_cast<std::int32_t>(Colors.size()) > kMaxCounted) {
            ++Shift;
            last1_ = kNone;
            ReduceDepth();
        }
    }
    last2_ = last1_;
    last1_ = value;
}

bool TCompressColorF::ReduceDepth() {
    const std::uint32_t mask = Mask();
    std::vector<std::pair<std::uint32_t, std::int64_t>> masked(Colors.size());
    for (std::size_t i = 0; i < Colors.size(); ++i) masked[i] = {Colors[i] & mask, Weights[i]};
    // Masking can reorder colours (a lower red may carry a higher green), so sort before merging.
    std::stable_sort(masked.begin(), masked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Merging into local lists means that giving up halfway leaves the members intact.
    std::vector<std::uint32_t> colors;
    std::vector<std::int64_t> weights;
    for (const auto& [colour, weight] : masked) {
        if (!colors.empty() && colors.back() == colour) {
            weights.back() += weight;
            continue;
        }
        // Reached only by a further distinct colour, so exactly kMaxCounted colours still succeed.
        if (static_cast<std::int32_t>(colors.size()) == kMaxCounted) return false;
        colors.push_back(colour);
        weights.push_back(weight);
    }
    Colors = std::move(colors);
    Weights = std::move(weights);
    return true;
}

// Removes one colour at a time, the one with the lowest product of weight and squared distance to
// its nearest neighbour. The neighbour takes over the weight but keeps its own colour; nothing is
// averaged. `limit` must be at least 1, so that every victim has a living neighbour.
void TCompressColorF::MergeToAtMost(std::size_t limit) {
    const std::size_t n = Colors.size();
    if (n <= limit) return;
    std::vector<bool> alive(n, true);
    std::vector<std::size_t> nearest(n, 0);
    std::vector<std::int64_t> distance(n, 0);
    auto findNearest = [&](std::size_t i) {
        bool found = false;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || !alive[j]) continue;
            const std::int64_t d = SquaredDistance(Colors[i], Colors[j]);
            if (!found || d < distance[i]) {
                found = true;
                distance[i] = d;
                nearest[i] = j;
            }
        }
    };
    for (std::size_t i = 0; i < n; ++i) findNearest(i);

    std::size_t remaining = n;
    while (remaining > limit) {
        std::size_t victim = n;
        std::int64_t lowest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            // Weight 10 at squared distance 25 costs 250 and goes before weight 1 at squared
            // distance 400.
            const std::int64_t cost = distance[i] * Weights[i];
            if (victim == n || cost <= lowest) {  // equal costs: the last one goes
                victim = i;
                lowest = cost;
            }
        }
        alive[victim] = false;
        --remaining;
        Weights[nearest[victim]] += Weights[victim];
        // Only colours that pointed at the victim need a new search, since the others' neighbours
        // are still alive. Weights do change, which is why costs are recomputed each round.
        for (std::size_t i = 0; i < n; ++i) {
            if (alive[i] && nearest[i] == victim) findNearest(i);
        }
    }
    // Closes the gaps in place; `out` never passes `i`, so no colour is overwritten before it is
    // read, and the order is kept.
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        Colors[out] = Colors[i];
        Weights[out] = Weights[i];
        ++out;
    }
    Colors.resize(out);
    Weights.resize(out);
}

std::int32_t TCompressColorF::MakePalette(std::uint8_t* palette768, bool transparent) {
    // At full depth black goes in front, which keeps the order ascending and gives even an empty
    // count one entry. Its weight of 0 makes its merge cost 0, so above the limit it, or an equal
    // black, is the first to go.
    if (Shift == 0) {
        Colors.insert(Colors.begin(), 0);
        Weights.insert(Weights.begin(), 0);
    }
    MergeToAtMost(transparent ? 255 : 256);

    std::uint8_t* out = palette768;
    if (out) std::memset(out, 0, 768);
    if (transparent) {
        // Finds the lowest value absent from Colors: with 0 and 1 taken it is 2, written as 0, 0,
        // 2. At most 255 colours remain here, so one of the first 256 values is free and the red
        // byte can stay 0.
        std::uint32_t key = 0;
        while (key < 1024 && std::find(Colors.begin(), Colors.end(), key) != Colors.end()) ++key;
        if (out) {
            out[1] = static_cast<std::uint8_t>(key >> 8);
            out[2] = static_cast<std::uint8_t>(key & 0xFF);
            out += 3;
        }
    }
    if (out) {
        for (std::uint32_t colour : Colors) {
            *out++ = Expand(Red(colour), Shift);
            *out++ = Expand(Green(colour), Shift);
            *out++ = Expand(Blue(colour), Shift);
        }
    }
    entries_ = static_cast<std::int32_t>(Colors.size()) + (transparent ? 1 : 0);
    return entries_;
}

// On equal distances the lower index wins. The channels must lie within 0..255, or they would run
// into each other in `target`; MapImage clamps them first.
std::uint8_t TCompressColorF::NearestIndex(std::int32_t r, std::int32_t g, std::int32_t b) const {
    const std::uint32_t target = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    std::size_t best = 0;
    std::int64_t bestDistance = -1;
    for (std::size_t i = 0; i < Colors.size(); ++i) {
        const std::int64_t d = SquaredDistance(target, Colors[i]);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::int32_t TCompressColorF::MapImage(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                                       std::uint8_t* indexes, bool transparent) {
    // Only a made palette fits in byte indexes.
    if (entries_ == 0 || Colors.empty() || !pixels || !indexes || width <= 0 || height <= 0) return entries_;
    if (IndexCache.size() != kBuckets || CheckCache.size() != kBuckets) {
        IndexCache.assign(kBuckets, 0xFF);
        CheckCache.assign(kBuckets, 0xFF);
    }
    const std::size_t w = static_cast<std::size_t>(width);
    // Error planes of the current and the next row, red, green and blue side by side per pixel.
    std::vector<std::int32_t> current(3 * w, 0);
    std::vector<std::int32_t> next(3 * w, 0);
    // A bucket drops the low two bits of each channel, so red 200 to 203 share one. Below shift 2
    // the check byte holds those bits (at most 63, never the empty mark 0xFF) and a hit is exact.
    // From shift 2 on it is 0, and the first colour looked up decides for the whole bucket.
    const bool exactCache = Shift < 2;
    for (std::int32_t y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        const std::uint32_t* row = pixels + std::int64_t{y} * width;
        std::uint8_t* out = indexes + std::int64_t{y} * width;
        for (std::size_t x = 0; x < w; ++x) {
            std::int32_t* err = &current[3 * x];
            // Clamping before the lookup also bounds the error passed on to -255..255, so it
            // cannot pile up across the picture.
            const std::int32_t r = std::clamp(Red(row[x]) + err[0], 0, 255);
            const std::int32_t g = std::clamp(Green(row[x]) + err[1], 0, 255);
            const std::int32_t b = std::clamp(Blue(row[x]) + err[2], 0, 255);
            const std::size_t bucket = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
            const std::uint8_t check =
                exactCache ? static_cast<std::uint8_t>((r & 3) << 4 | (g & 3) << 2 | (b & 3)) : 0;
            std::uint8_t index;
            if (CheckCache[bucket] == check) {
                index = IndexCache[bucket];
            } else {
                index = NearestIndex(r, g, b);
                IndexCache[bucket] = index;
                CheckCache[bucket] = check;
            }
            const std::uint32_t chosen = Colors[index];
            const std::int32_t errors[3] = {r - Red(chosen), g - Green(chosen), b - Blue(chosen)};
            for (int c = 0; c < 3; ++c) {
                const std::int32_t e = errors[c];
                // Three eighths go right, three eighths down and the rest diagonally, so rounding
                // loses nothing: an error of 10 splits into 3, 3 and 4. In the last column the
                // right and diagonal parts are dropped.
                const std::int32_t share = e * 3 / 8;
                next[3 * x + c] += share;
                if (x + 1 < w) {
                    current[3 * (x + 1) + c] += share;
                    next[3 * (x + 1) + c] += e - 2 * share;
                }
            }
            out[x] = index;
        }
        std::swap(current, next);
    }
    // Entry 0 is the transparent one, so the others move up by one; with at most 255 colours the
    // highest index becomes 255 and still fits. The cache keeps the unshifted indexes.
    if (transparent) {
        const std::int64_t count = std::int64_t{width} * height;
        for (std::int64_t i = 0; i < count; ++i)
            indexes[i] = (pixels[i] >> 24) == 0 ? 0 : static_cast<std::uint8_t>(indexes[i] + 1);
    }
    return entries_;
}

void TCompressColorF::Release() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::uint32_t>().swap(Colors);
    std::vector<std::int64_t>().swap(Weights);
    std::vector<std::uint8_t>().swap(IndexCache);
    std::vector<std::uint8_t>().swap(CheckCache);
    entries_ = 0;
}

}  // namespace tallisk
