#pragma once
// The start and end of the benchmark programs' main(): the platform, the application object,
// Google Benchmark's flags and runs; and the timing of the loaders' floors. Header-only: bench/
// builds one program per source file.

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Made first thing in main(): sets the offscreen platform unless QT_QPA_PLATFORM names another,
// makes the application object (of type App, kept until this object goes) and reads the flags.
// Between it and Run() a program finds its inputs and registers its benchmarks.
template <class App>
class TBenchMain {
public:
    TBenchMain(int& argc, char** argv) : m_platform(UseOffscreen()), m_app(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
        m_flagsKnown = !benchmark::ReportUnrecognizedArguments(argc, argv);
    }
    // False when a flag was not known: it has been reported, and main() returns 1 as
    // BENCHMARK_MAIN() does.
    bool FlagsKnown() const { return m_flagsKnown; }
    // Runs the benchmarks the flags ask for, through reporter when given (else the console's).
    void Run(benchmark::BenchmarkReporter* reporter = nullptr)
    {
        benchmark::RunSpecifiedBenchmarks(reporter);
        benchmark::Shutdown();
    }

private:
    static bool UseOffscreen()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    bool m_platform;  // set before m_app is made
    App m_app;
    bool m_flagsKnown{false};
};

// The whole main() of a program whose benchmarks need nothing before they run; finish frees,
// while the application object still exists, what they built on it.
template <class App>
int BenchMain(int argc, char** argv, const std::function<void()>& finish = {})
{
    TBenchMain<App> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    bench.Run();
    if (finish)
        finish();
    return 0;
}

// Times floor(path, columns), a floor that reads the file at path into one vector per column and
// returns the number of values it read; reports that number as "values".
template <class Floor>
void TimeFloor(benchmark::State& state, const std::string& path, Floor floor)
{
    std::size_t values = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> columns;
        values = floor(path, columns);
        benchmark::DoNotOptimize(columns.data());
    }
    state.counters["values"] = static_cast<double>(values);
}
