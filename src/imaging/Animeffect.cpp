/*
 * Draws one frame of the transition from a leaving picture to an entering one. The leaving
 * picture's buffer also receives the frame, so it must hold the untouched leaving picture at the
 * start of each call; progress counts from the beginning, not from the last frame. DrawTransition
 * checks the input, settles a random effect to a kind and variant, and passes them to one drawing
 * routine. The routines work in full-picture coordinates, and the wipes and the mosaic share one
 * loop that asks a predicate which pixels are new.
 */
#include "imaging/Animeffect.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <utility>

#include "imaging/Image.h"

namespace tallisk {

// The module constructed last; its destructor sets this back to null.
TAnimEffectDM* AnimEffectDM = nullptr;

namespace {

// Where a buffer pixel lies in the full picture, and the full picture's size: all transition
// geometry uses the full picture, so a clipped part shows the same frame as a whole one.
struct Frame {
    std::int64_t W, H;        // full picture
    std::int64_t offX, offY;  // buffer position + offset = position in the full picture
};

Frame FrameOf(const TImg& img) {
    // A window whose left edge is 100 in a full picture starting at 0 gets offX 100, so buffer
    // column 5 is full column 105.
    return {img.FullRect.Width(), img.FullRect.Height(), std::int64_t{img.PlaceRect.left} - img.FullRect.left,
            std::int64_t{img.PlaceRect.top} - img.FullRect.top};
}

// Cuts toward zero, for negative values too: -33.3 becomes -33, not -34.
std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// Replaces every pixel of `dest` at a full-picture position (col, row) for which `isNew` holds by
// the entering picture's pixel at the same buffer position.
template <class Pred>
void TakeWhere(TImg& dest, const TImg& entering, const Frame& g, Pred isNew) {
    // Both buffers are walked with dest's width and height; DrawTransition has already refused an
    // entering picture of another size.
    for (std::int32_t by = 0; by < dest.Height; ++by) {
        std::uint32_t* out = dest.Row(by);
        const std::uint32_t* in = entering.Row(by);
        const std::int64_t row = by + g.offY;
        for (std::int32_t bx = 0; bx < dest.Width; ++bx) {
            if (isNew(bx + g.offX, row)) out[bx] = in[bx];
        }
    }
}

// A picture displaced by (dx, dy) within its full picture.  A picture that holds only a window of
// its full picture is read again from its source stream for the displaced window, so that content
// from outside the window moves in.
class Displaced {
public:
    // Positive dx moves the content right and positive dy moves it down. Without a reread copy, At
    // falls back to the pixels the window already holds.
    Displaced(const TImg& img, std::int64_t dx, std::int64_t dy) : img_(img), dx_(dx), dy_(dy) {
        const bool partial = img.PlaceRect != img.FullRect;
        if (partial && img.SourceFile && (dx != 0 || dy != 0)) {
            reread_ = std::make_unique<TImg>(img);
            if (!reread_->HasBuffer()) {
                reread_.reset();
                return;
            }
            const IntRect& p = img.PlaceRect;
            // The window moves against the displacement: with its left edge at 100 and dx -30,
            // column 100 must show what lies at 130, so reading starts at 130.
            const IntRect shifted{
                static_cast<std::int32_t>(p.left - dx), static_cast<std::int32_t>(p.top - dy),
                static_cast<std::int32_t>(p.right - dx), static_cast<std::int32_t>(p.bottom - dy)};
            reread_->ReadPixelsAt(*img.SourceFile, img.FullRect, shifted);
            // At indexes the reread buffer with the original's positions, so a buffer of another
            // size must be dropped.
            if (!reread_->HasBuffer() || reread_->Width != img.Width || reread_->Height != img.Height)
                reread_.reset();
        }
    }

