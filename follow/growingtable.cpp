// A poll costs a stat of the file and, when it grew, two small reads (the header and the bytes
// just before the end read so far, to see that the file was only appended to) and one read of
// the appended bytes, parsed by the loader's own line rules (AppendRangeRows) or point decoder.
#include "follow/growingtable.h"

#include "columns/columnsummaries.h"
#include "columns/pyramid.h"
#include "data/datalines.h"
#include "data/rangerows.h"
#include "data/spiceraw.h"
#include "tasks/taskpool.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

// The bytes before the end read so far that each poll compares, so that a file rewritten with
// other content of at least the same length is loaded anew rather than appended to.
constexpr qint64 kTailBytes = 64;
// Appended text of more than this is parsed on all cores.
constexpr qint64 kParallelBytes = qint64{8} << 20;
// Appends (and copies into larger buffers) of more values than this run one column per task.
constexpr qint64 kParallelValues = qint64{1} << 22;

struct TFileId {
    bool Known{false};
    unsigned long long Device{0};
    unsigned long long Inode{0};
    qint64 Size{-1};  // -1: the file is not there

    bool SameFile(const TFileId& other) const { return !Known || !other.Known || (Device == other.Device && Inode == other.Inode); }
};

TFileId IdOf(const QString& fileName)
{
    TFileId id;
#if defined(Q_OS_UNIX)
    struct stat info {};
    const QByteArray name = QFile::encodeName(fileName);
    if (::stat(name.constData(), &info) != 0)
        return id;
    id.Known = true;
    id.Device = static_cast<unsigned long long>(info.st_dev);
    id.Inode = static_cast<unsigned long long>(info.st_ino);
    id.Size = static_cast<qint64>(info.st_size);
#else
    QFileInfo fileInfo(fileName);
    if (fileInfo.exists())
        id.Size = fileInfo.size();
#endif
    return id;
}

