// View|Y axes by unit on the combined panel of 10,000 vectors (half volts, half amperes) of
// 1,000 points, in an offscreen window: the panel's repaint with the option off and on (wanted
// <= 50 ms; the legend measures only the entries that fit, whatever the vector count), and the
// option turned on and off again (every trace placed by unit, then back).
#include "app/application.h"
#include "bench/benchmain.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QAction>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void FillCombined(TForm1& form, int vectors, int points)
{
    auto xs = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
    for (int k = 0; k < points; ++k)
        (*xs)[static_cast<size_t>(k)] = k * 1e-6;
    form.ClientArea->resize(1000, 700);
    form.AddChart();
    for (int v = 0; v < vectors; ++v) {
        const bool current = v % 2 == 1;
        auto ys = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
        for (int k = 0; k < points; ++k)
            (*ys)[static_cast<size_t>(k)] = ((k + v) % 100) * (current ? 1e-6 : 1e-3);
        form.Panels().AppendNames(QString::fromLatin1(current ? "i(v%1)" : "v(n%1)").arg(v), QStringLiteral("time"));
        auto* series = new TFastLineSeries(&form);
        series->SetColumns(xs, ys, points);
        series->SetParentChart(form.Charts.constFirst());
        form.Panels().AppendVector(series);
    }
    form.ArrangeCharts();
}

QAction* UnitAxesItem(TForm1& form) { return form.findChild<QAction*>(QStringLiteral("MenuItemViewUnitAxes")); }

// Arg: 1 with the option on.
void CombinedRepaint(benchmark::State& state)
{
    TForm1 form;
    FillCombined(form, 10000, 1000);
    UnitAxesItem(form)->setChecked(state.range(0) != 0);
    TChart* chart = form.Charts.constFirst();
    chart->grab();
    for (auto _ : state) {
        chart->Repaint();  // the data unchanged, a full repaint asked for
        benchmark::DoNotOptimize(chart->grab());
    }
    state.counters["right axis"] = chart->RightAxisUsed() ? 1 : 0;
}
BENCHMARK(CombinedRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ToggleOnAndOff(benchmark::State& state)
{
    TForm1 form;
    FillCombined(form, 10000, 1000);
    QAction* item = UnitAxesItem(form);
    for (auto _ : state) {
        item->setChecked(true);
        item->setChecked(false);
    }
}
BENCHMARK(ToggleOnAndOff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return BenchMain<TApplication>(argc, argv); }
