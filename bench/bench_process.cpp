// The whole `zintra-export --summary FILE` process against the parallel floor, in one run.
//
// Process/FILE starts the real program and waits for it: start-up, the load, the panels and
// series, the layout, the paint, the JSON and the exit (freeing the columns included). The
// parallel floor is the single-thread floor's work on every core: the file read in 4 MiB blocks
// cut at their last line end, one block per core parsed at once (memchr for lines and commas,
// std::from_chars for every field), the blocks' values appended to the final columns in file
// order. The ratios wanted: rows10m_vec10 (1.8 GB) <= 1.5 x floor, rows1m_vec10 <= 2 x,
// rows5k_vec2k (2,000 vectors of 5,000 rows) <= 2 x; rows2k_vec5k is the transposed shape.
//
// Each figure is repeated (other programs share the machine); the minimum is the one to quote.
// Files go into a temporary folder, removed at the end (ZINTRA_BENCH_DIR: that folder instead,
// kept); ZINTRA_BENCH_HUGE=0 leaves out the 1.8 GB file. ZINTRA_BENCH_BASELINE=PROGRAM also times
// another build's zintra-export (Baseline/FILE) in the same run, for a before/after figure.
#include "bench/benchfiles.h"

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
QString g_baseline;

std::string PathOf(const TBenchFile& file) { return g_folder + "/" + file.name; }

struct TFloorChunk {
    std::vector<char> bytes;
    std::vector<std::vector<double>> columns;
};

void ParseFloorChunk(TFloorChunk& chunk, std::size_t width)
{
    chunk.columns.assign(width, {});
    const char* p = chunk.bytes.data();
    const char* const end = p + chunk.bytes.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            eol = end;
        std::size_t c = 0;
        while (p < eol && c < width) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(eol - p)));
            const char* fieldEnd = comma ? comma : eol;
            double value = 0;
            std::from_chars(p, fieldEnd, value);
            chunk.columns[c++].push_back(value);
            p = comma ? comma + 1 : eol;
        }
        p = eol + 1;
    }
}

std::size_t ParallelFloor(const std::string& path, std::vector<std::vector<double>>& columns)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    constexpr std::size_t kBlock = std::size_t{4} << 20;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<TFloorChunk> chunks(threads);
    std::vector<char> carry;
    std::string header;
    for (int ch = std::fgetc(in.get()); ch != EOF && ch != '\n'; ch = std::fgetc(in.get()))
        header.push_back(static_cast<char>(ch));
    const std::size_t width = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    columns.assign(width, {});
    bool more = true;
    while (more) {
        std::size_t used = 0;
        for (; used < threads && more; ++used) {
            std::vector<char>& bytes = chunks[used].bytes;
            bytes = std::move(carry);
            carry.clear();
            const std::size_t at = bytes.size();
            bytes.resize(at + kBlock);
            const std::size_t got = std::fread(bytes.data() + at, 1, kBlock, in.get());
            bytes.resize(at + got);
            more = got == kBlock;
            if (more) {
                const auto last = std::find(bytes.rbegin(), bytes.rend(), '\n');
                const std::size_t keep = static_cast<std::size_t>(last - bytes.rbegin());
                carry.assign(bytes.end() - static_cast<std::ptrdiff_t>(keep), bytes.end());
                bytes.resize(bytes.size() - keep);
            }
        }
        {
            std::vector<std::jthread> workers;
            for (std::size_t c = 1; c < used; ++c)
                workers.emplace_back([&chunks, c, width] { ParseFloorChunk(chunks[c], width); });
            ParseFloorChunk(chunks[0], width);
        }
        for (std::size_t c = 0; c < used; ++c)
            for (std::size_t k = 0; k < width; ++k)
                columns[k].insert(columns[k].end(), chunks[c].columns[k].begin(), chunks[c].columns[k].end());
    }
    std::size_t values = 0;
    for (const auto& column : columns)
        values += column.size();
    return values;
}

void Floor(benchmark::State& state, const TBenchFile* file)
{
    std::size_t values = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> columns;
        values = ParallelFloor(PathOf(*file), columns);
        benchmark::DoNotOptimize(columns.data());
    }
    state.counters["values"] = static_cast<double>(values);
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_export = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zintra-export"));
    g_baseline = qEnvironmentVariable("ZINTRA_BENCH_BASELINE");

    std::vector<TBenchFile> files = {
        {"rows1m_vec10.csv", 1'000'000, 10, false},
        {"rows5k_vec2k.csv", 5'000, 2'000, false},
        {"rows2k_vec5k.csv", 2'000, 5'000, false},
    };
    if (qEnvironmentVariable("ZINTRA_BENCH_HUGE") != QLatin1String("0"))
        files.push_back({"rows10m_vec10.csv", 10'000'000, 10, false});
    std::unique_ptr<QTemporaryDir> temporary;
    g_folder = qEnvironmentVariable("ZINTRA_BENCH_DIR").toStdString();
    if (g_folder.empty()) {
        temporary = std::make_unique<QTemporaryDir>();
        g_folder = temporary->path().toStdString();
    }
    for (const TBenchFile& file : files)
        if (!QFile::exists(QString::fromStdString(PathOf(file))) && !WriteBenchFile(file, PathOf(file))) {
            std::fprintf(stderr, "cannot write %s\n", PathOf(file).c_str());
            return 1;
        }
    for (const TBenchFile& file : files) {
        // Floor and process side by side, so both see the same machine load.
        using TRun = void (*)(benchmark::State&, const TBenchFile*);
        std::vector<std::pair<const char*, TRun>> runs{{"ParallelFloor/", Floor}, {"Process/", Process}};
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (temporary)
        for (const TBenchFile& file : files)
            QFile::remove(QString::fromStdString(PathOf(file)));
    return 0;
}
