// The raw reader in two passes: the plots' headers are walked first (binary data is skipped by
// its size, text data line by line) so that the plot to show is known, then that plot's data is
// read into columns. Errors inside are thrown as TRawError with their place and caught at the top,
// so the columns read so far are handed over with the message.
#include "data/spiceraw.h"

#include "columns/columnsummaries.h"

#include "data/errors.h"
#include "data/numberparse.h"
#include "data/readtable.h"
#include "data/runsources.h"
#include "data/textfile.h"
#include "tasks/taskpool.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "raw files hold little-endian numbers");

namespace {

constexpr std::size_t kMaxLine = std::size_t{1} << 20;  // no raw file line comes near this
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr std::size_t kHeaderRead = std::size_t{16} << 10;  // a plot's header, as ngspice writes it, fits
constexpr qint64 kThreadBytes = qint64{4} << 20;     // less data than this per thread is not worth a thread
constexpr double kDegreesPerRadian = 57.295779513082320876798154814105;

struct TRawError {
    QString text;
};

// The cancel and progress of one read, as the table reader has them: the cancel is looked at
// every block read (a few milliseconds apart on any thread of the read), the progress counts
// the bytes of data read, reported as they come from whichever thread read them, one at a time.
class TRawRun {
public:
    TRawRun() = default;
    TRawRun(const TReadOptions& options, qint64 total) : m_cancel(options.Cancel), m_progress(options.Progress), m_total(total) {}

    void Check() const
    {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            throw ECancelled();
    }
    void Advance(qint64 bytes)
    {
        {
            std::lock_guard lock(m_mutex);  // so the reports only ever go up
            m_done = std::min(m_done + bytes, m_total);
            if (m_progress)
                m_progress(m_done, m_total);
        }
        Check();
    }
    // The bytes before the data, read by then.
    void Start(qint64 bytes) { Advance(bytes); }

private:
    const std::atomic<bool>* m_cancel{nullptr};
    std::function<void(qint64, qint64)> m_progress;
    qint64 m_total{0};
    std::mutex m_mutex;
    qint64 m_done{0};
};

// A place in the file for a message: a line number where lines count, else a byte offset.
struct TPlace {
    qint64 line = 0;     // 0: no line number is known (after binary data)
    qint64 offset = 0;
};

QString Located(const QString& fileName, TPlace place, const QString& cause)
{
    const QString where = place.line > 0 ? QStringLiteral("line %1").arg(place.line)
                                         : QStringLiteral("byte %1").arg(place.offset);
    return QStringLiteral("%1: %2: %3").arg(fileName, where, cause);
}

// Field text for a message: at most 64 characters, so a binary file's bytes cannot flood it.
QString Quoted(std::string_view text)
{
    const bool cut = text.size() > 64;
    QString shown = DecodeLine(text.substr(0, 64));
    shown.replace(QChar(u'\0'), QChar(0xFFFD));
    return QStringLiteral("'") + shown + (cut ? QStringLiteral("\u2026'") : QStringLiteral("'"));
}

// Lines of a file read in blocks, as 8-bit text or as UTF-16LE; the file's offset of each line
// is known, so binary data can follow a header and the reader can go back to a line.
class TRawLines {
public:
    bool Open(const QString& fileName)
    {
        m_file.setFileName(fileName);
        return QFileInfo(fileName).isFile() && m_file.open(QIODevice::ReadOnly);
    }
    qint64 Size() const { return m_file.size(); }
    qint64 Offset() const { return m_bufferOffset + static_cast<qint64>(m_pos); }
    // The place of the line read last.
    TPlace Place() const { return {m_lineKnown ? m_line : 0, m_lineOffset}; }

    void Seek(qint64 offset, qint64 line, bool lineKnown)
    {
        m_file.seek(offset);
        m_bufferOffset = offset;
        m_pos = m_end = 0;
        m_line = line;
        m_lineKnown = lineKnown;
        m_lineOffset = offset;
        m_afterSeek = true;
    }
    qint64 Line() const { return m_line; }
    bool LineKnown() const { return m_lineKnown; }

    // The next bytes without consuming them (fewer at the end of the file).
    std::string_view Peek(std::size_t count)
    {
        if (m_end - m_pos < count)
            Fill();
        return {m_buffer.data() + m_pos, std::min(count, m_end - m_pos)};
    }
    void Skip(std::size_t count) { m_pos += std::min(count, m_end - m_pos); }

    // The next line's bytes without its LF or CR LF (two bytes each in UTF-16LE); false at the end.
    bool Next(bool utf16, std::string& line)
    {
        std::size_t scanned = 0;  // bytes after m_pos already searched
        for (;;) {
            const std::size_t at = FindLineEnd(utf16, scanned);
            if (at != std::string::npos) {
                Take(at - m_pos, utf16 ? 2 : 1, utf16, line);
                return true;
            }
            if (m_end - m_pos > kMaxLine) {
                m_lineOffset = Offset();
                ++m_line;
                throw TRawError{QStringLiteral("a line longer than 1 MiB, which no raw file holds")};
            }
            scanned = (m_end - m_pos) & ~std::size_t{utf16 ? 1u : 0u};
            if (!Fill()) {
                if (m_pos == m_end)
                    return false;
                Take(m_end - m_pos, 0, utf16, line);  // a last line without its end
                return true;
            }
        }
    }

private:
    std::size_t FindLineEnd(bool utf16, std::size_t scanned) const
    {
        const char* base = m_buffer.data();
        if (!utf16) {
            const void* at = std::memchr(base + m_pos + scanned, '\n', m_end - m_pos - scanned);
            return at ? static_cast<std::size_t>(static_cast<const char*>(at) - base) : std::string::npos;
        }
        for (std::size_t i = m_pos + scanned; i + 1 < m_end; i += 2)
            if (base[i] == '\n' && base[i + 1] == 0)
                return i;
        return std::string::npos;
    }

    void Take(std::size_t length, std::size_t ending, bool utf16, std::string& line)
    {
        m_lineOffset = Offset();
        ++m_line;
        line.assign(m_buffer.data() + m_pos, length);
        m_pos += length + ending;
        const std::size_t unit = utf16 ? 2 : 1;
        if (line.size() >= unit && line[line.size() - unit] == '\r' && (!utf16 || line.back() == 0))
            line.resize(line.size() - unit);
    }

