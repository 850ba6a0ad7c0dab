// The whole `zintra-export --summary FILE` process against the floor on every core, in one run.
//
// Process/FILE starts the real program and waits for it: start-up, the load, the panels and
// series, the layout, the paint, the JSON and the exit (freeing the columns included). The
// floor (bench/parallelfloor.h) gives each core its own byte range of the mapped file, parsed
// with std::from_chars straight into the final columns; PageCache/FILE is the same
// ranges read on every core with nothing parsed, the rate the page cache delivers bytes at.
// Before the timings the floor's columns are checked bit for bit against the loader's. The
// ratios wanted: rows10m_vec10 (1.8 GB) <= 1.2 x floor, rows1m_vec10 <= 1.5 x; rows5k_vec2k
// (2,000 vectors of 5,000 rows), rows2k_vec5k (the transposed shape) and rows500_vec20k show the
// cost of width (<= 2 x floor). Read/FILE is the loader alone, in this process.
// bench/fread.sh times data.table's fread on the same files, when R has it.
//
// Each figure is repeated 5 times (other programs share the machine); quote the median.
// Files go into a temporary folder, removed at the end (ZINTRA_BENCH_DIR: that folder instead,
// kept); ZINTRA_BENCH_HUGE=0 leaves out the 1.8 GB file. ZINTRA_BENCH_BASELINE=PROGRAM also times
// another build's zintra-export (Baseline/FILE) in the same run, for a before/after figure.
#include "bench/benchfiles.h"
#include "bench/benchfolder.h"
#include "bench/benchmain.h"
#include "bench/floorcheck.h"
#include "bench/parallelfloor.h"
#include "data/readtable.h"
#include "data/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string g_folder;
QString g_export;
QString g_baseline;

std::string PathOf(const TBenchFile& file) { return g_folder + "/" + file.name; }

void Floor(benchmark::State& state, const TBenchFile* file) { TimeParallelFloor(state, PathOf(*file)); }
void PageCache(benchmark::State& state, const TBenchFile* file) { TimePageCacheRead(state, PathOf(*file)); }

// The loader alone, in this process: what the process costs beyond it is start-up, panels,
// paint and exit.
void Read(benchmark::State& state, const TBenchFile* file)
{
    const QString path = QString::fromStdString(PathOf(*file));
    for (auto _ : state) {
        TTextFile text;
        text.Open(path);
        TTableRead read = ReadDataTable(text);
        if (read.Error)
            state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(read.Table.get());
        state.PauseTiming();
        read = {};
        state.ResumeTiming();
    }
}

void RunProgram(benchmark::State& state, const QString& program, const TBenchFile* file)
{
    const QStringList arguments{QStringLiteral("--summary"), QString::fromStdString(PathOf(*file))};
    for (auto _ : state) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            state.SkipWithError("zintra-export failed");
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
}

void Process(benchmark::State& state, const TBenchFile* file) { RunProgram(state, g_export, file); }
void Baseline(benchmark::State& state, const TBenchFile* file) { RunProgram(state, g_baseline, file); }

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<QCoreApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    g_export = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zintra-export"));
    g_baseline = qEnvironmentVariable("ZINTRA_BENCH_BASELINE");

    std::vector<TBenchFile> files = {
        {"rows1m_vec10.csv", 1'000'000, 10, false},
        {"rows5k_vec2k.csv", 5'000, 2'000, false},
        {"rows2k_vec5k.csv", 2'000, 5'000, false},
        {"rows500_vec20k.csv", 500, 20'000, false},
    };
    if (qEnvironmentVariable("ZINTRA_BENCH_HUGE") != QLatin1String("0"))
        files.push_back({"rows10m_vec10.csv", 10'000'000, 10, false});
    std::unique_ptr<QTemporaryDir> temporary;
    g_folder = BenchFolderWith(files, temporary);
    if (g_folder.empty())
        return 1;
    for (const TBenchFile& file : files) {
        if (const std::string differs = FloorDiffersFromLoader(PathOf(file)); !differs.empty()) {
            std::fprintf(stderr, "the floor does not read %s as the loader does: %s\n", file.name, differs.c_str());
            return 1;
        }
    }
    for (const TBenchFile& file : files) {
        // Floor and process side by side, so both see the same machine load.
        using TRun = void (*)(benchmark::State&, const TBenchFile*);
        std::vector<std::pair<const char*, TRun>> runs{
            {"PageCache/", PageCache}, {"ParallelFloor/", Floor}, {"Read/", Read}, {"Process/", Process}};
        if (!g_baseline.isEmpty())
            runs.emplace_back("Baseline/", Baseline);
        for (const auto& [prefix, run] : runs)
            benchmark::RegisterBenchmark((std::string(prefix) + file.name).c_str(), run, &file)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->Repetitions(5)
                ->ComputeStatistics("min", Minimum)
                ->DisplayAggregatesOnly(true)
                ->UseRealTime();
    }
    bench.Run();
    if (temporary)
        for (const TBenchFile& file : files)
            QFile::remove(QString::fromStdString(PathOf(file)));
    return 0;
}
