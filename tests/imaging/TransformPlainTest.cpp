// The transformed draw and the bilinear sample against a plain walk written straight from the
// rules (every destination pixel mapped on its own, every division an integer division), on a
// table of maps, opacities, destinations and pictures that mix every kind of neighbourhood.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "imaging/Composite.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace tallisk {
namespace {

// The sample at (x, y) in 1/1024 pixel, step by step as the rules give it.
std::uint32_t PlainSample(const TImg& img, std::int64_t x, std::int64_t y) {
    // A negative position is transparent, although the weights below would still give the first
    // column or row a share down to -511. It also keeps the divisions on non-negative values,
    // where truncating equals flooring.
    if (x < 0 || y < 0) return 0;
    // Pixel centres lie at 1024 * column + 512, so X is the right-hand neighbour and f its weight.
    // x = 0 gives X = 0, f = 512, half outside and half column 0; x = 512 gives X = 1, f = 0,
    // column 0 alone.
    const std::int64_t X = (x + 512) / 1024, f = (x + 512) % 1024;
    const std::int64_t Y = (y + 512) / 1024, g = (y + 512) % 1024;
    if (X > img.Width || Y > img.Height) return 0;
    // Neighbours outside count as transparent black, so the picture's edges fade. X may equal
    // Width and Y may equal Height, so the bounds test is needed for reading too.
    auto at = [&](std::int64_t c, std::int64_t r) -> std::uint32_t {
        return c < 0 || r < 0 || c >= img.Width || r >= img.Height ? 0 : img.Row(static_cast<int>(r))[c];
    };
    const std::uint32_t p[4] = {at(X - 1, Y - 1), at(X, Y - 1), at(X - 1, Y), at(X, Y)};
    // More than a shortcut: four equal pixels of alpha 0 come back with their colour, where the
    // weighted path would return 0.
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) return p[0];
    // Each weight is truncated on its own, so the sum may fall short of 1024: f = g = 1 gives
    // 1022, 0, 0 and 0. That is why e is summed and used as the divisor. The largest weight is at
    // least 256, so e cannot be 0.
    const std::uint64_t w[4] = {static_cast<std::uint64_t>((1024 - f) * (1024 - g) / 1024),
                                static_cast<std::uint64_t>(f * (1024 - g) / 1024),
                                static_cast<std::uint64_t>((1024 - f) * g / 1024),
                                static_cast<std::uint64_t>(f * g / 1024)};
    std::uint64_t e = 0, s = 0, k[4];
    for (int n = 0; n < 4; ++n) {
        e += w[n];
        // Weight times alpha, so that a colour counts only as far as its pixel is visible.
        k[n] = (p[n] >> 24) * w[n];
        s += k[n];
    }
    // Nothing visible has any weight here, and s is the divisor of the colours below.
    if (s == 0) return 0;
    // Half the divisor is added to round. Halfway between an opaque and a transparent pixel, s =
    // 255 * 512 and e = 1024 give alpha 128.
    std::uint32_t out = static_cast<std::uint32_t>((s + e / 2) / e) << 24;
    for (int shift : {16, 8, 0}) {
        std::uint64_t sum = 0;
        for (int n = 0; n < 4; ++n) sum += k[n] * ((p[n] >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((sum + s / 2) / s) << shift;
    }
    return out;
}

// The whole draw, one destination pixel at a time.
void PlainDraw(const TImg& src, TImg& dest, const IntRect& rect, const TDrawMatrix& m, std::uint32_t opacity,
               double x, double y) {
    // Coefficients are rounded to the nearest 1/32768: 0.4 becomes 13107.
    auto fix = [](double v) { return static_cast<std::int64_t>(std::floor(v * 32768 + 0.5)); };
    const std::int64_t c0 = fix(m.m0), c1 = fix(m.m1), c3 = fix(m.m3), c4 = fix(m.m4);
    // Offsets are truncated toward zero, not rounded like the coefficients: an offset of -1.7
    // gives -55705, where fix would give -55706.
    const auto t0 = static_cast<std::int64_t>((x + m.m2 - src.PlaceRect.left) * 32768);
    const auto t1 = static_cast<std::int64_t>((y + m.m5 - src.PlaceRect.top) * 32768);
    // True when one coefficient is 0 and the other exactly 1 or -1, so that a step in the
    // destination moves one whole source pixel along one axis.
    auto unit = [](std::int64_t a, std::int64_t b) {
        return a * b == 0 && std::abs(a) + std::abs(b) == 32768;
    };
    const bool nearest = FastDraw || (unit(c0, c1) && unit(c3, c4));
    const std::int64_t w = src.Width * std::int64_t{32768}, h = src.Height * std::int64_t{32768};
    for (std::int64_t Y = rect.top; Y < rect.bottom; ++Y)
        for (std::int64_t X = rect.left; X < rect.right; ++X) {
            // The rectangle may reach beyond the destination, and such positions have no pixel in
            // its buffer.
            if (X < dest.PlaceRect.left || X >= dest.PlaceRect.right || Y < dest.PlaceRect.top ||
                Y >= dest.PlaceRect.bottom)
                continue;
            std::uint32_t& out = dest.Row(static_cast<int>(Y - dest.PlaceRect.top))[X - dest.PlaceRect.left];
            const std::int64_t sx = t0 + c1 * Y + c0 * X, sy = t1 + c4 * Y + c3 * X;
            if (nearest) {
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                const std::uint32_t p = src.Row(static_cast<int>(sy / 32768))[sx / 32768];
                // The product is truncated: opacity 200 on alpha 128 gives q = 100. At q = 0 the
                // destination stays as it is, and at 255 the pixel is copied whole.
                const std::uint32_t q = opacity * (p >> 24) / 255;
                if (q != 0) out = q == 255 ? p : OverTruncated(p, out, q);
            } else {
                // The walk admits one pixel before the left and top edges. Division by 32
                // truncates toward zero, so sx from -31 to -1 still samples at 0 and draws, while
                // -32 gives -1 and a transparent sample.
                if (sx < -32768 || sy < -32768 || sx >= w || sy >= h) continue;
                const std::uint32_t p = PlainSample(src, sx / 32, sy / 32);
                const std::uint32_t q = (p >> 24) * opacity / 255;
                if (q != 0) out = q == 255 ? p : OverRounded(p, out, q);
            }
        }
}

// Areas of one colour (all four neighbours equal), of one alpha with changing colours, opaque
// gradients, transparent holes and single translucent pixels.
TImg Picture(std::int32_t width, std::int32_t height) {
    TImg img(width, height);
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A fixed seed and wrapping unsigned arithmetic give the same picture on each run.
            seed = seed * 1103515245u + 12345u;
            std::uint32_t alpha = 0xFF;
            // Later conditions override earlier ones, so holes cut through the translucent columns
            // and the scattered alphas cut through both.
            if (x % 13 < 3) alpha = 0x80;
            if ((x / 5 + y / 4) % 7 == 0) alpha = 0;
            if (seed >> 29 == 0) alpha = seed >> 8 & 0xFF;
            const std::uint32_t colour =
                y % 9 < 3 ? 0x336699 : (x * 37 + y * 11) % 256 << 16 | (seed >> 12 & 0xFFFF);
            img.Row(y)[x] = alpha << 24 | colour;
        }
    return img;
}

// An alpha of 1 is a marker for an alpha that varies from pixel to pixel; other values apply to
// the whole image. The colour term stays below 0x1000000 and so cannot spill into the alpha.
TImg Destination(std::uint32_t alpha) {
    TImg img(90, 70);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x)
            img.Row(y)[x] =
                (alpha == 1 ? (x * 7 + y) % 256 : alpha) << 24 | static_cast<std::uint32_t>(x * 0x0301 + y);
    return img;
}