    // Moves the unread bytes to the front and reads more; false when nothing more came.
    bool Fill()
    {
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_bufferOffset += static_cast<qint64>(m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        if (m_buffer.size() - m_end < kReadBlock / 2) {
            // No block larger than the bytes left: a follower reads a small file's header often.
            const qint64 left = std::max<qint64>(m_file.size() - m_bufferOffset - static_cast<qint64>(m_end), 0);
            const std::size_t wanted = std::min(kReadBlock, m_end + static_cast<std::size_t>(std::min<qint64>(left, kReadBlock)) + 64);
            m_buffer.resize(std::max(m_buffer.size() * 2, wanted));
        }
        // The first read after a seek is small: past binary data it reads the next plot's
        // header, and a file of a thousand runs would otherwise read a block per header.
        const std::size_t room = m_buffer.size() - m_end;
        const std::size_t want = m_afterSeek ? std::min(room, kHeaderRead) : room;
        m_afterSeek = false;
        const qint64 got = m_file.read(m_buffer.data() + m_end, static_cast<qint64>(want));
        if (got < 0)
            throw TRawError{QStringLiteral("the file cannot be read any further")};
        m_end += static_cast<std::size_t>(got);
        return got > 0;
    }

    QFile m_file;
    std::vector<char> m_buffer;
    qint64 m_bufferOffset = 0;  // file offset of m_buffer[0]
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    qint64 m_line = 0;          // lines read so far
    bool m_lineKnown = true;
    qint64 m_lineOffset = 0;    // file offset of the line read last
    bool m_afterSeek = false;
};

// A UTF-16LE line's text, for the header.
QString DecodeUtf16(const std::string& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

// A UTF-16LE data line as 8-bit text: numbers are ASCII, anything else becomes a byte no number has.
void NarrowUtf16(std::string& line)
{
    const std::size_t n = line.size() / 2;
    for (std::size_t i = 0; i < n; ++i)
        line[i] = line[2 * i + 1] == 0 ? line[2 * i] : '\x7F';
    line.resize(n);
}

struct TPlotHeader {
    TRawPlotSummary summary;
    QStringList names;
    QStringList types;
    QString command;
    bool utf16 = false;
    bool doubles = false;     // the "double" flag: every value a double
    bool fastAccess = false;  // the "fastaccess" flag: variable by variable
    qint64 dataOffset = 0;    // first byte after "Binary:" or "Values:"
    qint64 headerOffset = 0;  // the plot's first byte
    qint64 dataLine = 0;      // lines before the data (text data)
    bool dataLineKnown = true;

    bool LTspice() const { return utf16 || command.contains(QLatin1String("ltspice"), Qt::CaseInsensitive); }
    // Bytes of variable v's value in binary data.
    int Width(int v) const
    {
        if (summary.Complex)
            return 16;
        return v > 0 && LTspice() && !doubles ? 4 : 8;
    }
};

bool StartsWithKey(const QString& line, QLatin1String key)
{
    return line.startsWith(key, Qt::CaseInsensitive);
}

QString ValueOf(const QString& line)
{
    return line.mid(line.indexOf(u':') + 1).trimmed();
}

qint64 WholeNumber(const QString& text, qint64 most, const QString& key)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0 || n > most)
        throw TRawError{QStringLiteral("'%1' is no valid count for '%2'").arg(text.left(64), key)};
    return n;
}

const char* const kKnownFlags[] = {"real", "complex", "forward", "log", "double", "stepped", "fastaccess", "padded", "unpadded"};

void ReadFlags(const QString& value, TPlotHeader& header)
{
    for (const QString& flag : value.split(u' ', Qt::SkipEmptyParts)) {
        const QString f = flag.trimmed().toLower();
        if (f == QLatin1String("compressed"))
            throw TRawError{QStringLiteral(
                "the plot is compressed, which cannot be read. Write it uncompressed: in LTspice add "
                "the directive .options plotwinsize=0 to the schematic (or turn compression off in its "
                "Control Panel under Compression) and run the simulation again")};
        if (std::none_of(std::begin(kKnownFlags), std::end(kKnownFlags), [&](const char* k) { return f == QLatin1String(k); }))
            throw TRawError{QStringLiteral("unknown flag '%1'").arg(flag.left(64))};
        if (f == QLatin1String("complex"))
            header.summary.Complex = true;
        else if (f == QLatin1String("real"))
            header.summary.Complex = false;
        else if (f == QLatin1String("double"))
            header.doubles = true;
        else if (f == QLatin1String("fastaccess"))
            header.fastAccess = true;
        else if (f == QLatin1String("log"))
            header.summary.LogScale = true;
        else if (f == QLatin1String("stepped"))
            header.summary.Stepped = true;
    }
}

// One variable line: index, name, type (and for ngspice further settings), at tabs or blanks.
void ReadVariable(const QString& line, TPlotHeader& header)
{
    const bool tabs = line.contains(u'\t');
    const QStringList fields = tabs ? line.split(u'\t', Qt::SkipEmptyParts) : line.split(u' ', Qt::SkipEmptyParts);
    bool indexed = false;
    if (fields.size() >= 2)
        fields[0].trimmed().toInt(&indexed);
    if (!indexed)
        throw TRawError{QStringLiteral("%1 is no variable line (index, name, type)").arg(Quoted(line.left(64).toStdString()))};
    header.names.append(fields[1].trimmed());
    header.types.append(fields.size() > 2 ? fields[2].trimmed().section(u' ', 0, 0) : QString());
}

// Reads one plot's header up to its "Values:" or "Binary:" line. Nothing at the end of the file.
std::optional<TPlotHeader> ReadHeader(TRawLines& lines, bool utf16)
{
    TPlotHeader header;
    header.utf16 = utf16;
    std::string bytes;
    bool any = false;
    qint64 variables = -1;
    qint64 points = -1;
    bool listed = false;
    for (;;) {
        if (!lines.Next(utf16, bytes)) {
            if (!any)
                return std::nullopt;
            throw TRawError{QStringLiteral("the file ends inside the header, before 'Values:' or 'Binary:'")};
        }
        const QString line = (utf16 ? DecodeUtf16(bytes) : DecodeLine(bytes)).trimmed();
        if (line.isEmpty())
            continue;
        if (!any && !StartsWithKey(line, QLatin1String("Title:")) && !StartsWithKey(line, QLatin1String("Plotname:")))
            throw TRawError{QStringLiteral("%1 is no start of a raw file's plot ('Title:' expected)").arg(Quoted(bytes))};
        any = true;
        if (StartsWithKey(line, QLatin1String("Title:"))) {
            header.summary.Title = ValueOf(line);
        } else if (StartsWithKey(line, QLatin1String("Plotname:"))) {
            header.summary.Plotname = ValueOf(line);
        } else if (StartsWithKey(line, QLatin1String("Flags:"))) {
            ReadFlags(ValueOf(line), header);
        } else if (StartsWithKey(line, QLatin1String("Command:"))) {
            header.command = ValueOf(line);
        } else if (StartsWithKey(line, QLatin1String("No. Variables:"))) {
            if (listed)
                throw TRawError{QStringLiteral("'No. Variables:' comes after 'Variables:'")};
            variables = WholeNumber(ValueOf(line), 1 << 20, QStringLiteral("No. Variables:"));
            if (variables == 0)
                throw TRawError{QStringLiteral("a plot without variables")};
        } else if (StartsWithKey(line, QLatin1String("No. Points:"))) {
            points = WholeNumber(ValueOf(line), std::numeric_limits<qint64>::max() / 2, QStringLiteral("No. Points:"));
        } else if (StartsWithKey(line, QLatin1String("Variables:"))) {
            if (variables < 0)
                throw TRawError{QStringLiteral("'Variables:' comes before 'No. Variables:'")};
            // A second list would leave the names out of step with the count the data is read by.
            if (listed)
                throw TRawError{QStringLiteral("'Variables:' comes twice in one plot's header")};
            if (const QString first = ValueOf(line); !first.isEmpty())
                ReadVariable(first, header);
            while (header.names.size() < variables) {
                if (!lines.Next(utf16, bytes))
                    throw TRawError{QStringLiteral("the file ends after %1 of %2 variables").arg(header.names.size()).arg(variables)};
                const QString variable = (utf16 ? DecodeUtf16(bytes) : DecodeLine(bytes)).trimmed();
                if (StartsWithKey(variable, QLatin1String("Values:")) || StartsWithKey(variable, QLatin1String("Binary:")))
                    throw TRawError{QStringLiteral("only %1 of %2 variables are listed").arg(header.names.size()).arg(variables)};
                if (!variable.isEmpty())
                    ReadVariable(variable, header);
            }
            listed = true;
        } else if (StartsWithKey(line, QLatin1String("Values:")) || StartsWithKey(line, QLatin1String("Binary:"))) {
            header.summary.Binary = StartsWithKey(line, QLatin1String("Binary:"));
            if (variables < 0 || points < 0 || !listed)
                throw TRawError{QStringLiteral("'%1' before %2").arg(line.left(7),
                    variables < 0 ? QStringLiteral("'No. Variables:'") : points < 0 ? QStringLiteral("'No. Points:'") : QStringLiteral("'Variables:'"))};
            header.summary.Variables = static_cast<int>(variables);
            header.summary.Points = points;
            header.summary.Names = header.names;
            header.dataOffset = lines.Offset();
            header.dataLine = lines.Line();
            header.dataLineKnown = lines.LineKnown();
            return header;
        }
        // Date:, Offset:, Option:, Dimensions:, Backannotation: and the like are not needed.
    }
}

// Whether the bytes at the reader start a UTF-16LE plot (after an optional byte-order mark,
// which is skipped).
bool StartUtf16(TRawLines& lines)
{
    const std::string_view head = lines.Peek(3);
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        lines.Skip(3);
        return false;
    }
    if (head.substr(0, 2) == "\xFF\xFE") {
        lines.Skip(2);
        return true;
    }
    return head.size() >= 2 && head[0] != 0 && head[1] == 0;
}