    // The displaced picture's pixel at buffer position (bx, by), full position (col, row); false
    // where the displaced source lies outside the full picture or is not at hand.
    bool At(std::int32_t bx, std::int32_t by, std::int64_t col, std::int64_t row, const Frame& g,
            std::uint32_t& value) const {
        const std::int64_t sc = col - dx_, sr = row - dy_;
        // This test comes before the reread buffer is used, because the shifted window may reach
        // past the full picture.
        if (sc < 0 || sc >= g.W || sr < 0 || sr >= g.H) return false;
        // The reread pixels are displaced already, so the buffer position is used as it is;
        // shifting again would move them twice.
        if (reread_) {
            value = reread_->Row(by)[bx];
            return true;
        }
        const std::int64_t sx = bx - dx_, sy = by - dy_;
        if (sx < 0 || sx >= img_.Width || sy < 0 || sy >= img_.Height) return false;
        value = img_.Row(static_cast<std::int32_t>(sy))[sx];
        return true;
    }

private:
    // Held by reference: the picture must outlive this object, and its pixels must not change
    // while At reads them.
    const TImg& img_;
    std::int64_t dx_, dy_;
    std::unique_ptr<TImg> reread_;
};

// Both pictures move together, the entering one pushing the leaving one out.
void Scroll(TImg& dest, const TImg& entering, std::int32_t variant, double x) {
    const Frame g = FrameOf(dest);
    const double W = static_cast<double>(g.W), H = static_cast<double>(g.H);
    // e displaces the leaving picture and p the entering one, a full width or height apart before
    // cutting. Variant 0 at x 0.25 and W 800 gives e -200 and p 600, so the entering picture
    // begins at column 600.
    std::int64_t e = 0, p = 0;
    switch (variant) {
        case 0:
            e = Trunc(-x * W), p = Trunc(W - x * W);
            break;
        case 1:
            e = Trunc(x * W), p = Trunc(x * W - W);
            break;
        case 2:
            e = Trunc(-x * H), p = Trunc(H - x * H);
            break;
        default:
            e = Trunc(x * H), p = Trunc(x * H - H);
            break;
    }
    const bool horizontal = variant < 2;
    // dest is overwritten while the leaving picture is read at other positions, so a copy is
    // needed; if it has no buffer, dest stays unchanged.
    const TImg leaving(dest);
    if (!leaving.HasBuffer()) return;
    const Displaced out(leaving, horizontal ? e : 0, horizontal ? 0 : e);
    const Displaced in(entering, horizontal ? p : 0, horizontal ? 0 : p);
    for (std::int32_t by = 0; by < dest.Height; ++by) {
        std::uint32_t* row = dest.Row(by);
        for (std::int32_t bx = 0; bx < dest.Width; ++bx) {
            const std::int64_t col = bx + g.offX, r = by + g.offY;
            std::uint32_t v;
            if (out.At(bx, by, col, r, g, v)) row[bx] = v;
            // The entering picture is written second and wins where both cover a pixel. With W 100
            // and x 0.333, e is -33 and p 66, so column 66 belongs to both and no gap opens
            // between them.
            if (in.At(bx, by, col, r, g, v)) row[bx] = v;
        }
    }
}

// The leaving picture slides away over the entering one; the entering image holds the frame too.
void Slide(TImg& dest, TImg& entering, std::int32_t t, double x) {
    const Frame g = FrameOf(dest);
    const double W = static_cast<double>(g.W), H = static_cast<double>(g.H);
    static constexpr int kSigns[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                         {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // Row t of the table gives the direction. For t 4, x 0.25 and a picture of 800 by 600, the
    // shift is -200 and 150: down and to the left.
    const std::int64_t sx = Trunc(kSigns[t][0] * x * W);
    const std::int64_t sy = Trunc(kSigns[t][1] * x * H);
    {
        // The frame is built in the entering buffer, so dest stays intact as the source. Pixels
        // the leaving picture no longer covers keep the entering picture's value.
        const Displaced leaving(dest, sx, sy);
        for (std::int32_t by = 0; by < dest.Height; ++by) {
            std::uint32_t* row = entering.Row(by);
            for (std::int32_t bx = 0; bx < dest.Width; ++bx) {
                std::uint32_t v;
                if (leaving.At(bx, by, bx + g.offX, by + g.offY, g, v)) row[bx] = v;
            }
        }
    }
    std::memcpy(dest.Pixels.get(), entering.Pixels.get(),
                static_cast<std::size_t>(dest.Width) * 4 * dest.Height);
}

void StraightWipe(TImg& dest, const TImg& entering, std::int32_t variant, double x) {
    const Frame g = FrameOf(dest);
    const std::int64_t W = g.W, H = g.H;
    // J and JH are the uncovered width and height. With W 800 and x 0.25, J is 200: variant 1
    // takes columns 0 to 199, variant 4 takes 301 to 499, and variant 5 takes 0 to 100 and 700 to
    // 799.
    const std::int64_t J = Trunc(static_cast<double>(W) * x), JH = Trunc(static_cast<double>(H) * x);
    TakeWhere(dest, entering, g, [&](std::int64_t col, std::int64_t row) {
        const std::int64_t dx = col - W / 2, dy = row - H / 2;
        switch (variant) {
            case 0:
                return col > W - J;
            case 1:
                return col < J;
            case 2:
                return row > H - JH;
            case 3:
                return row < JH;
            case 4:
                return std::abs(dx) < J / 2;
            case 5:
                return std::abs(dx) >= (W - J) / 2;
            case 6:
                return std::abs(dy) < JH / 2;
            default:
                return std::abs(dy) >= (H - JH) / 2;
        }
    });
}

// The clock hand sweeping clockwise from twelve o'clock has passed the pixel at offset (dx, dy).
struct ClockHand {
    explicit ClockHand(double x) : d(Trunc(x * 360)) {
        // The angle is counted counterclockwise from three o'clock, so x 0 gives a quarter turn
        // (twelve o'clock) and x 0.25 gives 0.
        const double w = std::numbers::pi / 2 - 2 * std::numbers::pi * x;
        // Near the vertical the tangent grows too large for the integer, so the extreme of the
        // matching sign stands in for it.
        if (std::fabs(std::cos(w)) <= 0.00001) {
            s = std::sin(w) < 0 ? -std::numeric_limits<std::int64_t>::max()
                                : std::numeric_limits<std::int64_t>::max();
        } else {
            s = Trunc(100000 * std::sin(w) / std::cos(w));
        }
    }
    bool Taken(std::int64_t dx, std::int64_t dy) const {
        // The column through the centre has no slope and would divide by zero; its upper half is
        // taken once the hand leaves twelve, its lower half once it is past six.
        if (dx == 0) return dy > 0 ? d > 180 : d > 0;
        // The pixel's slope on the scale of s, with the sign turned because rows grow downward. At
        // x 0.125, s is about 100000: offset (10, -20) gives 200000 and is taken, (10, -5) gives
        // 50000 and is not. The left half must also wait until d exceeds 180, since opposite
        // directions share a slope.
        const std::int64_t t = dy * -100000 / dx;
        return dx > 0 ? (d >= 180 || t >= s) : (d > 180 && t >= s);
    }
    std::int64_t d;
    std::int64_t s;
};

void ShapedWipe(TImg& dest, const TImg& entering, std::int32_t variant, double x) {
    const Frame g = FrameOf(dest);
    const std::int64_t W = g.W, H = g.H;
    const std::int64_t J = Trunc(static_cast<double>(W) * x), JH = Trunc(static_cast<double>(H) * x);
    // Variant 7 takes what a hand at 1 - x has not passed. At x 0.25 that hand stands at nine
    // o'clock, so the quarter from nine to twelve is new.
    const ClockHand forward(x), backward(1 - x);
    constexpr double kDiagonal2 = 1999396;  // 1414 squared
    TakeWhere(dest, entering, g, [&](std::int64_t col, std::int64_t row) {
        const std::int64_t dx = col - W / 2, dy = row - H / 2;
        // Both axes are scaled to about -1000 to 1000, so the circle becomes an ellipse in a
        // picture that is not square, and a corner lies about 1414 from the centre. W and H must
        // not be zero here; DrawTransition sees to that.
        const std::int64_t nx = dx * 2000 / W, ny = dy * 2000 / H;
        const double r2 = static_cast<double>(nx * nx + ny * ny);
        switch (variant) {
            case 0:
                return (W - J) / 2 < std::abs(dx) || (H - JH) / 2 < std::abs(dy);
            case 1:
                return std::abs(dx) < J / 2 && std::abs(dy) < JH / 2;
            case 2:
                return (1 - x) * ((1 - x) * kDiagonal2) < r2;
            case 3:
                return x * (x * kDiagonal2) > r2;
            case 4:
                // Both conditions must hold, so the new picture comes in from the four corners and
                // the old one remains as a shrinking cross. Variant 0 needs just one of them and
                // leaves a shrinking rectangle.
                return (W - J) / 2 < std::abs(dx) && (H - JH) / 2 < std::abs(dy);
            case 5:
                return std::abs(dx) < J / 2 || std::abs(dy) < JH / 2;
            case 6:
                return forward.Taken(dx, dy);
            default:
                return !backward.Taken(dx, dy);
        }
    });
}

void Blend(TImg& dest, const TImg& entering, double x) {
    // Weights in 256ths that add up to 256; DrawTransition handles progress near 1 itself, so F
    // stays below 256 here.
    const std::uint32_t F = static_cast<std::uint32_t>(Trunc(x * 256)), E = 256 - F;
    for (std::int32_t by = 0; by < dest.Height; ++by) {
        std::uint32_t* out = dest.Row(by);
        const std::uint32_t* in = entering.Row(by);
        for (std::int32_t bx = 0; bx < dest.Width; ++bx) {
            const std::uint32_t U = out[bx], V = in[bx];
            // Colours are weighted by alpha so that a transparent pixel's colour does not bleed
            // in. At x 0.5, an opaque entering pixel over a fully transparent one gives G 32640
            // and K 0: alpha becomes 127 and the colour is the entering one unchanged.
            const std::uint32_t G = (V >> 24) * F, K = (U >> 24) * E, I = G + K;
            std::uint32_t value = (I / 256) << 24;
            for (const int shift : {16, 8, 0}) {
                const std::uint32_t cu = (U >> shift) & 0xFF, cv = (V >> shift) & 0xFF;
                // With no weighted alpha at all, the plain weights are used, which also avoids
                // dividing by zero.
                const std::uint32_t c = I != 0 ? (K * cu + G * cv) / I : (F * cv + E * cu) / 256;
                value |= c << shift;
            }
            out[bx] = value;
        }
    }
}

std::int32_t Hash(std::uint32_t k, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Wrapping 32-bit arithmetic, then an arithmetic shift of the signed result.
    const std::uint32_t v = a * k * k * k + b * k * k + c * k;
    // The result can be negative; Mosaic casts it to unsigned before the modulo, so cell positions
    // stay in range.
    return static_cast<std::int32_t>(v) >> 12;
}

void Mosaic(TImg& dest, const TImg& entering, std::int32_t variant, double x) {
    const Frame g = FrameOf(dest);
    // Blocks of 4, 8 or 16 pixels for variants 1 to 3. Variant 0 would shift by a negative count
    // and must not come here.
    const std::int64_t B = std::int64_t{4} << (variant - 1);
    // The extra cell covers a remainder: 100 pixels in blocks of 8 give 13 cells, the last one
    // holding columns 96 to 99.
    const std::int64_t gw = g.W / B + 1, gh = g.H / B + 1;
    std::vector<std::uint8_t> set(static_cast<std::size_t>(gw * gh), 0);
    const std::int64_t n = Trunc(x * static_cast<double>(gw) * static_cast<double>(gh));
    // The fixed start replays the same sequence in every frame, so a block shown at a lower
    // progress is still shown at a higher one, with nothing kept between calls.
    std::uint32_t k = 12345;
    for (std::int64_t m = 0; m < n; ++m) {
        std::size_t cell = 0;
        for (int tries = 0;; ++tries) {
            const std::uint32_t cx =
                static_cast<std::uint32_t>(Hash(k, 9, 5, 15)) % static_cast<std::uint32_t>(gw);
            const std::uint32_t cy =
                static_cast<std::uint32_t>(Hash(k + 1, 11, 7, 17)) % static_cast<std::uint32_t>(gh);
            k += 2;
            cell = static_cast<std::size_t>(cy * gw + cx);
            // After eleven tries a cell already set is accepted, which bounds the search as the
            // grid fills. Fewer than n cells may therefore be set; the plain copy at the end of
            // the transition supplies the rest.
            if (!set[cell] || tries == 10) break;
        }
        set[cell] = 1;
    }
    TakeWhere(dest, entering, g, [&](std::int64_t col, std::int64_t row) {
        // A window may reach past its full picture; no block lies there.
        if (col < 0 || row < 0 || col >= g.W || row >= g.H) return false;
        return set[static_cast<std::size_t>((row / B) * gw + col / B)] != 0;
    });
}

std::int32_t DefaultRandom() {
    // Seeded at the first call and shared by the later ones.
    static std::minstd_rand generator{std::random_device{}()};
    return static_cast<std::int32_t>(generator() & 0x7FFFFFFF);
}

}  // namespace

TAnimEffectDM::TAnimEffectDM() : random_(DefaultRandom) { AnimEffectDM = this; }

TAnimEffectDM::~TAnimEffectDM() {
    DataModuleDestroy();
    // A module constructed later may have taken the pointer over; it must not be cleared then.
    if (AnimEffectDM == this) AnimEffectDM = nullptr;
}

void TAnimEffectDM::SetRandomSource(std::function<std::int32_t()> source) {
    // An empty source brings back the default, so random_ can be called without a test.
    random_ = source ? std::move(source) : std::function<std::int32_t()>(DefaultRandom);
}

const std::vector<std::string>* TAnimEffectDM::GetOptionLists(std::int32_t index) {
    // The first list stands for all four: they are built together here and released together in
    // DataModuleDestroy.
    if (!optionLists_[0]) {
        static const std::vector<std::string> texts[4] = {
            {"0:右から左", "1:左から右", "2:下から上", "3:上から下", "4:左へ移動", "5:右へ移動", "6:上へ移動",
             "7:下へ移動", "8:左下へ移動", "9:右下へ移動", "10:左上へ移動", "11:右上へ移動", "12:ランダム"},
            {"0:右から左", "1:左から右", "2:下から上", "3:上から下", "4:中央から左右", "5:左右から中央",
             "6:中央から上下", "7:上下から中央", "8:ランダム"},
            {"0:四角(外側から）", "1:四角(内側から）", "2:円(外側から）", "3:円(内側から）",
             "4:十字(外側から）", "5:十字(内側から）", "6:時計(時計周り）", "7:時計(反時計周り）",
             "8:ランダム"},
            {"0:合成（平均）", "1:モザイク（小）", "2:モザイク（中）", "3:モザイク（大）", "4:ランダム"},
        };
        for (int i = 0; i < 4; ++i) optionLists_[i] = std::make_unique<std::vector<std::string>>(texts[i]);
    }
    if (index < 0 || index > 3) return nullptr;
    return optionLists_[index].get();
}

void TAnimEffectDM::DataModuleDestroy() {
    // Pointers handed out by GetOptionLists are invalid after this; its next call builds new
    // lists.
    for (auto& list : optionLists_) list.reset();
}

// A null entering picture means a copy of dest is used in its place. The slide variants build the
// frame in the entering picture, so a caller's picture is changed by them.
void TAnimEffectDM::DrawTransition(TImg& dest, TImg* entering, std::int32_t effect, double progress,
                                   std::int32_t* state) {
    const double x = progress;
    std::int32_t kind = EffectKindOf(effect);
    std::int32_t variant = EffectVariantOf(effect);
    // Written as a negated test so that a NaN progress draws nothing too.
    if (kind == kTransitionNone || !(x > 1e-8)) return;
    if (!dest.HasBuffer() || dest.Width <= 0 || dest.Height <= 0) return;
    // An entering picture of another size would be read past its end.
    if (entering &&
        (!entering->HasBuffer() || entering->Width != dest.Width || entering->Height != dest.Height))
        return;
    // At the end the entering picture is copied whole, so edges cut by rounding and unset mosaic
    // blocks cannot remain.
    if (x >= 0.99999999) {
        if (entering)
            std::memcpy(dest.Pixels.get(), entering->Pixels.get(),
                        static_cast<std::size_t>(dest.Width) * 4 * dest.Height);
        return;
    }

    // A variant at or past the kind's count asks for a random variant within that kind.
    if (kind == kTransitionRandom || (kind >= 1 && kind <= 4 && variant >= VariantCounts[kind - 1])) {
        // The choice has to last over the frames of one transition. Callers that pass no state
        // share one word, so two such transitions running in turn disturb each other's choice.
        std::int32_t& word = state ? *state : ownState_;
        const auto w = static_cast<std::uint32_t>(word);
        // From the top byte down, the word holds the last percentage, the one before it, the kind
        // and the variant. Kind 2, variant 5 at 30 percent after 20 is 0x1E140205.
        std::uint32_t last = w >> 24, before = (w >> 16) & 0xFF;
        const std::uint32_t chosenKind = (w >> 8) & 0xFF, chosenVariant = w & 0xFF;
        const auto f = static_cast<std::uint32_t>(Trunc(x * 100));
        // The choice is kept while progress runs on in one direction, forward or backward. After
        // 20 and 30, 35 keeps it, while 10 turns back and counts as a new transition.
        const bool sameWay = (before <= last && last <= f) || (f <= last && last <= before);
        if (chosenKind != 0 && sameWay) {
            kind = static_cast<std::int32_t>(chosenKind);
            variant = static_cast<std::int32_t>(chosenVariant);
            // A repeated percentage leaves both values alone; otherwise they would become equal
            // and the direction would be lost.
            if (last != f) before = last, last = f;
        } else {
            // The mask keeps the index from going negative when a random source returns a negative
            // number.
            if (kind == kTransitionRandom) kind = RandomKinds[(random_() & 0x7FFFFFFF) % 8];
            variant = (random_() & 0x7FFFFFFF) % VariantCounts[kind - 1];
            // Equal values let the next frame go either way.
            before = last = f;
        }
        word = static_cast<std::int32_t>(last << 24 | before << 16 | static_cast<std::uint32_t>(kind) << 8 |
                                         static_cast<std::uint32_t>(variant));
    }
    if (kind < 1 || kind > 4) return;
    // The drawing routines divide by the full picture's width and height.
    if (dest.FullRect.Width() <= 0 || dest.FullRect.Height() <= 0) return;

    std::unique_ptr<TImg> own;
    if (!entering) {
        own = std::make_unique<TImg>(dest);
        if (!own->HasBuffer()) return;
        entering = own.get();
    }
    switch (kind) {
        case kTransitionScroll:
            // Variants 0 to 3 move both pictures; 4 to 11 become rows 0 to 7 of Slide's direction
            // table.
            if (variant <= 3)
                Scroll(dest, *entering, variant, x);
            else if (variant <= 11)
                Slide(dest, *entering, variant - 4, x);
            break;
        case kTransitionWipe:
            if (variant <= 7) StraightWipe(dest, *entering, variant, x);
            break;
        case kTransitionShapedWipe:
            if (variant <= 7) ShapedWipe(dest, *entering, variant, x);
            break;
        default:
            if (variant == 0)
                Blend(dest, *entering, x);
            else if (variant <= 3)
                Mosaic(dest, *entering, variant, x);
            break;
    }
}

}  // namespace tallisk
