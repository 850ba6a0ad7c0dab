// Each data line is split once into views of the reader's block and its fields are converted
// straight from the bytes into the chunk's rows; the rows of a group of chunks go to the columns
// one column per task, which widens the column's stats on the way.
#include "data/readtable.h"

#include "columns/columnsummaries.h"

#include "data/datalines.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/plotstrings.h"
#include "data/rangerows.h"
#include "data/textfile.h"
#include "tasks/taskpool.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdint>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif


namespace {

// fn(0) .. fn(count - 1) on the task pool, or on this thread alone for a read of one thread;
// returns when all ran.
template <typename TFunction>
void ForEachOnThreads(int threads, int count, const TFunction& fn)
{
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    Tasks::ParallelFor(count, fn);
}

// Waits for a pool job when it goes, a throw included.
struct TJoined {
    Tasks::TTask Task;
    ~TJoined() { Task.Wait(); }
};

// A line with more than blanks and tabs on it.
bool HasContent(std::string_view line)
{
    return line.find_first_not_of(" \t") != std::string_view::npos;
}

// A table of these columns, which give back the room they did not use.
std::shared_ptr<TDataTable> TableOf(std::vector<std::vector<double>>& columns, std::vector<qsizetype> counts,
                                    std::vector<TValueStats> stats, const TValueStats& firstColumnShortStats)
{
    auto table = std::make_shared<TDataTable>();
    table->Columns.reserve(columns.size());
    for (std::vector<double>& column : columns) {
        // Unused room counts against the commit limit on some systems; a few percent is not
        // worth a copy of the column.
        if (column.capacity() - column.size() > column.size() / 64 + 512)
            column.shrink_to_fit();
        table->Columns.push_back(MakeValueBuffer(std::move(column)));
    }
    table->Counts = std::move(counts);
    table->ColumnStats = std::move(stats);
    table->FirstColumnShortStats = firstColumnShortStats;
    return table;
}

// Whole rows parsed by one chunk: count rows of (vectors + 1) values each, x first.
struct TRowRun {
    const double* Rows;
    qsizetype Count;
};

// The columns of one file as they fill. Room is taken by measured need: at each growth the rows
// per byte read so far are projected over the bytes still to come, so a file whose first lines are
// short reserves for the rows it really has, not for what its first line suggests.
class TColumnFill {
public:
    // dataBytes: the file's bytes after the header line.
    TColumnFill(int vectors, qint64 dataBytes)
        : m_vectors(vectors),
          m_dataBytes(std::max<qint64>(dataBytes, 0)),
          // No more rows than the file can hold (each value takes at least two bytes).
          m_mostRows(static_cast<qsizetype>(m_dataBytes / (2 * (static_cast<qint64>(vectors) + 1)) + 1)),
          m_capacity(1),
          m_x(static_cast<std::size_t>(m_capacity)),
          m_y(static_cast<std::size_t>(m_capacity * vectors)),
          m_columns(static_cast<std::size_t>(vectors) + 1),
          m_stats(static_cast<std::size_t>(vectors) + 1),
          m_counts(static_cast<std::size_t>(vectors), 0)
    {
    }

    void Consumed(qint64 bytes) { m_bytesRead += bytes; }
    qint64 BytesRead() const { return m_bytesRead; }
    // The slot of vector f in the line that stopped the read (whole rows go by AppendRows).
    double& Value(int f) { return m_y[static_cast<std::size_t>(f * m_capacity + m_rows)]; }
    // Gives every committed row to the columns.
    void Flush() { Hand(0); }
    // The same when a line stops at its value of vector f: vectors 0 .. f-1 also get that line's
    // point, after the rows before it.
    void FlushBefore(int f, double x)
    {
        m_x[static_cast<std::size_t>(m_rows)] = x;  // m_rows < capacity: the stopping line's slot
        Hand(f);
    }