// --- binary data ---

// Where each variable's value lies in a point, and which columns it fills.
struct TLayout {
    std::vector<int> width;   // bytes of each variable's value
    std::vector<int> offset;  // its offset in a point
    qint64 pointBytes = 0;
    bool complex = false;
    bool absScale = false;    // LTspice marks points by the sign of their time: the time is its size
};

TLayout LayoutOf(const TPlotHeader& header)
{
    TLayout layout;
    layout.complex = header.summary.Complex;
    // A stepped plot is LTspice's layout whatever its header's encoding says.
    layout.absScale = (header.LTspice() || header.summary.Stepped) && !header.summary.Complex &&
                      header.types.value(0).compare(QLatin1String("time"), Qt::CaseInsensitive) == 0;
    for (int v = 0; v < header.summary.Variables; ++v) {
        layout.width.push_back(header.Width(v));
        layout.offset.push_back(static_cast<int>(layout.pointBytes));
        layout.pointBytes += header.Width(v);
    }
    return layout;
}

// The columns a plot fills: the scale, then one column per real variable or two per complex one.
int ColumnCount(int variables, bool complex)
{
    return complex ? 2 * variables - 1 : variables;
}

// Column of variable v (the first of its two when complex).
int ColumnOf(int v, bool complex)
{
    return complex && v > 0 ? 2 * v - 1 : v;
}

using TColumns = std::vector<std::vector<double>>;

// Stores variable v's value of point p from its bytes.
inline void Store(const TLayout& layout, int v, const char* bytes, TColumns& columns, qint64 p)
{
    const auto at = static_cast<std::size_t>(p);
    switch (layout.width[static_cast<std::size_t>(v)]) {
    case 4: {
        float f;
        std::memcpy(&f, bytes, 4);
        columns[static_cast<std::size_t>(v)][at] = f;
        break;
    }
    case 8: {
        double d;
        std::memcpy(&d, bytes, 8);
        columns[static_cast<std::size_t>(v)][at] = v == 0 && layout.absScale ? std::fabs(d) : d;
        break;
    }
    default: {
        double re, im;
        std::memcpy(&re, bytes, 8);
        std::memcpy(&im, bytes + 8, 8);
        if (v == 0) {
            columns[0][at] = re;
            break;
        }
        const std::size_t c = static_cast<std::size_t>(ColumnOf(v, true));
        const double power = re * re + im * im;
        columns[c][at] = std::isfinite(power) && power > 0 ? 10.0 * std::log10(power) : 20.0 * std::log10(std::hypot(re, im));
        columns[c + 1][at] = std::atan2(im, re) * kDegreesPerRadian;
    }
    }
}

// What one thread read of its range of points.
struct TRangeRead {
    qint64 points = 0;       // whole points read from the start of the range
    int partialVariables = 0;  // variables of the next point that were read too
    bool readError = false;
};

