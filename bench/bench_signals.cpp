// The signal browser's engine on 100,000 hierarchical names: the tree built from them (wanted
// <= 50 ms, it runs on a worker) and one filter keystroke in each mode (wanted <= 16 ms).
#include "data/signalnames.h"

#include <QCoreApplication>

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
