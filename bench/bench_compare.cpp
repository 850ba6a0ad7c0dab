// The union-grid difference of two vectors of 10,000,000 points each on different adaptive time
// steps (the same sine, steps varying by a factor of 8, independent seeds), reported per point of
// the union grid (~20 M). Baseline/ReadFourColumns reads the same four columns once and sums them:
// the memory speed of the data; the last line prints the ratio.
// Compare: CompareCurves (ordering check, merge, tolerance). Difference: DifferenceCurve, which
// also writes the 2 x 20 M result the difference panel draws.
#include "compare/curvediff.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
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


void Record(benchmark::State& state, double points)
{
    state.counters["ns/point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(points) * state.iterations());
}

double UnionPoints()
{
    static const double n = static_cast<double>(
        CompareCurves(First().x, First().y, Other().x, Other().y, {}).Points);
    return n;
}

void BM_Baseline_ReadFourColumns(benchmark::State& state)
{
    const TRun& a = First();
    const TRun& b = Other();
    for (auto _ : state) {
        double s = 0.0;
        for (std::size_t i = 0; i < kPoints; ++i)
            s += a.x[i] + a.y[i] + b.x[i] + b.y[i];
        benchmark::DoNotOptimize(s);
    }
    Record(state, UnionPoints());
}

void BM_Compare(benchmark::State& state)
{
    const TRun& a = First();
    const TRun& b = Other();
    for (auto _ : state) {
        const TCurveComparison r = CompareCurves(a.x, a.y, b.x, b.y, {0.0, 1e-3});
        benchmark::DoNotOptimize(r.MaxAbsDiff);
    }
    Record(state, UnionPoints());
}

void BM_Difference(benchmark::State& state)
{
    const TRun& a = First();
    const TRun& b = Other();
    for (auto _ : state) {
        TDifferenceCurve d = DifferenceCurve(a.x, a.y, b.x, b.y);
        benchmark::DoNotOptimize(d.D.data());
    }
    Record(state, UnionPoints());
}

// Prints the ratios to the baseline from the per-point times reported by the runs above.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_ns[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e6 / UnionPoints();  // ms -> ns
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double base = 0.0;
        for (const auto& [name, ns] : m_ns)
            if (name.find("Baseline") != std::string::npos)
                base = ns;
        for (const auto& [name, ns] : m_ns)
            std::printf("%-40s %.3f ns per union point, %.2f x the baseline\n", name.c_str(), ns,
                        base > 0 ? ns / base : 0.0);
    }

private:
    std::map<std::string, double> m_ns;
};

}  // namespace

BENCHMARK(BM_Baseline_ReadFourColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
