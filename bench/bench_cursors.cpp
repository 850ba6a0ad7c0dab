// One move of cursor B with the measurement table shown, over 10 panels of 10,000,000 points
// each: the feature's whole refresh (which vectors, which panels, the markers, every row's
// measurements over A ... B from the block sums and the crossing walks, the table's cells). The
// panels' repaints that follow are the drawing's cost and are not counted here.
// Build: the block sums of the 10 vectors as the first showing of the table after a load builds
// them (on several threads).
#include "app/application.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "measure/cursorsfeature.h"
#include "measure/measuresources.h"
#include "measure/measuretable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kVectors = 10;
constexpr int kPoints = 10'000'000;

std::unique_ptr<TForm1> form;  // released before the application object goes

TForm1& Form()
{
    if (form)
        return *form;
    form = std::make_unique<TForm1>();
    form->resize(1400, 1000);
    std::vector<double> xs(kPoints), ys(kPoints);
    double t = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        t += 1e-9 * (0.25 + 1.75 * ((static_cast<long long>(i) * 7919) % 1000) / 1000.0);  // uneven steps
        xs[static_cast<size_t>(i)] = t;
    }
    for (int k = 0; k < kVectors; ++k) {
        for (int i = 0; i < kPoints; ++i)  // an RC charge with a little ripple, like the example
            ys[static_cast<size_t>(i)] = 1.0 - std::exp(-xs[static_cast<size_t>(i)] / (1e-3 * (k + 1))) +
                                         1e-3 * std::sin(i * 0.01);
        form->AddChart();
        auto* series = new TFastLineSeries(form.get());
        series->SetLegendTitle(QStringLiteral("v%1").arg(k));
        series->SetParentChart(form->Charts.constLast());
        series->AddXYs(xs.data(), ys.data(), kPoints);
        form->VectorSeries.append(series);
    }
    form->ArrangeCharts();
    return *form;
}

void Build(benchmark::State& state)
{
    TForm1& f = Form();
    const std::vector<TMeasureVector> vectors = ShownVectors(f.VectorSeries);
    for (auto _ : state) {
        TMeasureCache cache;  // as after a load: no sums yet
        cache.Prepare(vectors);
        benchmark::DoNotOptimize(&cache.Column(vectors[0]));
    }
}

void MoveB(benchmark::State& state)
{
    TForm1& f = Form();
    TCursorsFeature& cursors = *f.Cursors();
    cursors.ShowTable(true);
    const double first = f.VectorSeries[0]->XValues().Value(0);
    const double last = f.VectorSeries[0]->XValues().Value(kPoints - 1);
    cursors.Tool().Set(TCursorTool::A, first + (last - first) * 0.1);
    int move = 0;
    for (auto _ : state) {
        // A pixel's worth of a 1000-pixel view per move.
        cursors.Tool().Set(TCursorTool::B, first + (last - first) * (0.5 + 0.001 * (move++ % 400)));
    }
    if (!cursors.Table() || cursors.Table()->Rows().size() != kVectors || cursors.Table()->Rows()[0].Cells.size() < 15)
        state.SkipWithError("the table was not filled");
}

}  // namespace

BENCHMARK(MoveB)->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    return 0;
}