// Reads points [first, last) of point-by-point data into the columns, with its own file handle.
TRangeRead ReadPointRange(const QString& fileName, qint64 dataOffset, const TLayout& layout, qint64 first,
                          qint64 last, TColumns& columns, TRawRun& run)
{
    TRangeRead result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(dataOffset + first * layout.pointBytes)) {
        result.readError = true;
        return result;
    }
    const qint64 chunkPoints = std::max<qint64>(1, static_cast<qint64>(kReadBlock) * 4 / layout.pointBytes);
    std::vector<char> buffer(static_cast<std::size_t>(std::min(chunkPoints, last - first) * layout.pointBytes));
    const int variables = static_cast<int>(layout.width.size());
    for (qint64 p = first; p < last;) {
        const qint64 want = std::min(chunkPoints, last - p) * layout.pointBytes;
        qint64 got = 0;
        while (got < want) {
            const qint64 n = file.read(buffer.data() + got, want - got);
            if (n <= 0) {
                result.readError = n < 0;
                break;
            }
            got += n;
        }
        run.Advance(got);
        const qint64 whole = got / layout.pointBytes;
        for (qint64 i = 0; i < whole; ++i) {
            const char* point = buffer.data() + i * layout.pointBytes;
            for (int v = 0; v < variables; ++v)
                Store(layout, v, point + layout.offset[static_cast<std::size_t>(v)], columns, p + i);
        }
        p += whole;
        if (got < want) {
            const qint64 rest = got - whole * layout.pointBytes;
            const char* point = buffer.data() + whole * layout.pointBytes;
            while (result.partialVariables < variables
                   && layout.offset[static_cast<std::size_t>(result.partialVariables)] + layout.width[static_cast<std::size_t>(result.partialVariables)] <= rest) {
                Store(layout, result.partialVariables, point + layout.offset[static_cast<std::size_t>(result.partialVariables)], columns, p);
                ++result.partialVariables;
            }
            result.points = p - first;
            return result;
        }
    }
    result.points = last - first;
    return result;
}

int ThreadsFor(qint64 bytes)
{
    const int cores = Tasks::Concurrency();
    return static_cast<int>(std::clamp<qint64>(bytes / kThreadBytes, 1, std::min(cores, 64)));
}

// Gives every column its size on several threads: the first touch of the pages is the costly part.
void SizeColumns(TColumns& columns, const std::vector<qint64>& sizes, int threads)
{
    const auto size = [&](int from) {
        for (auto c = static_cast<std::size_t>(from); c < columns.size(); c += static_cast<std::size_t>(threads))
            columns[c].resize(static_cast<std::size_t>(sizes[c]));
    };
    Tasks::ParallelFor(threads, size);
}

// Binary point-by-point data. Returns the values each variable got.
std::vector<qint64> ReadBinaryPoints(const QString& fileName, const TPlotHeader& header, qint64 fileSize,
                                     TColumns& columns, QString& error, TRawRun& rawRun)
{
    const TLayout layout = LayoutOf(header);
    const int variables = header.summary.Variables;
    const qint64 room = std::max<qint64>(0, fileSize - header.dataOffset);
    // "No. Points: 0" is a run still being written: its data is the whole points there are.
    const qint64 declared = header.summary.Points > 0 ? header.summary.Points : room / layout.pointBytes;
    const qint64 points = std::min(declared, room / layout.pointBytes);
    const int threads = ThreadsFor(points * layout.pointBytes);
    // Room for the whole points and for one partial point at the end.
    const qint64 sized = std::min(declared, points + 1);
    SizeColumns(columns, std::vector<qint64>(columns.size(), sized), threads);

    std::vector<TRangeRead> reads(static_cast<std::size_t>(threads));
    const auto run = [&](int t) {
        const qint64 first = points * t / threads;
        const qint64 last = t + 1 == threads ? sized : points * (t + 1) / threads;
        reads[static_cast<std::size_t>(t)] = ReadPointRange(fileName, header.dataOffset, layout, first, last, columns, rawRun);
    };
    Tasks::ParallelFor(threads, run);
    // The points read without a gap from the start, and the variables of the point after them.
    qint64 read = 0;
    int partial = 0;
    bool readError = false;
    for (int t = 0; t < threads; ++t) {
        const TRangeRead& r = reads[static_cast<std::size_t>(t)];
        const qint64 first = points * t / threads;
        read = first + r.points;
        partial = r.partialVariables;
        readError = r.readError;
        const qint64 last = t + 1 == threads ? sized : points * (t + 1) / threads;
        if (first + r.points < last)
            break;
    }
    if (read < declared) {
        const qint64 at = header.dataOffset + read * layout.pointBytes;
        error = Located(fileName, {0, at}, readError
            ? QStringLiteral("the file cannot be read any further")
            : QStringLiteral("the file ends after %1 of the %2 points 'No. Points:' says").arg(read).arg(declared));
    }
    std::vector<qint64> counts(static_cast<std::size_t>(variables), read);
    for (int v = 0; v < partial; ++v)
        counts[static_cast<std::size_t>(v)] = read + 1;
    return counts;
}

// Binary variable-by-variable data (LTspice's fast access): each thread reads whole variables.
std::vector<qint64> ReadBinaryVariables(const QString& fileName, const TPlotHeader& header, qint64 fileSize,
                                        TColumns& columns, QString& error, TRawRun& rawRun)
{
    const TLayout layout = LayoutOf(header);
    const int variables = header.summary.Variables;
    const qint64 declared = header.summary.Points;
    std::vector<qint64> counts(static_cast<std::size_t>(variables), 0);
    std::vector<qint64> start(static_cast<std::size_t>(variables));
    std::vector<qint64> sizes(columns.size());
    const qint64 dataBytes = std::max<qint64>(0, fileSize - header.dataOffset);
    for (int v = 0; v < variables; ++v) {
        // The variables before v fill declared values each; a count the file cannot hold puts v
        // at its end (and the product would overflow).
        const qint64 offset = layout.offset[static_cast<std::size_t>(v)];
        start[static_cast<std::size_t>(v)] = header.dataOffset + (offset > 0 && declared > dataBytes / offset ? dataBytes : declared * offset);
        const qint64 room = std::max<qint64>(0, fileSize - start[static_cast<std::size_t>(v)]);
        counts[static_cast<std::size_t>(v)] = std::min(declared, room / layout.width[static_cast<std::size_t>(v)]);
        const int c = ColumnOf(v, layout.complex);
        sizes[static_cast<std::size_t>(c)] = counts[static_cast<std::size_t>(v)];
        if (layout.complex && v > 0)
            sizes[static_cast<std::size_t>(c) + 1] = counts[static_cast<std::size_t>(v)];
    }
    const int threads = std::min(variables, ThreadsFor(fileSize - header.dataOffset));
    SizeColumns(columns, sizes, threads);
    std::vector<char> failed(static_cast<std::size_t>(variables), 0);
    const auto run = [&](int from) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        std::vector<char> buffer;
        for (int v = from; v < variables; v += threads) {
            const auto vi = static_cast<std::size_t>(v);
            const int width = layout.width[vi];
            if (!file.seek(start[vi]))
                continue;
            const qint64 chunk = static_cast<qint64>(kReadBlock) * 4 / width;
            buffer.resize(static_cast<std::size_t>(std::min(chunk, std::max<qint64>(counts[vi], 1)) * width));
            for (qint64 p = 0; p < counts[vi];) {
                const qint64 n = std::min(chunk, counts[vi] - p);
                qint64 got = 0;
                while (got < n * width) {
                    const qint64 r = file.read(buffer.data() + got, n * width - got);
                    if (r <= 0)
                        break;
                    got += r;
                }
                rawRun.Advance(got);
                for (qint64 i = 0; i < got / width; ++i)
                    Store(layout, v, buffer.data() + i * width, columns, p + i);
                if (got < n * width) {
                    counts[vi] = p + got / width;
                    failed[vi] = 1;
                    break;
                }
                p += n;
            }
        }
    };
    Tasks::ParallelFor(threads, run);
    for (int v = 0; v < variables; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        if (counts[vi] < declared) {
            const qint64 at = start[vi] + counts[vi] * layout.width[vi];
            error = Located(fileName, {0, at}, QStringLiteral("the file ends after %1 of the %2 points 'No. Points:' says, in variable %3")
                .arg(counts[vi]).arg(declared).arg(header.names.value(v)));
            break;
        }
    }
    // A point is whole when every variable has it: the vectors of one table differ by at most
    // one point, as a text table's do, so the variables after the cut leave the earlier ones no longer.
    const qint64 whole = *std::min_element(counts.begin(), counts.end());
    std::fill(counts.begin(), counts.end(), whole);
    return counts;
}

