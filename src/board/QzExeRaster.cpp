// Strokes into the layer: a round tip (or a bar for line pens) stamped every half pixel along a
// Bresenham walk, with soft 2-bit alpha edges, markers blending once per stroke, and the pseudo
// pressure that turns pen speed into width.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/TimeOfDay.h"
#include "imaging/Image.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Walks a Bresenham line: along the major axis one step a point; the error starts at half the major
// distance, steps the minor axis once it reaches the major distance, then grows by the minor one.
template <typename Visit>
void WalkLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Visit&& visit) {
    // The differences are taken in 64 bits, since two 32-bit ends can lie further apart than 32
    // bits can hold.
    const std::int64_t dx = std::llabs(std::int64_t{x1} - x0), dy = std::llabs(std::int64_t{y1} - y0);
    const bool xMajor = dy < dx;
    const std::int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const std::int64_t stepMajor = (xMajor ? x1 < x0 : y1 < y0) ? -1 : 1;
    const std::int64_t stepMinor = (xMajor ? y1 < y0 : x1 < x0) ? -1 : 1;
    std::int64_t a = xMajor ? x0 : y0, b = xMajor ? y0 : x0;
    // From (0, 0) to (4, 2) the error starts at 2 and the points are (0, 0), (1, 0), (2, 1), (3,
    // 1) and (4, 2). The minor distance is never larger than the major one, so one step per point
    // is enough. Equal ends give exactly one visit.
    std::int64_t err = major / 2;
    for (std::int64_t i = 0; i <= major; ++i, a += stepMajor) {
        visit(i, major, xMajor ? a : b, xMajor ? b : a);
        if (err >= major) {
            b += stepMinor;
            err -= major;
        }
        err += minor;
    }
}

// The one blend level of a faint tip (a pen radius below 1), kept in TipMidSq as 765 r / 4 - 4096.
std::uint32_t FaintLevel(std::int64_t m4) {
    // Undoes the packing after the value was multiplied by 4. A radius of 0.5 arrives as -16001,
    // which gives 383 / 765 and level 2. Dropping the fraction of a negative number rounds up, so
    // exact quarters do not slip to the level below.
    const double r = (static_cast<double>(m4) + 16384.0) / 765.0;
    return static_cast<std::uint32_t>(std::clamp(std::trunc(r * 4.0), 0.0, 3.0));
}

}  // namespace

// Derives the squared limits of the tip's rings from a radius in layer pixels. Radius 3 gives a
// box of 5, an outer limit of 9, a middle one of 6.25 and an inner one of 4. StampPenTip draws
// solid up to the inner limit, level 2 up to the middle and level 1 up to the outer.
void TQzExeDM::PenRadiusSetup(double r) {
    TipBox = TruncInt(r + 2);
    TipRadiusSq = r * r;
    TipInnerSq = (r - 1) * (r - 1);
    TipMidSq = (r - 0.5) * (r - 0.5);
    if (r <= 0) {
        // A zero box is the signal for StampPenTip to draw nothing.
        TipBox = 0;
    } else if (r < 1) {
        TipBox = 3;
        TipInnerSq = 1;
        // Below radius 1 there is no room for rings, so the middle limit carries the radius
        // instead. It is then far below zero, which no real squared limit can be, and StampPenTip
        // recognises it by that.
        if ((TipByte & 0xFF) != 0) TipMidSq = 765.0 * r / 4.0 - 4096.0;
    }
    // A zero tip byte gets three equal limits, so every pixel inside the radius counts as solid
    // and no soft edge is blended.
    if ((TipByte & 0xFF) == 0) TipInnerSq = TipMidSq = TipRadiusSq;
}

void TQzExeDM::MarkStrokePath(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    MarkPath(WorkPlane.get(), x0, y0, x1, y1);
}

