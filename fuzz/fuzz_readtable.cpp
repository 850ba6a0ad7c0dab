// The table reader on fuzzed file contents, once line after line (the block reader, one thread,
// one chunk) and then in chunks of a few bytes on several threads, the count and size taken from
// the input, through the block reader and by byte ranges of the file: every read must
// reach the same step with the same error and keep the same columns.
#include "fuzz/fuzzcheck.h"
#include "data/readtable.h"
#include "data/textfile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

QString g_path;

std::string MessageOf(const TTableRead& read)
{
    if (!read.Error)
        return {};
    try {
        std::rethrow_exception(read.Error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TReadOptions Chunked(int threads, qsizetype chunkBytes, bool map)
{
    TReadOptions options;
    options.Threads = threads;
    options.ChunkBytes = chunkBytes;
    options.ByRanges = map;
    return options;
}

TTableRead ReadWith(const TReadOptions& options)
{
    TTextFile file;
    file.Open(g_path);
    return ReadDataTable(file, {}, options);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_path = QDir::tempPath() + QStringLiteral("/zintra-fuzz-readtable-%1.csv").arg(static_cast<qlonglong>(getpid()));
    std::atexit([] { QFile::remove(g_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int threads = 2 + data[0] % 3;
    const qsizetype chunk = 1 + data[1] % 64;
    {
        QFile out(g_path);
        Check(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const qint64 bytes = static_cast<qint64>(size) - 2;
        Check(out.write(reinterpret_cast<const char*>(data) + 2, bytes) == bytes);
    }
    const TTableRead serial = ReadWith(Chunked(1, qsizetype{1} << 30, false));
    for (const bool map : {false, true}) {
        const TTableRead parallel = ReadWith(Chunked(threads, chunk, map));
        Check(serial.Stage == parallel.Stage);
        Check(MessageOf(serial) == MessageOf(parallel));
        Check(serial.VectorCount == parallel.VectorCount);
        Check(serial.YNames == parallel.YNames && serial.XNames == parallel.XNames);
        Check(!serial.Table == !parallel.Table);
        if (serial.Table) {
            Check(serial.Table->Counts == parallel.Table->Counts);
            Check(serial.Table->Columns.size() == parallel.Table->Columns.size());
            for (std::size_t c = 0; c < serial.Table->Columns.size(); ++c) {
                const std::vector<double>& a = *serial.Table->Columns[c];
                const std::vector<double>& b = *parallel.Table->Columns[c];
                Check(a.size() == b.size());
                for (std::size_t i = 0; i < a.size(); ++i)  // bit for bit, NaN included
                    Check(std::memcmp(&a[i], &b[i], sizeof(double)) == 0);
            }
        }
    }
    return 0;
}