    // Whole rows of several chunks, in file order, straight into the columns, one column per
    // task on up to `threads` threads: each gathers its values from the rows and widens its
    // stats, so the copies and the first touch of new pages run on every core. The same columns,
    // counts and stats as committing the rows one by one.
    void AppendRows(const std::vector<TRowRun>& runs, int threads)
    {
        Flush();  // anything batched goes first
        qsizetype total = 0;
        for (const TRowRun& run : runs)
            total += run.Count;
        if (total == 0)
            return;
        Grow(m_handed + total);  // no column moves while the tasks append
        const std::size_t width = static_cast<std::size_t>(m_vectors) + 1;
        ForEachOnThreads(threads, static_cast<int>(width), [&](int c) {
            constexpr qsizetype kGather = 512;
            double gathered[kGather];
            std::vector<double>& column = m_columns[static_cast<std::size_t>(c)];
            TValueStats& stats = m_stats[static_cast<std::size_t>(c)];
            for (const TRowRun& run : runs) {
                if (run.Count == 0)
                    continue;  // a chunk without whole rows may have no row storage at all
                const double* value = run.Rows + c;
                for (qsizetype r = 0; r < run.Count;) {
                    const qsizetype k = std::min(kGather, run.Count - r);
                    for (qsizetype i = 0; i < k; ++i, value += width)
                        gathered[i] = *value;
                    stats.Extend(gathered, static_cast<std::size_t>(k), LastOf(column));
                    column.insert(column.end(), gathered, gathered + k);
                    r += k;
                }
            }
        });
        for (qsizetype& count : m_counts)
            count += total;
        m_handed += total;
    }

    // The finished table; the columns give back the room they did not use.
    std::shared_ptr<TDataTable> Finish()
    {
        const TValueStats shortStats = m_partial ? m_shortStats : m_stats[0];
        return TableOf(m_columns, std::move(m_counts), std::move(m_stats), shortStats);
    }

private:
    // Vectors below withPartial also get the row being filled.
    void Hand(int withPartial)
    {
        const qsizetype handedX = m_rows + (withPartial > 0 ? 1 : 0);
        if (handedX == 0)
            return;
        Grow(m_handed + handedX);
        if (withPartial > 0) {
            m_shortStats = m_stats[0];
            m_shortStats.Extend(m_x.data(), static_cast<std::size_t>(m_rows), LastOf(m_columns[0]));
            m_partial = true;
        }
        Append(0, m_x.data(), handedX);
        for (int f = 0; f < m_vectors; ++f) {
            const qsizetype count = m_rows + (f < withPartial ? 1 : 0);
            Append(f + 1, m_y.data() + f * m_capacity, count);
            m_counts[static_cast<std::size_t>(f)] += count;
        }
        m_handed += m_rows;
        m_rows = 0;
    }

    static const double* LastOf(const std::vector<double>& column) { return column.empty() ? nullptr : &column.back(); }

    void Append(int c, const double* values, qsizetype n)
    {
        std::vector<double>& column = m_columns[static_cast<std::size_t>(c)];
        m_stats[static_cast<std::size_t>(c)].Extend(values, static_cast<std::size_t>(n), LastOf(column));
        column.insert(column.end(), values, values + n);
    }

    // Room for at least `rows` rows in every column, and for what the rest of the file will
    // probably bring: the rows so far scaled by bytes left over bytes read, with a small margin.
    // Each growth at least adds a quarter, so a file that keeps outgrowing the projection costs
    // few copies.
    void Grow(qsizetype rows)
    {
        const qsizetype room = static_cast<qsizetype>(m_columns[0].capacity());
        if (rows + 1 <= room)
            return;
        qsizetype wanted = rows + 1;
        if (m_bytesRead > 0 && m_dataBytes > m_bytesRead) {
            const double projected = static_cast<double>(rows) * static_cast<double>(m_dataBytes) / static_cast<double>(m_bytesRead);
            wanted = std::max(wanted, static_cast<qsizetype>(std::min(projected * 1.01 + 16, static_cast<double>(m_mostRows) + 1)));
        }
        if (room > 0)
            wanted = std::max(wanted, room + room / 4);
        for (std::vector<double>& column : m_columns) {
            column.reserve(static_cast<std::size_t>(wanted));
            AskHugePages(column);
        }
    }

