// Following a file a writer process appends to (gen_growing: a binary raw file as a simulator
// writes it, 503 vectors, "No. Points: 0", and a CSV table, both at 65 MB/s, cut mostly inside a
// row), polled every 50 ms as the window polls it:
// - lag_p50_ms / lag_p99_ms: the age, when a poll is done, of the oldest byte it first shows
//   (written at most when the previous poll looked at the file);
// - follow_cpu_ms_per_MB: this process's CPU time while following, per MB followed, and
//   load_cpu_ms_per_MB the loader's for a full read of the final file; overhead_pct_of_core: what
//   following costs beyond that parse, in percent of one core over the run;
// - table_MiB and peak_rss_MiB: the table's columns and the process's peak while following.
// AppendRows: one poll that appends 1,000 rows to a column of 1,000 and of 10 M rows: the same
// cost (an append never rebuilds a column, its stats or its pyramid from the start).
#include "bench/benchmain.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "follow/growingtable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::shared_ptr<const TDataTable> Load(const QString& fileName)
{
    if (IsSpiceRawFile(fileName))
        return std::make_shared<TDataTable>(ReadSpiceRaw(fileName).Table);
    TTextFile file;
    file.Open(fileName);
    return ReadDataTable(file).Table;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// args: 0 raw, 1 csv.
void FollowWriter(benchmark::State& state)
{
    const bool raw = state.range(0) == 0;
    const double seconds = 4.0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString name = dir.filePath(raw ? QStringLiteral("run.raw") : QStringLiteral("run.csv"));
        QProcess writer;
        writer.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("gen_growing")),
                     {raw ? QStringLiteral("raw") : QStringLiteral("csv"), name, QString::number(seconds)});
        if (!writer.waitForStarted()) {
            state.SkipWithError("gen_growing did not start");
            return;
        }
        // The header is there before the first row.
        while (!QFileInfo(name).exists() || QFileInfo(name).size() < 4096)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double cpu0 = CpuSeconds();
        const auto wall0 = TClock::now();
        TGrowingTable growing(name, Load(name));
        std::vector<double> lags;
        auto previousLook = TClock::now();
        bool running = true;
        while (running) {
            running = !writer.waitForFinished(50);
            const auto look = TClock::now();
            const TGrowingTable::TPoll poll = growing.Poll();
            if (poll == TGrowingTable::TPoll::Reload) {
                state.SkipWithError(("reload: " + growing.Why()).toStdString().c_str());
                return;
            }
            if (poll == TGrowingTable::TPoll::Grew)
                lags.push_back(std::chrono::duration<double, std::milli>(TClock::now() - previousLook).count());
            previousLook = look;
        }
        growing.Poll();
        const double followCpu = CpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(TClock::now() - wall0).count();
        const double megabytes = static_cast<double>(QFileInfo(name).size()) / 1e6;
        const std::shared_ptr<const TDataTable> table = growing.Table();
        double tableBytes = 0;
        for (const TValueBuffer& column : table->Columns)
            tableBytes += static_cast<double>(column->size() * sizeof(double));
        const double followedRss = PeakRssMiB();  // before the full read below adds its own table
        const double cpu1 = CpuSeconds();
        const std::shared_ptr<const TDataTable> full = Load(name);
        const double loadCpu = CpuSeconds() - cpu1;
        if (full->Columns.empty() || full->Columns[0]->size() != table->Columns[0]->size()) {
            state.SkipWithError("the followed table is not the full read's");
            return;
        }
        state.counters["lag_p50_ms"] = Percentile(lags, 0.5);
        state.counters["lag_p99_ms"] = Percentile(lags, 0.99);
        state.counters["polls_grew"] = static_cast<double>(lags.size());
        state.counters["MB"] = megabytes;
        state.counters["follow_cpu_ms_per_MB"] = followCpu * 1e3 / megabytes;
        state.counters["load_cpu_ms_per_MB"] = loadCpu * 1e3 / megabytes;
        state.counters["overhead_pct_of_core"] = (followCpu - loadCpu) / wall * 100.0;
        state.counters["complete"] = growing.Complete() ? 1 : 0;
        state.counters["table_MiB"] = tableBytes / (1 << 20);
        state.counters["peak_rss_MiB"] = followedRss;
    }
}
BENCHMARK(FollowWriter)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

QByteArray Rows(long long first, long long count)
{
    QByteArray bytes;
    char text[64];
    for (long long r = first; r < first + count; ++r) {
        char* p = std::to_chars(text, text + 32, static_cast<double>(r) * 1e-9).ptr;
        *p++ = ',';
        p = std::to_chars(p, text + 64, static_cast<double>(r % 977) * 0.25).ptr;
        *p++ = '\n';
        bytes.append(text, p - text);
    }
    return bytes;
}

// arg: the rows held before the appends.
void AppendRows(benchmark::State& state)
{
    const long long held = state.range(0);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("grow.csv"));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write("t,v\n");
    for (long long r = 0; r < held; r += 1 << 20)
        file.write(Rows(r, std::min<long long>(1 << 20, held - r)));
    file.flush();
    TGrowingTable growing(name, Load(name));
    long long rows = held;
    // The first append copies the loader's columns into room reserved ahead: once, not timed.
    file.write(Rows(rows, 1000));
    file.flush();
    rows += 1000;
    growing.Poll();
    for (auto _ : state) {
        state.PauseTiming();
        file.write(Rows(rows, 1000));
        file.flush();
        rows += 1000;
        state.ResumeTiming();
        if (growing.Poll() != TGrowingTable::TPoll::Grew) {
            state.SkipWithError("no growth");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(growing.Table()->Columns[0]->size());
}
BENCHMARK(AppendRows)->Arg(1000)->Arg(10'000'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QCoreApplication>(argc, argv);
}
