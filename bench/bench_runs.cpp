// Sets of runs: their load against the same bytes as one plain plot, and statistics over runs.
//   - BM_LoadAppendedRuns: 100 runs of 20,000 points (time and two vectors, on grids of their
//     own), one binary plot per run as ngspice appends them, read as a run set;
//     BM_LoadRunsAsFiles: the same runs as 100 files, read as one set;
//     BM_LoadOnePlotOfTheSameBytes: the same 2,000,000 points as one plot, read as a plain file;
//     BM_WindowLoadOfAppendedRuns, BM_WindowLoadOfSteppedRuns: the runs as the window reads them
//     (the table shown and the run set, runs/rawruns.h), appended and as one stepped plot.
//   - BM_StatisticsOverRuns/N: one measurement's statistics (mean, sd, min, max, 5/50/95 %,
//     yield) over N runs; BM_TwentyMeasurementsOverRuns: 20 measurements of 10,000 runs at once.
//   - BM_MeasureRuns: every measurement of one vector over 1,000 runs of 10,000 points, the
//     runs on the task pool, as zintra-export --measure --stats does, and then their statistics.
// Files are written into ZINTRA_BENCH_DIR when set, else into a temporary folder; the size of
// the runs as ZINTRA_BENCH_RUNS says (below).
#include "benchmain.h"