// Bytes [offset, offset + count) of the file, fewer where it ends.
bool ReadAt(QFile& file, qint64 offset, qint64 count, QByteArray& into)
{
    into.resize(static_cast<qsizetype>(count));
    if (!file.seek(offset))
        return false;
    qint64 got = 0;
    while (got < count) {
        const qint64 n = file.read(into.data() + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    into.resize(static_cast<qsizetype>(got));
    return true;
}

}  // namespace

struct TGrowingTable::Impl {
    enum class TKind { Text, RawBinary, RawText, Fixed };

    QString FileName;
    int RawPlot{-1};
    TKind Kind{TKind::Fixed};
    std::shared_ptr<const TDataTable> Table;
    // The columns this follower appends to; null until a column first grows (the loader's own
    // buffers are never written to).
    std::vector<std::shared_ptr<TColumnValues>> Own;
    qsizetype Rows{0};
    qsizetype RowsBefore{0};
    QString Why;
    bool Complete{false};
    // Set when the data reached an end-of-file byte or a value that is no number: whatever
    // follows is not rows a full read would take.
    bool Stopped{false};
    bool HeaderPending{false};  // the header was not whole when the table was read
    bool PendingRaw{false};     // and it is a raw file's

    TFileId Id;
    qint64 HeaderBegin{0};
    QByteArray Header;  // bytes [HeaderBegin, HeaderBegin + size)
    qint64 End{0};      // after the last whole row taken
    QByteArray Tail;    // the bytes before End
    QFile File;
    QByteArray Appended;

    // Text tables.
    int Vectors{0};
    TFileDelimiters Delimiters{TFileDelimiters::CommaOrBlank};

    // Raw plots.
    std::optional<TRawPlotPlace> Place;
    qsizetype PointsSaid{0};      // as "No. Points:" says
    qsizetype NumberOffset{-1};   // where the count's digits begin in Header, -1 when none

    void StartText();
    void StartRaw();
    bool DecodePoints(qint64 first, qint64 count, TFillColumns& fill);
    TPoll ParseText(qint64 size, TFillColumns& fill);
    qint64 RawPoints(qint64 size) const;
    TPoll PollText(qint64 size);
    TPoll PollRaw(qint64 size);
    bool SameBytes(QByteArray& scratch);
    void Append(TFillColumns& fill);
    void AdoptOrBuild(TFillColumns& fill);
    void RememberTail();

    TPoll Reload(const QString& why)
    {
        Why = why;
        return TPoll::Reload;
    }
};

void TGrowingTable::Impl::RememberTail()
{
    const qint64 from = std::max(HeaderBegin + static_cast<qint64>(Header.size()), End - kTailBytes);
    if (!ReadAt(File, from, End - from, Tail))
        Tail.clear();
}

// The header and the bytes before End as they were: the file was only appended to.
bool TGrowingTable::Impl::SameBytes(QByteArray& scratch)
{
    if (!ReadAt(File, HeaderBegin, Header.size(), scratch) || scratch.size() != Header.size())
        return false;
    if (NumberOffset >= 0) {
        // The point count is written again when the run ends: its digits and padding may change,
        // the bytes around them may not.
        const qsizetype lineEnd = Header.indexOf('\n', NumberOffset);
        if (lineEnd < 0 || scratch.indexOf('\n', NumberOffset) != lineEnd
            || std::memcmp(scratch.constData(), Header.constData(), static_cast<std::size_t>(NumberOffset)) != 0
            || std::memcmp(scratch.constData() + lineEnd, Header.constData() + lineEnd, static_cast<std::size_t>(Header.size() - lineEnd)) != 0)
            return false;
        bool ok = false;
        const qsizetype said = scratch.mid(NumberOffset, lineEnd - NumberOffset).trimmed().toLongLong(&ok);
        if (ok && said >= 0)
            PointsSaid = said;
        Header = scratch;
    } else if (scratch != Header) {
        return false;
    }
    const qint64 from = End - Tail.size();
    return ReadAt(File, from, Tail.size(), scratch) && scratch == Tail;
}

// The rows in fill as the table's: the loader's own table when it holds the very same rows,
// otherwise a table of fill's (it took a row the writer had not finished, or was read when the
// file was shorter or longer).
void TGrowingTable::Impl::AdoptOrBuild(TFillColumns& fill)
{
    const qsizetype rows = fill.Columns.empty() ? 0 : static_cast<qsizetype>(fill.Columns[0].size());
    const bool same = Table && Table->Columns.size() == fill.Columns.size() && !Table->Columns.empty()
                      && static_cast<qsizetype>(Table->Columns[0]->size()) == rows
                      && std::all_of(Table->Counts.begin(), Table->Counts.end(), [rows](qsizetype n) { return n == rows; });
    if (same) {
        Rows = rows;
        return;
    }
    auto table = std::make_shared<TDataTable>();
    if (Table) {
        table->FileName = Table->FileName;
        table->Names = Table->Names;
        table->FirstColumnLogarithmic = Table->FirstColumnLogarithmic;
    }
    for (std::vector<double>& column : fill.Columns)
        table->Columns.push_back(MakeValueBuffer(std::move(column)));
    table->Counts.assign(fill.Counts.size(), rows);
    table->ColumnStats = fill.Stats;
    table->FirstColumnShortStats = fill.Stats.empty() ? TValueStats{} : fill.Stats[0];
    if (table->Columns.size() > 1 && table->ColumnStats[0].Ascending)
        ColumnSummaries::BuildNow(table->Columns.data() + 1, static_cast<int>(table->Columns.size()) - 1);
    Table = std::move(table);
    Rows = rows;
}

// Appends fill's rows (as many in every column) after the rows held, into room reserved ahead.
void TGrowingTable::Impl::Append(TFillColumns& fill)
{
    const qsizetype added = fill.Columns.empty() ? 0 : static_cast<qsizetype>(fill.Columns[0].size());
    if (added == 0)
        return;
    const std::size_t width = fill.Columns.size();
    Own.resize(width);
    auto table = std::make_shared<TDataTable>();
    table->FileName = Table->FileName;
    table->Names = Table->Names;
    table->FirstColumnLogarithmic = Table->FirstColumnLogarithmic;
    table->Columns.resize(width);
    table->ColumnStats = Table->ColumnStats;
    const qsizetype rows = Rows + added;
    TValueStats scale = Table->ColumnStats[0];
    scale.Extend(fill.Columns[0].data(), fill.Columns[0].size(), Rows > 0 ? Table->Columns[0]->data() + Rows - 1 : nullptr);
    const bool pyramids = scale.Ascending;
    const auto grow = [&](int c) {
        std::shared_ptr<TColumnValues>& own = Own[static_cast<std::size_t>(c)];
        const TValueBuffer& held = Table->Columns[static_cast<std::size_t>(c)];
        if (!own || static_cast<qsizetype>(own->capacity()) < rows) {
            // A larger buffer; the old one stays as it is for whoever views it.
            auto fresh = std::make_shared<TColumnValues>();
            fresh->reserve(static_cast<std::size_t>(std::max<qsizetype>(2 * rows, 1024)));
            fresh->insert(fresh->end(), held->begin(), held->begin() + Rows);
            if (const auto pyramid = held->Summaries.MinMax.Held(); pyramid && pyramid->Count() <= Rows && fresh->Summaries.MinMax.Claim())
                fresh->Summaries.MinMax.Settle(std::make_shared<TMinMaxPyramid>(*pyramid));
            own = std::move(fresh);
        }
        const std::vector<double>& values = fill.Columns[static_cast<std::size_t>(c)];
        TValueStats& stats = table->ColumnStats[static_cast<std::size_t>(c)];
        stats.Extend(values.data(), values.size(), Rows > 0 ? own->data() + Rows - 1 : nullptr);
        // Within the capacity: no value a reader may be reading moves.
        own->insert(own->end(), values.begin(), values.end());
        if (c == 0 || !pyramids)
            return;
        const int count = static_cast<int>(own->size());
        const bool extended = own->Summaries.MinMax.Update([&](std::shared_ptr<TMinMaxPyramid>& mine) {
            if (!mine) {
                if (count < ColumnSummaries::PyramidFrom)
                    return;
                mine = std::make_shared<TMinMaxPyramid>();
                mine->Build(own->data(), count, 1);
            } else if (mine->Count() < count) {
                // A pyramid a paint still reads is copied rather than changed under it.
                if (mine.use_count() > 1)
                    mine = std::make_shared<TMinMaxPyramid>(*mine);
                mine->Extend(own->data(), count);
            }
        });
        (void)extended;  // a build on the worker covers the rows there are when it runs
    };
    // A poll's few rows cost less than waking the pool.
    if (static_cast<qint64>(width) * (added + (rows > static_cast<qsizetype>(Own[0] ? Own[0]->capacity() : 0) ? Rows : 0))
        > kParallelValues) {
        Tasks::ParallelFor(static_cast<int>(width), grow);
    } else {
        for (int c = 0; c < static_cast<int>(width); ++c)
            grow(c);
    }
    for (std::size_t c = 0; c < width; ++c)
        table->Columns[c] = Own[c];
    table->Counts.assign(Table->Counts.size(), rows);
    table->FirstColumnShortStats = table->ColumnStats[0];
    RowsBefore = Rows;
    Rows = rows;
    Table = std::move(table);
}

void TGrowingTable::Impl::StartText()
{
    Kind = TKind::Text;
    const qint64 size = Id.Size;
    uchar* mapped = size > 0 ? File.map(0, size) : nullptr;
    QByteArray copy;
    const char* bytes = reinterpret_cast<const char*>(mapped);
    if (!mapped && size > 0) {
        ReadAt(File, 0, size, copy);
        bytes = copy.constData();
    }
    const qint64 length = mapped ? size : copy.size();
    const std::string_view all(bytes ? bytes : "", static_cast<std::size_t>(length));
    const std::size_t line1 = all.find('\n');
    const std::size_t line2 = line1 == std::string_view::npos ? line1 : all.find('\n', line1 + 1);
    if (line2 == std::string_view::npos) {
        // Line 2 fixes the vector count: until it is whole the table cannot be read on.
        HeaderPending = true;
        Header = QByteArray(all.data(), static_cast<qsizetype>(all.size()));
        End = length;
    } else {
        Header = QByteArray(all.data(), static_cast<qsizetype>(line1 + 1));
        std::string line(all.substr(line1 + 1, line2 - line1 - 1));
        std::erase(line, '\r');
        Vectors = VectorCount(line);
        Delimiters = ChooseFileDelimiters(line);
        const qint64 dataBegin = static_cast<qint64>(line1 + 1);
        const qint64 whole = static_cast<qint64>(all.rfind('\n')) + 1;
        End = whole;
        if (Vectors == 0) {
            Stopped = true;
        } else {
            TFillColumns fill(Vectors);
            TRangeRowsOptions options;
            options.Threads = whole - dataBegin > kParallelBytes ? Tasks::Concurrency() : 1;
            try {
                const TRangeRowsResult result = AppendRangeRows(bytes, dataBegin, whole, Delimiters, fill, options);
                if (result.End != TRangeRowsResult::TEnd::Done || result.DataEnd < whole) {
                    Stopped = true;  // the loader's read says what stopped it
                } else {
                    AdoptOrBuild(fill);
                }
            } catch (const std::exception&) {
                Stopped = true;
            }
        }
    }
    if (mapped)
        File.unmap(mapped);
    RememberTail();
}

TGrowingTable::TPoll TGrowingTable::Impl::PollText(qint64 size)
{
    if (HeaderPending) {
        ReadAt(File, 0, size, Appended);
        const qsizetype line1 = Appended.indexOf('\n');
        if (line1 >= 0 && Appended.indexOf('\n', line1 + 1) >= 0)
            return Reload(QStringLiteral("the header was still being written"));
        Id.Size = size;
        return TPoll::Unchanged;
    }
    Id.Size = size;
    if (Stopped)
        return TPoll::Unchanged;
    if (!ReadAt(File, End, size - End, Appended))
        return TPoll::Unchanged;
    const qsizetype last = Appended.lastIndexOf('\n');
    if (last < 0)
        return TPoll::Unchanged;  // only part of a row so far
    const qint64 whole = last + 1;
    TFillColumns fill(Vectors);
    TRangeRowsOptions options;
    options.Threads = whole > kParallelBytes ? Tasks::Concurrency() : 1;
    TRangeRowsResult result;
    try {
        result = AppendRangeRows(Appended.constData(), 0, whole, Delimiters, fill, options);
    } catch (const std::exception&) {
        return Reload(QStringLiteral("the appended rows cannot be read"));
    }
    if (result.End != TRangeRowsResult::TEnd::Done)
        return Reload(QStringLiteral("an appended value is no number"));
    if (result.DataEnd < whole)
        Stopped = true;  // an end-of-file byte: nothing after it is data
    End += whole;
    Append(fill);
    RememberTail();
    return fill.Columns[0].empty() ? TPoll::Unchanged : TPoll::Grew;
}

// The columns of points [first, first + count) of the plot's data, with their stats.
bool TGrowingTable::Impl::DecodePoints(qint64 first, qint64 count, TFillColumns& fill)
{
    if (!ReadAt(File, Place->DataOffset + first * Place->PointBytes, count * Place->PointBytes, Appended)
        || Appended.size() != count * Place->PointBytes)
        return false;
    for (std::vector<double>& column : fill.Columns)
        column.resize(static_cast<std::size_t>(count));
    DecodeSpiceRawPoints(*Place, Appended.constData(), count, fill.Columns, 0);
    for (qsizetype& n : fill.Counts)
        n = count;
    return true;
}

// The points there are now: the whole ones, no more than the header's count once it says one.
qint64 TGrowingTable::Impl::RawPoints(qint64 size) const
{
    const qint64 whole = std::max<qint64>(size - Place->DataOffset, 0) / Place->PointBytes;
    return PointsSaid > 0 ? std::min<qint64>(whole, PointsSaid) : whole;
}

void TGrowingTable::Impl::StartRaw()
{
    Kind = TKind::Fixed;
    Place = LocateSpiceRawPlot(FileName, RawPlot);
    QByteArray before;
    // A header is whole once the line end after "Binary:" or "Values:" is there.
    if (!Place || Place->DataOffset <= 0 || !ReadAt(File, Place->DataOffset - 1, 1, before) || before != "\n") {
        HeaderPending = true;
        PendingRaw = true;
        Place.reset();
        Header.clear();
        End = 0;
        return;
    }
    HeaderBegin = Place->HeaderOffset;
    ReadAt(File, HeaderBegin, Place->DataOffset - HeaderBegin, Header);
    PointsSaid = Place->Summary.Points;
    if (const qsizetype key = Header.indexOf("No. Points:"); key >= 0)
        NumberOffset = key + 11;
    if (!Place->Decodable || (Place->Summary.Binary && Place->PointBytes <= 0) || Place->Columns <= 0) {
        End = Place->DataOffset;
        return;  // a plot of another layout: any growth is a load anew
    }
    TFillColumns fill(Place->Columns - 1);
    if (Place->Summary.Binary) {
        Kind = TKind::RawBinary;
        if (!DecodePoints(0, RawPoints(Id.Size), fill)) {
            Stopped = true;
            return;
        }
        End = Place->DataOffset;
    } else {
        Kind = TKind::RawText;
        End = Place->DataOffset;
        const qsizetype loaded = Rows;
        Rows = 0;  // the points parsed here are counted from the plot's first
        if (ParseText(Id.Size, fill) == TPoll::Reload) {
            Rows = loaded;
            Stopped = true;
            return;
        }
    }
    for (std::size_t c = 0; c < fill.Columns.size(); ++c)
        fill.Stats[c] = TValueStats::Of(fill.Columns[c].data(), fill.Columns[c].size());
    AdoptOrBuild(fill);
    if (Kind == TKind::RawBinary)
        End = Place->DataOffset + Rows * Place->PointBytes;
    Complete = PointsSaid > 0 && Rows >= PointsSaid;
    RememberTail();
}

// The whole text points in [End, size) into fill, End moved past them. Reload where the text is
// no points or another plot follows the one shown.
TGrowingTable::TPoll TGrowingTable::Impl::ParseText(qint64 size, TFillColumns& fill)
{
    if (!ReadAt(File, End, size - End, Appended))
        return TPoll::Unchanged;
    const qsizetype last = Appended.lastIndexOf('\n');
    if (last < 0)
        return TPoll::Unchanged;
    const qsizetype first = static_cast<qsizetype>(fill.Columns[0].size());
    bool nextPlot = false;
    const qint64 taken = ParseSpiceRawTextPoints(*Place, Appended.constData(), last + 1, Rows + first, fill.Columns, nextPlot);
    if (taken < 0)
        return Reload(QStringLiteral("an appended value is no number"));
    End += taken;
    if (PointsSaid > 0) {
        // No more points than the header says, as the reader takes.
        const qsizetype most = std::max<qsizetype>(PointsSaid - Rows, 0);
        for (std::vector<double>& column : fill.Columns)
            column.resize(std::min<std::size_t>(column.size(), static_cast<std::size_t>(most)));
    }
    for (std::size_t c = 0; c < fill.Columns.size(); ++c)
        fill.Stats[c] = TValueStats::Of(fill.Columns[c].data(), fill.Columns[c].size());
    for (qsizetype& n : fill.Counts)
        n = static_cast<qsizetype>(fill.Columns[0].size());
    if (nextPlot && RawPlot < 0)
        return Reload(QStringLiteral("another plot follows"));
    return fill.Columns[0].empty() ? TPoll::Unchanged : TPoll::Grew;
}

TGrowingTable::TPoll TGrowingTable::Impl::PollRaw(qint64 size)
{
    Id.Size = size;
    if (Stopped)
        return TPoll::Unchanged;
    TPoll poll = TPoll::Unchanged;
    if (Kind == TKind::RawText) {
        TFillColumns fill(Place->Columns - 1);
        poll = ParseText(size, fill);
        if (poll == TPoll::Reload)
            return poll;
        Append(fill);
        RememberTail();
        Complete = PointsSaid > 0 && Rows >= PointsSaid;
        return poll;
    }
    const qint64 points = RawPoints(size);
    if (points > Rows) {
        TFillColumns fill(Place->Columns - 1);
        if (!DecodePoints(Rows, points - Rows, fill))
            return Reload(QStringLiteral("the appended points cannot be read"));
        Append(fill);
        End = Place->DataOffset + Rows * Place->PointBytes;
        RememberTail();
        poll = TPoll::Grew;
    }
    Complete = PointsSaid > 0 && Rows >= PointsSaid;
    // Bytes after a finished plot are the next plot's: the loader shows the last one.
    if (Complete && RawPlot < 0 && size > End)
        return Reload(QStringLiteral("another plot follows"));
    return poll;
}

bool WrittenWhole(const QString& fileName, int rawPlot)
{
    if (!IsSpiceRawFile(fileName))
        return true;
    const std::optional<TRawPlotPlace> place = LocateSpiceRawPlot(fileName, rawPlot);
    if (!place)
        return true;  // no plot to speak of: the load says what is wrong
    if (place->Summary.Points <= 0)
        return false;
    if (!place->Summary.Binary || place->PointBytes <= 0)
        return true;
    const qint64 size = IdOf(fileName).Size;
    return (size - place->DataOffset) / place->PointBytes >= place->Summary.Points;
}

TGrowingTable::TGrowingTable(const QString& fileName, std::shared_ptr<const TDataTable> table, int rawPlot)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.FileName = fileName;
    d.RawPlot = rawPlot;
    d.Table = std::move(table);
    if (d.Table && !d.Table->Columns.empty())
        d.Rows = static_cast<qsizetype>(d.Table->Columns[0]->size());
    if (!d.Table)
        d.Table = std::make_shared<const TDataTable>();
    d.RowsBefore = d.Rows;
    d.Id = IdOf(fileName);
    d.File.setFileName(fileName);
    try {
        if (!d.File.open(QIODevice::ReadOnly)) {
            d.Stopped = true;
            return;
        }
        if (IsSpiceRawFile(fileName))
            d.StartRaw();
        else
            d.StartText();
    } catch (...) {
        d.Stopped = true;
    }
    d.RowsBefore = d.Rows;
}