void TQzExeDM::MarkPath(std::uint8_t* plane, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1) const {
    if (!plane || LayerWidth <= 0) return;
    const auto mark = [&](std::int64_t, std::int64_t, std::int64_t x, std::int64_t y) {
        // Points off the layer are skipped one by one, so a path may leave the layer and come
        // back.
        if (x >= 0 && y >= 0 && x < LayerWidth && y < LayerHeight) plane[y * LayerWidth + x] = 192;
    };
    // Stroke coordinates count half pixels; halving them gives layer pixels.
    WalkLine(x0 / 2, y0 / 2, x1 / 2, y1 / 2, mark);
}

void TQzExeDM::StrokeSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    MarkStrokePath(x0, y0, x1, y1);
    // A lasso's loop closes off its inside however far apart the pointer's samples came: the tip
    // leaves a solid line only where samples lie close together, so the centre line is a wall too.
    if (PreviewPlane && DragState == DragLasso) MarkPath(PreviewPlane.get(), x0, y0, x1, y1);
    // With equal widths the tip set up earlier serves for the whole segment.
    if (SegmentWidths[0] == SegmentWidths[1]) {
        WalkLine(x0, y0, x1, y1, [&](std::int64_t i, std::int64_t, std::int64_t x, std::int64_t y) {
            StampPenTip(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), i == 0);
        });
        return;
    }
    // Without length there is nothing to interpolate, so one stamp with the current tip is enough.
    if (x0 == x1 && y0 == y1) {
        StampPenTip(x0, y0, true);
        return;
    }
    // PenRadiusSetup overwrites these four fields at each point, so they are saved here and put
    // back after the walk for later stamps.
    const std::int32_t box = TipBox;
    const double radiusSq = TipRadiusSq, innerSq = TipInnerSq, midSq = TipMidSq;
    WalkLine(x0, y0, x1, y1, [&](std::int64_t i, std::int64_t major, std::int64_t x, std::int64_t y) {
        // Dividing by major + 1 keeps t below 1, so the end width itself is not reached within
        // this segment. With a major distance of 4 and radii from 2 to 4, the stamps use 2, 2.4,
        // 2.8, 3.2 and 3.6.
        const double t = static_cast<double>(i) / static_cast<double>(major + 1);
        PenRadiusSetup((1 - t) * SegmentWidths[0] + t * SegmentWidths[1]);
        StampPenTip(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), i == 0);
    });
    TipBox = box;
    TipRadiusSq = radiusSq;
    TipInnerSq = innerSq;
    TipMidSq = midSq;
}

// Visits the pixels of a round tip, clipped to the layer, and hands each one its index and d, the
// squared distance from the centre. Distances are in half pixels, so r4 and c4 are four times the
// squares in pixels.
template <typename Pixel>
void TQzExeDM::WalkTip(std::int32_t x, std::int32_t y, bool first, std::int64_t r4, std::int64_t c4,
                       std::int32_t box, Pixel&& pixel) {
    const std::int32_t e = x / 2, f = y / 2;
    const std::int64_t width = LayerWidth;
    for (std::int64_t j = std::max<std::int64_t>(f - box, 0);
         j <= std::min<std::int64_t>(f + box, LayerHeight - 1); ++j) {
        const std::int64_t w = (2 * j - y) * (2 * j - y);
        if (w > r4) continue;
        // Half the width of the tip in this row, rounded up so the edge pixel is not missed; the
        // test on d drops what lies outside. With r4 at 36, the row through the centre gives 3.
        const std::int64_t half =
            static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(r4 - w)) / 2));
        // One pass from the edge towards the centre column; the core ends it (later stamps, after
        // the core's first pixel is written) or is filled solid (the segment's first stamp).
        const auto pass = [&](std::int64_t from, std::int64_t to, std::int64_t step) {
            for (std::int64_t i = from; step > 0 ? i <= to : i > to; i += step) {
                const std::int64_t d = (2 * i - x) * (2 * i - x) + w;
                if (d > r4) continue;
                if (d < c4) {
                    // Stamps follow each other half a pixel apart, so the inside of a later stamp
                    // is already covered by the earlier ones. Only the segment's first stamp has
                    // to fill its core.
                    if (!first) {
                        pixel(j * width + i, d);
                        return;
                    }
                    // d = -1 asks for the solid core byte.
                    for (std::int64_t k = i; step > 0 ? k <= to : k > to; k += step) pixel(j * width + k, -1);
                    return;
                }
                pixel(j * width + i, d);
            }
        };
        pass(std::max<std::int64_t>(e - half, 0), std::min<std::int64_t>(e, width - 1), 1);
        // This pass stops before the centre column, which the first pass has already written.
        // Visiting it twice would blend it twice.
        pass(std::min<std::int64_t>(e + half, width - 1), std::max<std::int64_t>(e, 0), -1);
    }
}

