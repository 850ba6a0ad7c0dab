// Drawing many runs of one vector: 1,000 runs x 100,000 points, each on an adaptive grid of its
// own and ending at its own X, over 1920 pixel columns (a 1920 x 1080 plot). The envelope and
// the percentile bands of the full view and after a zoom, the overlaid traces and the fills
// painted into an image, and the floors: reading every Y value once, and a brute force that
// finds each run's value at each column centre by a binary search over the whole run.
#include "bench/benchmain.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/parallel.h"
#include "chart/runbands.h"
#include "columns/pyramid.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace RunBands;

constexpr int Runs = 1000;
constexpr int Points = 100000;
constexpr int Width = 1920;
constexpr int Height = 1080;

struct TSet {
    std::vector<TRun> Runs;
    double XEnd{0.0};  // the largest X of any run
};

const TSet& Set()
{
    static const TSet set = [] {
        TSet s;
        s.Runs.resize(Runs);
        std::vector<double> ends(Runs);
        ParallelFor(Runs, [&](int r) {
            std::mt19937 rng(static_cast<unsigned>(r + 1));
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            std::vector<double> xs(Points);
            std::vector<double> ys(Points);
            const double tau = 0.2 + 0.05 * unit(rng);
            double x = 0.0;
            for (int i = 0; i < Points; ++i) {
                xs[static_cast<size_t>(i)] = x;
                ys[static_cast<size_t>(i)] = 1.0 - std::exp(-x / tau) + 0.01 * (unit(rng) - 0.5);
                // Small steps where the signal moves fast, larger ones later: an adaptive grid.
                x += 1e-5 * (0.5 + unit(rng)) * (1.0 + 4.0 * std::min(x / tau, 1.0));
            }
            ends[static_cast<size_t>(r)] = x;
            TRun& run = s.Runs[static_cast<size_t>(r)];
            run.X = TColumnView(MakeValueBuffer(std::move(xs)));
            run.Y = TColumnView(MakeValueBuffer(std::move(ys)));
            auto pyramid = std::make_shared<TMinMaxPyramid>();
            pyramid->Build(run.Y.data(), Points, 1);
            run.Pyramid = pyramid;
            run.Index = MakeIndex(run.X);
        });
        s.XEnd = *std::max_element(ends.begin(), ends.end());
        return s;
    }();
    return set;
}

TView FullView()
{
    return TView{TScaleMap(0.0, Set().XEnd, 0.0, Width), 0, Width};
}

// A tenth of the span, somewhere in the middle: after a zoom.
TView ZoomedView()
{
    const double from = 0.3 * Set().XEnd;
    return TView{TScaleMap(from, from + 0.1 * Set().XEnd, 0.0, Width), 0, Width};
}

