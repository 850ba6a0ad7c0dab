// Following a file as a writer appends to it: at every step the table holds exactly the whole
// rows written so far, and once the writer is done it equals a full read of the final file, bit
// for bit, wherever the writes were cut.
#include "follow/growingtable.h"

#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

namespace {

bool IsRaw(const QByteArray& bytes)  // a raw file, which says when it is complete
{
    return bytes.startsWith("Title:");
}

// The loader's read of the file as it is now.
std::shared_ptr<const TDataTable> Load(const QString& fileName)
{
    if (IsSpiceRawFile(fileName))
        return std::make_shared<TDataTable>(ReadSpiceRaw(fileName).Table);
    TTextFile file;
    file.Open(fileName);
    TReadOptions options;
    options.Threads = 1;  // a few hundred bytes: the result is the same on any number
    return ReadDataTable(file, {}, options).Table;
}

void Write(const QString& fileName, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameStats(const TValueStats& a, const TValueStats& b)
{
    return SameBits(a.Min, b.Min) && SameBits(a.Max, b.Max) && a.Ascending == b.Ascending && a.AllFinite == b.AllFinite;
}

// The first `rows` rows of `table` are those of `full`; with all of them, so are counts and stats.
void ExpectRowsOf(const TDataTable& table, const TDataTable& full, qsizetype rows, bool whole, const std::string& where)
{
    if (!whole && rows == 0 && table.Columns.empty())
        return;  // a header not yet whole: nothing shown
    ASSERT_EQ(table.Columns.size(), full.Columns.size()) << where;
    ASSERT_EQ(table.Names, full.Names) << where;
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        // A table a later poll grew from keeps its rows; its buffer may hold more after them.
        if (whole)
            ASSERT_EQ(static_cast<qsizetype>(table.Columns[c]->size()), rows) << where << " column " << c;
        else
            ASSERT_GE(static_cast<qsizetype>(table.Columns[c]->size()), rows) << where << " column " << c;
        for (qsizetype r = 0; r < rows; ++r)
            ASSERT_TRUE(SameBits((*table.Columns[c])[r], (*full.Columns[c])[r])) << where << " column " << c << " row " << r;
    }
    for (qsizetype count : table.Counts)
        ASSERT_EQ(count, rows) << where;
    if (!whole)
        return;
    ASSERT_EQ(table.Counts, full.Counts) << where;
    for (std::size_t c = 0; c < table.Columns.size(); ++c)
        EXPECT_TRUE(SameStats(table.ColumnStats[c], full.ColumnStats[c])) << where << " stats of column " << c;
    for (int k = 0; k < table.VectorCount(); ++k)
        EXPECT_TRUE(SameStats(table.FirstColumnStats(k), full.FirstColumnStats(k))) << where << " vector " << k;
}

// A binary raw plot of two real variables and `points` points; "No. Points:" padded so that the
// writer can fill the count in when it is done.
QByteArray RawBinary(int points, int said)
{
    QByteArray bytes = "Title: ladder\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n";
    bytes += "No. Points: " + QByteArray::number(said).leftJustified(8, ' ') + "\n";
    bytes += "Variables:\n\t0\ttime\ttime\n\t1\tv(1)\tvoltage\n\t2\ti(v1)\tcurrent\nBinary:\n";
    for (int p = 0; p < points; ++p) {
        const double values[3] = {p * 1e-9, 1.0 - 0.25 * p * p, p % 3 == 0 ? -1e-3 * p : 2.5e-3};
        bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    }
    return bytes;
}

// The same plot as text values, one line per value, each point's first line led by its index.
QByteArray RawText(int points, int said)
{
    QByteArray bytes = RawBinary(0, said);
    bytes.replace("Binary:", "Values:");
    for (int p = 0; p < points; ++p) {
        bytes += QByteArray::number(p) + "\t" + QByteArray::number(p * 1e-9, 'e', 15) + "\n";
        bytes += "\t" + QByteArray::number(1.0 - 0.25 * p * p, 'e', 15) + "\n";
        bytes += "\t" + QByteArray::number(p % 3 == 0 ? -1e-3 * p : 2.5e-3, 'e', 15) + "\n";
    }
    return bytes;
}

struct TGrowCase {
    const char* Name;
    QByteArray Final;
    // The whole rows of the final file's first `bytes` bytes.
    std::function<qsizetype(qsizetype bytes)> WholeRows;
    // The bytes that change once the writer is done (a raw file's count), written last.
    std::function<void(const QString& fileName)> Finish;
};

qsizetype TextRows(const QByteArray& text, qsizetype bytes)
{
    // Line 1 is the header; every later line ended by a line end is a row.
    return std::max<qsizetype>(text.left(bytes).count('\n') - 1, 0);
}

}  // namespace

