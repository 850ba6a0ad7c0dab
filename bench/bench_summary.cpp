// zintra-export's summary of a file with 100,000 vectors (one combined panel) against the load
// of the same file, the rest of what the command does. The summary walks every series once, so
// it stays a fraction of the load; a per-series search of the window's list made it quadratic.
//
//   Load100kVectors     the window's loader on the file (the baseline)
//   Summary100kVectors  BatchSummary of the loaded window

#include "app/batch.h"
#include "app/plot.h"
#include "bench/benchmain.h"
#include "data/textfile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kVectors = 100'000;
constexpr int kRows = 3;

struct TBenchFile {
    TBenchFile()
    {
        path = dir.filePath(QStringLiteral("wide.csv"));
        QByteArray text = "time";
        for (int v = 0; v < kVectors; ++v)
            text += ",\"v" + QByteArray::number(v) + '"';
        text += '\n';
        for (int r = 0; r < kRows; ++r) {
            text += QByteArray::number(r);
            for (int v = 0; v < kVectors; ++v)
                text += ',' + QByteArray::number(r + v % 7);
            text += '\n';
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QTemporaryDir dir;
    QString path;
};

std::unique_ptr<TBenchFile> g_file;
std::unique_ptr<TForm1> g_form;

void Load(TForm1& form)
{
    TTextFile file;
    file.Open(g_file->path);
    form.LoadCSVFile(file);
}

void Load100kVectors(benchmark::State& state)
{
    for (auto _ : state)
        Load(*g_form);
}

void Summary100kVectors(benchmark::State& state)
{
    Load(*g_form);
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = BatchSummary(*g_form, QString()).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(Load100kVectors)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Summary100kVectors)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<QApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    g_file = std::make_unique<TBenchFile>();
    g_form = std::make_unique<TForm1>();
    g_form->FormCreate({});
    bench.Run();
    g_form.reset();
    g_file.reset();
    return 0;
}
