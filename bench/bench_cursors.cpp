// One move of cursor B with the measurement table shown, over 10 panels of 10,000,000 points
// each: the feature's whole refresh (which vectors, which panels, the markers, every row's
// measurements over A ... B from the block sums and the crossing walks, the table's cells). The
// panels' repaints that follow are the drawing's cost and are not counted here.
// Build: the block sums of the 10 vectors as the builder makes them after a load. FirstTable:
// the window thread's part of the first table after a load (the sums are built off it).
#include "app/application.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/readtable.h"
#include "data/table.h"
#include "cursors/cursorsfeature.h"
#include "cursors/measuresources.h"
#include "cursors/measuretable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kVectors = 10;
constexpr int kPoints = 10'000'000;

std::unique_ptr<TForm1> form;  // released before the application object goes
bool formDense = false;

// The file as the loader hands it over: one table, the first column once. Dense: sines of a
// period every ~900 samples, whose crossing walks visit every sample of the window.
TTableRead MakeRead(bool dense)
{
    auto table = std::make_shared<TDataTable>();
    table->FileName = QStringLiteral("bench");
    table->Names << QStringLiteral("time");
    std::vector<double> xs(kPoints);
    double t = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        t += 1e-9 * (0.25 + 1.75 * ((static_cast<long long>(i) * 7919) % 1000) / 1000.0);  // uneven steps
        xs[static_cast<size_t>(i)] = t;
    }
    table->FirstColumnShortStats = TValueStats::Of(xs.data(), kPoints - 1);
    table->ColumnStats.push_back(TValueStats::Of(xs.data(), kPoints));
    TTableRead read;
    for (int k = 0; k < kVectors; ++k) {
        std::vector<double> ys(kPoints);
        for (int i = 0; i < kPoints; ++i)  // an RC charge with a little ripple, like the example
            ys[static_cast<size_t>(i)] = dense ? std::sin(i * (0.007 + 1e-4 * k))
                                               : 1.0 - std::exp(-xs[static_cast<size_t>(i)] / (1e-3 * (k + 1))) +
                                                     1e-3 * std::sin(i * 0.01);
        table->ColumnStats.push_back(TValueStats::Of(ys.data(), kPoints));
        table->Columns.push_back(MakeValueBuffer(std::move(ys)));
        table->Counts.push_back(kPoints);
        table->Names << QStringLiteral("v%1").arg(k);
        read.YNames << QStringLiteral("v%1").arg(k);
        read.XNames << QStringLiteral("time");
    }
    table->Columns.insert(table->Columns.begin(), MakeValueBuffer(std::move(xs)));
    read.Stage = TTableRead::TStage::Done;
    read.VectorCount = kVectors;
    read.NamedVectors = kVectors;
    read.Table = std::move(table);
    return read;
}

TForm1& Form(bool dense = false)
{
    if (form && formDense == dense)
        return *form;
    form.reset();  // one file of 880 MB at a time
    form = std::make_unique<TForm1>();
    form->resize(1400, 1000);
    form->ShowTable(MakeRead(dense));
    formDense = dense;
    return *form;
}

// The sums of the 10 vectors, as the builder makes them after a load (one vector after the
// other, each on every core).
void Build(benchmark::State& state)
{
    TForm1& f = Form();
    const std::vector<TMeasureVector> vectors = f.Cursors()->Vectors();
    std::vector<const TMeasureSource*> sources;
    for (const TMeasureVector& v : vectors)
        sources.push_back(&v);
    for (auto _ : state) {
        TMeasureCache cache;  // as after a load: no sums yet
        cache.Prepare(sources);
        cache.WaitIdle();
        cache.TakeFinished();
        benchmark::DoNotOptimize(cache.Column(vectors[0]));
    }
}

// The feature of the form with its table shown and A at a tenth of the X range; the X at
// fraction u of the range.
struct TShown {
    TCursorsFeature& Cursors;
    double First, Last;
    double At(double u) const { return First + (Last - First) * u; }
    static TShown Of(TForm1& f)
    {
        TCursorsFeature& cursors = *f.Cursors();
        cursors.ShowTable(true);
        TShown shown{cursors, f.VectorSeries[0]->XValues().Value(0), f.VectorSeries[0]->XValues().Value(kPoints - 1)};
        cursors.Tool().Set(TCursorTool::A, shown.At(0.1));
        return shown;
    }
};

// The first table after a load, on the window's thread: the values at the cursors and "…" for
// the measurements while the sums are built; the build itself runs on.
void FirstTable(benchmark::State& state)
{
    const TShown shown = TShown::Of(Form());
    TCursorsFeature& cursors = shown.Cursors;
    cursors.Tool().Set(TCursorTool::B, shown.At(0.6));
    for (auto _ : state) {
        cursors.Cache().Clear();  // as after a load
        cursors.Refresh();
        state.PauseTiming();
        if (cursors.Table()->Rows()[0].Cells.value(3) != TCursorsFeature::PendingText())
            state.SkipWithError("the measurements did not wait for the sums");
        cursors.Cache().WaitIdle();
        state.ResumeTiming();
    }
}

// range(0) 1: dense signals, whose crossing walks go to the builder thread (the table shows
// "…" for those four values while the cursor moves); the time counted is the window's thread's.
void MoveB(benchmark::State& state)
{
    const bool dense = state.range(0) != 0;
    const TShown shown = TShown::Of(Form(dense));
    TCursorsFeature& cursors = shown.Cursors;
    // The sums of every vector in, as once the builder is done.
    cursors.Cache().WaitIdle();
    QCoreApplication::processEvents();
    int move = 0;
    for (auto _ : state) {
        // A pixel's worth of a 1000-pixel view per move.
        cursors.Tool().Set(TCursorTool::B, shown.At(0.5 + 0.001 * (move++ % 400)));
    }
    state.SetLabel(dense ? "dense" : "RC");
    if (!cursors.Table() || cursors.Table()->Rows().size() != kVectors || cursors.Table()->Rows()[0].Cells.size() < 15 ||
        cursors.Table()->Rows()[0].Cells.value(3) == TCursorsFeature::PendingText())
        state.SkipWithError("the table was not filled");
    // Once the moves stop, how long until the last walks are in.
    QElapsedTimer rest;
    rest.start();
    cursors.Cache().WaitIdle();
    QCoreApplication::processEvents();
    state.counters["rest_ms"] = static_cast<double>(rest.nsecsElapsed()) / 1e6;
}

}  // namespace

BENCHMARK(MoveB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstTable)->Unit(benchmark::kMillisecond)->Iterations(5);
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
