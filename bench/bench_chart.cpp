// Painting and pointer cost of the chart layer against the floor of reading every value once.
// 10 series x 1,000,000 points on a 1000 x 600 chart, painted offscreen as the screen paints
// (reductions run on the thread pool too, so paints are timed in real time)
// (through paintEvent, so hit-tests read that paint). A paint whose view and data did not
// change reuses the frame's polylines; benchmarks of the reduction nudge the view by a
// billionth of its span between paints, which changes no pixel but forces a reduction.
#include "bench/benchmain.h"
#include "chart/chart.h"
#include "columns/columnsummaries.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"
#include "columns/pyramid.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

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
    void Paint() { Chart.render(&Image); }
};

// Sets the X range to [low, high], or to a view a billionth of its span narrower when odd is
// set: the same pixels, a different key, so the next paint reduces again.
void NudgeView(TChart& chart, double low, double high, bool odd)
{
    chart.BottomAxis().SetMinMax(low, odd ? high - (high - low) * 1e-9 : high);
}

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
    const double low = f.Chart.BottomAxis().Minimum();
    const double high = f.Chart.BottomAxis().Maximum();
    bool odd = false;
    for (auto _ : state) {
        NudgeView(f.Chart, low, high, odd = !odd);
        f.Paint();
    }
    f.Chart.UndoZoom();
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same view again: no reduction, only drawing the kept polylines and the furniture.
void BM_RepaintUnchangedView(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    f.Paint();
    for (auto _ : state)
        f.Paint();
}
BENCHMARK(BM_RepaintUnchangedView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintOnePercentView(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    const double low = f.Chart.BottomAxis().Minimum();
    const double span = f.Chart.BottomAxis().Maximum() - low;
    bool odd = false;
    for (auto _ : state) {
        NudgeView(f.Chart, low + span * 0.5, low + span * 0.51, odd = !odd);
        f.Paint();
    }
    f.Chart.UndoZoom();
}
BENCHMARK(BM_PaintOnePercentView)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const bool withPyramid = state.range(1) != 0;
    std::vector<TMinMaxPyramid> pyramids(SeriesCount);
    for (int k = 0; k < SeriesCount; ++k)
        pyramids[static_cast<size_t>(k)].Build(f.Chart.Series(k)->YValues().Data(), f.Chart.Series(k)->Count());
    for (auto _ : state) {
        for (int k = 0; k < SeriesCount; ++k) {
            const TFastLineSeries* s = f.Chart.Series(k);
            const double* xs = s->XValues().Data();
            const int n = s->Count();
            const int begin = std::max(0, static_cast<int>(std::lower_bound(xs, xs + n, f.Chart.BottomAxis().Minimum()) - xs) - 1);
            const int end = std::min(n, static_cast<int>(std::upper_bound(xs, xs + n, f.Chart.BottomAxis().Maximum()) - xs) + 1);
            TColumnReducer::Reduce(xs, s->YValues().Data(), begin, end, xMap, yMap, plot.left(), plot.right(), false, true, out,
                                   withPyramid ? &pyramids[static_cast<size_t>(k)] : nullptr);
            benchmark::DoNotOptimize(out.Size());
        }
    }
    f.Chart.UndoZoom();
}
// Arg 1: without (0) and with (1) the pyramid.
BENCHMARK(BM_ReduceOnly)->Args({100, 0})->Args({100, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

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
    chart.resize(Area.size());
    auto* s = new TFastLineSeries;
    for (int i = 0; i < Points; ++i) {
        const double phase = std::fmod(i * 1e-5, 2.0);
        s->AddXY(phase < 1.0 ? phase : 2.0 - phase, std::sin(i * 1e-3));
    }
    s->SetParentChart(&chart);
    QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
    bool odd = false;
    for (auto _ : state) {
        NudgeView(chart, 0.0, 1.0, odd = !odd);
        chart.render(&image);
    }
}
BENCHMARK(BM_PaintUnsortedSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000,000 points in reverse order of X (a panel after R): the first paint of a view, a
// repaint of the same view (a pen width or colour change), and one pointer move.
struct TReversed {
    TChart Chart;
    QImage Image{Area.size(), QImage::Format_ARGB32_Premultiplied};
    TFastLineSeries* Series{new TFastLineSeries};
    TReversed()
    {
        Chart.resize(Area.size());
        std::vector<double> xs(Points), ys(Points);
        for (int i = 0; i < Points; ++i) {
            xs[static_cast<size_t>(i)] = (Points - 1 - i) * 1e-6;
            ys[static_cast<size_t>(i)] = std::sin(i * 2e-5) + 0.05 * std::sin(i * 0.37);
        }
        Series->AddXYs(xs.data(), ys.data(), Points);
        Series->SetParentChart(&Chart);
    }
};

TReversed& Reversed()
{
    static TReversed reversed;
    return reversed;
}

void BM_ReversedFirstPaint(benchmark::State& state)
{
    TReversed& r = Reversed();
    const double high = (Points - 1) * 1e-6;
    bool odd = false;
    for (auto _ : state) {
        NudgeView(r.Chart, 0.0, high, odd = !odd);
        r.Chart.render(&r.Image);
    }
}
BENCHMARK(BM_ReversedFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: a colour change between paints (a colour scheme); 1: the pen width toggled between 1
// and 2, as entering and leaving the line does (Qt strokes a wide pen far slower).
void BM_ReversedRepaintUnchanged(benchmark::State& state)
{
    TReversed& r = Reversed();
    r.Chart.UndoZoom();
    r.Chart.render(&r.Image);
    const bool penWidth = state.range(0) != 0;
    int width = 1;
    bool dark = false;
    for (auto _ : state) {
        if (penWidth)
            r.Series->SetLinePenWidth(width = 3 - width);
        else
            r.Series->SetSeriesColor((dark = !dark) ? Qt::darkRed : Qt::red);
        r.Chart.render(&r.Image);
    }
    r.Series->SetLinePenWidth(1);
}
BENCHMARK(BM_ReversedRepaintUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReversedPointerMove(benchmark::State& state)
{
    TReversed& r = Reversed();
    r.Chart.UndoZoom();
    r.Chart.render(&r.Image);
    const QRect plot = r.Chart.ChartRect();
    int step = 0;
    int hits = 0;
    for (auto _ : state) {
        // Along the line: each move lands on it, so the dense-column refinement runs.
        const int i = (step++ * 7919) % Points;
        const QPointF pos(r.Chart.BottomAxis().CalcPosValue(r.Series->XValues()[i]),
                          r.Chart.LeftAxis().CalcPosValue(r.Series->YValues()[i]));
        QMouseEvent move(QEvent::MouseMove, pos, r.Chart.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&r.Chart, &move);
        hits += r.Series->GetCursorValueIndex() >= 0;
    }
    state.counters["on line"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
    (void)plot;
}
BENCHMARK(BM_ReversedPointerMove)->Unit(benchmark::kMicrosecond);

// Ten panels of 1000 x 600, one series each; Arg 0: points per panel, Arg 1: the view in
// millionths of the X range (1,000,000 = full view). Every paint reduces afresh. At 10 M
// points a panel this is 100 M points, 1.6 GB of columns.
// The columns are a loaded file's: one X column shared by all, a Y column each, viewed.
struct TTenPanels {
    std::vector<std::unique_ptr<TChart>> Charts;
    TValueBuffer X;
    std::vector<TValueBuffer> Ys;
    QImage Image{Area.size(), QImage::Format_ARGB32_Premultiplied};
    explicit TTenPanels(int points)
    {
        std::vector<double> xs(static_cast<size_t>(points)), ys(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i)
            xs[static_cast<size_t>(i)] = i * 1e-9;
        X = MakeValueBuffer(std::move(xs));
        std::uint32_t noise = 1;
        for (int k = 0; k < SeriesCount; ++k) {
            for (int i = 0; i < points; ++i) {
                noise = noise * 1664525u + 1013904223u;
                ys[static_cast<size_t>(i)] = std::sin(i * (2e-5 * 1e6 / points) * (k + 1)) + (noise >> 8) * 3e-9;
            }
            Ys.push_back(MakeValueBuffer(ys));
            auto chart = std::make_unique<TChart>();
            chart->resize(Area.size());
            chart->Legend().Visible = false;
            auto* s = new TFastLineSeries;
            s->SetColumns(X, Ys.back(), points);
            s->SetParentChart(chart.get());
            chart->render(&Image);  // the first paint asks for the column's pyramid
            Charts.push_back(std::move(chart));
        }
        ColumnSummaries::WaitForBuilds();
    }
};

TTenPanels& TenPanels(int points)
{
    static std::unique_ptr<TTenPanels> panels;
    static int made = 0;
    if (made != points) {
        panels.reset();
        panels = std::make_unique<TTenPanels>(points);
        made = points;
    }
    return *panels;
}

void BM_TenPanelsRepaint(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TTenPanels& p = TenPanels(points);
    const double high = (points - 1) * 1e-9;
    const double share = static_cast<double>(state.range(1)) / 1e6;
    const double low = high * (0.5 - share / 2), top = high * (0.5 + share / 2);
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        for (auto& chart : p.Charts) {
            NudgeView(*chart, low, top, odd);
            chart->render(&p.Image);
        }
    }
    for (auto& chart : p.Charts)
        chart->UndoZoom();
}
void TenPanelsArgs(benchmark::internal::Benchmark* b)
{
    for (int points : {1'000'000, 10'000'000})
        for (int view : {1'000'000, 100'000, 10'000, 100})
            b->Args({points, view});
}
BENCHMARK(BM_TenPanelsRepaint)->Apply(TenPanelsArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's share of BM_TenPanelsRepaint: the ten full-view polylines that repaint reduces (through
// the columns' pyramids, outside the timing), drawn into the image as DrawSeries draws them.
void BM_TenPanelsQtDrawing(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TTenPanels& p = TenPanels(points);
    std::vector<TReducedLine> lines(p.Charts.size());
    QRectF plot;
    for (size_t k = 0; k < p.Charts.size(); ++k) {
        TChart& chart = *p.Charts[k];
        chart.UndoZoom();
        chart.render(&p.Image);
        const TFastLineSeries& s = *chart.Series(0);
        plot = QRectF(chart.ChartRect());
        const auto pyramid = ColumnSummaries::Pyramid(s.YValues().Buffer(), points, false);
        TColumnReducer::Reduce(s.XValues().Data(), s.YValues().Data(), 0, points, chart.BottomAxis().Map(),
                               chart.LeftAxis().Map(), plot.left(), plot.right(), false, true, lines[k], pyramid.get());
    }
    std::vector<QPointF> scratch;
    for (auto _ : state) {
        for (const TReducedLine& line : lines) {
            QPainter painter(&p.Image);
            painter.setClipRect(plot.adjusted(-1, -1, 2, 2));
            painter.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            line.Draw(painter, plot.adjusted(-8, -8, 8, 8), scratch);
        }
    }
    state.counters["vertices"] = static_cast<double>(lines[0].Size());
}
BENCHMARK(BM_TenPanelsQtDrawing)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ten columns on one panel (the combined panel, -c), as a wheel notch repaints it:
// every paint a new view (alternately a fifth narrower and back). Against Arg 1000: ten
// vectors of 1,000 points.
void BM_CombinedPanelRepaint(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TChart chart;
    chart.resize(672, 490);
    std::unique_ptr<TTenPanels> small;
    TTenPanels* columns = nullptr;
    if (points >= 1'000'000) {
        columns = &TenPanels(points);
    } else {
        small = std::make_unique<TTenPanels>(points);
        columns = small.get();
    }
    for (const TValueBuffer& y : columns->Ys) {
        auto* s = new TFastLineSeries;
        s->SetColumns(columns->X, y, points);
        s->SetParentChart(&chart);
    }
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    chart.render(&image);
    const double high = (points - 1) * 1e-9;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        chart.BottomAxis().SetMinMax(odd ? high * 0.1 : 0.0, odd ? high * 0.9 : high);
        chart.render(&image);
    }
}
BENCHMARK(BM_CombinedPanelRepaint)->Arg(1000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first full-view paint of ten panels whose columns have no pyramid yet, as right after a
// load: the paints scan (in parallel) while the worker builds the pyramids. The time is that of
// the window's thread; each iteration gets new Y columns, copied outside the timing.
void BM_TenPanelsFirstPaint(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TTenPanels& p = TenPanels(points);
    for (auto _ : state) {
        state.PauseTiming();
        ColumnSummaries::WaitForBuilds();
        for (size_t k = 0; k < p.Charts.size(); ++k) {
            p.Ys[k] = std::make_shared<const TColumnValues>(*p.Ys[k]);
            p.Charts[k]->Series(0)->SetColumns(p.X, p.Ys[k], points);
            p.Charts[k]->UndoZoom();
        }
        state.ResumeTiming();
        for (auto& chart : p.Charts)
            chart->render(&p.Image);
    }
    ColumnSummaries::WaitForBuilds();
}
BENCHMARK(BM_TenPanelsFirstPaint)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same ten panels painted again with nothing changed: the frame and Qt drawing the kept
// polylines, which is the drawing share of BM_TenPanelsRepaint.
void BM_TenPanelsRepaintUnchanged(benchmark::State& state)
{
    TTenPanels& p = TenPanels(static_cast<int>(state.range(0)));
    for (auto& chart : p.Charts) {
        chart->UndoZoom();
        chart->render(&p.Image);
    }
    for (auto _ : state)
        for (auto& chart : p.Charts)
            chart->render(&p.Image);
}
BENCHMARK(BM_TenPanelsRepaintUnchanged)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the pyramid of 100 M points on all cores and on one, against the floor of reading
// them once on all cores. Counter: the pyramid's bytes per point.
std::vector<double>& HundredMillion()
{
    static std::vector<double> values = [] {
        std::vector<double> v(100'000'000);
        std::uint32_t noise = 7;
        for (double& y : v) {
            noise = noise * 1664525u + 1013904223u;
            y = (noise >> 8) * 1e-7;
        }
        return v;
    }();
    return values;
}

void BM_PyramidBuild100M(benchmark::State& state)
{
    const std::vector<double>& values = HundredMillion();
    const int threads = static_cast<int>(state.range(0));
    TMinMaxPyramid pyramid;
    for (auto _ : state)
        pyramid.Build(values.data(), static_cast<int>(values.size()), threads);
    state.counters["bytes/point"] = static_cast<double>(pyramid.Bytes()) / static_cast<double>(values.size());
}
BENCHMARK(BM_PyramidBuild100M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanFloor100M(benchmark::State& state)
{
    const std::vector<double>& values = HundredMillion();
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        std::vector<double> sums(static_cast<size_t>(threads));
        std::vector<std::thread> workers;
        const size_t share = (values.size() + threads - 1) / threads;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const size_t begin = t * share, end = std::min(values.size(), begin + share);
                double a = 0, b = 0, c = 0, d = 0;
                size_t i = begin;
                for (; i + 4 <= end; i += 4) {
                    a += values[i];
                    b += values[i + 1];
                    c += values[i + 2];
                    d += values[i + 3];
                }
                for (; i < end; ++i)
                    a += values[i];
                sums[static_cast<size_t>(t)] = a + b + c + d;
            });
        }
        for (std::thread& w : workers)
            w.join();
        benchmark::DoNotOptimize(sums.data());
    }
}
BENCHMARK(BM_ScanFloor100M)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    return BenchMain<QApplication>(argc, argv);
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

// The ten series of 1,000,000 points on one chart drawn into an image at 1 x and at 2 x, as
// the PNG export draws (arg: the scale). At 2 x the pen is two device pixels wide, which Qt
// strokes as an outline unless the dense runs go to it as segments.
void BM_DrawImageScaled(benchmark::State& state)
{
    TFixture& f = Fixture();
    f.Chart.UndoZoom();
    const int scale = static_cast<int>(state.range(0));
    QImage image(Area.size() * scale, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.scale(scale, scale);
        f.Chart.Draw(painter, Area);
    }
}
BENCHMARK(BM_DrawImageScaled)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
