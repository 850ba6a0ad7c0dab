// The panel commands on large data, in an offscreen window: Reverse of one panel against what
// a copy of both columns into each other's place would cost (a reverse exchanges the two column
// references instead), Separate and Combine of ten panels, and one grid layout of twenty panels.
#include "app/application.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One vector of `points` points per panel, as a load leaves it: every series views one shared
// first column and a column of its own.
void Fill(TForm1& form, int vectors, int points)
{
    auto xs = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
    auto ys = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
    for (int k = 0; k < points; ++k) {
        (*xs)[static_cast<size_t>(k)] = k * 1e-6;
        (*ys)[static_cast<size_t>(k)] = (k % 1000) * 1e-3;
    }
    form.ClientArea->resize(672, 512);
    for (int v = 0; v < vectors; ++v) {
        form.Panels().AppendNames(QStringLiteral("v%1").arg(v), QStringLiteral("time"));
        form.AddChart();
        auto* series = new TFastLineSeries(&form);
        series->SetColumns(xs, std::make_shared<const TColumnValues>(*ys), points);
        series->SetParentChart(form.Charts.constLast());
        form.Panels().AppendVector(series);
    }
    form.ArrangeCharts();
}

void Reverse(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    TForm1 form;
    Fill(form, 1, points);
    for (auto _ : state)
        form.ReverseChart(0);
    state.SetItemsProcessed(state.iterations() * points);
}

// What a reverse that copies costs: move both columns into each other's place.
void ReverseFloor(benchmark::State& state)
{
    const auto points = static_cast<size_t>(state.range(0));
    std::vector<double> xs(points, 1.0);
    std::vector<double> ys(points, 2.0);
    for (auto _ : state) {
        std::vector<double> newX(ys);
        std::vector<double> newY(xs);
        xs.assign(newX.begin(), newX.end());
        ys.assign(newY.begin(), newY.end());
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(ys.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
}

void SeparateThenCombine(benchmark::State& state)
{
    TForm1 form;
    Fill(form, 10, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        form.MenuItemGraphSeparateClick();
        form.MenuItemGraphCombineClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void ArrangeTwenty(benchmark::State& state)
{
    TForm1 form;
    Fill(form, 20, 2);
    for (auto _ : state)
        form.ArrangeCharts();
}

}  // namespace

BENCHMARK(Reverse)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReverseFloor)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(SeparateThenCombine)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ArrangeTwenty)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
