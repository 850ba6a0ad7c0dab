// LoadCSVFile against the floor, on the files of bench/benchfiles.h.
//
// The floor is the least any loader must do: read the file in blocks, find the lines and the
// delimiters with memchr and convert every field with std::from_chars into one std::vector<double>
// per column. The load is the window's own: an offscreen TForm1 with its panels and series.
// Compare the two times of a file; the target is load <= 1.5 x floor. Summary is the batch
// command's whole run (load, layout, paint, JSON) and Paint one paint of every panel.
//
// Files: from the folder in ZINTRA_BENCH_DIR (written by gen_benchfiles), else written into a
// temporary folder first. Each benchmark reports the process's peak resident memory so far
// (peak_rss_MiB) and the points it read; run one file's load alone
// (--benchmark_filter=Load/rows1m_vec10.csv) to see that load's own peak.
#include "app/application.h"
#include "app/batch.h"
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/textfile.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The floor: returns the number of values read.
std::size_t FloorLoad(const std::string& path, std::vector<std::vector<double>>& columns)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    columns.clear();
    constexpr std::size_t kBlock = std::size_t{4} << 20;
    std::vector<char> block(kBlock);
    std::size_t kept = 0;  // bytes of an unfinished line at the front of block
    bool header = true;
    char delimiter = 0;
    std::size_t values = 0;
    auto parseLine = [&](const char* p, const char* end) {
        if (header) {
            header = false;
            return;
        }
        if (delimiter == 0)
            delimiter = std::memchr(p, ',', static_cast<std::size_t>(end - p)) ? ',' : ' ';
        std::size_t column = 0;
        while (p < end) {
            if (delimiter == ' ')
                while (p < end && *p == ' ')
                    ++p;
            if (p == end)
                break;
            const char* at = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
            const char* fieldEnd = at ? at : end;
            double value = 0;
            std::from_chars(p, fieldEnd, value);
            if (column == columns.size())
                columns.emplace_back();
            columns[column++].push_back(value);
            ++values;
            p = at ? at + 1 : end;
        }
    };
    for (;;) {
        const std::size_t got = std::fread(block.data() + kept, 1, kBlock - kept, in.get());
        const std::size_t len = kept + got;
        const char* p = block.data();
        const char* end = p + len;
        while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
            parseLine(p, lf);
            p = lf + 1;
        }
        kept = static_cast<std::size_t>(end - p);
        if (got == 0) {
            if (kept)
                parseLine(p, end);
            break;
        }
        if (kept == kBlock)
            throw std::runtime_error("line longer than a block");
        std::memmove(block.data(), p, kept);
    }
    return values;
}

std::string g_folder;

std::string PathOf(const TBenchFile& file) { return g_folder + "/" + file.name; }

void Floor(benchmark::State& state, const TBenchFile* file)
{
    TimeFloor(state, PathOf(*file), FloorLoad);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void Load(benchmark::State& state, const TBenchFile* file)
{
    TForm1 form;
    form.FormCreate({});
    const QString path = QString::fromStdString(PathOf(*file));
    qsizetype points = 0;
    for (auto _ : state) {
        TTextFile text;
        text.Open(path);
        form.LoadCSVFile(text);
        text.Close();
        points = 0;
        for (const TFastLineSeries* series : form.VectorSeries)
            points += series->Count();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// The batch command's whole run: load, layout, one paint of every panel, the JSON summary. The
// per-vector cost of a file of many short vectors shows here, not in the load alone.
void Summary(benchmark::State& state, const TBenchFile* file)
{
    const QStringList arguments{QStringLiteral("--summary"), QString::fromStdString(PathOf(*file))};
    for (auto _ : state) {
        QByteArray out;
        QByteArray err;
        if (RunBatch(arguments, out, err) != 0)
            state.SkipWithError("the batch command failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// One paint of every panel of a loaded file, as the batch command and the window paint it.
void Paint(benchmark::State& state, const TBenchFile* file)
{
    TForm1 form;
    form.FormCreate({});
    form.ClientArea->resize(672, 512);
    TTextFile text;
    text.Open(QString::fromStdString(PathOf(*file)));
    form.LoadCSVFile(text);
    form.FormResize();
    for (auto _ : state) {
        for (TChart* chart : std::as_const(form.Charts)) {
            QImage image(chart->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            chart->Draw(painter, QRect(QPoint(0, 0), chart->size()));
        }
    }
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<TApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;

    std::unique_ptr<QTemporaryDir> temporary;
    g_folder = qEnvironmentVariable("ZINTRA_BENCH_DIR").toStdString();
    bool complete = !g_folder.empty();
    for (const TBenchFile& file : BenchFiles())
        complete = complete && QFileInfo::exists(QString::fromStdString(PathOf(file)));
    if (!complete) {
        temporary = std::make_unique<QTemporaryDir>();
        g_folder = temporary->path().toStdString();
        std::fprintf(stderr, "writing the benchmark files into %s\n", g_folder.c_str());
        for (const TBenchFile& file : BenchFiles())
            if (!WriteBenchFile(file, PathOf(file))) {
                std::fprintf(stderr, "cannot write %s\n", PathOf(file).c_str());
                return 1;
            }
    }

    for (const TBenchFile& file : BenchFiles()) {
        benchmark::RegisterBenchmark((std::string("Floor/") + file.name).c_str(), Floor, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("Load/") + file.name).c_str(), Load, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("Summary/") + file.name).c_str(), Summary, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("Paint/") + file.name).c_str(), Paint, &file)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    bench.Run();
    return 0;
}