// Every cut of a small file of each format, then the rest in one piece and in two.
TEST(GrowingTable, AppendedReadsEqualAFullReadWhereverTheWritesAreCut)
{
    const QByteArray csv = "time,v(a),v(b)\n0,1.5,-2\n1e-9,2.25,3e5\n2e-9,-0.5,7\n3e-9,1e300,-1e-300\n4e-9,0.125,0.5\n";
    const QByteArray blanks = " time v(a) v(b)\n 0.0  1.5e0 -2\n 1.0  2.5 3\n 2.0 -4   5.5\n 3.0 8 -9\n";
    const QByteArray tabs = "t\tx\n0\t-1\n1\t -2\n2\t3\n";
    const int points = 6;
    const QByteArray raw = RawBinary(points, 0);
    const qsizetype dataBegin = raw.indexOf("Binary:\n") + 8;
    const QByteArray rawText = RawText(points, 0);
    const qsizetype textBegin = rawText.indexOf("Values:\n") + 8;
    const auto countInPlace = [points](const QByteArray& done) {
        return [points, done](const QString& fileName) {
            // The count written in place once the run is done, as the simulator does.
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qsizetype header = done.indexOf(":\n", done.indexOf("Variables:\n") + 11) + 2;
            ASSERT_EQ(file.write(done.left(header)), header);
        };
    };
    const QList<TGrowCase> cases = {
        {"csv", csv, [&](qsizetype n) { return TextRows(csv, n); }, {}},
        {"blanks", blanks, [&](qsizetype n) { return TextRows(blanks, n); }, {}},
        {"tabs", tabs, [&](qsizetype n) { return TextRows(tabs, n); }, {}},
        {"raw binary", raw,
         [&](qsizetype n) { return n <= dataBegin ? qsizetype{0} : (n - dataBegin) / 24; }, countInPlace(RawBinary(points, points))},
        {"raw text", rawText,
         // A point is whole with the line end after its last value.
         [&](qsizetype n) { return n <= textBegin ? qsizetype{0} : rawText.mid(textBegin, n - textBegin).count('\n') / 3; },
         countInPlace(RawText(points, points))},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TGrowCase& c : cases) {
        const QString finalName = dir.filePath(QStringLiteral("final"));
        Write(finalName, c.Final, QIODevice::WriteOnly | QIODevice::Truncate);
        if (c.Finish)
            c.Finish(finalName);
        const std::shared_ptr<const TDataTable> full = Load(finalName);
        ASSERT_TRUE(full);
        ASSERT_GT(full->Columns[0]->size(), 2u) << c.Name;
        const qsizetype size = c.Final.size();
        for (qsizetype first = 0; first <= size; ++first) {
            for (const qsizetype second : {first + (size - first) / 2, size}) {
                // A new file each time: a file truncated and written again is flushed to disk.
                const QString name = dir.filePath(QStringLiteral("%1-%2-%3").arg(c.Name).arg(first).arg(second));
                const std::string where = std::string(c.Name) + " cut at " + std::to_string(first) + ", " + std::to_string(second);
                Write(name, c.Final.left(first), QIODevice::WriteOnly | QIODevice::Truncate);
                auto growing = std::make_unique<TGrowingTable>(name, Load(name));
                for (const qsizetype to : {second, size}) {
                    const qsizetype from = QFileInfo(name).size();
                    Write(name, c.Final.mid(from, to - from), QIODevice::WriteOnly | QIODevice::Append);
                    if (to == size && c.Finish)
                        c.Finish(name);
                    const qsizetype before = growing->Table()->Columns.empty() ? 0 : growing->Table()->Columns[0]->size();
                    const TGrowingTable::TPoll poll = growing->Poll();
                    if (poll == TGrowingTable::TPoll::Reload) {  // a header that was still being written
                        growing = std::make_unique<TGrowingTable>(name, Load(name));
                    } else if (poll == TGrowingTable::TPoll::Grew) {
                        EXPECT_EQ(growing->RowsBefore(), before) << where;
                    }
                    ASSERT_TRUE(growing->Table()) << where;
                    ExpectRowsOf(*growing->Table(), *full, c.WholeRows(to), to == size, where + " to " + std::to_string(to));
                    if (to < size) {
                        EXPECT_FALSE(growing->Complete()) << where;  // "No. Points: 0": still running
                    }
                }
                EXPECT_EQ(growing->Complete(), IsRaw(c.Final)) << where;
            }
        }
    }
}

