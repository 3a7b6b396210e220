// The vector compositing spans against the plain per-pixel rules: every pair of source and
// destination alpha, on colours that reach the ends of the channel range, in every rounding and
// alpha mode the blits and transformed draws use, with every vector width the processor has.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Composite.h"

namespace tallisk::test {
namespace {

struct ColourPair {
    std::uint32_t source;
    std::uint32_t dest;
};

// Colours only: the alphas are put in by the test.
constexpr ColourPair kColours[] = {
    {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0x12349A, 0xFE0180}, {0x80807F, 0x7F8081},
    {0x01FE02, 0xFD03FC}, {0xC86400, 0x0032FA}, {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x000000},
};

struct Mode {
    std::string name;
    bool round;
    SpanAlpha alpha;
    std::uint32_t opacity;
};

// One span holding every (source alpha, destination alpha) pair once.  With the destination alpha
// changing slowest, whole vectors of pixels share one destination alpha (opaque, transparent...),
// which the kernels take their own ways.
void AllAlphaPairs(const ColourPair& colours, bool destinationSlowest, std::vector<std::uint32_t>& src,
                   std::vector<std::uint32_t>& dst) {
    src.clear();
    dst.clear();
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::uint32_t j = 0; j < 256; ++j) {
            const std::uint32_t a = destinationSlowest ? j : i, d = destinationSlowest ? i : j;
            src.push_back(a << 24 | colours.source);
            dst.push_back(d << 24 | colours.dest);
        }
}

template <bool Round, SpanAlpha Alpha>
void RunBoth(std::uint32_t* fast, std::uint32_t* plain, const std::uint32_t* src, std::int64_t n,
             std::uint32_t opacity) {
    OverSpan<Round, Alpha>(fast, src, n, opacity);
    OverSpanScalar<Round, Alpha>(plain, src, n, opacity);
}

// The vector span into `fast`, the plain one into `plain`.
void RunSpans(const Mode& m, std::uint32_t* fast, std::uint32_t* plain, const std::uint32_t* src,
              std::int64_t n) {
    if (m.round) {
        if (m.alpha == SpanAlpha::Source) RunBoth<true, SpanAlpha::Source>(fast, plain, src, n, m.opacity);
        if (m.alpha == SpanAlpha::Rounded) RunBoth<true, SpanAlpha::Rounded>(fast, plain, src, n, m.opacity);
        if (m.alpha == SpanAlpha::Truncated)
            RunBoth<true, SpanAlpha::Truncated>(fast, plain, src, n, m.opacity);
    } else {
        if (m.alpha == SpanAlpha::Source) RunBoth<false, SpanAlpha::Source>(fast, plain, src, n, m.opacity);
        if (m.alpha == SpanAlpha::Rounded) RunBoth<false, SpanAlpha::Rounded>(fast, plain, src, n, m.opacity);
        if (m.alpha == SpanAlpha::Truncated)
            RunBoth<false, SpanAlpha::Truncated>(fast, plain, src, n, m.opacity);
    }
}

// The vector forms this processor can run.
std::vector<SpanVectors> VectorForms() {
    std::vector<SpanVectors> forms;
    for (SpanVectors v : {SpanVectors::Sse2, SpanVectors::Avx2, SpanVectors::Avx512})
        if (static_cast<int>(v) <= static_cast<int>(BestSpanVectors())) forms.push_back(v);
    return forms;
}

// Runs the spans with one vector form and puts the best one back afterwards.
class VectorForm {
public:
    explicit VectorForm(SpanVectors v) : before_(UseSpanVectors(v)) {}
    ~VectorForm() { UseSpanVectors(before_); }
    VectorForm(const VectorForm&) = delete;
    VectorForm& operator=(const VectorForm&) = delete;

private:
    SpanVectors before_;
};

std::vector<Mode> Modes() {
    std::vector<Mode> modes;
    for (bool round : {true, false}) {
        const std::string r = round ? "rounded" : "truncated";
        modes.push_back({r + " source alpha", round, SpanAlpha::Source, 255});
        for (std::uint32_t opacity : {1u, 77u, 128u, 254u}) {
            modes.push_back(
                {r + " opacity " + std::to_string(opacity) + " rounded", round, SpanAlpha::Rounded, opacity});
            modes.push_back({r + " opacity " + std::to_string(opacity) + " truncated", round,
                             SpanAlpha::Truncated, opacity});
        }
    }
    return modes;
}

TEST(CompositeSpan, EveryAlphaPairMatchesThePlainRules) {
    if (VectorForms().empty()) GTEST_SKIP() << "this processor has no vector form of the spans";
    std::vector<std::uint32_t> src, dst;
    for (SpanVectors form : VectorForms()) {
        const VectorForm use(form);
        for (const ColourPair& colours : kColours)
            for (const bool destinationSlowest : {false, true}) {
                AllAlphaPairs(colours, destinationSlowest, src, dst);
                for (const Mode& m : Modes()) {
                    std::vector<std::uint32_t> fast = dst, plain = dst;
                    RunSpans(m, fast.data(), plain.data(), src.data(), static_cast<std::int64_t>(src.size()));
                    std::int64_t mismatches = 0;
                    for (std::size_t i = 0; i < fast.size(); ++i) {
                        if (fast[i] == plain[i]) continue;
                        if (++mismatches <= 3)
                            ADD_FAILURE() << m.name << ": source " << std::hex << src[i] << " over " << dst[i]
                                          << " gives " << fast[i] << ", the plain rule " << plain[i];
                    }
                    EXPECT_EQ(mismatches, 0) << m.name << " vectors " << static_cast<int>(form) << std::hex
                                             << " colours " << colours.source << " " << colours.dest;
                }
            }
    }
}

TEST(CompositeSpan, ShortAndOffsetSpansMatchThePlainRules) {
    // Lengths around the four-, eight- and sixteen-pixel steps, starting at every offset, so that the tail
    // and unaligned starts are covered; alphas that mix transparent, opaque and partial pixels in each group.
    std::vector<std::uint32_t> src(64), dst(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        src[i] = (i * 97 % 5 == 0 ? 0u : i % 3 == 0 ? 255u : i * 37 % 256) << 24 | (i * 0x0B1C2D);
        dst[i] = (i % 4 == 1 ? 255u : i * 53 % 256) << 24 | (0xFFFFFF - i * 0x030507);
    }
    const Mode modes[] = {{"blit", true, SpanAlpha::Source, 255},
                          {"blit at 200", true, SpanAlpha::Rounded, 200},
                          {"nearest draw at 90", false, SpanAlpha::Truncated, 90}};
    for (SpanVectors form : VectorForms()) {
        const VectorForm use(form);
        for (const Mode& m : modes)
            for (std::int64_t start = 0; start < 8; ++start)
                for (std::int64_t n = 0; n <= 25; ++n) {
                    std::vector<std::uint32_t> fast = dst, plain = dst;
                    RunSpans(m, fast.data() + start, plain.data() + start, src.data() + start, n);
                    EXPECT_EQ(fast, plain) << m.name << " vectors " << static_cast<int>(form) << " start "
                                           << start << " length " << n;
                }
    }
}

}  // namespace
}  // namespace tallisk::test
