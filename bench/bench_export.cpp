// The SVG export of one panel with 10 series of 1,000,000 points each (a combined panel of a
// 1,000,000-row x 10-vector file), against the floor of writing the same coordinates with
// std::to_chars into one buffer. Target: the export within 2 x the floor.
// The window of that file as it opens (10 panels of one series each) is written with the
// panels together; target: within 0.4 x the single-thread floor (FloorToCharsP5).
//
//   ExportPanel          the real export to a file (the window's own code path)
//   ExportWindow/new     the 10 panels, as Output|Write graphs to SVG, into files that do not exist
//   ExportWindow/existing the same over the files of the last run (each copied into its file)
//   FloorToCharsP5       the same 20 M coordinates, 5 significant digits, one buffer, no file
//   FloorToCharsShortest the same, shortest round-trip form (more digits, simpler code)

#include "app/plot.h"
#include "bench/benchmain.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kVectors = 10;

// The file's time column: 1 ns steps.
std::vector<double> TimeColumn()
{
    std::vector<double> xs(kRows);
    for (int i = 0; i < kRows; ++i)
        xs[static_cast<size_t>(i)] = i * 1.0e-9;
    return xs;
}

// Vector v of the file (a sine with a small ripple) as a series of chart.
void AddVector(TForm1& form, TChart* chart, const std::vector<double>& xs, int v)
{
    std::vector<double> ys(kRows);
    for (int i = 0; i < kRows; ++i)
        ys[static_cast<size_t>(i)] = std::sin(i * 1.0e-4 * (v + 1)) * (v + 1) + 0.001 * (i % 97);
    auto* series = new TFastLineSeries(&form);
    series->SetParentChart(chart);
    series->AddXYs(xs.data(), ys.data(), kRows);
}

struct TBenchPanel {
    TBenchPanel()
    {
        form = std::make_unique<TForm1>();
        auto* chart = new TChart(form->ClientArea);
        chart->Title().Text = QStringList{QStringLiteral("V(out) vs time")};
        const std::vector<double> xs = TimeColumn();
        for (int v = 0; v < kVectors; ++v)
            AddVector(*form, chart, xs, v);
        form->Panels().Add(chart, nullptr, nullptr);
    }
    std::unique_ptr<TForm1> form;
};

// The same values as the window shows the file: one panel per vector.
struct TBenchWindow {
    TBenchWindow()
    {
        form = std::make_unique<TForm1>();
        const std::vector<double> xs = TimeColumn();
        for (int v = 0; v < kVectors; ++v) {
            auto* chart = new TChart(form->ClientArea);
            chart->Title().Text = QStringList{QStringLiteral("V(n%1) vs time").arg(v)};
            AddVector(*form, chart, xs, v);
            form->Panels().Add(chart, nullptr, nullptr);
        }
    }
    std::unique_ptr<TForm1> form;
};

// Built on first use and destroyed in main(), while the application object still exists.
std::unique_ptr<TBenchPanel> g_panel;
std::unique_ptr<TBenchWindow> g_window;

TBenchPanel& Panel()
{
    if (!g_panel)
        g_panel = std::make_unique<TBenchPanel>();
    return *g_panel;
}

void ExportPanel(benchmark::State& state)
{
    TForm1& form = *Panel().form;
    const QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("bench.svg"));
    for (auto _ : state) {
        if (!form.WriteChartSVGFile(0, fileName))
            state.SkipWithError("cannot create the file");
    }
    state.counters["points"] = benchmark::Counter(double(kRows) * kVectors, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(QFileInfo(fileName).size());
}

void ExportWindow(benchmark::State& state)
{
    if (!g_window)
        g_window = std::make_unique<TBenchWindow>();
    TForm1& form = *g_window->form;
    const bool existing = state.range(0) != 0;
    const QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("bench.svg"));
    double bytes = 0;
    form.WriteAllChartsSVG(chosen);  // warms the page cache the files go to
    for (auto _ : state) {
        if (!existing) {
            state.PauseTiming();
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
                QFile::remove(dir.filePath(name));
            state.ResumeTiming();
        }
        QStringList failed;
        const QStringList written = form.WriteAllChartsSVG(chosen, &failed);
        if (written.size() != kVectors)
            state.SkipWithError("not every panel was written");
    }
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        bytes += static_cast<double>(QFileInfo(dir.filePath(name)).size());
    state.counters["points"] = benchmark::Counter(double(kRows) * kVectors, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = bytes;
}

template <bool Shortest>
void FloorToChars(benchmark::State& state)
{
    const TChart& chart = *Panel().form->Charts[0];
    const double bottomMin = chart.BottomAxis().Minimum();
    const double sx = 1000 / (chart.BottomAxis().Maximum() - bottomMin);
    const double leftMin = chart.LeftAxis().Minimum();
    const double sy = 1000 / (chart.LeftAxis().Maximum() - leftMin);
    std::vector<char> buffer(static_cast<size_t>(kRows) * kVectors * 50);
    size_t written = 0;
    for (auto _ : state) {
        char* p = buffer.data();
        char* const end = buffer.data() + buffer.size();
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            const TFastLineSeries& series = *chart.Series(s);
            const double* xs = series.XValues().Data();
            const double* ys = series.YValues().Data();
            const int n = series.XValues().Count();
            for (int j = 0; j < n; ++j) {
                const double x = (xs[j] - bottomMin) * sx;
                const double y = 1000 - (ys[j] - leftMin) * sy;
                if constexpr (Shortest) {
                    p = std::to_chars(p, end, x).ptr;
                    *p++ = ',';
                    p = std::to_chars(p, end, y).ptr;
                } else {
                    p = std::to_chars(p, end, x, std::chars_format::general, 5).ptr;
                    *p++ = ',';
                    p = std::to_chars(p, end, y, std::chars_format::general, 5).ptr;
                }
                *p++ = ' ';
            }
            *p++ = '\n';
        }
        written = static_cast<size_t>(p - buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = benchmark::Counter(double(kRows) * kVectors, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(written);
}

BENCHMARK(ExportPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ExportWindow)->ArgName("existing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_TEMPLATE(FloorToChars, false)->Name("FloorToCharsP5")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(FloorToChars, true)->Name("FloorToCharsShortest")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QApplication>(argc, argv, [] {
        g_panel.reset();
        g_window.reset();
    });
}
