// Figures on a board: a frame of 50 filled figures on a 1920 x 1080 view, and the styled line
// rasteriser against cairo stroking the same polylines with the same width, round caps and round
// joins.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/Kinds.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

// The view is centred on the origin for the figures: x runs from -960 to 960 and y from -540 to
// 540.
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kFigures = 50;
constexpr int kPolylines = 120;
constexpr int kPolylinePoints = 8;
constexpr double kLineWidth = 5;

struct Point {
    double x, y;
};

// The same pseudo-random polylines for both sides, in view coordinates centred on the view.
std::vector<std::vector<Point>> Polylines() {
    // The fixed seed makes each call return the same lines, so the two sides can call this
    // separately and still draw the same picture.
    std::uint32_t seed = 12345;
    const auto next = [&seed](double range) {
        // A linear congruential step whose unsigned arithmetic wraps at 2^32. Its lowest bits
        // repeat after short periods, so the value is taken from bits 8 to 23.
        seed = seed * 1103515245u + 12345u;
        // Maps 0..65535 to -range/2..range/2: a range of 240 gives steps from -120 to 120.
        return (static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0 - 0.5) * range;
    };
    std::vector<std::vector<Point>> lines(kPolylines);
    for (auto& line : lines) {
        // Braces evaluate x before y, which keeps the sequence of random numbers the same with any
        // compiler.
        Point p{next(kViewWidth - 200), next(kViewHeight - 200)};
        for (int i = 0; i < kPolylinePoints; ++i) {
            line.push_back(p);
            // The clamps keep points at least 60 pixels from the left and right edges and 40 from
            // the top and bottom, so a 5-pixel line with round caps is not cut off by the view.
            p.x = std::clamp(p.x + next(240), -900.0, 900.0);
            p.y = std::clamp(p.y + next(240), -500.0, 500.0);
        }
    }
    return lines;
}

// Builds a figure from its points and gives it a pen as a child part, and a paint as well if it is
// to be filled. The kinds must be registered beforehand: the casts to references throw
// std::bad_cast if a part carries data of another type.
tallisk::TObj& AddFigure(tallisk::TObj& board, const std::vector<Point>& points, double width, bool fill) {
    auto* figure = new tallisk::TObj(&board, "f", tallisk::KindDraw, 0);
    auto& data = dynamic_cast<tallisk::TDrawObjData&>(*figure->KindData);
    // The index is the current count, so each point goes after the last.
    for (const Point& p : points) data.SetPoint(data.PointCount(), 1, p.x, p.y);
    auto* pen = new tallisk::TObj(figure, "Pen", tallisk::KindPen, 0);
    // The line width is set through the pen's scale, so that Height * ScaleY equals width: a pen
    // 10 high would get a scale of 0.5 for a width of 5.
    pen->ScaleY = width / pen->Height;
    dynamic_cast<tallisk::TPenObjData&>(*pen->KindData).Color = 0xFF203060u;
    if (fill) {
        auto* paint = new tallisk::TObj(figure, "Paint", tallisk::KindPaint, 0);
        dynamic_cast<tallisk::TPaintObjData&>(*paint->KindData).Color1 = 0xFFF0C040u;
    }
    return *figure;
}

// A board of 50 outlines of lines and an arc, each filled and framed, in a grid over the view.
class FigureBoard {
public:
    FigureBoard() {
        board->Width = kViewWidth;
        board->Height = kViewHeight;
        for (int i = 0; i < kFigures; ++i) {
            // Ten columns and five rows, with i / 10 an integer division. Figure 23 is in column
            // 3, row 2, and so centred at x = 540 - 810 = -270 and y = 400 - 400 = 0.
            const double cx = (i % 10) * 180.0 - 810, cy = (i / 10) * 200.0 - 400;
            // The sixth point repeats the first and closes the outline.
            tallisk::TObj& f = AddFigure(*board,
                                         {{cx - 60, cy + 40},
                                          {cx - 60, cy - 20},
                                          {cx, cy - 70},
                                          {cx + 60, cy - 20},
                                          {cx + 40, cy + 30},
                                          {cx - 60, cy + 40}},
                                         4, true);
            auto& data = dynamic_cast<tallisk::TDrawObjData&>(*f.KindData);
            // Changes the fifth point, (cx + 40, cy + 30), from the value AddFigure gave it; this
            // is where the outline gets its arc.
            data.Points[4].Kind = 2;
        }
    }
    // One repaint as the window's update cycle makes it: an off-screen view image of its own.
    void Frame() {
        tallisk::TImg view(kViewWidth, kViewHeight);
        view.Fill(0xFFFFFFFFu);
        board->RenderPage(board.get(), view, -1, 1, 1);
        benchmark::DoNotOptimize(view.Pixels.get());
    }

private:
    std::unique_ptr<tallisk::TObj> board =
        std::make_unique<tallisk::TObj>(nullptr, "B", tallisk::KindControl, 0);
};

