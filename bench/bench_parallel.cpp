// The load on every core against the parallel floor, in one run.
//
// The parallel floor (bench/parallelfloor.h) gives each core its own byte range of the file,
// read with pread and parsed with std::from_chars straight into the final columns; PageCache/FILE
// reads the same ranges on every core and parses nothing. Process/FILE is the whole
// `zintra-export --summary FILE` process (start-up, load, layout, paint, JSON); Load/FILE the
// window's load alone. The ratios wanted:
// Process/rows10m_vec10 <= 1.2 x floor, Process/rows1m_vec10 <= 1.5 x, Process/rows2k_vec5k <= 2 x.
// Before the timings the floor's columns are checked bit for bit against the loader's.
//
// Files are written into a temporary folder (ZINTRA_BENCH_DIR: that folder instead) and removed
// at the end; the 1.8 GB file of 10,000,000 rows only with ZINTRA_BENCH_HUGE=1.
#include "app/application.h"
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "bench/benchfolder.h"
#include "bench/benchmain.h"
#include "bench/floorcheck.h"
#include "bench/parallelfloor.h"
#include "data/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string g_folder;
QString g_export;

std::string PathOf(const TBenchFile& file) { return g_folder + "/" + file.name; }

void Floor(benchmark::State& state, const TBenchFile* file) { TimeParallelFloor(state, PathOf(*file)); }
void PageCache(benchmark::State& state, const TBenchFile* file) { TimePageCacheRead(state, PathOf(*file)); }

void Load(benchmark::State& state, const TBenchFile* file)
{
    TForm1 form;
    form.FormCreate({});
    const QString path = QString::fromStdString(PathOf(*file));
    for (auto _ : state) {
        TTextFile text;
        text.Open(path);
        form.LoadCSVFile(text);
        benchmark::DoNotOptimize(form.Table());
    }
}

void Process(benchmark::State& state, const TBenchFile* file)
{
    const QStringList arguments{QStringLiteral("--summary"), QString::fromStdString(PathOf(*file))};
    for (auto _ : state) {
        QProcess process;
        process.start(g_export, arguments);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("zintra-export failed");
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<TApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    g_export = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zintra-export"));

    std::vector<TBenchFile> files = {
        {"rows1m_vec10.csv", 1'000'000, 10, false},
        {"rows2k_vec5k.csv", 2'000, 5'000, false},
    };
    if (qEnvironmentVariable("ZINTRA_BENCH_HUGE") == QLatin1String("1"))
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
        // Their rates are of the wall clock: the main thread's CPU time is one core's share.
        benchmark::RegisterBenchmark((std::string("PageCache/") + file.name).c_str(), PageCache, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("ParallelFloor/") + file.name).c_str(), Floor, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("Load/") + file.name).c_str(), Load, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("Process/") + file.name).c_str(), Process, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    bench.Run();
    if (!temporary)
        return 0;
    for (const TBenchFile& file : files)
        QFile::remove(QString::fromStdString(PathOf(file)));
    return 0;
}