void TQzExeDM::StampPenTip(std::int32_t x, std::int32_t y, bool first) {
    if (TipBox == 0 || !LayerPixels) return;
    // Kept at 1 or more, so a very thin tip can still reach a pixel half a pixel away from its
    // centre.
    const std::int64_t r4 = std::max<std::int64_t>(static_cast<std::int64_t>(4 * TipRadiusSq), 1);
    const std::int64_t i4 = static_cast<std::int64_t>(4 * TipInnerSq);
    const std::int64_t m4 = static_cast<std::int64_t>(4 * TipMidSq);
    const std::int64_t v = static_cast<std::int64_t>(std::floor(std::sqrt(TipRadiusSq)));
    // The core's radius is the whole part of the tip's radius less 2, which stays inside the solid
    // ring. Radius 5 gives a core of 3 and c4 of 36, against an inner limit of 64. Below radius 2
    // there is no core, and each pixel is tested.
    const std::int64_t c4 = v >= 2 ? 4 * (v - 2) * (v - 2) : 0;
    const std::uint8_t tip = static_cast<std::uint8_t>(TipByte);
    const std::uint8_t blend = static_cast<std::uint8_t>(TipBlendByte);
    const bool preview = PreviewPlane != nullptr;
    std::uint8_t* target = preview ? PreviewPlane.get() : LayerPixels;
    // A preview does not change the layer, so it sets no flags.
    std::uint8_t* flags = preview ? nullptr : LayerPixels + FlagPlaneOffset;
    const auto flag = [&](std::int64_t i) {
        if (flags) flags[i] |= 1;
    };
    // These tools write the tip byte unblended up to the edge.
    const bool hard =
        !preview && (ActiveTool == ToolEraser ||
                     (AlphaLevel(blend) != 3 && IsPenSlot(ActiveTool) && CurrentPenKind() == PenKindBucket));
    const std::int32_t e = x / 2, f = y / 2;

    if (hard) {
        WalkTip(x, y, first, r4, c4, TipBox, [&](std::int64_t i, std::int64_t) {
            // LayerTouched is set only when a pixel really changes, so erasing an empty area does
            // not count as a change.
            if (target[i] != tip) LayerTouched = true;
            target[i] = tip;
            flag(i);
        });
        return;
    }
    if (StrokeBlendMask) {
        std::uint8_t* mask = StrokeBlendMask.get();
        if (PenUsesStrokeMask()) {
            // Taking off the margin of 2 that PenRadiusSetup added leaves the whole part of the
            // radius. A radius of 4 gives a bar of 9 pixels.
            const std::int32_t h = TipBox - 2;
            const bool linePen = CurrentPenKind() == PenKindLine;
            const auto put = [&](std::int64_t px, std::int64_t py) {
                if (px < 0 || py < 0 || px >= LayerWidth || py >= LayerHeight) return;
                const std::int64_t i = py * LayerWidth + px;
                // The line pen overwrites, so repeated stamps do no harm and it needs no mask.
                // Other pens blend, and the mask lets each pixel be blended once only.
                if (linePen) {
                    target[i] = tip;
                    flag(i);
                } else if (!mask[i]) {
                    target[i] = BlendLayerPixel(target[i], blend, 1);
                    mask[i] = 1;
                    flag(i);
                }
            };
            for (std::int32_t k = -h; k <= h; ++k) {
                // The bar lies across the stroke: sideways for a vertical line, upright otherwise.
                if (LineIsVertical)
                    put(std::int64_t{e} + k, f);
                else
                    put(e, std::int64_t{f} + k);
            }
            return;
        }
        const std::uint32_t level = AlphaLevel(blend);
        for (std::int64_t j = std::int64_t{f} - TipBox; j <= std::int64_t{f} + TipBox; ++j) {
            if (j < 0 || j >= LayerHeight) continue;
            for (std::int64_t i = std::int64_t{e} - TipBox; i <= std::int64_t{e} + TipBox; ++i) {
                if (i < 0 || i >= LayerWidth) continue;
                const std::int64_t d = (2 * i - x) * (2 * i - x) + (2 * j - y) * (2 * j - y);
                const std::int64_t at = j * LayerWidth + i;
                // The disc has one level throughout and no soft edge. Neighbouring stamps overlap
                // heavily, and without the mask each overlap would blend the colour again.
                if (d > r4 || mask[at]) continue;
                target[at] = BlendLayerPixel(target[at], blend, level);
                flag(at);
                mask[at] = 1;
            }
        }
        return;
    }
    // A normal middle limit is a square and cannot be negative, so this test finds only the packed
    // faint radius.
    const bool faint = m4 < -4096;
    const std::uint32_t faintLevel = faint ? FaintLevel(m4) : 0;
    WalkTip(x, y, first, r4, c4, TipBox, [&](std::int64_t i, std::int64_t d) {
        flag(i);
        if (faint) {
            if (faintLevel) target[i] = BlendLayerPixel(target[i], blend, faintLevel);
        } else if (d <= i4) {
            target[i] = tip;
        } else {
            target[i] = BlendLayerPixel(target[i], blend, d <= m4 ? 2 : 1);
        }
    });
}

