// Binary raw files straight into columns, against two baselines in the same run:
//   - a plain copy of the file: its bytes read into one buffer in memory (one thread, 4 MiB reads);
//   - the all-core parse floor: the same values as a comma-separated text table, already in memory,
//     cut into lines and converted with std::from_chars on every core into one vector per column.
// Each reports bytes_per_second of its own input and values_per_second, so the raw reader can be
// compared both by bytes and by the values it delivers.
//
// Files: 1,500,000 points of time and 10 vectors, as ngspice writes them (every value a double,
// 132 MB) and in LTspice's layout (UTF-16LE header, double time, float values, 72 MB), and the
// text table of the same values (10 significant digits). Written into ZINTRA_BENCH_DIR when set,
// else into a temporary folder.
#include "data/spiceraw.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kPoints = 1'500'000;
constexpr int kVariables = 11;  // time and 10 vectors

double Value(qint64 p, int v)
{
    if (v == 0)
        return static_cast<double>(p) * 1e-9;
    return std::sin(static_cast<double>(p) * 1e-4 * v) * v + 1e-3 * static_cast<double>(p % 97);
}

QByteArray Header(bool ltspice)
{
    QByteArray text = "Title: bench\nDate: today\nPlotname: Transient Analysis\nFlags: real forward\n"
                      "No. Variables: " + QByteArray::number(kVariables) + "\nNo. Points: " + QByteArray::number(kPoints) + "\n";
    if (ltspice)
        text += "Command: Linear Technology Corporation LTspice XVII\n";
    text += "Variables:\n\t0\ttime\ttime\n";
    for (int v = 1; v < kVariables; ++v)
        text += "\t" + QByteArray::number(v) + "\tV(n" + QByteArray::number(v) + ")\tvoltage\n";
    text += "Binary:\n";
    if (!ltspice)
        return text;
    QByteArray wide;
    for (const char c : text)
        wide.append(c).append('\0');
    return wide;
}

void WriteRaw(const QString& path, bool ltspice)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(Header(ltspice));
    std::vector<char> block;
    for (qint64 p = 0; p < kPoints; ++p) {
        for (int v = 0; v < kVariables; ++v) {
            const double d = Value(p, v);
            if (ltspice && v > 0) {
                const float f = static_cast<float>(d);
                block.insert(block.end(), reinterpret_cast<const char*>(&f), reinterpret_cast<const char*>(&f) + 4);
            } else {
                block.insert(block.end(), reinterpret_cast<const char*>(&d), reinterpret_cast<const char*>(&d) + 8);
            }
        }
        if (block.size() > (std::size_t{4} << 20) || p + 1 == kPoints) {
            file.write(block.data(), static_cast<qint64>(block.size()));
            block.clear();
        }
    }
}

void WriteText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    std::string block = "time";
    for (int v = 1; v < kVariables; ++v)
        block += ",V(n" + std::to_string(v) + ")";
    block += '\n';
    char number[40];
    for (qint64 p = 0; p < kPoints; ++p) {
        for (int v = 0; v < kVariables; ++v) {
            if (v)
                block += ',';
            const auto end = std::to_chars(number, number + sizeof number, Value(p, v), std::chars_format::scientific, 9).ptr;
            block.append(number, end);
        }
        block += '\n';
        if (block.size() > (std::size_t{4} << 20) || p + 1 == kPoints) {
            file.write(block.data(), static_cast<qint64>(block.size()));
            block.clear();
        }
    }
}

struct TFiles {
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder;
    QString ngspice, ltspice, text;
};

const TFiles& Files()
{
    static const TFiles files = [] {
        TFiles f;
        f.folder = qEnvironmentVariable("ZINTRA_BENCH_DIR");
        if (f.folder.isEmpty()) {
            f.temporary = std::make_unique<QTemporaryDir>();
            f.folder = f.temporary->path();
        }
        QDir().mkpath(f.folder);
        f.ngspice = f.folder + QStringLiteral("/bench_ngspice.raw");
        f.ltspice = f.folder + QStringLiteral("/bench_ltspice.raw");
        f.text = f.folder + QStringLiteral("/bench_raw_values.csv");
        if (!QFile::exists(f.ngspice))
            WriteRaw(f.ngspice, false);
        if (!QFile::exists(f.ltspice))
            WriteRaw(f.ltspice, true);
        if (!QFile::exists(f.text))
            WriteText(f.text);
        return f;
    }();
    return files;
}

void ReportRates(benchmark::State& state, qint64 bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["values_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPoints * kVariables, benchmark::Counter::kIsRate);
}

void ReadRaw(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        const TSpiceRawResult result = ReadSpiceRaw(path);
        if (!result.Error.isEmpty() || result.Table.Columns.size() != kVariables
            || static_cast<qint64>(result.Table.Columns[0]->size()) != kPoints) {
            state.SkipWithError("the raw file did not read whole");
            return;
        }
        benchmark::DoNotOptimize(result.Table.Columns.back()->back());
    }
    ReportRates(state, QFile(path).size());
}

void BM_RawBinaryNgspice(benchmark::State& state) { ReadRaw(state, Files().ngspice); }
void BM_RawBinaryLTspice(benchmark::State& state) { ReadRaw(state, Files().ltspice); }

void BM_PlainCopyOfTheFile(benchmark::State& state)
{
    const QString path = Files().ngspice;
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        std::vector<char> bytes(static_cast<std::size_t>(size));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(bytes.data() + got, std::min<qint64>(qint64{4} << 20, size - got));
            if (n <= 0)
                break;
            got += n;
        }
        benchmark::DoNotOptimize(bytes.data()[got / 2]);
    }
    ReportRates(state, size);
}

// The text table of the same values, parsed on every core from memory: each thread takes the
// whole lines of its share of the bytes.
void BM_TextParseFloorAllCores(benchmark::State& state)
{
    QFile file(Files().text);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    const char* const begin = text.constData() + text.indexOf('\n') + 1;
    const char* const end = text.constData() + text.size();
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        std::vector<std::vector<std::vector<double>>> columns(static_cast<std::size_t>(threads));
        const auto parse = [&](int t) {
            const auto share = static_cast<std::size_t>(end - begin) / static_cast<std::size_t>(threads);
            const char* p = begin + share * static_cast<std::size_t>(t);
            const char* stop = t + 1 == threads ? end : begin + share * static_cast<std::size_t>(t + 1);
            if (t > 0)
                p = static_cast<const char*>(std::memchr(p - 1, '\n', static_cast<std::size_t>(end - p + 1))) + 1;
            if (t + 1 < threads)
                stop = static_cast<const char*>(std::memchr(stop - 1, '\n', static_cast<std::size_t>(end - stop + 1))) + 1;
            auto& mine = columns[static_cast<std::size_t>(t)];
            mine.resize(kVariables);
            for (auto& column : mine)
                column.reserve(static_cast<std::size_t>(kPoints / threads + 1024));
            while (p < stop) {
                for (int v = 0; v < kVariables; ++v) {
                    double value;
                    const auto [next, ec] = std::from_chars(p, stop, value);
                    mine[static_cast<std::size_t>(v)].push_back(value);
                    p = next + 1;  // past the comma or the line end
                }
            }
        };
        std::vector<std::jthread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(parse, t);
        parse(0);
        workers.clear();
        benchmark::DoNotOptimize(columns.back().back().back());
    }
    ReportRates(state, text.size());
    state.counters["threads"] = threads;
}

BENCHMARK(BM_PlainCopyOfTheFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBinaryNgspice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBinaryLTspice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextParseFloorAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
