// What a live reload costs beyond the load itself. The reload reads the snapshot once with the
// loader's reader and shows that read, so its read of a wide file should cost what the loader's
// read of it costs (ratio about 1): a per-name header scan would make an 8,000-vector header
// quadratic. Both run on the same file in the same process.
#include "app/reload.h"
#include "bench/benchfiles.h"
#include "data/readtable.h"
#include "data/textfile.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kVectors = 8000;
constexpr int kRows = 20;

const QString& WideFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("wide.csv"));
        std::string text = "time";
        for (int k = 0; k < kVectors; ++k)
            text += ",\"V(n" + std::to_string(k) + ")\"";
        text += '\n';
        char number[40];
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c <= kVectors; ++c) {
                if (c > 0)
                    text += ',';
                text.append(number, WriteSimNumber(number, r * 1e-6 + c * 1e-3));
            }
            text += '\n';
        }
        std::FILE* f = std::fopen(p.toLocal8Bit().constData(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void LoaderRead(benchmark::State& state)
{
    const QString& path = WideFile();
    for (auto _ : state) {
        TTextFile file;
        file.Open(path);
        benchmark::DoNotOptimize(ReadDataTable(file));
    }
}

void ReloadRead(benchmark::State& state)
{
    const QString& path = WideFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLoadable(path, path));
}

}  // namespace

BENCHMARK(LoaderRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ReloadRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