TGrowingTable::~TGrowingTable() = default;

TGrowingTable::TPoll TGrowingTable::Poll()
{
    Impl& d = *m_impl;
    try {
        const TFileId now = IdOf(d.FileName);
        if (now.Size < 0)
            return TPoll::Unchanged;  // gone for the moment: a writer may be replacing it
        if (!d.Id.SameFile(now))
            return d.Reload(QStringLiteral("the file was replaced"));
        if (now.Size < d.Id.Size)
            return d.Reload(QStringLiteral("the file shrank"));
        // A raw header's count is written again in place when the run ends: it is looked at
        // whatever the size.
        if (now.Size == d.Id.Size && d.Kind != Impl::TKind::RawBinary && d.Kind != Impl::TKind::RawText)
            return TPoll::Unchanged;
        if (!d.File.isOpen())
            return d.Reload(QStringLiteral("the file could not be read"));
        QByteArray scratch;
        if (!d.HeaderPending && !d.SameBytes(scratch))
            return d.Reload(QStringLiteral("the header or the bytes read before changed"));
        if (d.PendingRaw) {
            d.Id.Size = now.Size;
            const std::optional<TRawPlotPlace> place = LocateSpiceRawPlot(d.FileName, d.RawPlot);
            return place ? d.Reload(QStringLiteral("the header was still being written")) : TPoll::Unchanged;
        }
        switch (d.Kind) {
        case Impl::TKind::Text:
            return d.PollText(now.Size);
        case Impl::TKind::RawBinary:
        case Impl::TKind::RawText:
            return d.PollRaw(now.Size);
        case Impl::TKind::Fixed:
            break;
        }
        return d.Reload(QStringLiteral("the file grew"));
    } catch (...) {
        return d.Reload(QStringLiteral("the file could not be read"));
    }
}

std::shared_ptr<const TDataTable> TGrowingTable::Table() const
{
    return m_impl->Table;
}

qsizetype TGrowingTable::RowsBefore() const
{
    return m_impl->RowsBefore;
}

bool TGrowingTable::Complete() const
{
    return m_impl->Complete;
}

QString TGrowingTable::Why() const
{
    return m_impl->Why;
}
