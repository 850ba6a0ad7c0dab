// zintra-export --summary with the SVG files of a 5,000,000-row x 10-vector file (about 0.9 GB),
// in process: load, layout, one paint, the summary and 10 SVG files of 5,000,000 points each.
// Compare with the same command of a build before the export wrote its panels together (the
// target is at most half its time); run that build's zintra-export on the same file by hand:
//   time zintra-export --summary FILE OUT/run.svg > /dev/null
//
// File: rows5m_vec10.csv from the folder in ZINTRA_BENCH_DIR, written there (or into a temporary
// folder when that is not set) when missing.
#include "app/batch.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const TBenchFile kFile{"rows5m_vec10.csv", 5'000'000, 10, false};

struct TInput {
    TInput()
    {
        const QByteArray dir = qgetenv("ZINTRA_BENCH_DIR");
        path = (dir.isEmpty() ? temporary.path() : QString::fromLocal8Bit(dir)) + u'/' + QString::fromLatin1(kFile.name);
        if (!QFileInfo::exists(path) && !WriteBenchFile(kFile, path.toStdString()))
            path.clear();
    }
    QTemporaryDir temporary;
    QString path;
};

std::unique_ptr<TInput> g_input;

void SummaryAndSvg(benchmark::State& state)
{
    if (!g_input)
        g_input = std::make_unique<TInput>();
    if (g_input->path.isEmpty()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    const QTemporaryDir out;
    for (auto _ : state) {
        QByteArray stdOut;
        QByteArray stdErr;
        if (RunBatch({QStringLiteral("--summary"), g_input->path, out.filePath(QStringLiteral("run.svg"))}, stdOut, stdErr) != 0)
            state.SkipWithError(stdErr.constData());
        state.PauseTiming();
        for (const QString& name : QDir(out.path()).entryList(QDir::Files))
            QFile::remove(out.filePath(name));
        state.ResumeTiming();
    }
    state.counters["points"] = benchmark::Counter(double(kFile.rows) * kFile.vectors, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(SummaryAndSvg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QApplication>(argc, argv, [] { g_input.reset(); });
}