// The matrix maps destination to source, hence the division: scale 1.3 steps about 0.77 source
// pixels per destination pixel and enlarges the picture.
TDrawMatrix Turn(double degrees, double scale) {
    const double r = degrees * std::numbers::pi / 180;
    return {std::cos(r) / scale, std::sin(r) / scale, 0, -std::sin(r) / scale, std::cos(r) / scale, 0};
}

struct DrawCase {
    std::string name;
    TDrawMatrix matrix;
    double x, y;
};

TEST(DrawTransformedPlain, EveryMapOpacityAndDestinationGivesThePlainPixels) {
    const TImg src = Picture(57, 43);
    const DrawCase cases[] = {
        {"turned 15 degrees, enlarged", Turn(15, 1.3), 0.4, -1.7},
        {"turned 200 degrees, reduced", Turn(200, 0.7), 3, 2},
        {"enlarged only", {0.4, 0, 0, 0, 0.4, 0}, 0.25, 0.75},
        {"mirrored and reduced", {-1.5, 0, 0, 0, 1.5, 0}, 0, 0},
        {"sheared", {1, 0.35, 0, 0.2, 0.9, 0}, -5.5, 1.25},
        {"quarter turn", {0, 1, 0, -1, 0, 0}, 2, -3},
        {"identity", {}, 0, 0},
    };
    const IntRect rects[] = {{-45, -35, 45, 35}, {-10, -50, 60, 12}};
    for (bool fast : {false, true}) {
        // FastDraw is global, so its former value is put back for the tests that run afterwards.
        const bool saved = FastDraw;
        FastDraw = fast;
        // Opacity 1 leaves q at 0 except on fully opaque pixels, where it is 1, so it tests the
        // smallest blend.
        for (const DrawCase& c : cases)
            for (std::uint32_t opacity : {255u, 200u, 1u})
                for (std::uint32_t destAlpha : {255u, 128u, 0u, 1u})
                    for (const IntRect& rect : rects) {
                        TImg fastDest = Destination(destAlpha);
                        TImg plainDest = Destination(destAlpha);
                        src.DrawTransformed(fastDest, rect, c.matrix, static_cast<std::int32_t>(opacity), c.x,
                                            c.y);
                        PlainDraw(src, plainDest, rect, c.matrix, opacity, c.x, c.y);
                        // Reporting stops after three differences per combination, to keep a
                        // broken draw from flooding the log.
                        int mismatches = 0;
                        for (int y = 0; y < fastDest.Height && mismatches < 3; ++y)
                            for (int x = 0; x < fastDest.Width && mismatches < 3; ++x)
                                if (fastDest.Row(y)[x] != plainDest.Row(y)[x]) {
                                    ++mismatches;
                                    ADD_FAILURE() << c.name << (fast ? " fast" : "") << " opacity " << opacity
                                                  << " destination alpha " << destAlpha << " at " << x << ","
                                                  << y << std::hex << ": " << fastDest.Row(y)[x]
                                                  << " instead of " << plainDest.Row(y)[x];
                                }
                    }
        FastDraw = saved;
    }
}

