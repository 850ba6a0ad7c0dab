// The union-grid difference of two vectors of 10,000,000 points each on different adaptive time
// steps (the same sine, steps varying by a factor of 8, independent seeds), reported per point of
// the union grid (~20 M), against the memory speed of the same data measured in the same run:
//   Baseline/ReadOneCore, Baseline/ReadAllCores: read the four columns (x and y of both) once and
//     sum them, on one core and split by index over every core;
//   Baseline/ReadWriteAllCores: that read, plus writing two new union-sized columns into fresh
//     memory on every core (what DifferenceCurve must produce at least).
// Compare: CompareCurves (ordering check, merge, tolerance); /OneCore on the calling thread only
// (four merges side by side), /OneMerge a single merge on one core (the plain serial walk).
// Difference: DifferenceCurve, which also writes the 2 x 20 M result the difference panel draws.
// The last lines print each row's ns per union point and its ratio to its baseline.
#include "compare/curvediff.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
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
            if (run.run_type == Run::RT_Iteration)
                m_ns[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] = run.GetAdjustedRealTime() * 1e6 / UnionPoints();  // ms -> ns
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, ns] : m_ns) {
            const auto base = Baselines().find(name);
            const auto baseNs = base == Baselines().end() ? m_ns.end() : m_ns.find(base->second);
            if (baseNs == m_ns.end())
                std::printf("%-32s %.3f ns per union point\n", name.c_str(), ns);
            else
                std::printf("%-32s %.3f ns per union point, %.2f x %s\n", name.c_str(), ns, ns / baseNs->second,
                            base->second.c_str());
        }
    }

private:
    std::map<std::string, double> m_ns;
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    UnionPoints();  // the inputs, made before the first timing
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
