// The recording part's 64 x 64 icon: a tape with the symbol of its state, and the marks of its
// options (start when shown, stepping, looping, pausing at the end, speed) and of its progress.
#include <cmath>
#include <numbers>

#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "recording/RecObjData.h"

namespace tallisk {

namespace {

// DrawIcon uses fixed pixel positions for its marks and its two sample points, so they have to
// move if this size changes.
constexpr std::int32_t kSize = 64;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBody = 0xFFC6C6C6u;
constexpr std::uint32_t kDark = 0xFF404040u;
constexpr std::uint32_t kRed = 0xFFE03030u;
constexpr std::uint32_t kGreen = 0xFF30A040u;
constexpr std::uint32_t kBlue = 0xFF3060D0u;
constexpr std::uint32_t kMark = 0xFF202020u;

// The art is laid out on a 32 x 32 grid and drawn doubled.
class Art {
public:
    explicit Art(TImg& icon) : icon_(icon) { icon_.Fill(kWhite); }

    // Dots off the grid are dropped, so Box, Disc and Triangle can run past the edge without
    // clipping of their own. One grid dot becomes four pixels: dot (12, 16) fills columns 24 to 25
    // of rows 32 to 33.
    void Dot(int x, int y, std::uint32_t c) {
        if (x < 0 || y < 0 || x >= kSize / 2 || y >= kSize / 2) return;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) icon_.Row(2 * y + dy)[2 * x + dx] = c;
    }
    // Inclusive corners.
    void Box(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Dot(x, y, c);
    }
    // `hole` is the radius of the part left out around the centre, and a negative value gives a
    // solid disc. With r 5 and hole 3, dots whose squared distance is 10 to 25 are drawn, which
    // makes a ring.
    void Disc(int cx, int cy, int r, std::uint32_t c, int hole = -1) {
        for (int y = cy - r; y <= cy + r; ++y) {
            for (int x = cx - r; x <= cx + r; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r && (hole < 0 || d > hole * hole)) Dot(x, y, c);
            }
        }
    }
    // A triangle with its tip at (tipX, cy) and its base `width` columns away (negative: pointing
    // left), `half` rows above and below the axis at the base.
    void Triangle(int tipX, int cy, int width, int half, std::uint32_t c) {
        // The width must not be 0, because n divides in the loop below.
        const int n = std::abs(width);
        const int step = width > 0 ? -1 : 1;
        for (int i = 0; i <= n; ++i) {
            // The height grows from the tip by integer division. For width 8 and half 5 it is 0 at
            // the tip, 2 at i = 4 and 5 at the base.
            const int h = half * i / n;
            for (int y = cy - h; y <= cy + h; ++y) Dot(tipX + step * i, y, c);
        }
    }

private:
    TImg& icon_;
};

// A state without a case of its own gets the plain tape. The smaller body box over the dark one
// leaves a frame one dot wide.
void PaintState(TImg& icon, std::int32_t state) {
    Art art(icon);
    art.Box(1, 3, 30, 28, kDark);
    art.Box(2, 4, 29, 27, kBody);
    art.Disc(8, 15, 3, kDark);
    switch (state) {
        case RecArmed:
            art.Disc(22, 15, 5, kRed, 3);
            break;
        case RecRecording:
            art.Disc(22, 15, 5, kRed);
            break;
        case RecStopped:
            art.Triangle(26, 15, 8, 5, kDark);
            break;
        case RecPlaying:
            art.Triangle(26, 15, 8, 5, kGreen);
            break;
        case RecPaused:
            art.Box(18, 10, 20, 20, kDark);
            art.Box(24, 10, 26, 20, kDark);
            break;
        case RecRewinding:
            art.Triangle(17, 15, -5, 5, kBlue);
            art.Triangle(23, 15, -5, 5, kBlue);
            break;
        default:
            break;
    }
}

// `from` is passed by value, so a caller may read it out of the icon that is being repainted.
void Recolour(TImg& icon, std::uint32_t from, std::uint32_t to) {
    for (std::int32_t y = 0; y < icon.Height; ++y) {
        std::uint32_t* row = icon.Row(y);
        for (std::int32_t x = 0; x < icon.Width; ++x) {
            if (row[x] == from) row[x] = to;
        }
    }
}

// Inclusive corners in icon pixels.
void Block(TImg& icon, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t c) {
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) icon.Row(y)[x] = c;
}

}  // namespace

// The icon is painted afresh on each call that gets past the alpha test. The tints come before the
// marks, and each tint finds the colour to replace by sampling a pixel.
void TRecObjData::DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform,
                           std::int32_t alpha) {
    if (alpha <= 0) return;
    TImg icon(kSize, kSize);
    // PaintState writes straight into the rows, so the buffer has to exist first.
    if (!icon.HasBuffer()) return;
    PaintState(icon, state);
    const TObj& owner = Owner();
    const bool shown = owner.Settings.DispAnim() != 0;
    const bool stepped = owner.Settings.StepAnim() != 0;
    // Pixel (25, 32) lies in grid dot (12, 16), between the left disc and the state symbol, so it
    // has the body colour and the whole body is tinted.
    if (shown || stepped)
        Recolour(icon, icon.Row(32)[25],
                 shown && stepped ? 0xFFCC00CCu
                 : stepped        ? 0xFFCCCC00u
                                  : 0xFF0000CCu);
    if (owner.ScaleX < 0 && state != RecPaused) {
        if (state == RecPlaying)
            Block(icon, 46, 10, 53, 17, kMark);
        else
            Block(icon, 46, 14, 53, 21, kMark);
    }
    if (owner.ScaleY < 0 && state != RecPaused) {
        if (state == RecPlaying)
            Block(icon, 10, 11, 14, 44, kMark);
        else
            Block(icon, 10, 15, 14, 48, kMark);
    }
    constexpr double kTurn = 2 * std::numbers::pi;
    // Pixel (5, 5) lies above the tape's frame, so this tints the white background. An angle of
    // exactly one turn leaves it white.
    if (owner.Angle > kTurn)
        Recolour(icon, icon.Row(5)[5], 0xFFCCCC40u);
    else if (owner.Angle < -kTurn)
        Recolour(icon, icon.Row(5)[5], 0xFF80CCCCu);
    if (state == RecPlaying || state == RecPaused) {
        Block(icon, 7, 56, 56, 57, kMark);
        // The bar has 50 columns, 7 to 56. Progress 0 lights none, 25 lights columns 7 to 31, and
        // 50 or more lights them all.
        for (std::int32_t x = 7; x <= 56; ++x)
            Block(icon, x, 48, x, 55, x < progress + 7 ? 0xFF40FF40u : 0xFF004000u);
    } else if (state == RecStopped && owner.CurPage != 0) {
        Block(icon, 46, 46, 53, 53, kMark);
    }
    const IntRect target = Intersect(clip, image.PlaceRect);
    if (target.IsEmpty()) return;
    // An owner of another size gets the icon through a copy made at that size.
    if (owner.Width == kSize && owner.Height == kSize) {
        icon.DrawTransformed(image, target, transform.Inverse(), alpha, 0, 0);
        return;
    }
    const TImg scaled(owner.Width, owner.Height, icon);
    scaled.DrawTransformed(image, target, transform.Inverse(), alpha, 0, 0);
}

}  // namespace tallisk
