// Painting and pointer cost of the chart layer against the floor of reading every value once.
// 10 series x 1,000,000 points on a 1000 x 600 chart, painted offscreen.
#include "chart/chart.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int SeriesCount = 10;
constexpr int Points = 1000000;
const QRect Area(0, 0, 1000, 600);

struct TFixture {
    TChart Chart;
    QImage Image{Area.size(), QImage::Format_ARGB32_Premultiplied};

    TFixture()
    {
        Chart.resize(Area.size());
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::vector<double> xs(Points), ys(Points);
        for (int k = 0; k < SeriesCount; ++k) {
            for (int i = 0; i < Points; ++i) {
                xs[static_cast<size_t>(i)] = i * 1e-9;
                ys[static_cast<size_t>(i)] = std::sin(i * 2e-5 * (k + 1)) + k + noise(rng);
            }
            auto* s = new TFastLineSeries;
            s->SetLegendTitle(QStringLiteral("V(%1)").arg(k));
            s->AddXYs(xs.data(), ys.data(), Points);
            s->SetParentChart(&Chart);
        }
    }
    void Paint()
    {
        QPainter painter(&Image);
        Chart.Draw(painter, Area);
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// The floor: one pass reading every X and Y of the ten series, four independent sums so the
// adds do not serialise.
void BM_ReadEveryValueFloor(benchmark::State& state)
{
    TFixture& f = Fixture();
    for (auto _ : state) {
        double sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < SeriesCount; ++k) {
            const TFastLineSeries* s = f.Chart.Series(k);
            const double* xs = s->XValues().Data();
            const double* ys = s->YValues().Data();
            const int n = s->Count();
            for (int i = 0; i + 1 < n; i += 2) {
                sums[0] += xs[i];
                sums[1] += ys[i];
                sums[2] += xs[i + 1];
                sums[3] += ys[i + 1];
            }
        }
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_ReadEveryValueFloor)->Unit(benchmark::kMillisecond);

void BM_PaintFullView(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    for (auto _ : state)
        f.Paint();
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond);

void BM_PaintOnePercentView(benchmark::State& state)
{
    TFixture& f = Fixture();
    const double low = f.Chart.BottomAxis().Minimum();
    const double span = f.Chart.BottomAxis().Maximum() - low;
    f.Chart.BottomAxis().SetMinMax(low + span * 0.5, low + span * 0.51);
    for (auto _ : state)
        f.Paint();
    f.Chart.UndoZoom();
}
BENCHMARK(BM_PaintOnePercentView)->Unit(benchmark::kMillisecond);

// The data half of a paint alone: the column reduction of the ten series, without Qt drawing
// the result. Arg: percent of the X range shown (100 = full view, 1 = the 1 % view).
void BM_ReduceOnly(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    const double low = f.Chart.BottomAxis().Minimum();
    const double span = f.Chart.BottomAxis().Maximum() - low;
    const double percent = static_cast<double>(state.range(0));
    if (percent < 100)
        f.Chart.BottomAxis().SetMinMax(low + span * 0.5, low + span * (0.5 + percent / 100));
    f.Paint();
    const TScaleMap xMap = f.Chart.BottomAxis().Map();
    const TScaleMap yMap = f.Chart.LeftAxis().Map();
    const QRect plot = f.Chart.ChartRect();
    TReducedLine out;
    for (auto _ : state) {
        for (int k = 0; k < SeriesCount; ++k) {
            const TFastLineSeries* s = f.Chart.Series(k);
            const double* xs = s->XValues().Data();
            const int n = s->Count();
            const int begin = std::max(0, static_cast<int>(std::lower_bound(xs, xs + n, f.Chart.BottomAxis().Minimum()) - xs) - 1);
            const int end = std::min(n, static_cast<int>(std::upper_bound(xs, xs + n, f.Chart.BottomAxis().Maximum()) - xs) + 1);
            TColumnReducer::Reduce(xs, s->YValues().Data(), begin, end, xMap, yMap, plot.left(), plot.right(), false, true, out);
            benchmark::DoNotOptimize(out.Size());
        }
    }
    f.Chart.UndoZoom();
}
BENCHMARK(BM_ReduceOnly)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

// What a paint costs without any line: background, grid, ticks, labels, titles, legend.
void BM_PaintFrameOnly(benchmark::State& state)
{
    TChart chart;
    chart.resize(Area.size());
    chart.BottomAxis().SetMinMax(0, 1e-3);
    chart.LeftAxis().SetMinMax(-1, 10);
    QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.Draw(painter, Area);
    }
}
BENCHMARK(BM_PaintFrameOnly)->Unit(benchmark::kMillisecond);

// The hit-test of one pointer position against all ten series' drawn polylines.
void BM_HitTestTenSeries(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    f.Paint();
    const QRect plot = f.Chart.ChartRect();
    int step = 0;
    for (auto _ : state) {
        const QPointF pos(plot.left() + (step++ % plot.width()), plot.center().y());
        int hits = 0;
        for (int k = 0; k < SeriesCount; ++k)
            hits += f.Chart.Series(k)->ValueIndexAt(pos) >= 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_HitTestTenSeries)->Unit(benchmark::kMicrosecond);

// One pointer move's full path: the mouse-move event, all ten hit-tests, enter/leave and the
// chart's OnMouseMove signal.
void BM_PointerMoveFullPath(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    f.Paint();
    const QRect plot = f.Chart.ChartRect();
    int step = 0;
    for (auto _ : state) {
        const QPointF pos(plot.left() + (step++ % plot.width()), plot.center().y());
        QMouseEvent move(QEvent::MouseMove, pos, f.Chart.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&f.Chart, &move);
    }
}
BENCHMARK(BM_PointerMoveFullPath)->Unit(benchmark::kMicrosecond);

// One series of 1,000,000 points whose X sweeps back and forth: no binary search applies.
void BM_PaintUnsortedSeries(benchmark::State& state)
{
    TChart chart;
    auto* s = new TFastLineSeries;
    for (int i = 0; i < Points; ++i) {
        const double phase = std::fmod(i * 1e-5, 2.0);
        s->AddXY(phase < 1.0 ? phase : 2.0 - phase, std::sin(i * 1e-3));
    }
    s->SetParentChart(&chart);
    QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.Draw(painter, Area);
    }
}
BENCHMARK(BM_PaintUnsortedSeries)->Unit(benchmark::kMillisecond);

// Many small series on one panel: attach, paint, pointer move, detach one by one from the
// front. Run at 50,000, 100,000 and 200,000 to show the cost grows linearly.
void BM_ManySeries(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto chart = std::make_unique<TChart>();
        chart->resize(Area.size());
        std::vector<TFastLineSeries*> all;
        all.reserve(count);
        for (int k = 0; k < count; ++k) {
            auto* s = new TFastLineSeries;
            for (int i = 0; i < 4; ++i)
                s->AddXY(i, (k % 1000) * 0.001 + i);
            s->SetParentChart(chart.get());
            all.push_back(s);
        }
        QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            chart->Draw(painter, Area);
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(500, 300), QPointF(500, 300), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart.get(), &move);
        benchmark::DoNotOptimize(chart->BottomAxis().Maximum());
        while (chart->SeriesCount() > 0)
            chart->Series(0)->SetParentChart(nullptr);
        for (TFastLineSeries* s : all)
            delete s;
    }
}
BENCHMARK(BM_ManySeries)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Logarithmic axes: the same full view with X, Y or both on a log scale. Each paint takes log10
// of every visible coordinate on a log axis before the column reduction; compare with
// BM_PaintFullView of the same run.
void BM_PaintFullViewLog(benchmark::State& state)
{
    TFixture& f = Fixture();
    const bool logX = state.range(0) & 1;
    const bool logY = state.range(0) & 2;
    f.Chart.BottomAxis().SetLogarithmic(logX);
    f.Chart.LeftAxis().SetLogarithmic(logY);
    f.Chart.UndoZoom();
    f.Paint();  // the one scan for what the log axes leave out happens here, once per data change
    for (auto _ : state)
        f.Paint();
    f.Chart.BottomAxis().SetLogarithmic(false);
    f.Chart.LeftAxis().SetLogarithmic(false);
}
BENCHMARK(BM_PaintFullViewLog)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The first log paint after the data changed (or after linear paints): log10 of every value of
// each column drawn on a log axis, once; later paints reuse it (BM_PaintFullViewLog).
void BM_PaintFirstLogView(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    for (auto _ : state) {
        state.PauseTiming();
        f.Chart.BottomAxis().SetLogarithmic(false);
        f.Paint();  // a linear paint drops the log columns
        f.Chart.BottomAxis().SetLogarithmic(true);
        state.ResumeTiming();
        f.Paint();
    }
    f.Chart.BottomAxis().SetLogarithmic(false);
}
BENCHMARK(BM_PaintFirstLogView)->Unit(benchmark::kMillisecond);
