// Numbers per second of the number text rule against std::to_chars' shortest form, on the same
// values in the same run: plot coordinates (P 5), tick labels (P 3) and read-out values (P 6)
// over many magnitudes.
#include "data/numbertext.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

namespace {

const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(20261220);
        std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
        std::uniform_int_distribution<int> exponent(-12, 12);
        std::vector<double> v(1 << 16);
        for (double& x : v)
            x = mantissa(random) * std::pow(10.0, exponent(random));
        return v;
    }();
    return values;
}

void BM_NumberTextTo(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    const int precision = static_cast<int>(state.range(0));
    const int exponentDigits = static_cast<int>(state.range(1));
    char buffer[kNumberTextMax];
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t n = NumberTextTo(buffer, values[i], precision, exponentDigits);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberTextTo)->Args({3, 2})->Args({5, 2})->Args({6, 6});

void BM_ToCharsShortest(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    char buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::DoNotOptimize(buffer);
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToCharsShortest);

// The 18-digit route alone, to show what the shortcut through the shortest form saves.
void BM_NumberTextToDirect(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    char buffer[kNumberTextMax];
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t n = NumberTextToDirect(buffer, values[i], 5, 2);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberTextToDirect);

}  // namespace

BENCHMARK_MAIN();