// Our side of the line comparison: each polyline a figure with a round 5-pixel pen, drawn by the
// figure renderer straight into one image.
class OurLines {
public:
    OurLines() {
        for (const auto& line : Polylines()) {
            tallisk::TObj& f = AddFigure(*board, line, kLineWidth, false);
            tallisk::TObjMatrix m;
            // The matrix is worked out once here, so Draw times the rendering alone. Moving a part
            // afterwards would leave its stored matrix out of date.
            f.GetTransformedBounds(board.get(), 1, 1, &m);
            figures.push_back({&f, m});
        }
    }
    void Draw(tallisk::TImg& image) {
        for (auto& [part, m] : figures)
            dynamic_cast<tallisk::TDrawObjData&>(*part->KindData).Render(image, m, 1, 1, board.get());
    }

private:
    std::unique_ptr<tallisk::TObj> board =
        std::make_unique<tallisk::TObj>(nullptr, "B", tallisk::KindControl, 0);
    // Plain pointers to parts created under board, usable only while board lives.
    std::vector<std::pair<tallisk::TObj*, tallisk::TObjMatrix>> figures;
};

// Cairo's side of the line comparison: the same polylines stroked into a surface of the view's
// size. Clear and Draw are separate so that a caller can leave the clearing out of the timing.
class CairoLines {
public:
    CairoLines() : lines(Polylines()) {}
    ~CairoLines() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would destroy the same context and surface a second time.
    CairoLines(const CairoLines&) = delete;
    CairoLines& operator=(const CairoLines&) = delete;
    void Clear() {
        // The saved state brings back the normal operator; without it the strokes that follow
        // would clear pixels too.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    void Draw() {
        // The pen colour that AddFigure sets, 0xFF203060, split into its channels; the two have to
        // be changed together.
        cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x60 / 255.0, 1);
        cairo_set_line_width(cr, kLineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (const auto& line : lines) {
            // Cairo's origin is the top left corner, so the centred coordinates move by half the
            // view: x = -900 becomes 60.
            cairo_move_to(cr, line[0].x + kViewWidth / 2, line[0].y + kViewHeight / 2);
            for (std::size_t i = 1; i < line.size(); ++i)
                cairo_line_to(cr, line[i].x + kViewWidth / 2, line[i].y + kViewHeight / 2);
            // Stroking also empties the path, so each polyline is rasterised on its own, as each
            // is a figure of its own on our side.
            cairo_stroke(cr);
        }
        // Completes any pending drawing, so that its cost falls within the timed call.
        cairo_surface_flush(surface);
    }

private:
    std::vector<std::vector<Point>> lines;
    // Must stay declared before cr, whose initialiser uses it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);
    cairo_t* cr = cairo_create(surface);
};

void BM_FiguresFrame(benchmark::State& state) {
    FigureBoard board;
    for (auto _ : state) board.Frame();
}
void BM_LinesOurs(benchmark::State& state) {
    OurLines lines;
    tallisk::TImg image(kViewWidth, kViewHeight);
    for (auto _ : state) {
        // The clearing counts here, for both sides; the rounds in main keep it out of the time.
        image.Fill(0);
        lines.Draw(image);
        benchmark::DoNotOptimize(image.Pixels.get());
    }
}
void BM_LinesCairo(benchmark::State& state) {
    CairoLines lines;
    for (auto _ : state) {
        lines.Clear();
        lines.Draw();
    }
}
BENCHMARK(BM_FiguresFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesCairo)->Unit(benchmark::kMillisecond);

// Takes a copy because it sorts. The list must not be empty; of 21 values it returns index 10, the
// middle one, and of an even number the upper of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

using tallisk::bench::Millis;

int main(int argc, char** argv) {
    tallisk::platform::HeadlessUi ui;
    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-figures";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    tallisk::TFileM cache;
    // Needed before the first figure is made, which happens as early as the registered benchmarks.
    tallisk::RegisterDrawnKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    constexpr int kRounds = 21;
    FigureBoard board;
    std::vector<double> frames;
    board.Frame();  // the first frame pays for first touches of memory
    for (int round = 0; round < kRounds; ++round) frames.push_back(Millis([&] { board.Frame(); }, 1));

    OurLines ours;
    CairoLines peer;
    tallisk::TImg image(kViewWidth, kViewHeight);
    std::vector<double> ourTimes, peerTimes;
    // Interleaved rounds, the order alternating, so that drift of the machine touches both alike.
    for (int round = 0; round < kRounds; ++round) {
        const auto runOurs = [&] {
            // Cleared outside Millis, as on the peer's side, so only the drawing is timed.
            image.Fill(0);
            ourTimes.push_back(Millis([&] { ours.Draw(image); }, 1));
        };
        const auto runPeer = [&] {
            peer.Clear();
            peerTimes.push_back(Millis([&] { peer.Draw(); }, 1));
        };
        if (round % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }
    std::printf("time figures_frame %.3f\n", Median(frames));
    // The ratio is our median over cairo's: below 1, ours took less time.
    std::printf("time figure_lines %.3f\nratio figure_lines %.3f\n", Median(ourTimes),
                Median(ourTimes) / Median(peerTimes));
    tallisk::UnregisterDrawnKinds();
    return 0;
}
