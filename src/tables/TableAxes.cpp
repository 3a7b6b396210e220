// The axes of the charts: lattice and sub-lines, tick labels, ticks, axis lines and titles of the
// vertical and the horizontal axis, the texts blended over them, the frame, and the plot
// rectangle left for the data.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "imaging/Image.h"
#include "tables/TableInternal.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// OR-ed into every colour the line helper in DrawAxes receives, so the alpha byte is full whatever
// the settings hold there.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Adding the half before truncation rounds 7.5 to 8. Lattice lines, ticks and sub-lines share this
// rounding, so a tick meets its lattice line on the same pixel.
std::int64_t Nearest(double v) { return TruncToInt32(v + 0.5); }

// Ticks of one axis: the count of steps and the pixels per step.
struct Ticks {
    // Counts steps, not marks: loops that run up to and including this value draw one mark more
    // than the count, and a count of 0 still draws one.
    std::int64_t count = 0;
    double spacing = 0;
};

// A range of 0 to 100 with step 25 over 400 pixels gives a spacing of 100 and a count of 4. An
// empty range, a zero step or a spacing that is not finite returns both members as zero, before
// AxisStepCount would divide by the step.
Ticks TicksOf(double min, double max, double step, std::int64_t span) {
    Ticks t;
    const double range = max - min;
    t.spacing = range != 0 ? static_cast<double>(span) * step / range : 0;
    if (t.spacing == 0 || !std::isfinite(t.spacing)) return {};
    t.count = AxisStepCount(min, max, step);
    return t;
}

}  // namespace

// The factor just above 1 rescues quotients that floating point leaves a hair below a whole
// number: 0.3 / 0.1 comes out as 2.9999999999999996 and would lose its last step. The clamp to
// 1000 bounds the label and line loops that run over the count.
std::int64_t AxisStepCount(double min, double max, double step) {
    return std::clamp<std::int64_t>(TruncToInt32((max - min) * 1.000000001 / step), 0, 1000);
}

// The decimals follow the power of ten of the step: 0.05 has exponent -2 and gives "0.00", 20 has
// exponent 1 and gives "0". Steps below 0.000001 or from 1000000 up switch to the exponent form,
// and a zero or non-finite step is caught first because its logarithm is useless.
std::string AutomaticLabelFormat(double step) {
    const double magnitude = std::abs(step);
    if (magnitude == 0 || !std::isfinite(magnitude)) return "0";
    const std::int64_t e = TruncToInt32(std::floor(std::log10(magnitude)));
    if (-e > 6 || -e < -5) return "0.00E00";
    if (-e >= 1) return "0." + std::string(static_cast<std::size_t>(-e), '0');
    return "0";
}