    const int m_vectors;
    const qint64 m_dataBytes;
    const qsizetype m_mostRows;
    qint64 m_bytesRead = 0;
    qsizetype m_capacity;
    qsizetype m_rows = 0;
    qsizetype m_handed = 0;  // whole rows given to every column so far
    std::vector<double> m_x;
    std::vector<double> m_y;  // vector f's values at f * capacity, row after row
    std::vector<std::vector<double>> m_columns;
    std::vector<TValueStats> m_stats;
    std::vector<qsizetype> m_counts;
    TValueStats m_shortStats;  // of column 0 before the partial line's point
    bool m_partial = false;
};

// A run of whole data lines, copied out of the reader's block, and what parsing them gave: the
// rows in order (x then the n values), and where the first bad field stopped it.
struct TChunk {
    std::string Bytes;              // the lines, each ended by '\n'
    std::vector<double> Rows;       // (n + 1) values per whole row; room beyond RowCount rows
    qsizetype RowCount = 0;
    bool Bad = false;               // a field that is no number stopped the chunk
    int BadField = -1;              // -1: the line's x; f: vector f's value
    std::vector<double> Partial;    // x and the values before BadField of the stopping line
    std::string BadText;
    qsizetype Lines = 0;            // the lines parsed, the stopping one included
};

// The line rules of the serial read, on one chunk: skips what it skips, stops where it stops.
void ParseChunk(TChunk& chunk, int n, TFileDelimiters delimiters)
{
    std::vector<std::string_view> fields;
    const std::size_t width = static_cast<std::size_t>(n) + 1;
    chunk.RowCount = 0;
    chunk.Lines = 0;
    const char* p = chunk.Bytes.data();
    const char* const end = p + chunk.Bytes.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const std::string_view line(p, static_cast<std::size_t>(eol - p));
        p = eol + 1;
        ++chunk.Lines;
        if (SplitDataLine(line, fields, delimiters) == TLineDelimiter::None || fields.size() != width)
            continue;
        const std::size_t at = static_cast<std::size_t>(chunk.RowCount) * width;
        // The buffer lives as long as the read and only grows, doubling: a row's slots are
        // cleared once per read, not once per row.
        if (at + width > chunk.Rows.size())
            chunk.Rows.resize(std::max(chunk.Rows.size() * 2, at + width));
        double* row = chunk.Rows.data() + at;
        for (std::size_t f = 0; f < width; ++f) {
            if (!ParseNumberFast(fields[f].data(), fields[f].data() + fields[f].size(), row[f])) {
                chunk.Bad = true;
                chunk.BadField = static_cast<int>(f) - 1;
                chunk.Partial.assign(row, row + f);
                chunk.BadText.assign(fields[f]);
                return;
            }
        }
        ++chunk.RowCount;
    }
}