// --- text data ---

bool ParseRawNumber(std::string_view text, double& value)
{
    if (ParseNumberFast(text.data(), text.data() + text.size(), value))
        return true;
    // printf's words for values a run could not compute.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "nan" || lower == "-nan" || lower == "+nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (lower == "inf" || lower == "+inf" || lower == "-inf" || lower == "infinity" || lower == "-infinity") {
        value = lower[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

std::vector<qint64> ReadTextPoints(const QString& fileName, TRawLines& lines, const TPlotHeader& header,
                                   TColumns& columns, QString& error, qint64& errorLine, TRawRun& run)
{
    const TLayout layout = LayoutOf(header);
    const int variables = header.summary.Variables;
    // "No. Points: 0" is a run still being written: its points are the whole ones there are.
    const bool running = header.summary.Points == 0;
    const qint64 declared = running ? std::numeric_limits<qint64>::max() : header.summary.Points;
    // No more points than the bytes left can hold (a value takes at least two bytes), never more
    // than declared. Room is taken by measured need: the points so far projected over the bytes
    // still to come, so a count or a file size far beyond the real data reserves nothing for it.
    const qint64 dataBytes = std::max<qint64>(0, lines.Size() - header.dataOffset);
    const qint64 most = std::min(declared, dataBytes / (2 * static_cast<qint64>(variables) + 2) + 1);
    const auto grow = [&](qint64 points) {
        const qint64 room = static_cast<qint64>(columns[0].capacity());
        if (points < room)
            return;
        const qint64 read = lines.Offset() - header.dataOffset;
        qint64 wanted = std::max<qint64>(points + 1, room + room / 4);
        if (read > 0 && dataBytes > read)
            wanted = std::max(wanted, static_cast<qint64>(std::min(static_cast<double>(points) * static_cast<double>(dataBytes) / static_cast<double>(read) * 1.01 + 16,
                                                                   static_cast<double>(most))));
        wanted = std::min(wanted, std::max(most, points + 1));
        for (auto& column : columns)
            column.reserve(static_cast<std::size_t>(wanted));
    };
    std::vector<qint64> counts(static_cast<std::size_t>(variables), 0);
    lines.Seek(header.dataOffset, header.dataLine, header.dataLineKnown);
    for (auto& column : columns)
        column.reserve(static_cast<std::size_t>(std::min<qint64>(most, 1024)));

    qint64 point = 0;
    int v = -1;  // -1: the point's index comes next
    std::string line;
    const auto fail = [&](const QString& cause) {
        error = Located(fileName, lines.Place(), cause);
        errorLine = lines.Place().line;
    };
    qint64 reported = lines.Offset();
    try {
        while (point < declared) {
            if (const qint64 at = lines.Offset(); at - reported >= static_cast<qint64>(kReadBlock)) {
                run.Advance(at - reported);
                reported = at;
            }
            if (!lines.Next(header.utf16, line)) {
                if (!running)
                    fail(QStringLiteral("the file ends after %1 of the %2 points 'No. Points:' says").arg(point).arg(declared));
                break;
            }
            if (header.utf16)
                NarrowUtf16(line);
            std::string_view rest(line);
            if (rest.substr(0, 6) == "Title:" || rest.substr(0, 9) == "Plotname:") {
                if (!running)
                    fail(QStringLiteral("the next plot begins after %1 of the %2 points 'No. Points:' says").arg(point).arg(declared));
                break;
            }
            while (point < declared) {
                const std::size_t begin = rest.find_first_not_of(" \t");
                if (begin == std::string_view::npos)
                    break;
                rest.remove_prefix(begin);
                const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
                const std::string_view token = rest.substr(0, end);
                rest.remove_prefix(end);
                if (v < 0) {
                    if (token.find_first_not_of("0123456789") != std::string_view::npos) {
                        fail(QStringLiteral("%1 is no point index").arg(Quoted(token)));
                        throw TRawError{};
                    }
                    // A point with a value too few or too many shifts every later one: the index says so.
                    qint64 index = -1;
                    if (const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
                        ec != std::errc() || index != point) {
                        fail(QStringLiteral("%1 is not the index of point %2").arg(Quoted(token)).arg(point));
                        throw TRawError{};
                    }
                    v = 0;
                    continue;
                }
                const int c = ColumnOf(v, layout.complex);
                if (layout.complex) {
                    const std::size_t comma = token.find(',');
                    double re, im;
                    if (comma == std::string_view::npos || !ParseRawNumber(token.substr(0, comma), re)
                        || !ParseRawNumber(token.substr(comma + 1), im)) {
                        fail(QStringLiteral("%1 is no complex value (real,imaginary)").arg(Quoted(token)));
                        throw TRawError{};
                    }
                    if (v == 0) {
                        columns[0].push_back(re);
                    } else {
                        const double power = re * re + im * im;
                        columns[static_cast<std::size_t>(c)].push_back(
                            std::isfinite(power) && power > 0 ? 10.0 * std::log10(power) : 20.0 * std::log10(std::hypot(re, im)));
                        columns[static_cast<std::size_t>(c) + 1].push_back(std::atan2(im, re) * kDegreesPerRadian);
                    }
                } else {
                    double value;
                    if (!ParseRawNumber(token, value)) {
                        fail(QStringLiteral("%1 is not a valid floating point value").arg(Quoted(token)));
                        throw TRawError{};
                    }
                    columns[static_cast<std::size_t>(c)].push_back(v == 0 && layout.absScale ? std::fabs(value) : value);
                }
                ++counts[static_cast<std::size_t>(v)];
                if (++v == variables) {
                    v = -1;
                    ++point;
                    grow(point);
                }
            }
        }
    } catch (const TRawError& e) {
        if (error.isEmpty())
            fail(e.text);
    }
    if (running && error.isEmpty()) {
        // Whole points only: a point the writer is still writing is left out, and so is one
        // whose last value is on a line without its end (the number may be cut).
        qint64 whole = point;
        if (v < 0 && whole > 0) {
            QFile file(fileName);
            char last = '\n';
            if (file.open(QIODevice::ReadOnly) && file.size() > header.dataOffset && file.seek(file.size() - 1) && file.getChar(&last)
                && last != '\n')
                --whole;
        }
        for (qint64& count : counts)
            count = std::min(count, whole);
    }
    return counts;
}

// The stats of several runs of values, each cut into pieces that run on up to `threads` threads
// at once; a run's pieces are joined in order, so its result is that of one pass over it (the
// first of equal extremes, ascending across the joins).
struct TStatsRun {
    const double* Values;
    std::size_t Count;
};

std::vector<TValueStats> StatsOnThreads(const std::vector<TStatsRun>& runs, int threads)
{
    constexpr std::size_t kPiece = std::size_t{1} << 17;
    struct TPiece {
        std::size_t Run;
        std::size_t Begin;
        std::size_t End;
        TValueStats Stats;
    };
    std::vector<TPiece> pieces;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t n = runs[r].Count;
        const std::size_t count = std::max<std::size_t>(n / kPiece, 1);
        for (std::size_t k = 0; k < count; ++k)
            pieces.push_back({r, n * k / count, n * (k + 1) / count, {}});
    }
    const auto work = [&](int i) {
        TPiece& piece = pieces[static_cast<std::size_t>(i)];
        piece.Stats = TValueStats::Of(runs[piece.Run].Values + piece.Begin, piece.End - piece.Begin);
    };
    if (threads <= 1) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            work(static_cast<int>(i));
    } else {
        Tasks::ParallelFor(static_cast<int>(pieces.size()), work);
    }
    std::vector<TValueStats> stats(runs.size());
    std::vector<bool> started(runs.size(), false);
    for (const TPiece& piece : pieces) {
        TValueStats& s = stats[piece.Run];
        if (!started[piece.Run]) {
            s = piece.Stats;
            started[piece.Run] = true;
            continue;
        }
        const double* values = runs[piece.Run].Values;
        s.Min = piece.Stats.Min < s.Min ? piece.Stats.Min : s.Min;
        s.Max = piece.Stats.Max > s.Max ? piece.Stats.Max : s.Max;
        s.AllFinite = s.AllFinite && piece.Stats.AllFinite;
        // NaN fails the comparison, as it does within a piece.
        s.Ascending = s.Ascending && piece.Stats.Ascending && values[piece.Begin] >= values[piece.Begin - 1];
    }
    return stats;
}