void TQzExeDM::ResetPenSpeed(std::int32_t x, std::int32_t y, std::int32_t time) {
    // The order is ink, last x, last y, velocity x, velocity y, speed and last time; TrackPenSpeed
    // and ExtendStrokeTail read the fields by these positions.
    PseudoPressure = {0, x, y, 0, 0, 0, time};
}

// Ink builds up with time and is held down by speed, so a slow pen gathers more of it than a fast
// one.
void TQzExeDM::TrackPenSpeed(std::int32_t x, std::int32_t y, std::int32_t time, std::int32_t width) {
    std::int32_t& ink = PseudoPressure[0];
    std::int32_t& lastX = PseudoPressure[1];
    std::int32_t& lastY = PseudoPressure[2];
    std::int32_t& velocityX = PseudoPressure[3];
    std::int32_t& velocityY = PseudoPressure[4];
    std::int32_t& speed = PseudoPressure[5];
    std::int32_t& lastTime = PseudoPressure[6];
    // Across midnight the time of day wraps; the elapsed time does not.
    const std::uint32_t dt = static_cast<std::uint32_t>(MsBetween(time, lastTime));
    const std::int64_t ddx = std::int64_t{x} - lastX, ddy = std::int64_t{y} - lastY;
    const std::int64_t squared = ddx * ddx + ddy * ddy;
    // Samples that come too soon are dropped without storing their time, so the wait adds up until
    // a later sample counts. This also keeps dt from being zero in the divisions below.
    if (dt < 10 || (dt < 25 && squared < 256)) return;
    const std::int64_t d = std::max(width, 1);
    lastTime = time;
    // Whole-number steps: 40 ms at width 8 adds 2 * 2048 / 8, or 512, while less than 20 ms adds
    // nothing. The total stops at 4096.
    ink = static_cast<std::int32_t>(
        std::min<std::int64_t>(ink + (std::int64_t{dt} * 50 / 1000) * 2048 / d, 4096));
    // The average of the new velocity and the old one smooths out jitter. A move of 20 in 25 ms
    // gives 200, and from rest 100 is stored.
    velocityX = static_cast<std::int32_t>((ddx * 250 / std::int64_t{dt} + velocityX) / 2);
    velocityY = static_cast<std::int32_t>((ddy * 250 / std::int64_t{dt} + velocityY) / 2);
    // A move under 10 units is too short to judge speed by, so the speed and the ink ceiling stay
    // as they are.
    if (squared < 100) {
        lastX = x;
        lastY = y;
        return;
    }
    const std::int64_t dist = static_cast<std::int64_t>(std::sqrt(static_cast<double>(squared)));
    const std::int64_t old = speed;
    std::int64_t s = dist * 250 / std::int64_t{dt};
    // Limits how fast the speed may rise, in proportion to the distance and against the width.
    // From rest, 20 units in 25 ms at width 10 would give 200, but only 20 is taken. A falling
    // speed is not limited.
    if (dist * 10 < d * (s - old)) s = old + dist * 10 / d;
    speed = static_cast<std::int32_t>(s);
    // A mean speed of 100 allows 2048 of ink, and 200 or more allows none.
    const std::int64_t ceiling = std::max<std::int64_t>(4096 - ((old + s) / 2) * 4096 / 200, 0);
    if (ink > ceiling) ink = static_cast<std::int32_t>(ceiling);
    lastX = x;
    lastY = y;
}

