// The signal browser's engine on 100,000 hierarchical names: the tree built from them (wanted
// <= 50 ms, it runs on a worker) and one filter keystroke in each mode (wanted <= 16 ms). And in
// an offscreen window of 10,000 vectors on one combined panel: 1,000 of them dropped onto no
// panel until the grid's first frame is painted (wanted <= 100 ms); and a keystroke in the
// browser's filter field over 100,000 names until the dock is painted again.
#include "app/application.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/signalnames.h"
#include "signals/signalsfeature.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPixmap>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

const QStringList& Names()
{
    // Names as a 500-stage ladder inside a few levels of subcircuits saves them.
    static const QStringList names = [] {
        QStringList list;
        list.reserve(100000);
        list.append(QStringLiteral("time"));
        for (int k = 1; list.size() < 100000; ++k) {
            const QString path = QStringLiteral("x%1.x%2.xm%3").arg(k % 40).arg(k % 13).arg(k % 500);
            switch (k % 4) {
            case 0: list.append(QStringLiteral("v(%1.net%2)").arg(path).arg(k)); break;
            case 1: list.append(QStringLiteral("i(v.%1.vsense%2)").arg(path).arg(k)); break;
            case 2: list.append(QStringLiteral("v(m.%1.msky130_fd_pr__nfet_01v8_%2#dbody)").arg(path).arg(k)); break;
            default: list.append(QStringLiteral("%1.v%2#branch").arg(path).arg(k)); break;
            }
        }
        return list;
    }();
    return names;
}

void TreeBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSignalTree(Names()));
}
BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond);

void Filter(benchmark::State& state, TSignalFilter filter, int parts)
{
    const std::optional<TNameMatcher> matcher = TNameMatcher::Make(filter);
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchNames(Names(), *matcher, parts));
}
BENCHMARK_CAPTURE(Filter, substring, TSignalFilter{"xm42.net", TFilterMode::Substring, false}, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, substring_folded, TSignalFilter{"XM42.NET", TFilterMode::Substring, true}, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, glob, TSignalFilter{"x1*.*.xm4?.*", TFilterMode::Glob, false}, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, regex, TSignalFilter{"x1\\d\\.x[0-9]+\\.xm4.*#", TFilterMode::RegularExpression, false}, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, regex_folded, TSignalFilter{"X1\\d\\.X[0-9]+\\.XM4.*#", TFilterMode::RegularExpression, true}, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, regex_one_thread, TSignalFilter{"x1\\d\\.x[0-9]+\\.xm4.*#", TFilterMode::RegularExpression, false}, 1)->Unit(benchmark::kMillisecond);

// Vectors of `points` points on one combined panel, as a load of a wide file leaves them.
void FillCombined(TForm1& form, int vectors, int points)
{
    auto xs = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
    for (int k = 0; k < points; ++k)
        (*xs)[static_cast<size_t>(k)] = k * 1e-6;
    form.ClientArea->resize(1000, 700);
    form.AddChart();
    for (int v = 0; v < vectors; ++v) {
        auto ys = std::make_shared<TColumnValues>(std::vector<double>(static_cast<size_t>(points)));
        for (int k = 0; k < points; ++k)
            (*ys)[static_cast<size_t>(k)] = ((k + v) % 100) * 1e-3;
        form.Panels().AppendNames(QStringLiteral("v(x%1.n%2)").arg(v / 100).arg(v), QStringLiteral("time"));
        auto* series = new TFastLineSeries(&form);
        series->SetColumns(xs, ys, points);
        series->SetParentChart(form.Charts.constFirst());
        form.Panels().AppendVector(series);
    }
    form.ArrangeCharts();
}

void DropThousand(benchmark::State& state)
{
    TForm1 form;
    FillCombined(form, 10000, 1000);
    std::vector<int> dragged(1000);
    for (int i = 0; i < 1000; ++i)
        dragged[static_cast<size_t>(i)] = 5000 + i;
    form.ClientArea->grab();
    for (auto _ : state) {
        form.Signals().DropVectors(dragged, nullptr);
        benchmark::DoNotOptimize(form.ClientArea->grab());
        state.PauseTiming();
        form.Signals().DropVectors(dragged, form.Charts.constFirst());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(DropThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame alone, of the same grid without a drop: what the drop adds is the difference.
void FrameOfTheGrid(benchmark::State& state)
{
    TForm1 form;
    FillCombined(form, 10000, 1000);
    std::vector<int> dragged(1000);
    for (int i = 0; i < 1000; ++i)
        dragged[static_cast<size_t>(i)] = 5000 + i;
    form.Signals().DropVectors(dragged, nullptr);
    form.ClientArea->grab();
    for (auto _ : state)
        benchmark::DoNotOptimize(form.ClientArea->grab());
}
BENCHMARK(FrameOfTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the browser's filter field over 100,000 names, until the dock is painted
// again: the match on every core, the model's rows and the tree's paint (wanted <= 16 ms).
void KeystrokeInTheDock(benchmark::State& state)
{
    TForm1 form;
    FillCombined(form, 100000, 4);
    form.resize(1000, 700);
    form.Signals().ShowBrowser(true);
    QElapsedTimer waited;
    waited.start();
    while (!form.Signals().TreeReady() && !waited.hasExpired(10000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!form.Signals().TreeReady()) {
        state.SkipWithError("the tree was not built");
        return;
    }
    QLineEdit* edit = form.Signals().FilterEdit();
    QWidget* dock = form.Signals().Dock();
    const QString texts[] = {QStringLiteral("x12"), QStringLiteral("x123"), QStringLiteral("x12")};
    int i = 0;
    for (auto _ : state) {
        edit->setText(texts[i++ % 3]);
        benchmark::DoNotOptimize(dock->grab());
    }
}
BENCHMARK(KeystrokeInTheDock)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