// The data lines through the file's block reader, in groups of chunks: where the file cannot be
// mapped. Null when the read was cancelled.
std::shared_ptr<TDataTable> ReadStreamed(TTextFile& file, int n, TFileDelimiters delimiters, qint64 fileBytes, qint64 headerBytes,
                                         int threads, const QString& shownName, const TReadOptions& options, TTableRead& result)
{
    TColumnFill fill(n, fileBytes - headerBytes);
    // The text of one group is bounded whatever the core count (two groups and their rows are
    // held at once), so the working set stays a small part of the columns and in the cache. A
    // large file gets larger groups, up to a bound: each group waits for its slowest chunk, and
    // on a busy machine a few hundred such waits cost more than the parse.
    const qsizetype heldBytes = std::clamp<qsizetype>(fileBytes / 64, qsizetype{8} << 20, qsizetype{32} << 20);
    const qsizetype shareBytes = std::max<qsizetype>(heldBytes / threads, qsizetype{64} << 10);
    const std::size_t chunkBytes = static_cast<std::size_t>(std::max<qsizetype>(std::min(options.ChunkBytes, shareBytes), 1));
    // Two groups of at most `threads` chunks are held at once, one being read while the other is
    // parsed and put into the columns: the working set is bounded whatever the file.
    struct TGroup {
        std::vector<TChunk> Chunks;
        std::size_t Used = 0;
        qint64 Bytes = 0;          // of the file, in these chunks
        std::exception_ptr Error;  // a read error (or a cancel) after the chunks in use
        bool More = false;         // lines follow these chunks
    };
    TGroup groups[2];
    qint64 linesBefore = 0;  // data lines of the chunks put into the columns so far
    qint64 badLine = 0;      // the line a bad value stopped the read at
    for (TGroup& group : groups)
        group.Chunks.resize(static_cast<std::size_t>(threads));
    // Up to `threads` chunks of whole lines, in order: the reader gives lines one after the other.
    const auto gather = [&file, &options, chunkBytes](TGroup& group) {
        group.Used = 0;
        group.Bytes = 0;
        group.Error = nullptr;
        group.More = false;
        for (TChunk& chunk : group.Chunks) {
            chunk.Bytes.clear();
            chunk.Bad = false;
        }
        try {
            if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
                throw ECancelled();
            while (group.Used < group.Chunks.size() && !file.Eof()) {
                if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
                    throw ECancelled();
                TChunk& chunk = group.Chunks[group.Used];
                // Room for the chunk and a line beyond it, so it never doubles.
                if (chunk.Bytes.capacity() < chunkBytes + 65536 && chunkBytes < (std::size_t{1} << 28))
                    chunk.Bytes.reserve(chunkBytes + 65536);
                while (chunk.Bytes.size() < chunkBytes && !file.Eof())
                    group.Bytes += static_cast<qint64>(file.ReadLines(chunk.Bytes, chunkBytes));
                ++group.Used;
            }
            group.More = !file.Eof();
        } catch (...) {
            // The lines before a read error are parsed first, as a serial read would.
            group.Error = std::current_exception();
            group.Used = std::min(group.Used + 1, group.Chunks.size());
        }
    };
    try {
        gather(groups[0]);
        for (int k = 0;; k ^= 1) {
            TGroup& group = groups[k];
            // The next lines are read meanwhile; a throw below waits for that read to end.
            TJoined readAhead;
            if (!group.Error && group.More)
                readAhead.Task = Tasks::Start([&gather, &next = groups[k ^ 1]] { gather(next); });
            if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
                throw ECancelled();
            std::vector<TChunk>& chunks = group.Chunks;
            const std::size_t used = group.Used;
            ForEachOnThreads(threads, static_cast<int>(used),
                             [&chunks, n, delimiters](int c) { ParseChunk(chunks[static_cast<std::size_t>(c)], n, delimiters); });
            if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
                throw ECancelled();  // before the rows go into the columns: the longest step
            fill.Consumed(group.Bytes);
            // In file order into the columns; the first bad field ends the read there.
            std::vector<TRowRun> runs;
            for (std::size_t c = 0; c < used; ++c) {
                runs.push_back({chunks[c].Rows.data(), chunks[c].RowCount});
                if (chunks[c].Bad)
                    break;
            }
            fill.AppendRows(runs, threads);
            for (std::size_t c = 0; c < used; ++c) {
                const TChunk& chunk = chunks[c];
                if (chunk.Bad) {
                    if (chunk.BadField < 0) {
                        fill.Flush();
                    } else {
                        for (int f = 0; f < chunk.BadField; ++f)
                            fill.Value(f) = chunk.Partial[static_cast<std::size_t>(f) + 1];
                        fill.FlushBefore(chunk.BadField, chunk.Partial[0]);
                    }
                    badLine = 2 + linesBefore + chunk.Lines - 1;  // data lines begin at line 2
                    ThrowFloatError(chunk.BadText);
                }
                linesBefore += chunk.Lines;
            }
            if (group.Error)
                std::rethrow_exception(group.Error);
            if (options.Progress)
                options.Progress(headerBytes + fill.BytesRead(), fileBytes);
            if (!group.More)
                break;
        }
        fill.Flush();
        result.Stage = TTableRead::TStage::Done;
    } catch (const ECancelled&) {
        result.Error = std::current_exception();
        return nullptr;  // the caller keeps what it had: nothing of this read is wanted
    } catch (...) {
        result.Error = badLine > 0 ? WithErrorPlace(std::current_exception(), {shownName, badLine}) : std::current_exception();
        try {
            fill.Flush();  // a read error keeps the rows read before it
        } catch (...) {
        }
    }
    // The text and rows in hand are given back before the summaries take their room.
    for (TGroup& group : groups)
        std::vector<TChunk>().swap(group.Chunks);
    return fill.Finish();
}