TEST(DrawTransformedPlain, AWindowDrawsLikeACopyOfItsRectangle) {
    const TImg src = Picture(57, 43);
    const IntRect part{10, 5, 41, 30};  // buffer columns and rows of the window
    TImg copy(IntRect{-20, -3, 11, 22});
    for (int y = 0; y < copy.Height; ++y)
        for (int x = 0; x < copy.Width; ++x) copy.Row(y)[x] = src.Row(part.top + y)[part.left + x];
    // The window shares the source's buffer, so its rows are src.Width apart. Bilinear samples at
    // its border must treat the source pixels beyond it as transparent, because the copy has none
    // there.
    const TPixelWindow window{src.Row(part.top) + part.left, src.Width, copy.PlaceRect};
    for (bool fast : {false, true}) {
        const bool saved = FastDraw;
        FastDraw = fast;
        TImg fromWindow = Destination(255);
        TImg fromCopy = Destination(255);
        DrawWindowTransformed(window, fromWindow, fromWindow.PlaceRect, Turn(15, 1.3), 255, 0.5, 0);
        copy.DrawTransformed(fromCopy, fromCopy.PlaceRect, Turn(15, 1.3), 255, 0.5, 0);
        for (int y = 0; y < fromCopy.Height; ++y)
            ASSERT_EQ(std::vector<std::uint32_t>(fromWindow.Row(y), fromWindow.Row(y) + fromWindow.Width),
                      std::vector<std::uint32_t>(fromCopy.Row(y), fromCopy.Row(y) + fromCopy.Width))
                << "row " << y << (fast ? " fast" : "");
        FastDraw = saved;
    }
}

TEST(SampleBilinearPlain, EveryPositionAroundAndInsideGivesThePlainSample) {
    const TImg src = Picture(23, 17);
    // The steps 97 and 89 share no factor with 1024, so the fractions keep changing, and the range
    // starts and ends more than one pixel outside.
    for (std::int32_t y = -1100; y < 17 * 1024 + 1100; y += 97)
        for (std::int32_t x = -1100; x < 23 * 1024 + 1100; x += 89)
            ASSERT_EQ(src.SampleBilinear(x, y), PlainSample(src, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace tallisk
