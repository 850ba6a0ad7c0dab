// The window's side of following a growing file, per poll: the growing table's new rows handed
// to the window (TForm1::ShowGrown: every series pointed at the longer columns, the panels told,
// the cursors and other features refreshed), against the poll that read them (TGrowingTable::Poll).
// A writer of 503 vectors at 16,000 rows a second gives 1,600 rows per 100 ms poll; the file
// starts at 100,000 rows. With a computed vector: a point-wise one extends over the new rows only.
#include "app/application.h"
#include "app/computed.h"
#include "app/plot.h"
#include "bench/benchmain.h"
#include "data/textfile.h"
#include "follow/growingtable.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kVectors = 503;
constexpr int kRowsPerPoll = 1600;

QByteArray Rows(int first, int count)
{
    QByteArray text;
    for (int r = first; r < first + count; ++r) {
        text += QByteArray::number(r * 1e-9, 'g', 9);
        for (int k = 0; k < kVectors; ++k)
            text += ',' + QByteArray::number((r % 1000) * 1e-3 + k, 'g', 6);
        text += '\n';
    }
    return text;
}

void Poll(benchmark::State& state, bool computed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.csv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray header = "time";
        for (int k = 0; k < kVectors; ++k)
            header += ",v" + QByteArray::number(k);
        f.write(header + '\n');
        f.write(Rows(0, 100000));
    }
    TForm1 form;
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
    TGrowingTable growing(path, form.Table());  // of the file's own columns
    if (computed)
        form.ComputedVectors().Add(QStringLiteral("d"), QStringLiteral("v1-v2"));
    int rows = 100000;
    double pollSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile f(path);
            f.open(QIODevice::Append);
            f.write(Rows(rows, kRowsPerPoll));
        }
        rows += kRowsPerPoll;
        const auto start = std::chrono::steady_clock::now();
        if (growing.Poll() != TGrowingTable::TPoll::Grew) {
            state.SkipWithError("the table did not grow");
            return;
        }
        pollSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::shared_ptr<const TDataTable> grown = growing.Table();
        state.ResumeTiming();
        if (!form.ShowGrown(grown)) {
            state.SkipWithError("the window refused the grown table");
            return;
        }
    }
    state.counters["poll_ms"] = benchmark::Counter(pollSeconds * 1e3 / static_cast<double>(state.iterations()));
}

BENCHMARK_CAPTURE(Poll, vec503, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(Poll, vec503_computed, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<TApplication>(argc, argv);
}
