// Reading a data file with the block reader, splitting each line once and converting every
// field, against the floor: blocks read with fread, lines and fields cut with memchr, fields
// converted with std::from_chars into one vector per column. Same file, same run.
#include "data/datalines.h"
#include "data/numberparse.h"
#include "data/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times two ways of turning the same generated text file into eleven columns of doubles. DataFile
// writes a comma or a blank variant when a benchmark first asks for it and hands back the same
// path afterwards, so both benchmarks read identical bytes. Each iteration empties the columns,
// reads the file from start to end and refills them. ReportBytes then turns the iteration count
// into rates that can be compared directly.
constexpr int kRows = 200000;
constexpr int kVectors = 10;

// A simulator-like file: time and kVectors values per row in %.9e form, comma- or blank-separated.
const QString& DataFile(bool blanks)
{
    static QTemporaryDir dir;
    static QString paths[2];
    QString& path = paths[blanks ? 1 : 0];
    // An empty path means this variant has not been written yet. The static folder keeps the file
    // for later calls, and QFile closes at the end of this block, so the data is flushed before
    // the path is returned.
    if (path.isEmpty()) {
        path = dir.filePath(blanks ? QStringLiteral("bench.dat") : QStringLiteral("bench.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        // The fixed seed restarts for each variant, so both files hold the same values and differ
        // only in their separators.
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 2.0);
        std::string text = "time";
        for (int v = 0; v < kVectors; ++v)
            text += ",\"V(" + std::to_string(v) + ")\"";
        text += '\n';
        char number[64];
        for (int row = 0; row < kRows; ++row) {
            for (int v = 0; v <= kVectors; ++v) {
                const double value = v == 0 ? row * 1e-9 : noise(random);
                // The space flag puts a blank where a minus sign would go, so in the blank variant
                // a non-negative value follows two blanks and a negative one follows a single
                // blank.
                const int n = std::snprintf(number, sizeof number, blanks ? "% .9e" : "%.9e", value);
                if (v > 0)
                    text += blanks ? ' ' : ',';
                text.append(number, static_cast<std::size_t>(n));
            }
            text += '\n';
            // Text goes out in pieces of just over 1 MiB, which keeps the whole file from building
            // up in memory.
            if (text.size() > (1u << 20)) {
                file.write(text.data(), static_cast<qint64>(text.size()));
                text.clear();
            }
        }
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    return path;
}

void ReportBytes(benchmark::State& state, const QString& path)
{
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    // An item is one converted value: 200000 rows x 11 columns gives 2,200,000 per iteration.
    state.SetItemsProcessed(state.iterations() * kRows * (kVectors + 1));
}

void BM_ReaderSplitParse(benchmark::State& state)
{
    const QString& path = DataFile(state.range(0) != 0);
    std::vector<std::string_view> fields;
    std::vector<std::vector<double>> columns(kVectors + 1);
    for (auto _ : state) {
        for (auto& c : columns)
            c.clear();
        TTextFile file;
        file.Open(path);
        file.ReadLine();  // header
        while (!file.Eof()) {
            const std::string_view line = file.ReadLine();
            // Rows without a delimiter or without exactly 11 fields are passed over whole, which
            // keeps the columns equally long.
            if (SplitDataLine(line, fields) == TLineDelimiter::None || fields.size() != columns.size())
                continue;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                double value;
                if (!ParseNumberFast(fields[f].data(), fields[f].data() + fields[f].size(), value))
                    ThrowFloatError(fields[f]);
                columns[f].push_back(value);
            }
        }
        benchmark::DoNotOptimize(columns.data());
    }
    ReportBytes(state, path);
}
BENCHMARK(BM_ReaderSplitParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Floor(benchmark::State& state)
{
    const bool blanks = state.range(0) != 0;
    const QString& path = DataFile(blanks);
    const char delimiter = blanks ? ' ' : ',';
    std::vector<char> block(std::size_t{4} << 20);
    std::string carry;
    std::vector<std::vector<double>> columns(kVectors + 1);
    auto parseLine = [&](const char* p, const char* end) {
        std::size_t column = 0;
        while (p < end && column < columns.size()) {
            // Skips runs of delimiters, so the double blank before a non-negative number does not
            // produce an empty field.
            while (p < end && *p == delimiter)
                ++p;
            const char* stop = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
            if (!stop)
                stop = end;
            double value = 0;
            std::from_chars(p, stop, value);
            columns[column++].push_back(value);
            p = stop + 1;
        }
    };
    for (auto _ : state) {
        for (auto& c : columns)
            c.clear();
        std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
        bool header = true;
        carry.clear();
        std::size_t got;
        while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
            const char* p = block.data();
            const char* end = p + got;
            while (p < end) {
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!lf) {
                    // The block ended inside a line. Its start is kept here and joined with the
                    // rest from the next block; only a newline triggers parsing, so each row has
                    // to end with one, as DataFile writes them.
                    carry.append(p, end);
                    break;
                }
                if (!carry.empty()) {
                    carry.append(p, lf);
                    if (!header)
                        parseLine(carry.data(), carry.data() + carry.size());
                    carry.clear();
                } else if (!header) {
                    parseLine(p, lf);
                }
                // Cleared only once a newline is found, so a header split across two blocks would
                // still be skipped whole.
                header = false;
                p = lf + 1;
            }
        }
        std::fclose(file);
        benchmark::DoNotOptimize(columns.data());
    }
    ReportBytes(state, path);
}
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
