// Redrawing table parts at full-screen size (1920 x 1080): a table display of 1000 cells and a line
// chart of 10 series with 1000 points, each against the 10 ms run tick.  The whole drawing is
// timed: background, grid or axes, texts through Qt's fonts, lines and markers.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "Millis.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"
#include "platform/qt/QtTextRaster.h"
#include "tables/TableObjData.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A part of the screen's size holding `cols` x `rows` cells of varying numbers, shown as `type`.
tallisk::TTableObjData& MakeTable(tallisk::TObj& root, const std::string& name, int cols, int rows,
                                  int type) {
    auto* part = new tallisk::TObj(&root, name, tallisk::KindTable, 0);
    part->Width = kWidth;
    part->Height = kHeight;
    tallisk::TTableObjData& table = *tallisk::TableData(*part);
    table.SetSize(cols, rows, false);
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row)
            table.Cells[static_cast<std::size_t>(table.CellIndex(col, row))] =
                std::to_string((row * 37 + col * 11) % 100 + col * 3);
    }
    table.SetDisplayType(*table.Displays[0], type);
    table.Displays[0]->xtitle = "時間";
    table.Displays[0]->ytitle = "気温";
    return table;
}

void Redraw(tallisk::TTableObjData& table, tallisk::TImg& image) {
    image.Fill(0);
    benchmark::DoNotOptimize(table.DrawDisplays(image));
}

}  // namespace

using tallisk::bench::Millis;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tallisk::platform::InstallQtTextRaster();
    tallisk::platform::HeadlessUi ui;
    benchmark::Initialize(&argc, argv);

    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-tables";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    tallisk::TFileM cache;
    tallisk::RegisterTableKind();
    tallisk::TObj root(nullptr, "R", 5, 0);
    // 10 columns of 100 rows: a table of 1000 cells and a chart of 10 series of 100 points.
    tallisk::TTableObjData& grid = MakeTable(root, "grid", 10, 100, 0);
    tallisk::TTableObjData& chart = MakeTable(root, "chart", 10, 100, 1);
    tallisk::TImg image(kWidth, kHeight);

    benchmark::RegisterBenchmark("table_1000_cells", [&](benchmark::State& state) {
        for (auto _ : state) Redraw(grid, image);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("line_chart_10_series", [&](benchmark::State& state) {
        for (auto _ : state) Redraw(chart, image);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    constexpr int kRounds = 10;
    Redraw(grid, image);
    const double gridMs = Millis([&] { Redraw(grid, image); }, kRounds) / kRounds;
    Redraw(chart, image);
    const double chartMs = Millis([&] { Redraw(chart, image); }, kRounds) / kRounds;
    std::printf("time table_redraw_1000_cells %.3f\ntime line_chart_redraw_10x100 %.3f\n", gridMs, chartMs);
    return 0;
}