#include "columns/valuebuffer.h"
#include "data/spiceraw.h"
#include "measure/measure.h"
#include "runs/rawruns.h"
#include "runs/runset.h"
#include "runs/runstats.h"
#include "tasks/taskpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// ZINTRA_BENCH_RUNS=RUNSxPOINTS (such as 1000x100000, 2.4 GB a file) sets the size of the
// load benchmarks' runs; 100 runs of 20,000 points when unset.
qint64 SizeFromEnvironment(int part, qint64 otherwise)
{
    const QList<QByteArray> parts = qgetenv("ZINTRA_BENCH_RUNS").split('x');
    bool ok = false;
    const qint64 value = parts.size() == 2 ? parts[part].toLongLong(&ok) : 0;
    return ok && value > 0 ? value : otherwise;
}
const int kRuns = static_cast<int>(SizeFromEnvironment(0, 100));
const qint64 kRunPoints = SizeFromEnvironment(1, 20'000);

QByteArray Header(qint64 points)
{
    return "Title: bench runs\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n"
           "No. Points: " + QByteArray::number(points) + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\n"
           "\t2\tv(in)\tvoltage\nBinary:\n";
}

// Run r's point p: a time step of its own (an adaptive grid), and a settling response.
void Point(int r, qint64 p, double (&values)[3])
{
    const double step = 1e-9 * (1.0 + 0.01 * r);
    values[0] = static_cast<double>(p) * step;
    values[1] = 1.0 - std::exp(-values[0] / (2e-6 * (1.0 + 0.003 * r)));
    values[2] = 1.0;
}

void Append(std::vector<char>& block, const double (&values)[3])
{
    const char* bytes = reinterpret_cast<const char*>(values);
    block.insert(block.end(), bytes, bytes + sizeof values);
}

void WriteFiles(const QString& runs, const QString& plain)
{
    QFile a(runs);
    QFile b(plain);
    if (!a.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark's files");
    b.write(Header(kRuns * kRunPoints));
    std::vector<char> block;
    double values[3];
    for (int r = 0; r < kRuns; ++r) {
        a.write(Header(kRunPoints));
        block.clear();
        for (qint64 p = 0; p < kRunPoints; ++p) {
            Point(r, p, values);
            Append(block, values);
        }
        a.write(block.data(), static_cast<qint64>(block.size()));
        // One plain plot of the same values needs an ascending scale: the runs one after another.
        for (qint64 p = 0; p < kRunPoints; ++p)
            reinterpret_cast<double*>(block.data())[p * 3] += static_cast<double>(r);
        b.write(block.data(), static_cast<qint64>(block.size()));
    }
}

struct TFiles {
    std::unique_ptr<QTemporaryDir> temporary;
    QString runs, plain;
    QStringList each;  // the runs as a file each
    QString stepped;   // the runs one after another in one plot flagged stepped
};

const TFiles& Files()
{
    static const TFiles files = [] {
        TFiles f;
        QString folder = qEnvironmentVariable("ZINTRA_BENCH_DIR");
        if (folder.isEmpty()) {
            f.temporary = std::make_unique<QTemporaryDir>();
            folder = f.temporary->path();
        }
        QDir().mkpath(folder);
        f.runs = folder + QStringLiteral("/bench_appended_runs.raw");
        f.plain = folder + QStringLiteral("/bench_runs_as_one_plot.raw");
        if (!QFile::exists(f.runs) || !QFile::exists(f.plain))
            WriteFiles(f.runs, f.plain);
        // The appended file cut at its headers into one file per run, and its runs' data under
        // one stepped header.
        QFile all(f.runs);
        all.open(QIODevice::ReadOnly);
        const QByteArray bytes = all.readAll();
        f.stepped = folder + QStringLiteral("/bench_stepped_runs.raw");
        QFile stepped(f.stepped);
        stepped.open(QIODevice::WriteOnly);
        stepped.write(Header(kRuns * kRunPoints).replace("Flags: real", "Flags: real stepped"));
        for (qsizetype at = 0, r = 0; at >= 0; ++r) {
            const qsizetype next = bytes.indexOf("Title: bench runs", at + 1);
            const QByteArray run = bytes.mid(at, next < 0 ? -1 : next - at);
            const QString path = folder + QStringLiteral("/bench_run_%1.raw").arg(r);
            QFile one(path);
            if (one.open(QIODevice::WriteOnly))
                one.write(run);
            f.each << path;
            stepped.write(run.mid(run.indexOf("Binary:\n") + 8));
            at = next;
        }
        return f;
    }();
    return files;
}

void BM_LoadAppendedRuns(benchmark::State& state)
{
    for (auto _ : state) {
        const TRunSet set = LoadRunFile(Files().runs);
        if (set.Runs.size() != static_cast<std::size_t>(kRuns) || !set.Errors.empty()) {
            state.SkipWithError("the runs did not load whole");
            return;
        }
        benchmark::DoNotOptimize(set.Runs.back().Table->Columns.back()->back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(Files().runs).size());
}

void BM_WindowLoadOfAppendedRuns(benchmark::State& state)
{
    for (auto _ : state) {
        const TRawRunsRead read = ReadSpiceRawWithRuns(Files().runs, -1, {});
        if (!read.Runs || read.Runs->Runs.size() != static_cast<std::size_t>(kRuns) || read.Read.Error) {
            state.SkipWithError("the runs did not load whole");
            return;
        }
        benchmark::DoNotOptimize(read.Read.Table->Columns.back()->back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(Files().runs).size());
}

void BM_WindowLoadOfSteppedRuns(benchmark::State& state)
{
    for (auto _ : state) {
        const TRawRunsRead read = ReadSpiceRawWithRuns(Files().stepped, -1, {});
        if (!read.Runs || read.Runs->Runs.size() != static_cast<std::size_t>(kRuns) || read.Read.Error) {
            state.SkipWithError("the runs did not load whole");
            return;
        }
        benchmark::DoNotOptimize(read.Read.Table->Columns.back()->back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(Files().stepped).size());
}

void BM_LoadRunsAsFiles(benchmark::State& state)
{
    for (auto _ : state) {
        const TRunSet set = LoadRunFiles(Files().each);
        if (set.Runs.size() != static_cast<std::size_t>(kRuns) || !set.Errors.empty()) {
            state.SkipWithError("the runs did not load whole");
            return;
        }
        benchmark::DoNotOptimize(set.Runs.back().Table->Columns.back()->back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(Files().runs).size());
}

void BM_LoadOnePlotOfTheSameBytes(benchmark::State& state)
{
    for (auto _ : state) {
        const TSpiceRawResult raw = ReadSpiceRaw(Files().plain);
        if (!raw.Error.isEmpty() || raw.Table.Columns[0]->size() != static_cast<std::size_t>(kRuns * kRunPoints)) {
            state.SkipWithError("the plot did not load whole");
            return;
        }
        benchmark::DoNotOptimize(raw.Table.Columns.back()->back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(Files().plain).size());
}

std::vector<double> RandomValues(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> value(1e-6, 1e-7);
    std::vector<double> values(n);
    for (double& v : values)
        v = value(random);
    return values;
}

const std::vector<double> kPercents{5, 50, 95};

void BM_StatisticsOverRuns(benchmark::State& state)
{
    const std::vector<double> values = RandomValues(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStatistics(values, kPercents, TRunLimits{0.9e-6, 1.1e-6}).Sd);
}

void BM_TwentyMeasurementsOverRuns(benchmark::State& state)
{
    std::vector<std::vector<double>> columns;
    for (unsigned m = 0; m < 20; ++m)
        columns.push_back(RandomValues(10'000, m));
    const std::vector<std::optional<TRunLimits>> limits(20, TRunLimits{0.9e-6, 1.1e-6});
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStatisticsOfEach(columns, kPercents, limits).back().Mean);
}

void BM_MeasureRuns(benchmark::State& state)
{
    constexpr int runs = 1'000;
    constexpr std::size_t points = 10'000;
    std::vector<TValueBuffer> xs;
    std::vector<TValueBuffer> ys;
    double values[3];
    for (int r = 0; r < runs; ++r) {
        std::vector<double> x(points);
        std::vector<double> y(points);
        for (std::size_t p = 0; p < points; ++p) {
            Point(r, static_cast<qint64>(p) * 2, values);
            x[p] = values[0];
            y[p] = values[1];
        }
        xs.push_back(MakeValueBuffer(std::move(x)));
        ys.push_back(MakeValueBuffer(std::move(y)));
    }
    for (auto _ : state) {
        std::vector<TMeasurements> measured(runs);
        Tasks::ParallelFor(runs, [&](int r) {
            const TMeasureColumn column(xs[static_cast<std::size_t>(r)], ys[static_cast<std::size_t>(r)], points);
            measured[static_cast<std::size_t>(r)] = column.Measure(0.0, 1e-5);
        });
        std::vector<std::vector<double>> columns(3, std::vector<double>(runs));
        for (int r = 0; r < runs; ++r) {
            columns[0][static_cast<std::size_t>(r)] = measured[static_cast<std::size_t>(r)].Rise;
            columns[1][static_cast<std::size_t>(r)] = measured[static_cast<std::size_t>(r)].Mean;
            columns[2][static_cast<std::size_t>(r)] = measured[static_cast<std::size_t>(r)].Settling;
        }
        benchmark::DoNotOptimize(RunStatisticsOfEach(columns, kPercents, {}).front().Mean);
    }
}

BENCHMARK(BM_LoadAppendedRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowLoadOfAppendedRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowLoadOfSteppedRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRunsAsFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOnePlotOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsOverRuns)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyMeasurementsOverRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeasureRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QCoreApplication>(argc, argv);
}