// The plot's table from its columns and the values each variable got. The stats pass runs on
// as many threads as the read did.
TDataTable MakeTable(const QString& fileName, const TPlotHeader& header, TColumns& columns, const std::vector<qint64>& counts)
{
    TDataTable table;
    table.FileName = fileName;
    table.FirstColumnLogarithmic = header.summary.LogScale;
    const bool complex = header.summary.Complex;
    table.Names.append(header.names.value(0));
    for (int v = 1; v < header.summary.Variables; ++v) {
        const QString& name = header.names[v];
        if (complex)
            table.Names << QStringLiteral("db(") + name + u')' << QStringLiteral("ph(") + name + u')';
        else
            table.Names << name;
    }
    const qint64 scale = counts.empty() ? 0 : counts[0];
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int v = complex && c > 0 ? static_cast<int>((c + 1) / 2) : static_cast<int>(c);
        // A vector has no more points than the scale: a point needs its scale value to be drawn.
        const qint64 n = c == 0 ? scale : std::min(scale, counts[static_cast<std::size_t>(v)]);
        columns[c].resize(static_cast<std::size_t>(n));
        if (c > 0)
            table.Counts.push_back(n);
    }
    // Every column's stats, and the first column's without its last value, in one parallel pass.
    std::vector<TStatsRun> runs;
    qint64 values = 0;
    for (const std::vector<double>& column : columns) {
        runs.push_back({column.data(), column.size()});
        values += static_cast<qint64>(column.size());
    }
    if (!columns.empty())
        runs.push_back({columns[0].data(), columns[0].empty() ? 0 : columns[0].size() - 1});
    std::vector<TValueStats> stats = StatsOnThreads(runs, ThreadsFor(values * static_cast<qint64>(sizeof(double))));
    if (!columns.empty()) {
        table.FirstColumnShortStats = stats.back();
        stats.pop_back();
    }
    table.ColumnStats = std::move(stats);
    for (std::vector<double>& column : columns)
        table.Columns.push_back(MakeValueBuffer(std::move(column)));
    // The vectors' drawing summaries as part of the load, as the table reader builds them.
    if (table.Columns.size() > 1 && table.ColumnStats[0].Ascending)
        ColumnSummaries::BuildNow(table.Columns.data() + 1, static_cast<int>(table.Columns.size()) - 1);
    return table;
}

// One plot's data read into its table; error (and errorLine) the cause where it stopped.
TDataTable ReadPlotTable(const QString& fileName, TRawLines& lines, const TPlotHeader& header, qint64 size, TRawRun& run,
                         QString& error, qint64& errorLine)
{
    TColumns columns(static_cast<std::size_t>(ColumnCount(header.summary.Variables, header.summary.Complex)));
    std::vector<qint64> counts;
    if (!header.summary.Binary)
        counts = ReadTextPoints(fileName, lines, header, columns, error, errorLine, run);
    else if (header.fastAccess)
        counts = ReadBinaryVariables(fileName, header, size, columns, error, run);
    else
        counts = ReadBinaryPoints(fileName, header, size, columns, error, run);
    run.Check();  // before the stats and the summaries, the last long steps
    return MakeTable(fileName, header, columns, counts);
}

}  // namespace

bool LooksLikeSpiceRaw(QByteArrayView head)
{
    head = head.first(std::min<qsizetype>(head.size(), 64));
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    else if (head.startsWith("\xFF\xFE"))
        head = head.sliced(2);
    static const char kTitle[] = "title:";
    const bool utf16 = head.size() >= 2 && head[1] == 0;
    const qsizetype step = utf16 ? 2 : 1;
    if (head.size() < 6 * step)
        return false;
    for (qsizetype i = 0; i < 6; ++i) {
        const char c = head[i * step];
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(c))) != kTitle[i] || (utf16 && head[i * step + 1] != 0))
            return false;
    }
    return true;
}

bool IsSpiceRawFile(const QString& fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return LooksLikeSpiceRaw(file.read(64));
}

