// The union-grid difference of two vectors of 10,000,000 points each on different adaptive time
// steps (the same sine, steps varying by a factor of 8, independent seeds), reported per point of
// the union grid (~20 M), against the memory speed of the same data measured in the same run:
//   Baseline/ReadOneCore, Baseline/ReadAllCores: read the four columns (x and y of both) once and
//     sum them, on one core and split by index over every core;
//   Baseline/ReadWriteAllCores: that read, plus writing two new union-sized columns into fresh
//     memory on every core (what DifferenceCurve must produce at least).
// Compare: CompareCurves (ordering check, merge, tolerance); /OneCore on the calling thread only
// (its stretches one after the other), /OneMerge the whole overlap as one stretch on one core.
// Difference: DifferenceCurve, which also writes the 2 x 20 M result the difference panel draws.
// Load/CompareRun: the other file of zintra-export --compare loaded by TCompareRun, against
// Load/FileLoadRead, File|Load's read of the same file (ReadLoadable, the same read options), on
// 1 M rows x 10 vectors (/0), 50 k rows x 200 vectors (/1) and 5 rows x 20 k vectors (/2, what
// each vector costs beyond its points).
// The last lines print each row's time (ns per union point for the curves) and its ratio to its
// baseline.
#include "app/comparerun.h"
#include "app/reload.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"
#include "compare/curvediff.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPoints = 10'000'000;

struct TRun {
    std::vector<double> x, y;
};

TRun Make(unsigned seed, double gain)
{
    TRun r;
    r.x.resize(kPoints);
    r.y.resize(kPoints);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(0.25e-9, 2e-9);
    double t = 0.0;
    for (std::size_t i = 0; i < kPoints; ++i) {
        r.x[i] = t;
        r.y[i] = gain * std::sin(2 * M_PI * 1e5 * t);
        t += step(random);
    }
    return r;
}

const TRun& First()
{
    static const TRun r = Make(1, 1.0);
    return r;
}
const TRun& Other()
{
    static const TRun r = Make(2, 1.0005);
    return r;
}

double UnionPoints()
{
    static const double n = static_cast<double>(
        CompareCurves(First().x, First().y, Other().x, Other().y, {}).Points);
    return n;
}

void Record(benchmark::State& state)
{
    const double points = UnionPoints();
    state.counters["ns/point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(points) * state.iterations());
}

std::size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs piece(t, begin, end) over [0, n) split into one range per thread t, the calling one (0)
// included.
template <class Piece>
void OnCores(std::size_t threads, std::size_t n, Piece piece)
{
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([=] { piece(t, n * t / threads, n * (t + 1) / threads); });
    piece(0, 0, n / threads);
}

double SumFour(std::size_t begin, std::size_t end)
{
    const TRun& a = First();
    const TRun& b = Other();
    double s = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        s += a.x[i] + a.y[i] + b.x[i] + b.y[i];
    return s;
}

void BM_Baseline_ReadOneCore(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SumFour(0, kPoints));
    Record(state);
}

void BM_Baseline_ReadAllCores(benchmark::State& state)
{
    const std::size_t threads = Cores();
    for (auto _ : state) {
        std::vector<double> sums(threads * 8);  // a cache line apart
        OnCores(threads, kPoints, [&](std::size_t t, std::size_t begin, std::size_t end) {
            sums[t * 8] = SumFour(begin, end);
        });
        benchmark::DoNotOptimize(sums.data());
    }
    Record(state);
}

void BM_Baseline_ReadWriteAllCores(benchmark::State& state)
{
    const TRun& a = First();
    const TRun& b = Other();
    const std::size_t threads = Cores();
    const auto n = static_cast<std::size_t>(UnionPoints());
    for (auto _ : state) {
        // Fresh, untouched memory, as a new result gets; each core first touches its own part.
        std::unique_ptr<double[]> x(new double[n]);
        std::unique_ptr<double[]> d(new double[n]);
        OnCores(threads, kPoints, [&](std::size_t, std::size_t begin, std::size_t end) {
            // Two union points per input row, so the writes cover the whole result.
            for (std::size_t i = begin; i < end; ++i) {
                const std::size_t o = std::min(2 * i, n - 2);
                x[o] = a.x[i];
                x[o + 1] = b.x[i];
                d[o] = a.y[i];
                d[o + 1] = b.y[i];
            }
        });
        benchmark::DoNotOptimize(x.get());
        benchmark::DoNotOptimize(d.get());
    }
    Record(state);
}

