// The load on every core against the parallel floor, in one run.
//
// The parallel floor is the single-thread floor's work spread over all cores: the file read in
// blocks, each block cut at its last line end, up to one block per core parsed at once (memchr
// for lines and commas, std::from_chars for every field), the blocks' values appended to the
// final columns in file order. Process/FILE is the whole `zintra-export --summary FILE` process
// (start-up, load, layout, paint, JSON); Load/FILE the window's load alone. The ratios wanted:
// Process/rows10m_vec10 <= 1.5 x floor, Process/rows1m_vec10 <= 2 x, Process/rows2k_vec5k <= 2 x.
//
// Files are written into a temporary folder (ZINTRA_BENCH_DIR: that folder instead) and removed
// at the end; the 1.8 GB file of 10,000,000 rows only with ZINTRA_BENCH_HUGE=1.
#include "app/application.h"
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"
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
    // The header: its field count fixes the columns.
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
    TimeFloor(state, PathOf(*file), ParallelFloor);
}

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
        benchmark::RegisterBenchmark((std::string("ParallelFloor/") + file.name).c_str(), Floor, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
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