// Lines go straight into the image while texts collect in the mask, which is blended later, so
// labels lie over the lattice; the frame comes last. `chart` and the returned plot rectangle share
// one coordinate system, and drawing happens relative to the image's PlaceRect. Besides drawing,
// the call updates CategorySpacing and reports the text areas through AddDrawnRect.
IntRect TTableObjData::DrawAxes(TImg& image, const TTableSettings& s, const TTableDisplay& d,
                                const IntRect& chart, std::int32_t n,
                                const std::vector<std::int32_t>* shownRows) {
    const IntRect& place = image.PlaceRect;
    const std::int64_t x0 = std::int64_t{chart.left} - place.left;
    const std::int64_t y0 = std::int64_t{chart.top} - place.top;
    const std::int64_t W = chart.Width();
    const std::int64_t H = chart.Height();
    const bool timeChart = d.disptype == 6;
    // A font size whose whole part is 0 falls back to 20, so tick lengths and label distances
    // derived from it do not vanish.
    const std::int64_t fs = TruncToInt32(s.fontsize) != 0 ? TruncToInt32(s.fontsize) : 20;
    // At least 1, because the insets below divide by it even when no category is shown.
    const std::int64_t rows = std::max<std::int32_t>(n, 1);
    // Takes the type before the width, while DrawStyledLine wants the width first; the two bytes
    // would swap silently if passed straight through.
    auto line = [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::uint32_t colour,
                    std::uint8_t type, std::uint8_t width) {
        DrawStyledLine(image, static_cast<std::int32_t>(xa), static_cast<std::int32_t>(ya),
                       static_cast<std::int32_t>(xb), static_cast<std::int32_t>(yb), width, type,
                       colour | kOpaque);
    };
    // Turns a text box from image pixels back into the coordinates of `chart`, starting one pixel
    // further left and up. The callers add 2 to the text width to make up for that shift.
    auto grow = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
        auto at = [](std::int64_t v) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        AddDrawnRect({at(x + place.left - 1), at(y + place.top - 1), at(x + place.left - 1 + w),
                      at(y + place.top - 1 + h)});
    };
    // Maps the k-th shown category to its table row: through the list when the caller gives one,
    // otherwise by counting on from FirstRow. -1 marks a position outside the n categories.
    auto categoryRow = [&](std::int64_t k) -> std::int32_t {
        if (k < 0 || k >= n) return -1;
        return shownRows ? (*shownRows)[static_cast<std::size_t>(k)]
                         : static_cast<std::int32_t>(FirstRow + k);
    };
    // A tick stands for every CatStep-th category: with a step of 2, tick 3 is named after
    // category 6. Positions past the last category get an empty text.
    auto nameText = [&](std::int64_t p) {
        const std::int32_t row = categoryRow(TruncToInt32(static_cast<double>(p) * CatStep));
        return row < 0 ? std::string() : CellText(NameColumn, row);
    };

    const std::string xtitle = Trim(d.xtitle);
    const std::string ytitle = Trim(d.ytitle);
    // The mask is fetched only when there is something to write. Otherwise the pointer stays null,
    // which is why each text block tests it. A title of blanks counts as no title.
    const bool textLayer = !d.xhidescale || !d.yhidescale || !xtitle.empty() || !ytitle.empty();
    TTableTextMask* mask = textLayer ? &GetTextMask(image.Width, image.Height) : nullptr;
    std::int64_t P = 0;
    // The mask works at twice the image resolution: fonts are set doubled, measured sizes are
    // halved and draw positions are multiplied by 2. P is the label line height in image pixels
    // plus 2.
    auto labelFont = [&] {
        mask->SetFontPoints(s.fontname, 2.0 * fs, s.bold != 0, s.italic != 0);
        P = mask->Measure("Ag").Height / 2 + 2;
    };
    // Replaces the font in the mask but leaves P alone, so labelFont has to run again before any
    // further label is measured or drawn.
    auto titleFont = [&](std::int8_t size) {
        mask->SetFontPoints(s.fontname, 2.0 * (size != 0 ? size : 20), false, false);
        return std::int64_t{mask->Measure("Ag").Height} / 2 + 2;
    };
    if (mask) labelFont();

    // --- the vertical axis ---
    std::int64_t vInset = 0;
    // An inner scale keeps the data off the edges. With horizontal display the inset is half a
    // category lane, 20 pixels for a height of 200 and 5 rows; otherwise it is a tenth of the
    // height at each end.
    if (d.yinnerscale) {
        vInset = Horizontal ? H / (2 * rows) : H / 10;
    } else if (Horizontal && n == 1) {
        // A lone category sits in the middle: the insets use up the span, so its tick falls at
        // half height.
        vInset = H / 2;
    }
    const std::int64_t vTop = y0 + vInset;
    const std::int64_t vSpan = H - 2 * vInset;
    const Ticks v =
        Horizontal ? TicksOf(CatMin, CatMax, CatStep, vSpan) : TicksOf(ValueMin, ValueMax, ValueStep, vSpan);
    // Ticks are anchored at the bottom, and a range that is no whole number of steps leaves its
    // remainder at the top. With a span of 100, a range of 10 and a step of 4 the spacing is 40
    // and the count 2, so the ticks lie 20, 60 and 100 pixels below vTop.
    const double K = std::trunc(static_cast<double>(vTop + vSpan) - v.count * v.spacing);
    auto tickY = [&](std::int64_t p) { return Nearest(p * v.spacing + K); };
    const std::uint8_t vsub = s.vsublinecount;
    if (!d.yhidelattice && !timeChart) {
        for (std::int64_t p = 0; p < v.count; ++p) {
            // Divides each step evenly: a spacing of 90 with 2 sub-lines puts them 30 and 60
            // pixels after the tick. They are drawn before the main lines, which therefore win
            // where both meet.
            for (std::int64_t k = 1; k <= vsub; ++k) {
                const std::int64_t y = Nearest(k * v.spacing / (vsub + 1) + tickY(p));
                if (y < vTop + vSpan + 1 && y < y0 + H - 1)
                    line(x0, y, x0 + W, y, s.sublinecolor, s.sublinetype, s.sublinewidth);
            }
        }
        for (std::int64_t p = 0; p <= v.count; ++p)
            line(x0, tickY(p), x0 + W, tickY(p), s.hlinecolor, s.hlinetype, s.hlinewidth);
    }
    // The position is a percentage of the width from the left. From 50 on, labels, ticks and title
    // move to the right side of the axis.
    const std::int64_t axisX = x0 + d.ydispaxispos * W / 100;
    const bool labelsRight = d.ydispaxispos >= 50;
    std::int64_t vWidest = 0;
    if (!d.yhidescale && mask) {
        const std::int64_t labels = timeChart ? std::int64_t{LastCol} - FirstCol : v.count;
        const std::string trimmedFormat = Trim(d.yscalefmt);
        const std::string format =
            !trimmedFormat.empty() ? d.yscalefmt : AutomaticLabelFormat(Horizontal ? CatStep : ValueStep);
        const bool names = Horizontal && d.colname >= 1 && d.colname <= colcount;
        std::vector<std::string> texts;
        std::vector<std::int64_t> widths;
        // First pass: all texts are measured before any is drawn, since aligning them needs the
        // widest one.
        for (std::int64_t p = 0; p <= std::max<std::int64_t>(labels, -1); ++p) {
            std::string text;
            if (timeChart) {
                const std::int64_t c = FirstCol + p;
                text = d.yhidelattice ? CellText(static_cast<std::int32_t>(c), 0) : "D" + std::to_string(c);
            } else if (names) {
                text = nameText(p);
            } else {
                // Tick 0 is the topmost, so values count down: with 4 steps of 25 from 0 the
                // labels read 100, 75, 50, 25, 0. Categories of a horizontal display count up from
                // the top instead.
                const double value = Horizontal ? p * CatStep + CatMin : (v.count - p) * ValueStep + ValueMin;
                text = FormatNumberByMask(format, value);
            }
            widths.push_back(mask->Measure(text).Width / 2);
            texts.push_back(std::move(text));
            vWidest = std::max(vWidest, widths.back());
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto p = static_cast<std::int64_t>(i);
            const std::int64_t w = widths[i];
            std::int64_t x = 0;
            if (labelsRight) {
                x = axisX + fs / 2;
                if (d.yscalealign == 1) x += (vWidest - w) / 2;
                if (d.yscalealign == 2) x += vWidest - w;
            } else {
                // Left of the axis x starts at the right edge of the label column. With a widest
                // label of 40 and one of 20, the alignments 0, 1 and 2 move it left by 40, 30 and
                // 20.
                x = axisX - fs / 2;
                if (d.yscalealign == 0) x -= vWidest;
                if (d.yscalealign == 1) x -= w + (vWidest - w) / 2;
                if (d.yscalealign == 2) x -= w;
            }
            std::int64_t y = 0;
            if (timeChart) {
                // Each column owns a lane and its label sits mid-lane: a span of 300 with 3 lanes
                // gives offsets of 50, 150 and 250, less half the font size.
                const double lanes = static_cast<double>(labels + 1);
                y = TruncToInt32(vSpan * 0.5 / lanes + static_cast<double>(vSpan * p / (labels + 1)) + K -
                                 static_cast<double>((fs + 1) / 2) + 0.5);
            } else {
                y = TruncToInt32(p * v.spacing + K - static_cast<double>((fs + 1) / 2) + 0.5);
            }
            mask->Draw(static_cast<std::int32_t>(2 * x), static_cast<std::int32_t>(2 * y), texts[i]);
            grow(x, y, (!labelsRight && d.yscalealign == 0 ? vWidest : w) + 2, P);
        }
        if (!timeChart) {
            for (std::int64_t p = 0; p <= v.count; ++p) {
                const std::int64_t y = tickY(p);
                if (labelsRight) {
                    line(axisX, y, axisX + fs / 3, y, s.hlinecolor, s.hlinetype, s.hlinewidth);
                } else {
                    line(axisX - fs / 3, y, axisX, y, s.hlinecolor, s.hlinetype, s.hlinewidth);
                }
            }
            line(axisX, vTop, axisX, vTop + vSpan, s.axislinecolor, s.axislinetype, s.axislinewidth);
        }
    }
    if (!ytitle.empty() && mask) {
        std::int64_t x = labelsRight ? axisX + s.framelinewidth : axisX - s.framelinewidth;
        // The title has to clear the labels, so this uses the label font's P and the widest label.
        if (!d.yhidescale) x += (labelsRight ? 1 : -1) * (P / 2 + vWidest);
        const std::int64_t titleP = titleFont(d.ytitlesize);
        x += labelsRight ? 2 : -titleP;
        const std::int64_t width = mask->Measure(d.ytitle).Width;
        // Positions are in mask pixels, so the measured width is used unhalved. A height of 200
        // and a width of 100 start the turned text 250 mask pixels below the chart top, centred on
        // 200.
        mask->DrawTurned(static_cast<std::int32_t>(2 * x),
                         static_cast<std::int32_t>(2 * y0 + 2 * H - (2 * H - width) / 2), d.ytitle, true);
        // Only the horizontal extent carries information here; 0 to 1 is no position of the title.
        AddDrawnRect({static_cast<std::int32_t>(x + place.left - 1), 0,
                      static_cast<std::int32_t>(x + place.left - 1 + titleP), 1});
        // The horizontal labels below rely on the label font and its P.
        labelFont();
    }

    // --- the horizontal axis ---
    std::int64_t hInset = 0;
    if (d.xinnerscale) {
        if (Horizontal || d.disptype == 5) {
            hInset = W / 10;
        } else if (timeChart) {
            hInset = W / (2 * (rows + 1));
        } else {
            hInset = W / (2 * rows);
        }
    } else if (!Horizontal && d.disptype < 5 && n == 1) {
        hInset = W / 2;
    }
    const std::int64_t hLeft = x0 + hInset;
    const std::int64_t hSpan = W - 2 * hInset;
    const double hMin = Horizontal ? ValueMin : CatMin;
    const double hStep = Horizontal ? ValueStep : CatStep;
    const Ticks h =
        Horizontal ? TicksOf(ValueMin, ValueMax, ValueStep, hSpan) : TicksOf(CatMin, CatMax, CatStep, hSpan);
    auto tickX = [&](std::int64_t p) { return Nearest(p * h.spacing + static_cast<double>(hLeft)); };
    const double categories = CatMax - CatMin;
    // The distance between neighbouring categories along whichever axis carries them. A single
    // category has no usable span left after its inset, so half the full chart size stands in.
    // With an empty category range the previous value is kept.
    if (categories != 0) {
        if (!Horizontal) {
            CategorySpacing = n >= 2 ? hSpan / categories : W / (2 * categories);
        } else {
            CategorySpacing = n >= 2 ? vSpan / categories : H / (2 * categories);
        }
    }
    const std::uint8_t hsub = s.hsublinecount;
    if (!d.xhidelattice) {
        // Unlike the vertical axis, this runs past the last tick, so a partial step at the right
        // end gets its sub-lines too; the test against the plot edge drops those beyond it.
        for (std::int64_t p = 0; p <= h.count; ++p) {
            for (std::int64_t k = 1; k <= hsub; ++k) {
                const std::int64_t x = Nearest(k * h.spacing / (hsub + 1) + tickX(p));
                if (x < hLeft + hSpan + 1 && x < x0 + W - 1)
                    line(x, y0, x, y0 + H, s.sublinecolor, s.sublinetype, s.sublinewidth);
            }
        }
        for (std::int64_t p = 0; p <= h.count; ++p)
            line(tickX(p), y0, tickX(p), y0 + H, s.vlinecolor, s.vlinetype, s.vlinewidth);
    }
    // Measured from the bottom: 25 percent of a height of 200 puts the axis 50 pixels above the
    // lower edge.
    const std::int64_t axisY = y0 + H - d.xdispaxispos * H / 100;
    const bool labelsAbove = d.xdispaxispos >= 50;
    std::int64_t hWidest = 0;
    bool turned = false;
    if (!d.xhidescale && mask) {
        const std::string trimmedFormat = Trim(d.xscalefmt);
        const std::string format = !trimmedFormat.empty() ? d.xscalefmt : AutomaticLabelFormat(hStep);
        const bool names =
            !Horizontal && d.disptype >= 1 && d.disptype <= 3 && d.colname >= 1 && d.colname <= colcount;
        std::vector<std::string> texts;
        std::vector<std::int64_t> widths;
        for (std::int64_t p = 0; p <= h.count; ++p) {
            std::string text;
            double value = 0;
            if (names) {
                text = nameText(p);
                // A name that is itself a whole decimal number goes through the number format,
                // while a name such as "Q1" stays as written.
                if (WholeDecimal(text, value)) text = FormatNumberByMask(format, value);
            } else {
                text = FormatNumberByMask(format, p * hStep + hMin);
            }
            widths.push_back(mask->Measure(text).Width / 2);
            texts.push_back(std::move(text));
            hWidest = std::max(hWidest, widths.back());
        }
        // One label wider than a step turns the whole row, so the labels keep one direction.
        turned = static_cast<double>(hWidest) > h.spacing;
        if (turned) {
            // The turned font is set by a negative pixel height, the Windows convention for
            // character height without leading. P is then recomputed to match, and P - 2 below
            // gives back the bare font height.
            mask->SetFont(s.fontname,
                          -static_cast<std::int32_t>(TTableTextMask::kPixelsPerInch * fs * 2 / 72),
                          s.bold != 0, s.italic != 0);
            P = TTableTextMask::kPixelsPerInch * fs / 72 + 2;
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto p = static_cast<std::int64_t>(i);
            const std::int64_t w = widths[i];
            if (!turned) {
                const std::int64_t y = labelsAbove ? axisY - P : axisY + fs / 2;
                std::int64_t x = tickX(p);
                // Alignment 0 ends the label at its tick, 1 centres it and 2 starts it there.
                if (d.xscalealign == 0) x -= w;
                if (d.xscalealign == 1) x -= w / 2;
                mask->Draw(static_cast<std::int32_t>(2 * x), static_cast<std::int32_t>(2 * y), texts[i]);
                grow(x, y, w + 2, P);
            } else {
                const std::int64_t y = labelsAbove ? axisY - (P - 2) / 2 - hWidest : axisY + (P - 2) / 2;
                const std::int64_t x = TruncToInt32(p * h.spacing + static_cast<double>(hLeft) + 0.5 +
                                                    static_cast<double>((P - 2) / 2));
                mask->DrawTurned(static_cast<std::int32_t>(2 * x), static_cast<std::int32_t>(2 * y), texts[i],
                                 false);
                grow(x - P, y, P, w + 2);
            }
        }
        for (std::int64_t p = 0; p <= h.count; ++p) {
            const std::int64_t x = tickX(p);
            if (labelsAbove) {
                line(x, axisY - fs / 3, x, axisY, s.vlinecolor, s.vlinetype, s.vlinewidth);
            } else {
                line(x, axisY, x, axisY + fs / 3, s.vlinecolor, s.vlinetype, s.vlinewidth);
            }
        }
        line(hLeft, axisY, hLeft + hSpan, axisY, s.axislinecolor, s.axislinetype, s.axislinewidth);
    }
    if (!xtitle.empty() && mask) {
        std::int64_t y = labelsAbove ? axisY - s.framelinewidth : axisY + s.framelinewidth;
        if (!d.xhidescale) y += (labelsAbove ? -1 : 1) * (turned ? P / 2 + hWidest : P);
        const std::int64_t titleP = titleFont(d.xtitlesize);
        y += labelsAbove ? -titleP : 2;
        const std::int64_t width = mask->Measure(d.xtitle).Width;
        mask->Draw(static_cast<std::int32_t>(2 * x0 + (2 * W - width) / 2), static_cast<std::int32_t>(2 * y),
                   d.xtitle);
        AddDrawnRect({0, static_cast<std::int32_t>(y + place.top - 1), 1,
                      static_cast<std::int32_t>(y + place.top - 1 + titleP)});
    }

    // --- texts over the lines, then the frame ---
    if (mask) mask->BlendOnto(image, s.fontcolor);
    // The frame lines are pulled inwards by about half their width so that a thick frame stays
    // within the chart: a width of 5 moves each line by 2. The minimum of 1 keeps the offsets from
    // going negative.
    const std::int64_t N = std::max<std::int32_t>(s.framelinewidth, 1);
    if (!d.yhidelattice && !timeChart) {
        line(x0, y0 + N / 2, x0 + W, y0 + N / 2, s.framelinecolor, s.framelinetype, s.framelinewidth);
        line(x0, y0 + H - (N - 1) / 2, x0 + W, y0 + H - (N - 1) / 2, s.framelinecolor, s.framelinetype,
             s.framelinewidth);
    }
    if (!d.xhidelattice) {
        line(x0 + N / 2, y0, x0 + N / 2, y0 + H, s.framelinecolor, s.framelinetype, s.framelinewidth);
        line(x0 + W - (N - 1) / 2, y0, x0 + W - (N - 1) / 2, y0 + H, s.framelinecolor, s.framelinetype,
             s.framelinewidth);
    }

    // --- what is left for the data ---
    std::int64_t left = chart.left;
    std::int64_t right = chart.right;
    std::int64_t top = chart.top;
    std::int64_t bottom = chart.bottom;
    if (d.xinnerscale) {
        left += hInset;
        right -= hInset;
    } else if (!Horizontal && d.disptype < 5 && n == 1) {
        // A lone category moves the left edge to the middle. For type 2 the right edge moves along
        // and the width survives: 0 to 100 becomes 50 to 150. Other types collapse to 50 to 50,
        // which the check below opens to 49 to 51.
        left += W / 2;
        right += d.disptype == 2 ? W / 2 : -(W / 2);
    }
    if (d.yinnerscale) {
        const std::int64_t inset = Horizontal ? H / (2 * rows) : H / 10;
        top += inset;
        bottom -= inset;
    } else if (Horizontal && d.disptype < 5 && n == 1) {
        top += H / 2;
        bottom += d.disptype == 2 ? H / 2 : -(H / 2);
    }
    // An empty or inverted rectangle becomes two pixels wide around its left edge, so the returned
    // width is positive.
    if (right <= left) {
        const std::int64_t was = left;
        left = was - 1;
        right = was + 1;
    }
    if (bottom <= top) {
        const std::int64_t was = top;
        top = was - 1;
        bottom = was + 1;
    }
    auto at = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    return {at(left), at(top), at(right), at(bottom)};
}

}  // namespace tallisk