namespace {

// The headers of every plot, up to plot (all for -1); the walk's error, if any, in result.Error.
std::vector<TPlotHeader> WalkPlots(const QString& fileName, TRawLines& lines, int plot, TSpiceRawResult& result,
                                   const TRawRun& run)
{
    const qint64 size = lines.Size();
    std::vector<TPlotHeader> headers;
    try {
        for (;;) {
            const qint64 start = lines.Offset();
            const bool utf16 = StartUtf16(lines);
            std::optional<TPlotHeader> header = ReadHeader(lines, utf16);
            if (!header)
                break;
            header->headerOffset = start;
            headers.push_back(*header);
            result.Plots.push_back(header->summary);
            if (plot >= 0 && static_cast<int>(headers.size()) > plot)
                break;
            if (header->summary.Binary) {
                // Point-by-point and variable-by-variable data take the same bytes.
                const TLayout layout = LayoutOf(*header);
                if (header->summary.Points == 0)
                    break;  // still being written: its data runs to the end of the file
                if (header->summary.Points > (size - header->dataOffset) / layout.pointBytes)
                    break;  // a short last plot, reported when it is read
                const qint64 end = header->dataOffset + header->summary.Points * layout.pointBytes;
                if (end >= size)
                    break;
                lines.Seek(end, 0, false);
            } else {
                // Text data ends where the next plot's title is.
                std::string line;
                for (;;) {
                    run.Check();
                    const qint64 at = lines.Offset();
                    const qint64 lineNumber = lines.Line();
                    const bool known = lines.LineKnown();
                    if (!lines.Next(utf16, line))
                        break;
                    if (utf16)
                        NarrowUtf16(line);
                    if (std::string_view(line).substr(0, 6) == "Title:") {
                        lines.Seek(at, lineNumber, known);
                        break;
                    }
                }
            }
        }
    } catch (const TRawError& e) {
        result.Error = Located(fileName, lines.Place(), e.text);
        result.ErrorLine = lines.Place().line;
    }
    return headers;
}

}  // namespace

std::optional<TRawPlotPlace> LocateSpiceRawPlot(const QString& fileName, int plot)
{
    try {
        TSpiceRawResult result;
        TRawLines lines;
        if (!lines.Open(fileName))
            return std::nullopt;
        const std::vector<TPlotHeader> headers = WalkPlots(fileName, lines, plot, result, TRawRun{});
        if (headers.empty())
            return std::nullopt;
        const int chosen = plot >= 0 && plot < static_cast<int>(headers.size()) ? plot : static_cast<int>(headers.size()) - 1;
        const TPlotHeader& header = headers[static_cast<std::size_t>(chosen)];
        TRawPlotPlace place;
        place.Summary = header.summary;
        place.Plot = chosen;
        place.HeaderOffset = header.headerOffset;
        place.DataOffset = header.dataOffset;
        place.Columns = ColumnCount(header.summary.Variables, header.summary.Complex);
        const TLayout layout = LayoutOf(header);
        place.PointBytes = layout.pointBytes;
        place.Widths = layout.width;
        place.Offsets = layout.offset;
        place.AbsScale = layout.absScale;
        place.Decodable = !header.fastAccess && !header.utf16;
        return place;
    } catch (...) {
        return std::nullopt;
    }
}

void DecodeSpiceRawPoints(const TRawPlotPlace& place, const char* bytes, qint64 points, std::vector<std::vector<double>>& columns,
                          qint64 at)
{
    TLayout layout;
    layout.width = place.Widths;
    layout.offset = place.Offsets;
    layout.pointBytes = place.PointBytes;
    layout.complex = place.Summary.Complex;
    layout.absScale = place.AbsScale;
    const int variables = static_cast<int>(layout.width.size());
    for (qint64 p = 0; p < points; ++p) {
        const char* point = bytes + p * layout.pointBytes;
        for (int v = 0; v < variables; ++v)
            Store(layout, v, point + layout.offset[static_cast<std::size_t>(v)], columns, at + p);
    }
}