// Lets the stroke run on after the release in the direction of its last velocity, using up the ink
// that is left.
void TQzExeDM::ExtendStrokeTail(std::int32_t x, std::int32_t y, std::int32_t time) {
    PseudoPressure[6] = time;
    if (PseudoPressure[0] <= 0 || !IsPenSlot(ActiveTool)) return;
    double px = x, py = y;
    while (PseudoPressure[0] > 0) {
        px += PseudoPressure[3] / 32.0;
        py += PseudoPressure[4] / 32.0;
        PointerMove(TruncInt(px), TruncInt(py), 1, nullptr);
        // Each step costs 256, so 600 of ink is spent in three steps and a full 4096 in sixteen.
        // The ink ends at zero or below, which also ends the tail.
        PseudoPressure[0] -= 256;
    }
}

void TQzExeDM::DrawScriptLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              std::int32_t colour, std::int32_t width) {
    if (!LayerPixels || LayerWidth <= 0 || LayerHeight <= 0) return;
    ScriptPenColour = colour;
    ScriptPenWidth = width;
    std::uint8_t* target = LayerPixels;
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    // Without a board there is no page layer to fetch, so the line then goes to the live layer
    // even while an export runs.
    const bool export_ = SimMainF && SimMainF->ExportRunning && Board;
    if (export_) {
        // An export draws the script's lines into its own copy of the page layer.
        target =
            const_cast<std::uint8_t*>(GetPageLayerScaled(*Board, LayerWidth, LayerHeight, Board->CurPage));
        flags = nullptr;
        if (!target) return;
    } else {
        LayerDirty = true;
    }
    // The limits are worked out here as in StampPenTip but kept in locals, so a script line does
    // not disturb the pen's own tip. A negative width counts as 0.
    const double q = std::max(width, 0) / 2.0;
    const std::int32_t box = TruncInt(q + 2);
    const std::int64_t r4 = std::max<std::int64_t>(static_cast<std::int64_t>(4 * q * q), 1);
    const std::int64_t i4 = static_cast<std::int64_t>(4 * (q - 1) * (q - 1));
    const std::int64_t m4 = static_cast<std::int64_t>(4 * (q - 0.5) * (q - 0.5));
    const std::int64_t v = static_cast<std::int64_t>(std::floor(q));
    const std::int64_t c4 = v >= 2 ? 4 * (v - 2) * (v - 2) : 0;
    // A negative colour erases to 0 and has no soft edge.
    const bool erase = colour < 0;
    const std::uint8_t ink = static_cast<std::uint8_t>(colour);

    // The points may lie far outside the layer: only the part of the line that can touch it is walked.
    const double lo = -2.0 * box - 2, hiX = 2.0 * (LayerWidth + box) + 2, hiY = 2.0 * (LayerHeight + box) + 2;
    double t0 = 0, t1 = 1;
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    // Narrows the range t0 to t1 to the part inside one border; false means that the line misses
    // the box. A line from x -100 to 300 with the border at -10 gives t = -90 / -400, so the walk
    // starts at 0.225. A p of 0 means parallel to the border, where only the side matters.
    const auto clip = [&](double p, double q2) {
        if (p == 0) return q2 >= 0;
        const double t = q2 / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (clip(-dx, x0 - lo) && clip(dx, hiX - x0) && clip(-dy, y0 - lo) && clip(dy, hiY - y0)) {
        const auto at = [](double a, double d, double t) { return TruncInt(std::round(a + d * t)); };
        WalkLine(at(x0, dx, t0), at(y0, dy, t0), at(x0, dx, t1), at(y0, dy, t1),
                 [&](std::int64_t i, std::int64_t, std::int64_t x, std::int64_t y) {
                     // The first point walked fills the core, also when clipping has moved the
                     // start.
                     WalkTip(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), i == 0, r4, c4, box,
                             [&](std::int64_t p, std::int64_t d) {
                                 if (flags) flags[p] |= 1;
                                 if (erase) {
                                     if (target[p]) LayerTouched = true;
                                     target[p] = 0;
                                 } else if (d <= i4) {
                                     target[p] = ink;
                                 } else {
                                     target[p] = BlendLayerPixel(target[p], ink, d <= m4 ? 2 : 1);
                                 }
                             });
                 });
    }
    // An export's line went into its own copy, so the screen has nothing to repaint.
    if (!ViewImage || export_) return;
    // Repaint the segment's box; the next snapshot refresh takes the script's pixels in.
    const std::int64_t d = TruncInt(width / 2.0 + 2);
    const std::int64_t lw = LayerWidth, lh = LayerHeight, vw = ViewWidth, vh = ViewHeight;
    // Half the 32-bit range leaves room for later additions to the edges without overflow.
    const auto clampInt = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN / 2, INT32_MAX / 2));
    };
    // Turns half pixels into view units, hence the 2 in the divisor. With a layer 800 wide and a
    // view of 400, x = 400 lands at 100. The tip's reach and 2 more units are added on each side.
    IntRect r{clampInt(std::min(x0, x1) * vw / (2 * lw) - d * vw / lw - 2),
              clampInt(std::min(y0, y1) * vh / (2 * lh) - d * vh / lh - 2),
              clampInt(std::max(x0, x1) * vw / (2 * lw) + d * vw / lw + 2),
              clampInt(std::max(y0, y1) * vh / (2 * lh) + d * vh / lh + 2)};
    r = Intersect(r, ViewImage->PlaceRect);
    // The clip to the view's place is done in unzoomed coordinates, so the zoom mapping has to
    // come after it.
    if (IsZoomed()) r = BoardRectToView(r.left, r.top, r.right, r.bottom, false);
    InvalidateBoardRect(r);
    const auto grow = static_cast<std::int32_t>(d / 2 + 2);
    const IntRect layerBox = InflateRect(
        {std::min(x0, x1) / 2, std::min(y0, y1) / 2, std::max(x0, x1) / 2 + 1, std::max(y0, y1) / 2 + 1},
        grow, grow);
    const IntRect clipped = Intersect(layerBox, IntRect{0, 0, LayerWidth, LayerHeight});
    if (!clipped.IsEmpty()) SnapshotStaleRect = UnionNonEmpty(SnapshotStaleRect, clipped);
}

}  // namespace tallisk
