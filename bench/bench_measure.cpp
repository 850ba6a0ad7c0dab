// Window measurements of one vector of 100,000,000 points on uneven time steps.
//
// Stats/*: min, max, integral, mean and rms of a window from the per-block sums (must stay
// within 1 ms for any window). Direct/*: the same values by one pass over the window, the
// baseline; the last lines print the ratio. Crossings: the crossing-based values (rise, fall,
// period) over windows of a sine, which crosses its levels in nearly every block, reported per
// point of the window: on the 1 kHz sine most blocks lie on one side of every level and are
// passed whole; CrossingsDense is a 1 MHz sine of 10 M points (a period every ~900 points), where
// every block is walked point by point. Build: the block sums, once per vector, per point (one
// thread, x checked; BuildAllCores as the table's builder thread makes them).
// TableMove: one move of a cursor over 10 vectors of 10,000,000 points, as the measurement
// table recomputes every row (everything, crossing values included) for the new window.
#include "bench/benchmain.h"
#include "measure/measure.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TColumns {
    TColumnView x, y;
    std::unique_ptr<TMeasureColumn> column;
};

// A sine of the given frequency (1 kHz: about 110 periods over the 100 M points) plus a small
// ripple, on steps that vary by a factor of 8.
TColumns Make(std::size_t n, unsigned seed, double frequency = 1e3)
{
    TColumns c;
    std::vector<double> xs(n), ys(n);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(0.25e-9, 2e-9);
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        t += step(random);
        xs[i] = t;
        ys[i] = 1.0 + std::sin(2.0 * 3.14159265358979 * frequency * t) + 1e-3 * static_cast<double>(i % 7);
    }
    c.x = TColumnView(MakeValueBuffer(std::move(xs)));
    c.y = TColumnView(MakeValueBuffer(std::move(ys)));
    c.column = std::make_unique<TMeasureColumn>(c.x.Buffer(), c.y.Buffer(), n);
    return c;
}

TColumns& Big()
{
    static TColumns c = Make(100'000'000, 1);
    return c;
}

// Windows as fractions of the X range: the whole range, half, a hundredth, ends off the block
// grid everywhere.
struct TWindow {
    const char* name;
    double from, to;
};
const TWindow kWindows[] = {{"All", 0.0, 1.0}, {"Half", 0.2137, 0.7137}, {"Percent", 0.4011, 0.4111}};

void Window(const TColumns& c, int index, double& a, double& b)
{
    const double first = c.x.front(), last = c.x.back();
    a = first + (last - first) * kWindows[index].from;
    b = first + (last - first) * kWindows[index].to;
}

// Time per point, shown in seconds with a prefix (ns, ps).
void PerPoint(benchmark::State& state, double points)
{
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Stats(benchmark::State& state)
{
    TColumns& c = Big();
    double a, b;
    Window(c, static_cast<int>(state.range(0)), a, b);
    for (auto _ : state) {
        TMeasureWindowStats s = c.column->Stats(a, b);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(kWindows[state.range(0)].name);
}

void Direct(benchmark::State& state)
{
    TColumns& c = Big();
    double a, b;
    Window(c, static_cast<int>(state.range(0)), a, b);
    for (auto _ : state) {
        TMeasureWindowStats s = MeasureStatsDirect(c.x.data(), c.y.data(), c.x.size(), a, b);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(kWindows[state.range(0)].name);
}

void Crossings(benchmark::State& state)
{
    TColumns& c = Big();
    double a, b;
    Window(c, static_cast<int>(state.range(0)), a, b);
    const auto lo = std::lower_bound(c.x.begin(), c.x.end(), a);
    const auto hi = std::upper_bound(c.x.begin(), c.x.end(), b);
    for (auto _ : state) {
        TMeasurements m = c.column->Measure(a, b);
        benchmark::DoNotOptimize(m);
    }
    state.SetLabel(kWindows[state.range(0)].name);
    PerPoint(state, static_cast<double>(hi - lo));
}

void CrossingsDense(benchmark::State& state)
{
    static TColumns c = Make(10'000'000, 2, 1e6);
    for (auto _ : state) {
        TMeasurements m = c.column->Measure(c.x.front(), c.x.back());
        benchmark::DoNotOptimize(m);
    }
    PerPoint(state, static_cast<double>(c.x.size()));
}

void Build(benchmark::State& state)
{
    TColumns& c = Big();
    for (auto _ : state) {
        TMeasureColumn column(c.x.Buffer(), c.y.Buffer(), c.x.size());
        benchmark::DoNotOptimize(column);
    }
    PerPoint(state, static_cast<double>(c.x.size()));
}

// The same sums as the builder thread makes them: x known ascending, blocks on every core.
void BuildAllCores(benchmark::State& state)
{
    TColumns& c = Big();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        auto column = TMeasureColumn::Build(c.x, c.y, true, threads, nullptr);
        benchmark::DoNotOptimize(column);
    }
    state.SetLabel(std::to_string(threads) + " threads");
    PerPoint(state, static_cast<double>(c.x.size()));
}

void TableMove(benchmark::State& state)
{
    static std::vector<TColumns> vectors = [] {
        std::vector<TColumns> v;
        for (unsigned i = 0; i < 10; ++i)
            v.push_back(Make(10'000'000, 100 + i));
        return v;
    }();
    const double first = vectors[0].x.front(), last = vectors[0].x.back();
    const double a = first + (last - first) * 0.1;
    int move = 0;
    for (auto _ : state) {
        // The cursor B moves by a pixel's worth of a 1000-pixel view at each step.
        const double b = first + (last - first) * (0.5 + 0.001 * (move++ % 400));
        for (const TColumns& c : vectors) {
            TMeasurements m = c.column->Measure(a, b);
            benchmark::DoNotOptimize(m);
        }
    }
}

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.report_big_o && !run.report_rms && run.aggregate_name.empty())
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto serial = m_times.find("Build/iterations:2"), cores = m_times.find("BuildAllCores/iterations:3");
        if (serial != m_times.end() && cores != m_times.end())
            std::printf("block sums of 100 M points: one thread %.1f ms, every core %.1f ms: %.1f x faster\n",
                        serial->second, cores->second, serial->second / cores->second);
        for (int w = 0; w < 3; ++w) {
            const std::string suffix = "/" + std::to_string(w);
            const auto s = m_times.find("Stats" + suffix), d = m_times.find("Direct" + suffix);
            if (s != m_times.end() && d != m_times.end())
                std::printf("%s window of 100 M points: block sums %.1f us, direct pass %.1f us: %.0f x faster\n",
                            kWindows[w].name, s->second, d->second, d->second / s->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

BENCHMARK(Stats)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Crossings)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossingsDense)->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BuildAllCores)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TableMove)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    TBenchMain<QCoreApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    TRatioReporter reporter;
    bench.Run(&reporter);
    return 0;
}
