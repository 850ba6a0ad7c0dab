// A wide file: 100,000 vectors of 1,000 rows (1.7 GB of text), made in a temporary folder and
// removed at the end (ZINTRA_BENCH_DIR: that folder instead, kept).
//
// Process/ runs `zintra-export --summary FILE`: start-up, the load, the panels and series, the
// layout, the first paint, the JSON and the exit. ParallelFloor/ is the floor of
// bench/parallelfloor.h (every core parses its own byte range straight into the columns), run
// beside it so both see the same machine load; wanted Process <= 1.5 x ParallelFloor. The
// process's peak resident memory ("peak MiB") stands against the budget of the doubles, 100
// bytes a name and 64 MiB ("budget MiB"). Quote the medians; other programs share the machine.
#include "bench/benchfiles.h"
#include "bench/benchfolder.h"
#include "bench/benchmain.h"
#include "bench/floorcheck.h"
#include "bench/parallelfloor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const TBenchFile WideFile{"rows1k_vec100k.csv", 1'000, 100'000, false};
std::string g_path;
QString g_export;

void Floor(benchmark::State& state) { TimeParallelFloor(state, g_path); }

void Process(benchmark::State& state)
{
    const QStringList arguments{QStringLiteral("--summary"), QString::fromStdString(g_path)};
    for (auto _ : state) {
        QProcess process;
        process.start(g_export, arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            state.SkipWithError("zintra-export failed");
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    // The largest resident set of the children waited for: only this program is run here.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Every column (the X column too) as doubles, 100 bytes a name, 64 MiB.
    const double columns = WideFile.vectors + 1.0;
    state.counters["budget MiB"] = (columns * WideFile.rows * 8.0 + columns * 100.0) / (1024.0 * 1024.0) + 64.0;
}

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<QCoreApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    g_export = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zintra-export"));
    const std::vector<TBenchFile> files{WideFile};
    std::unique_ptr<QTemporaryDir> temporary;
    const std::string folder = BenchFolderWith(files, temporary);
    if (folder.empty())
        return 1;
    g_path = folder + "/" + WideFile.name;
    if (const std::string differs = FloorDiffersFromLoader(g_path); !differs.empty()) {
        std::fprintf(stderr, "the floor does not read %s as the loader does: %s\n", WideFile.name, differs.c_str());
        return 1;
    }
    for (const auto& [name, run] : {std::pair{"ParallelFloor/", &Floor}, std::pair{"Process/", &Process}})
        benchmark::RegisterBenchmark((std::string(name) + WideFile.name).c_str(), run)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true)
            ->UseRealTime();
    bench.Run();
    if (temporary)
        QFile::remove(QString::fromStdString(g_path));
    return 0;
}