// What else may happen to a followed file, and what a poll says to it.
TEST(GrowingTable, AFileChangedOtherwiseThanByAppendingIsLoadedAnew)
{
    using TPoll = TGrowingTable::TPoll;
    const QByteArray csv = "t,v\n0,1\n1,2\n2,3\n";
    struct TChange {
        const char* Name;
        std::function<void(const QString& fileName)> Change;
        TPoll Poll;
    };
    const auto rewrite = [](const QByteArray& bytes) {
        return [bytes](const QString& fileName) { Write(fileName, bytes, QIODevice::WriteOnly | QIODevice::Truncate); };
    };
    const auto append = [](const QByteArray& bytes) {
        return [bytes](const QString& fileName) { Write(fileName, bytes, QIODevice::WriteOnly | QIODevice::Append); };
    };
    const QList<TChange> changes = {
        {"nothing", [](const QString&) {}, TPoll::Unchanged},
        {"a partial row", append("3,"), TPoll::Unchanged},
        {"a whole row", append("3,4\n"), TPoll::Grew},
        {"truncated", rewrite(csv.left(10)), TPoll::Reload},
        {"truncated and written again longer", rewrite("t,v\n0,1\n1,9\n2,3\n3,4\n"), TPoll::Reload},
        {"a header written again", rewrite("x,v\n0,1\n1,2\n2,3\n3,4\n"), TPoll::Reload},
        {"replaced by another file", [csv](const QString& fileName) {
             const QString other = fileName + QStringLiteral(".new");
             Write(other, csv + "3,4\n", QIODevice::WriteOnly | QIODevice::Truncate);
             ASSERT_TRUE(QFile::remove(fileName));
             ASSERT_TRUE(QFile::rename(other, fileName));
         }, TPoll::Reload},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TChange& change : changes) {
        const QString name = dir.filePath(QString::fromLatin1(change.Name));
        Write(name, csv, QIODevice::WriteOnly | QIODevice::Truncate);
        TGrowingTable growing(name, Load(name));
        ASSERT_EQ(growing.Table()->Columns[0]->size(), 3u) << change.Name;
        change.Change(name);
        EXPECT_EQ(growing.Poll(), change.Poll) << change.Name;
        EXPECT_EQ(growing.Why().isEmpty(), change.Poll != TPoll::Reload) << change.Name;
        if (change.Poll != TPoll::Reload) {
            EXPECT_EQ(growing.Table()->Columns[0]->size(), change.Poll == TPoll::Grew ? 4u : 3u) << change.Name;
        }
    }
}

// ngspice writing a binary raw file in batch mode, followed while it runs: "No. Points: 0" until
// the end, the file mostly ending inside a point. Every table a poll gave keeps its rows as the
// final file has them.
TEST(GrowingTable, FollowsNgspiceWhileItWritesARawFile)
{
    const QString program = QStringLiteral(ZINTRA_NGSPICE);
    if (program.isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray netlist = "ladder\nV1 n0 0 PULSE(0 1 0 1n 1n 50n 100n)\n";
    for (int i = 0; i < 4; ++i)
        netlist += QStringLiteral("R%1 n%1 n%2 100\nC%1 n%2 0 1p\n").arg(i).arg(i + 1).toLatin1();
    netlist += ".tran 0.1n 8u\n.end\n";
    Write(dir.filePath(QStringLiteral("ladder.cir")), netlist, QIODevice::WriteOnly);
    const QString name = dir.filePath(QStringLiteral("ladder.raw"));
    QProcess ngspice;
    ngspice.setWorkingDirectory(dir.path());
    ngspice.start(program, {QStringLiteral("-b"), QStringLiteral("-r"), name, QStringLiteral("ladder.cir")});
    ASSERT_TRUE(ngspice.waitForStarted());
    std::unique_ptr<TGrowingTable> growing;
    std::vector<std::shared_ptr<const TDataTable>> seen;
    int grewWhileRunning = 0;
    const auto poll = [&] {
        if (!growing) {
            if (LocateSpiceRawPlot(name, -1))
                growing = std::make_unique<TGrowingTable>(name, Load(name));
            return;
        }
        switch (growing->Poll()) {
        case TGrowingTable::TPoll::Reload:
            growing = std::make_unique<TGrowingTable>(name, Load(name));
            break;
        case TGrowingTable::TPoll::Grew:
            seen.push_back(growing->Table());
            grewWhileRunning += growing->Complete() ? 0 : 1;
            break;
        case TGrowingTable::TPoll::Unchanged:
            break;
        }
    };
    while (!ngspice.waitForFinished(2))
        poll();
    ASSERT_EQ(ngspice.exitStatus(), QProcess::NormalExit);
    poll();
    poll();
    ASSERT_TRUE(growing);
    const std::shared_ptr<const TDataTable> full = Load(name);
    ASSERT_GT(full->Columns[0]->size(), 1000u);
    EXPECT_GT(grewWhileRunning, 0) << seen.size();
    EXPECT_TRUE(growing->Complete());
    ExpectRowsOf(*growing->Table(), *full, static_cast<qsizetype>(full->Columns[0]->size()), true, "at the end");
    for (const std::shared_ptr<const TDataTable>& table : seen)
        ExpectRowsOf(*table, *full, table->Counts[0], false, "while running");
}