// The data lines by byte ranges of the file, from dataStart on, on the task pool: read at their
// offsets where the system can (so a file cut short while it is read is no fault), otherwise
// from the file mapped. False when neither can be done or the file came short (the caller
// reads it in blocks instead); a cancelled read leaves table null.
bool ReadByRanges(const TTextFile& file, qint64 dataStart, int n, TFileDelimiters delimiters, qint64 fileBytes, int threads,
                  const QString& shownName, const TReadOptions& options, TTableRead& result, std::shared_ptr<TDataTable>& table)
{
    QFile source(file.FileName());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = source.size();
    if (size <= dataStart)
        return false;
    TRangeRowsOptions range;
#if defined(Q_OS_UNIX)
    if (const int handle = source.handle(); handle >= 0)
        range.ReadAt = [handle](qint64 offset, char* into, qint64 count) {
            qint64 done = 0;
            while (done < count) {
                const ssize_t got = ::pread(handle, into + done, static_cast<std::size_t>(count - done), static_cast<off_t>(offset + done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += got;
            }
            return done;
        };
#endif
    uchar* const base = range.ReadAt ? nullptr : source.map(0, size);
    if (!range.ReadAt && !base)
        return false;
    const struct TUnmap {
        QFile& File;
        uchar* Base;
        ~TUnmap()
        {
            if (Base)
                File.unmap(Base);
        }
    } unmap{source, base};
    // Pieces of up to a megabyte, several per thread, so that the cores end together, the
    // progress and the cancel are looked at often and the text held at once stays small; the
    // chunk size bounds them too (tests cut at every byte).
    const qint64 dataBytes = size - dataStart;
    const qint64 pieceBytes = std::max<qint64>(
        std::min({static_cast<qint64>(options.ChunkBytes), qint64{1} << 20, std::max<qint64>(qint64{64} << 10, dataBytes / (qint64{8} * threads))}), 1);
    range.Threads = threads;
    range.PieceBytes = pieceBytes;
    range.Cancel = options.Cancel;
    if (options.Progress)
        range.Progress = [&options, fileBytes](qint64 offset) { options.Progress(offset, fileBytes); };
    range.Done = DropPages;
    TFillColumns fill(n);
    try {
        const TRangeRowsResult rows = AppendRangeRows(reinterpret_cast<const char*>(base), dataStart, size, delimiters, fill, range);
        if (rows.End == TRangeRowsResult::TEnd::ShortRead)
            return false;
        if (rows.End == TRangeRowsResult::TEnd::Cancelled) {
            result.Error = std::make_exception_ptr(ECancelled());
            return true;
        }
        if (rows.End == TRangeRowsResult::TEnd::BadValue) {
            try {
                ThrowFloatError(rows.BadText);
            } catch (...) {
                result.Error = WithErrorPlace(std::current_exception(), {shownName, 1 + rows.Lines});  // data lines begin at line 2
            }
        } else {
            result.Stage = TTableRead::TStage::Done;
        }
    } catch (...) {
        result.Error = std::current_exception();
        fill = TFillColumns(n);
    }
    const TValueStats shortStats = fill.FirstColumnShortStats;
    table = TableOf(fill.Columns, std::move(fill.Counts), std::move(fill.Stats), shortStats);
    return true;
}

}  // namespace

TTableRead ReadDataTable(TTextFile& file, const QString& tableName, const TReadOptions& options)
{
    TTableRead result;
    // Line 2 fixes the vector count and how every line is split.
    TFileDelimiters delimiters = TFileDelimiters::CommaOrBlank;
    std::optional<std::string> line2Shown;  // the start of line 2 when it holds more than blanks
    try {
        if (!file.Eof())
            file.ReadLine();
        if (!file.Eof()) {
            const std::string_view line2 = file.ReadLine();
            result.VectorCount = VectorCount(line2);
            delimiters = ChooseFileDelimiters(line2);
            if (HasContent(line2))
                line2Shown.emplace(line2.substr(0, 1024));
        }
    } catch (...) {
        result.Error = std::current_exception();
        return result;
    }
    const int n = result.VectorCount;

    // The file as errors name it.
    const QString shownName = tableName.isEmpty() ? file.FileName() : tableName;

    // The header again from the start, cut once for all names: a name read by its own
    // GetQuotedField call would cost the whole header each, quadratic in the number of vectors.
    result.Stage = TTableRead::TStage::Names;
    result.YNames = QStringList(n);
    result.XNames = QStringList(n);
    qint64 headerBytes = 0;
    try {
        file.Reset();
        std::string_view headerLine;
        if (!file.Eof())
            headerLine = file.ReadLine();
        headerBytes = static_cast<qint64>(headerLine.size()) + 1;
        const QString header = headerLine.empty() ? QString() : DecodeLine(headerLine);
        const QString comma = QStringLiteral(",");
        const QString quote = QStringLiteral("\"");
        const TQuotedFields headerFields(header, comma, quote, quote, true);
        // A name the field rule refuses is reported as the header holds it, not as marker text.
        const auto name = [&headerFields](int field) {
            try {
                return headerFields.Field(field);
            } catch (const EConvertError&) {
                const QString written = headerFields.Written(field);
                const bool quoted = written.contains(u'"');
                throw EConvertError("header field " + std::to_string(field) + ", '" + MessageText(written)
                                    + "', is not a valid name: "
                                    + (quoted ? "text follows its closing quote" : "'%!%' without a number after it"));
            }
        };
        const std::optional<QStringList> split = options.SplitHeaderNames ? SplitHeaderNames(header, delimiters) : std::nullopt;
        for (int k = 0; k < n; ++k) {
            result.YNames[k] = split ? split->value(k + 1) : name(k + 2);
            result.XNames[k] = k == 0 ? (split ? split->value(0) : name(1)) : result.XNames[0];
            result.NamedVectors = k + 1;
        }
    } catch (...) {
        result.Error = WithErrorPlace(std::current_exception(), {shownName, 1});
        return result;
    }
    if (n == 0) {
        // Lines after the header that give no vector are a file this reader cannot take (a
        // semicolon table, say): said so, instead of an empty window and no message.
        try {
            bool data = line2Shown.has_value();
            while (options.NoVectorIsError && !data && !file.Eof())
                data = HasContent(file.ReadLine());
            if (options.NoVectorIsError && data) {
                result.Stage = TTableRead::TStage::Data;
                throw EConvertError(line2Shown
                    ? "no data line read: line 2 '" + MessageText(DecodeLine(*line2Shown))
                          + "' holds a single value, and it fixes the vector count (values are separated by commas, blanks or tabs)"
                    : std::string("no data line read: line 2 holds no value, and it fixes the vector count"));
            }
        } catch (...) {
            result.Error = WithErrorPlace(std::current_exception(), {shownName, 2});
            return result;
        }
        result.Stage = TTableRead::TStage::Done;
        return result;
    }

    // The data, from line 2 on. Whatever was read before an error stays: the rows so far, and on
    // a bad value the points of that line for the vectors before it.
    result.Stage = TTableRead::TStage::Data;
    const qint64 fileBytes = QFileInfo(file.FileName()).size();
    const int threads = options.Threads > 0 ? options.Threads : Tasks::Concurrency();
    std::shared_ptr<TDataTable> table;
    if (!options.ByRanges || file.Eof()
        || !ReadByRanges(file, file.Offset(), n, delimiters, fileBytes, threads, shownName, options, result, table))
        table = ReadStreamed(file, n, delimiters, fileBytes, headerBytes, threads, shownName, options, result);
    if (!table)
        return result;  // cancelled
    // The vectors' drawing summaries while the load is the work in hand, so that no paint
    // waits for them or scans every point meanwhile.
    if (table->Columns.size() > 1 && table->ColumnStats[0].Ascending)
        ColumnSummaries::BuildNow(table->Columns.data() + 1, static_cast<int>(table->Columns.size()) - 1);
    table->FileName = tableName.isEmpty() ? file.FileName() : tableName;
    table->Names.reserve(n + 1);
    table->Names.append(result.XNames[0]);
    table->Names.append(result.YNames);
    result.Table = std::move(table);
    return result;
}