qint64 ParseSpiceRawTextPoints(const TRawPlotPlace& place, const char* bytes, qint64 size, qint64 firstPoint,
                               std::vector<std::vector<double>>& columns, bool& nextPlot)
{
    nextPlot = false;
    const bool complex = place.Summary.Complex;
    const int variables = place.Summary.Variables;
    // The values of the point being read, stored once it is whole.
    std::vector<double> values(static_cast<std::size_t>(place.Columns));
    qint64 point = firstPoint;
    qint64 taken = 0;
    int v = -1;  // -1: the point's index comes next
    const std::string_view text(bytes, static_cast<std::size_t>(std::max<qint64>(size, 0)));
    std::size_t at = 0;
    bool lineStart = true;
    while (at < text.size()) {
        const char ch = text[at];
        if (ch == '\n') {
            lineStart = true;
            ++at;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            lineStart = false;
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        const std::string_view token = text.substr(at, end - at);
        if (lineStart && (token.substr(0, 6) == "Title:" || token.substr(0, 9) == "Plotname:")) {
            nextPlot = true;
            break;
        }
        lineStart = false;
        at = end;
        if (v < 0) {
            qint64 index = -1;
            if (token.find_first_not_of("0123456789") != std::string_view::npos
                || std::from_chars(token.data(), token.data() + token.size(), index).ec != std::errc() || index != point)
                return -1;
            v = 0;
            continue;
        }
        const std::size_t c = static_cast<std::size_t>(ColumnOf(v, complex));
        if (complex) {
            const std::size_t comma = token.find(',');
            double re, im;
            if (comma == std::string_view::npos || !ParseRawNumber(token.substr(0, comma), re) || !ParseRawNumber(token.substr(comma + 1), im))
                return -1;
            if (v == 0) {
                values[0] = re;
            } else {
                const double power = re * re + im * im;
                values[c] = std::isfinite(power) && power > 0 ? 10.0 * std::log10(power) : 20.0 * std::log10(std::hypot(re, im));
                values[c + 1] = std::atan2(im, re) * kDegreesPerRadian;
            }
        } else {
            double value;
            if (!ParseRawNumber(token, value))
                return -1;
            values[c] = v == 0 && place.AbsScale ? std::fabs(value) : value;
        }
        if (++v == variables) {
            for (std::size_t k = 0; k < values.size(); ++k)
                columns[k].push_back(values[k]);
            v = -1;
            ++point;
            taken = static_cast<qint64>(at);
        }
    }
    return taken;
}

std::vector<TRawPlotSummary> ListSpiceRawPlots(const QString& fileName)
{
    TSpiceRawResult result;
    TRawLines lines;
    if (lines.Open(fileName))
        WalkPlots(fileName, lines, -1, result, TRawRun{});
    return result.Plots;
}

namespace {
TSpiceRawResult ReadSpiceRawPlot(const QString& fileName, int plot, const TReadOptions& options);
}  // namespace

TSpiceRawResult ReadSpiceRaw(const QString& fileName, int plot)
{
    return ReadSpiceRaw(fileName, plot, TReadOptions{});
}

TSpiceRawResult ReadSpiceRaw(const QString& fileName, int plot, const TReadOptions& options)
{
    try {
        return ReadSpiceRawPlot(fileName, plot, options);
    } catch (const ECancelled&) {
        // As the table reader: nothing of a cancelled read is kept.
        TSpiceRawResult result;
        result.Table.FileName = fileName;
        result.Cancelled = true;
        return result;
    }
}

namespace {

TSpiceRawResult ReadSpiceRawPlot(const QString& fileName, int plot, const TReadOptions& options)
{
    TSpiceRawResult result;
    result.Table.FileName = fileName;
    TRawLines lines;
    if (!lines.Open(fileName)) {
        result.Error = QStringLiteral("Cannot open file ") + fileName;
        return result;
    }
    const qint64 size = lines.Size();
    TRawRun run(options, size);
    run.Check();

    // 1. The headers of every plot, up to the one asked for.
    const std::vector<TPlotHeader> headers = WalkPlots(fileName, lines, plot, result, run);
    if (headers.empty()) {
        if (result.Error.isEmpty()) {
            result.Error = Located(fileName, {1, 0}, QStringLiteral("no plot: the file holds no raw header"));
            result.ErrorLine = 1;
        }
        return result;
    }

    // 2. The chosen plot's data. A broken header after it does not hide a plot read whole.
    const int chosen = plot >= 0 && plot < static_cast<int>(headers.size()) ? plot : static_cast<int>(headers.size()) - 1;
    const TPlotHeader& header = headers[static_cast<std::size_t>(chosen)];
    result.Plot = chosen;
    run.Start(header.dataOffset);
    QString dataError;
    qint64 dataErrorLine = 0;
    result.Table = ReadPlotTable(fileName, lines, header, size, run, dataError, dataErrorLine);
    run.Advance(size);  // the whole file: done
    if (!dataError.isEmpty()) {
        result.Error = dataError;
        result.ErrorLine = dataErrorLine;
    }
    return result;
}

}  // namespace

bool SamePlotKind(const TRawPlotSummary& a, const TRawPlotSummary& b)
{
    return a.Variables == b.Variables && a.Complex == b.Complex && a.Names == b.Names &&
           StepPlotKind(a.Plotname) == StepPlotKind(b.Plotname);
}

TSpiceRawRuns ReadSpiceRawRuns(const QString& fileName, int plot, const TReadOptions& options)
{
    TSpiceRawRuns runs;
    TRawLines lines;
    if (!lines.Open(fileName)) {
        runs.Error = QStringLiteral("Cannot open file ") + fileName;
        return runs;
    }
    try {
        const qint64 size = lines.Size();
        TRawRun run(options, size);
        run.Check();
        TSpiceRawResult walk;
        const std::vector<TPlotHeader> headers = WalkPlots(fileName, lines, -1, walk, run);
        runs.Plots = std::move(walk.Plots);
        runs.Error = walk.Error;
        runs.ErrorLine = walk.ErrorLine;
        if (headers.empty()) {
            if (runs.Error.isEmpty()) {
                runs.Error = Located(fileName, {1, 0}, QStringLiteral("no plot: the file holds no raw header"));
                runs.ErrorLine = 1;
            }
            return runs;
        }
        const int last = static_cast<int>(headers.size()) - 1;
        const TRawPlotSummary& kind = headers[static_cast<std::size_t>(plot >= 0 && plot <= last ? plot : last)].summary;
        std::vector<int> chosen;
        bool text = false;
        for (int p = 0; p <= last; ++p)
            if (SamePlotKind(headers[static_cast<std::size_t>(p)].summary, kind)) {
                chosen.push_back(p);
                text = text || !headers[static_cast<std::size_t>(p)].summary.Binary;
            }
        const std::size_t n = chosen.size();
        runs.Tables.resize(n);
        std::vector<QString> errors(n);
        std::vector<qint64> errorLines(n, 0);
        const auto read = [&](int i, TRawLines& reader) {
            const auto k = static_cast<std::size_t>(i);
            runs.Tables[k] = ReadPlotTable(fileName, reader, headers[static_cast<std::size_t>(chosen[k])], size, run,
                                           errors[k], errorLines[k]);
        };
        if (text) {
            // Text data is read through the one line reader, a plot after the other.
            for (std::size_t k = 0; k < n && (k == 0 || errors[k - 1].isEmpty()); ++k)
                read(static_cast<int>(k), lines);
        } else {
            // Binary plots lie at offsets their headers give: many small runs read at once, as
            // one large plot's points are.
            Tasks::ParallelFor(static_cast<int>(n), [&](int i) {
                TRawLines unused;
                read(i, unused);
            });
        }
        // The runs up to the first that stopped short, that one included.
        std::size_t kept = n;
        for (std::size_t k = 0; k < n && kept == n; ++k)
            if (!errors[k].isEmpty()) {
                kept = k + 1;
                runs.Error = errors[k];
                runs.ErrorLine = errorLines[k];
            }
        runs.Tables.resize(kept);
        runs.PlotIndices.assign(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(kept));
        run.Advance(size);
    } catch (const ECancelled&) {
        runs = {};
        runs.Cancelled = true;
    }
    return runs;
}

TTableRead SpiceRawAsRead(TSpiceRawResult raw, const QString& tableName)
{
    TTableRead read;
    if (raw.Cancelled) {
        read.Error = std::make_exception_ptr(ECancelled());
        return read;
    }
    if (!raw.Error.isEmpty())
        read.Error = std::make_exception_ptr(EFileContentError(raw.Error.toStdString(), {tableName.isEmpty() ? raw.Table.FileName : tableName, raw.ErrorLine}));
    TDataTable& table = raw.Table;
    if (table.Names.isEmpty()) {
        read.Stage = TTableRead::TStage::VectorCount;  // no plot was read: nothing to show
        return read;
    }
    const int n = static_cast<int>(table.Names.size()) - 1;
    read.VectorCount = n;
    read.YNames = table.Names.mid(1);
    read.XNames = QStringList(n, table.Names[0]);
    read.NamedVectors = n;
    read.Stage = read.Error ? TTableRead::TStage::Data : TTableRead::TStage::Done;
    if (!tableName.isEmpty())
        table.FileName = tableName;
    if (n > 0)
        read.Table = std::make_shared<const TDataTable>(std::move(table));
    return read;
}
