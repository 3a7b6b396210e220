#pragma once
// A 32 × 32 sheet of 0x00RRGGBB pixels and the handful of pixel primitives the built-in icon and
// cursor art is drawn with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace tallisk::art {

inline constexpr int N = 32;

struct Point {
    int x, y;
};

class Canvas {
public:
    // The sheet starts filled with `background`.
    explicit Canvas(std::uint32_t* pixels, std::uint32_t background = 0xFFFFFF) : p_(pixels) {
        std::fill(p_, p_ + N * N, background);
    }

    void Dot(int x, int y, std::uint32_t c) {
        if (x >= 0 && x < N && y >= 0 && y < N) p_[y * N + x] = c;
    }
    // Inclusive corners.
    void Box(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Dot(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, std::uint32_t c) {
        Box(x0, y0, x1, y0, c);
        Box(x0, y1, x1, y1, c);
        Box(x0, y0, x0, y1, c);
        Box(x1, y0, x1, y1, c);
    }
    void FramedBox(int x0, int y0, int x1, int y1, std::uint32_t fill, std::uint32_t edge) {
        Box(x0, y0, x1, y1, fill);
        Frame(x0, y0, x1, y1, edge);
    }
    // A line `w` pixels thick (squares of w × w along it).
    void Line(int x0, int y0, int x1, int y1, std::uint32_t c, int w = 1) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Box(x0 - (w - 1) / 2, y0 - (w - 1) / 2, x0 + w / 2, y0 + w / 2, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Lines(std::initializer_list<Point> points, std::uint32_t c, int w = 1) {
        const Point* prev = nullptr;
        for (const Point& pt : points) {
            if (prev) Line(prev->x, prev->y, pt.x, pt.y, c, w);
            prev = &pt;
        }
    }
    // Pixels whose centre lies within `r` of (cx, cy), and at least `inner` away from it.
    void Ring(double cx, double cy, double r, double inner, std::uint32_t c) {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= r && d >= inner) Dot(x, y, c);
            }
    }
    void Disc(double cx, double cy, double r, std::uint32_t c) { Ring(cx, cy, r, 0, c); }
    // The part of a ring to the right of its centre, within 45 degrees of the horizontal.
    void RightArc(double cx, double cy, double r, double inner, std::uint32_t c) {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= r && d >= inner && x - cx >= std::fabs(y - cy)) Dot(x, y, c);
            }
    }
    // A filled polygon: the pixels whose centres lie inside it.
    void Polygon(std::initializer_list<Point> points, std::uint32_t c) {
        const std::vector<Point> v(points);
        for (int y = 0; y < N; ++y) {
            const double yc = y + 0.5;
            std::vector<double> xs;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const Point& a = v[i];
                const Point& b = v[(i + 1) % v.size()];
                if ((a.y <= yc) == (b.y <= yc)) continue;
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x)
                    Dot(x, y, c);
        }
    }
    void Outline(std::initializer_list<Point> points, std::uint32_t c) {
        const std::vector<Point> v(points);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Point& a = v[i];
            const Point& b = v[(i + 1) % v.size()];
            Line(a.x, a.y, b.x, b.y, c);
        }
    }

private:
    std::uint32_t* p_;
};

}  // namespace tallisk::art
