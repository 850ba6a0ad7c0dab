// Spectra. Analyse/1M: 1,048,576 uniform points (a tone with harmonics and noise) to the
// spectrum and every metric, Hann window. Resample/10M: 10,000,000 points on adaptive steps
// (0.6 to 1.4 times the mean) onto 2^23 uniform points by cubic Hermite with the error estimate,
// on the task pool's threads.
#include "bench/benchmain.h"
#include "spectrum/spectrum.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

void Analyse1M(benchmark::State& state)
{
    const std::size_t n = 1 << 20;
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 1e-5);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * kPi * 1001.3 * static_cast<double>(i) / static_cast<double>(n);
        y[i] = std::sin(w) + 1e-4 * std::sin(2 * w) + 1e-5 * std::sin(3 * w) + noise(random);
    }
    spectrum::TSpectrumOptions options;
    for (auto _ : state) {
        const spectrum::TSpectrumResult r = spectrum::Analyse(y, static_cast<double>(n), options);
        benchmark::DoNotOptimize(r.Enob);
    }
}

void Resample10M(benchmark::State& state)
{
    const std::size_t n = 10'000'000;
    std::mt19937 random(2);
    std::uniform_real_distribution<double> spread(0.6, 1.4);
    std::vector<double> x(n), y(n);
    x[0] = 0.0;
    for (std::size_t i = 1; i < n; ++i)
        x[i] = x[i - 1] + 1e-9 * spread(random);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = std::sin(2 * kPi * 1e5 * x[i]);
    for (auto _ : state) {
        const spectrum::TResampled r = spectrum::Resample(x.data(), y.data(), n, 0.0, x[n - 1], 1 << 23, false);
        benchmark::DoNotOptimize(r.ErrorRms);
    }
}

}  // namespace

BENCHMARK(Analyse1M)->Name("Analyse/1M")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Resample10M)->Name("Resample/10M")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    TBenchMain<QCoreApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    bench.Run();
    return 0;
}