void BM_Floor_ReadEveryY(benchmark::State& state)
{
    const TSet& set = Set();
    for (auto _ : state) {
        std::vector<double> sums(Runs);
        ParallelFor(Runs, [&](int r) {
            const TColumnView& y = set.Runs[static_cast<size_t>(r)].Y;
            double sum = 0.0;
            for (double v : y)
                sum += v;
            sums[static_cast<size_t>(r)] = sum;
        });
        benchmark::DoNotOptimize(sums.data());
    }
}
BENCHMARK(BM_Floor_ReadEveryY)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run's value at every column centre by its own binary search over the run, then a sort
// per column: what the bands would cost without walking the columns.
void BM_Floor_BruteForceBands(benchmark::State& state)
{
    const TSet& set = Set();
    const TView view = ZoomedView();
    for (auto _ : state) {
        std::vector<double> values(static_cast<size_t>(Runs) * Width);
        ParallelFor(Runs, [&](int r) {
            const TRun& run = set.Runs[static_cast<size_t>(r)];
            const double* x = run.X.data();
            const double* y = run.Y.data();
            const int n = static_cast<int>(run.X.size());
            for (int c = 0; c < Width; ++c) {
                const double m = view.XMap.Invert(c + 0.5);
                const int k = static_cast<int>(std::lower_bound(x, x + n, m) - x);
                double v = std::nan("");
                if (k > 0 && k < n)
                    v = y[k - 1] + (m - x[k - 1]) / (x[k] - x[k - 1]) * (y[k] - y[k - 1]);
                values[static_cast<size_t>(c) * Runs + static_cast<size_t>(r)] = v;
            }
        });
        ParallelFor(Width, [&](int c) {
            double* column = values.data() + static_cast<size_t>(c) * Runs;
            std::sort(column, column + Runs);
        });
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Floor_BruteForceBands)->Unit(benchmark::kMillisecond)->UseRealTime();

// arg 0: the envelope alone, 1: with 5/50/95 %; arg 1 of the second kind: 0 full view, 1 zoomed.
void BM_Bands(benchmark::State& state)
{
    const TSet& set = Set();
    const std::vector<double> percentiles =
        state.range(0) == 0 ? std::vector<double>{} : std::vector<double>{5.0, 50.0, 95.0};
    const TView view = state.range(1) == 0 ? FullView() : ZoomedView();
    for (auto _ : state) {
        TBands bands = Compute(set.Runs, view, percentiles);
        benchmark::DoNotOptimize(bands.Min.data());
    }
}
BENCHMARK(BM_Bands)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// One core's share of the traces: the extents of 50 runs over every column of the full view,
// one run after another, on the calling thread (a busy machine disturbs it less than the
// pool). Arg: the view's pixel columns, 1920 (about 50 points a column) down to 240 (400).
void BM_RunColumnsOneCore(benchmark::State& state)
{
    const TSet& set = Set();
    const int columns = static_cast<int>(state.range(0));
    const TView view{TScaleMap(0.0, set.XEnd, 0.0, columns), 0, columns};
    std::vector<TRunColumn> out(static_cast<size_t>(columns));
    for (auto _ : state) {
        for (int r = 0; r < 50; ++r)
            ColumnValuesOf(set.Runs[static_cast<size_t>(r)], view, 0, columns, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RunColumnsOneCore)->Arg(1920)->Arg(960)->Arg(640)->Arg(480)->Arg(240)->Unit(benchmark::kMillisecond);

// The painting into a 1920 x 1080 image: arg 0 the 1,000 traces overlaid, 1 the envelope
// alone, 2 the 5/50/95 % bands alone; arg 1: 0 full view, 1 zoomed.
void BM_PaintRuns(benchmark::State& state)
{
    const TSet& set = Set();
    const TView view = state.range(1) == 0 ? FullView() : ZoomedView();
    TPaint paint;
    paint.Overlay = state.range(0) == 0;
    paint.Envelope = state.range(0) == 1;
    if (state.range(0) == 2)
        paint.Percentiles = {5.0, 50.0, 95.0};
    paint.Skip = 0;
    for (int r = 0; r < Runs; ++r)
        paint.Colours.push_back(RampColour(QColor(Qt::red), r, Runs));
    paint.EnvelopeFill = qRgba(255, 0, 0, 64);
    paint.BandFill = qRgba(255, 0, 0, 48);
    const TScaleMap yMap(-0.1, 1.1, Height, 0.0);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        TBands bands = Paint(image, 0, 0, set.Runs, view, yMap, paint);
        benchmark::DoNotOptimize(bands.Min.data());
    }
}
BENCHMARK(BM_PaintRuns)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole chart of 1920 x 1080 drawn into an image with the 1,000 runs as the group of its one
// series (the first run): arg 0 the traces overlaid, 1 the envelope, 2 the 5/50/95 % bands;
// second arg 0 a repaint of the same view (the runs' picture is kept), 1 after a view change
// (the X range nudged by a billionth of its span, which moves no pixel but computes again).
void BM_ChartRuns(benchmark::State& state)
{
    const TSet& set = Set();
    TChart chart;
    chart.resize(Width, Height);
    chart.Legend().Visible = false;
    auto* series = new TFastLineSeries;
    const RunBands::TRun& first = set.Runs[0];
    series->SetColumns(first.X.Buffer(), first.Y.Buffer(), static_cast<qsizetype>(first.X.size()));
    series->SetParentChart(&chart);
    auto group = std::make_shared<TChartRunGroup>();
    group->Runs = set.Runs;
    group->Overlay = state.range(0) == 0;
    group->Envelope = state.range(0) == 1;
    if (state.range(0) == 2)
        group->Percentiles = {5.0, 50.0, 95.0};
    chart.SetRunGroup(series, group);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    const bool nudge = state.range(1) == 1;
    int paints = 0;
    for (auto _ : state) {
        if (nudge)
            chart.BottomAxis().SetMinMax(0.0, set.XEnd * (1.0 + 1e-9 * (++paints % 2)));
        QPainter painter(&image);
        chart.Draw(painter, QRect(0, 0, Width, Height));
    }
}
BENCHMARK(BM_ChartRuns)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QApplication>(argc, argv);
}