void BM_Compare(benchmark::State& state, TCompareSplit split)
{
    const TRun& a = First();
    const TRun& b = Other();
    for (auto _ : state) {
        const TCurveComparison r = CompareCurves(a.x, a.y, b.x, b.y, {0.0, 1e-3}, split);
        benchmark::DoNotOptimize(r.MaxAbsDiff);
    }
    Record(state);
}

void BM_Difference(benchmark::State& state, TCompareSplit split)
{
    const TRun& a = First();
    const TRun& b = Other();
    for (auto _ : state) {
        TDifferenceCurve d = DifferenceCurve(a.x, a.y, b.x, b.y, split);
        benchmark::DoNotOptimize(d.D.data());
    }
    Record(state);
}

// The load rows' files, written on first use.
const QString& LoadFile(int which)
{
    static QTemporaryDir dir;
    static QString paths[3];
    if (paths[which].isEmpty()) {
        const TBenchFile& file = BenchFiles()[which == 0 ? 0 : which == 1 ? 2 : 5];
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        if (!WriteBenchFile(file, path.toStdString()))
            throw std::runtime_error("cannot write the load benchmark's file");
        paths[which] = path;
    }
    return paths[which];
}

void BM_Load_FileLoadRead(benchmark::State& state)
{
    const QString& path = LoadFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::optional<TTableRead> read = ReadLoadable(path, {});
        if (!read)
            state.SkipWithError("not loadable");
        benchmark::DoNotOptimize(read->Table.get());
    }
}

void BM_Load_CompareRun(benchmark::State& state)
{
    const QString& path = LoadFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TCompareRun run;
        QString error;
        if (!run.Load(path, error))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(run.Columns().Vectors.data());
    }
}

// Each row's baseline.
const std::map<std::string, std::string>& Baselines()
{
    static const std::map<std::string, std::string> m{
        {"BM_Compare/AllCores", "BM_Baseline_ReadAllCores"},
        {"BM_Compare/OneCore", "BM_Baseline_ReadOneCore"},
        {"BM_Compare/OneMerge", "BM_Baseline_ReadOneCore"},
        {"BM_Difference/AllCores", "BM_Baseline_ReadWriteAllCores"},
        {"BM_Difference/OneCore", "BM_Baseline_ReadOneCore"},
        {"BM_Baseline_ReadAllCores", "BM_Baseline_ReadOneCore"},
        {"BM_Load_CompareRun/0", "BM_Load_FileLoadRead/0"},
        {"BM_Load_CompareRun/1", "BM_Load_FileLoadRead/1"},
        {"BM_Load_CompareRun/2", "BM_Load_FileLoadRead/2"},
    };
    return m;
}

// Prints the ratios to the baselines from the per-point times reported by the runs above.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            // One run per row, or the median of repetitions.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_ms[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();  // every row is in ms
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, ms] : m_ms) {
            const bool load = name.find("Load") != std::string::npos;
            char time[64];
            if (load)
                std::snprintf(time, sizeof time, "%.1f ms", ms);
            else
                std::snprintf(time, sizeof time, "%.3f ns per union point", ms * 1e6 / UnionPoints());
            const auto base = Baselines().find(name);
            const auto baseMs = base == Baselines().end() ? m_ms.end() : m_ms.find(base->second);
            if (baseMs == m_ms.end())
                std::printf("%-32s %s\n", name.c_str(), time);
            else
                std::printf("%-32s %s, %.2f x %s\n", name.c_str(), time, ms / baseMs->second, base->second.c_str());
        }
    }

private:
    std::map<std::string, double> m_ms;
};

}  // namespace

BENCHMARK(BM_Baseline_ReadOneCore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadWriteAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compare, AllCores, TCompareSplit{})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compare, OneCore, TCompareSplit{1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compare, OneMerge, TCompareSplit{1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Difference, AllCores, TCompareSplit{})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Difference, OneCore, TCompareSplit{1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_FileLoadRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load_CompareRun)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    TBenchMain<QCoreApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    UnionPoints();  // the inputs, made before the first timing
    TRatioReporter reporter;
    bench.Run(&reporter);
    return 0;
}
