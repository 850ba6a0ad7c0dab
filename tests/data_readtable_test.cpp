// Reading a file into one table, without a window: how far each kind of file gets and what it
// keeps, the partial-line rule, the room the columns hold once the read is over, and the
// summaries it builds for drawing.
#include "columns/pyramid.h"
#include "data/errors.h"
#include "data/readtable.h"
#include "data/textfile.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

using Stage = TTableRead::TStage;

class ReadTable : public testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.csv").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    static TTableRead Read(const QString& path, const TReadOptions& options = {})
    {
        TTextFile file;
        file.Open(path);
        return ReadDataTable(file, {}, options);
    }
    static std::string Message(const TTableRead& read)
    {
        if (!read.Error)
            return {};
        try {
            std::rethrow_exception(read.Error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Lines after the header that give no vector: asked for (the batch command), the read says why
// instead of reading nothing; the window's read shows no panels, as before.
TEST_F(ReadTable, NoVectorIsAnErrorWhenAsked)
{
    struct Row {
        const char* name;
        QByteArray text;
        std::string error;  // empty: no error even when asked
    };
    const Row rows[] = {
        {"one column", "t\n0\n",
         "no data line read: line 2 '0' holds a single value, and it fixes the vector count (values are separated by commas, blanks or tabs)"},
        {"semicolons", "t;a;b\n0;1;2\n1;2;3\n",
         "no data line read: line 2 '0;1;2' holds a single value, and it fixes the vector count (values are separated by commas, blanks or tabs)"},
        {"empty line 2, data after it", "t,a\n\n0,1\n", "no data line read: line 2 holds no value, and it fixes the vector count"},
        {"header only", "t,a\n", ""},
        {"header and blank lines", "t,a\n\n \t\n\n", ""},
        {"empty file", "", ""},
    };
    TReadOptions asked;
    asked.NoVectorIsError = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Write(row.text);
        const TTableRead plain = Read(path);
        EXPECT_EQ(plain.Stage, Stage::Done);
        EXPECT_EQ(Message(plain), "");
        const TTableRead read = Read(path, asked);
        EXPECT_EQ(read.Stage, row.error.empty() ? Stage::Done : Stage::Data);
        EXPECT_EQ(Message(read), row.error);
        EXPECT_EQ(read.VectorCount, 0);
        EXPECT_EQ(read.Table, nullptr);
    }
}

TEST_F(ReadTable, HowFarEachFileGets)
{
    struct Row {
        const char* name;
        QByteArray text;
        Stage stage;
        std::string error;
        QStringList yNames;
        QStringList xNames;
        int namedVectors;
        std::vector<qsizetype> counts;  // empty: no table
    };
    const Row rows[] = {
        {"complete", "t,a,b\n0,1,2\n1,3,4\n", Stage::Done, "", {"a", "b"}, {"t", "t"}, 2, {2, 2}},
        {"empty file", "", Stage::Done, "", {}, {}, 0, {}},
        {"header only", "t,a\n", Stage::Done, "", {}, {}, 0, {}},
        {"header and blank lines", "t,a\n\n \t\n\n", Stage::Done, "", {}, {}, 0, {}},
        {"no vectors", "t\n0\n", Stage::Done, "", {}, {}, 0, {}},
        {"bad value of vector 1: vector 0 keeps the line", "t,a,b,c\n0,1,2,3\n1,4,x,6\n2,7,8,9\n", Stage::Data,
         "'x' is not a valid floating point value", {"a", "b", "c"}, {"t", "t", "t"}, 3, {2, 1, 1}},
        {"bad x: nobody keeps the line", "t,a\n0,1\nz,2\n", Stage::Data, "'z' is not a valid floating point value",
         {"a"}, {"t"}, 1, {1}},
        {"bad vector name", "t,\"abc\"def,v\n0,1,2\n", Stage::Names,
         "header field 2, '\"abc\"def', is not a valid name: text follows its closing quote", {"", ""}, {"", ""}, 0, {}},
        {"bad name of the second vector", "t,a, \"a,c\" \"d\"\n0,1,2\n", Stage::Names,
         "header field 3, ' \"a,c\" \"d\"', is not a valid name: text follows its closing quote", {"a", ""}, {"t", ""}, 1, {}},
        // Vector 0's own name is read before the first column's.
        {"bad first column name", "\"abc\"def,v\n0,1\n", Stage::Names,
         "header field 1, '\"abc\"def', is not a valid name: text follows its closing quote", {"v"}, {""}, 0, {}},
        {"marker text in the header", "t,%!%x\n0,1\n", Stage::Names,
         "header field 2, '%!%x', is not a valid name: '%!%' without a number after it", {""}, {""}, 0, {}},
        // A doubled quote inside a quoted name is one quote, as in CSV.
        {"doubled quotes", "time,\"q\"\"x\",\"\"\"\"\"\",\"a\"\",b\",last\n0,1,2,3,4\n", Stage::Done, "",
         {"q\"x", "\"\"", "a\",b", "last"}, {"time", "time", "time", "time"}, 4, {1, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Write(row.text);
        const TTableRead read = Read(path);
        EXPECT_EQ(read.Stage, row.stage);
        EXPECT_EQ(Message(read), row.error);
        EXPECT_EQ(read.VectorCount, row.yNames.size());
        EXPECT_EQ(read.YNames, row.yNames);
        EXPECT_EQ(read.XNames, row.xNames);
        EXPECT_EQ(read.NamedVectors, row.namedVectors);
        if (row.counts.empty()) {
            EXPECT_EQ(read.Table, nullptr);
            continue;
        }
        ASSERT_NE(read.Table, nullptr);
        const TDataTable& table = *read.Table;
        EXPECT_EQ(table.FileName, path);
        EXPECT_EQ(table.Names, QStringList{row.xNames[0]} + row.yNames);
        EXPECT_EQ(table.Counts, row.counts);
        ASSERT_EQ(table.Columns.size(), row.counts.size() + 1);
        EXPECT_EQ(static_cast<qsizetype>(table.Columns[0]->size()), *std::max_element(row.counts.begin(), row.counts.end()));
        for (size_t k = 0; k < row.counts.size(); ++k)
            EXPECT_EQ(static_cast<qsizetype>(table.Columns[k + 1]->size()), row.counts[k]) << k;
    }
}

TEST_F(ReadTable, PartialLineGivesItsPointToTheVectorsBeforeTheBadValue)
{
    // The stopped line's x is the largest: only the vectors that have the line may see it.
    const TTableRead read = Read(Write("t,a,b,c\n0,1,2,3\n1,4,5,6\n9,7,8,oops\n"));
    ASSERT_NE(read.Table, nullptr);
    const TDataTable& table = *read.Table;
    EXPECT_EQ(*table.Columns[0], (std::vector<double>{0, 1, 9}));
    EXPECT_EQ(*table.Columns[1], (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(*table.Columns[2], (std::vector<double>{2, 5, 8}));
    EXPECT_EQ(*table.Columns[3], (std::vector<double>{3, 6}));
    EXPECT_EQ(table.Counts, (std::vector<qsizetype>{3, 3, 2}));
    EXPECT_EQ(table.FirstColumnStats(0).Max, 9);
    EXPECT_EQ(table.FirstColumnStats(2).Max, 1);
    EXPECT_EQ(table.FirstColumnStats(2).Min, 0);
    for (size_t c = 0; c < table.Columns.size(); ++c) {
        const TValueStats stats = TValueStats::Of(table.Columns[c]->data(), table.Columns[c]->size());
        EXPECT_EQ(table.ColumnStats[c].Min, stats.Min) << c;
        EXPECT_EQ(table.ColumnStats[c].Max, stats.Max) << c;
        EXPECT_EQ(table.ColumnStats[c].Ascending, stats.Ascending) << c;
    }
}

// Room is taken by measured need and what is not used is given back: a file whose line 2 is
// short and whose later lines are long, one the other way round, and one that fills many
// batches (more rows than one batch holds, so room is taken several times on the way). The
// columns end holding little more than their values.
TEST_F(ReadTable, ColumnsEndWithTheRoomTheyUse)
{
    struct Row {
        const char* name;
        int rows;
        int shortRows;  // rows written as "k,0" before (positive) or after (negative) the long ones
    };
    const Row rows[] = {
        {"short line 2, long lines after", 150000, 1},
        {"long lines first, then many short ones", 150000, -100000},
        {"short first half", 150000, 75000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text = "time,v\n";
        const int longRows = row.rows - std::abs(row.shortRows);
        auto shortLines = [&](int from, int count) {
            for (int k = from; k < from + count; ++k)
                text += QByteArray::number(k) + ",0\n";
        };
        if (row.shortRows > 0)
            shortLines(0, row.shortRows);
        const int first = row.shortRows > 0 ? row.shortRows : 0;
        for (int k = first; k < first + longRows; ++k)
            text += QByteArray::number(k) + ".0000000000000,1.234567890123456e+00\n";
        if (row.shortRows < 0)
            shortLines(first + longRows, -row.shortRows);
        const TTableRead read = Read(Write(text));
        ASSERT_EQ(read.Stage, Stage::Done);
        ASSERT_NE(read.Table, nullptr);
        for (const TColumnBuffer& column : read.Table->Columns) {
            ASSERT_EQ(column->size(), static_cast<size_t>(row.rows));
            EXPECT_LE(column->capacity(), column->size() + column->size() / 64 + 512);
        }
        EXPECT_EQ(read.Table->Columns[0]->back(), row.rows - 1);
    }
}

}  // namespace

namespace {

TReadOptions Chunked(int threads, qsizetype chunkBytes)
{
    TReadOptions options;
    options.Threads = threads;
    options.ChunkBytes = chunkBytes;
    options.NoVectorIsError = true;  // as the batch command reads: no effect on a file with vectors
    return options;
}

TTableRead ReadWith(const QString& path, const TReadOptions& options)
{
    TTextFile file;
    file.Open(path);
    return ReadDataTable(file, {}, options);
}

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

TReadOptions Streamed(TReadOptions options)
{
    options.ByRanges = false;
    return options;
}

// Every read of the file at path must give what one pass line after line gives (the block
// reader, one thread, one chunk for the whole file): the block reader in chunks of a few bytes
// on any thread count, and the file read by byte ranges of as few bytes (where the thread
// count only shares the ranges out).
void ExpectEveryReadEqualsTheSerialOne(const QString& path, const QByteArray& bytes)
{
    const TTableRead serial = ReadWith(path, Streamed(Chunked(1, qsizetype{1} << 30)));
    ASSERT_TRUE(serial.Table);
    for (const bool map : {false, true}) {
        for (int threads : {1, 2, 3, 4}) {
            if (map && threads % 2 == 0)
                continue;
            for (qsizetype chunk : {1, 5, 9, 17, 64}) {
                SCOPED_TRACE(bytes.toStdString() + " threads " + std::to_string(threads) + " chunk " + std::to_string(chunk)
                             + (map ? " by ranges" : " streamed"));
                TReadOptions options = Chunked(threads, chunk);
                options.ByRanges = map;
                const TTableRead read = ReadWith(path, options);
                EXPECT_EQ(read.Stage, serial.Stage);
                EXPECT_EQ(MessageOf(read), MessageOf(serial));
                ASSERT_TRUE(read.Table);
                EXPECT_EQ(read.Table->Counts, serial.Table->Counts);
                ASSERT_EQ(read.Table->Columns.size(), serial.Table->Columns.size());
                for (std::size_t c = 0; c < read.Table->Columns.size(); ++c) {
                    const std::vector<double>& column = *read.Table->Columns[c];
                    const std::vector<double>& expected = *serial.Table->Columns[c];
                    ASSERT_EQ(column.size(), expected.size());
                    for (std::size_t i = 0; i < column.size(); ++i)  // bit for bit: the sign of a zero too
                        EXPECT_EQ(std::memcmp(&column[i], &expected[i], sizeof(double)), 0) << c << " " << i;
                    // The stats widened chunk by chunk are those of the whole column.
                    const TValueStats whole = TValueStats::Of(column.data(), column.size());
                    const TValueStats& stats = read.Table->ColumnStats[c];
                    EXPECT_EQ(stats.Min, whole.Min);
                    EXPECT_EQ(stats.Max, whole.Max);
                    EXPECT_EQ(stats.Ascending, whole.Ascending);
                    EXPECT_EQ(stats.AllFinite, whole.AllFinite);
                }
                EXPECT_EQ(read.Table->FirstColumnShortStats.Min, serial.Table->FirstColumnShortStats.Min);
                EXPECT_EQ(read.Table->FirstColumnShortStats.Max, serial.Table->FirstColumnShortStats.Max);
                EXPECT_EQ(read.Table->FirstColumnShortStats.Ascending, serial.Table->FirstColumnShortStats.Ascending);
            }
        }
    }
}

// Files of a few hundred bytes whose bad field, skipped lines, CR LF and end-of-file byte fall at
// every place relative to chunk borders of a few bytes.
TEST_F(ReadTable, ChunkedParallelReadEqualsTheSerialOne)
{
    std::vector<QByteArray> files;
    for (int bad = 0; bad < 14; ++bad) {
        for (int badField = 0; badField < 3; ++badField) {
            QByteArray text = "t,a,b\n";
            for (int r = 0; r < 14; ++r) {
                if (r == 5)
                    text += "skipped,line,with,more\n";
                if (r == 7)
                    text += "nodelimiter\n";
                QByteArray row[3] = {QByteArray::number(r), QByteArray::number(r * 2 + 0.5), QByteArray::number(-r)};
                if (r == bad)
                    row[badField] = "1x";
                text += row[0] + (r % 3 ? "," : ",,") + row[1] + "," + row[2] + (r % 4 ? "\n" : "\r\n");
            }
            files.push_back(text);
        }
    }
    files.push_back("t a b\n 0 1 2\n1 2 3\n2 3 4\n\x1A" "3 x 5\n");
    files.push_back("t,a\n0,1\n1,1e999\n2,3\n");
    files.push_back("t,a,b\n0,1,2\n1,2,3\n");  // no error at all
    // Chunks holding only a blank or a skipped line: no whole rows, no row storage.
    files.push_back("time v1 v2\r\n 0 1 2\r\n1 2 3\n\n1,2\n2 3 4\x1A" "3 4 5\n");
    for (const QByteArray& bytes : files)
        ExpectEveryReadEqualsTheSerialOne(Write(bytes), bytes);
}

// The edges of a read by byte ranges: a line that ends the file without a line end (a bad one
// among them, whose field left empty by a leading comma finds no row slot), CRs inside lines,
// runs of blanks and commas, a trailing delimiter, signs, spaces around a value, values out of
// range, quotes, skipped lines before rows (which then move down), an end-of-file byte right
// after a line end or inside a line, a byte-order mark, a tab-separated file, a long value.
TEST_F(ReadTable, RangeEdgesReadAsTheSerialOne)
{
    const QByteArray files[] = {
        "t,a\n0,1\n1,2",
        "t,a,b\n0,1,2\n,1,2",
        "t a b\n0 1 2\n1 2 x",
        "t,a\r\n0,1\r\n1\r,2\r\r\n2,3\r\n",
        "t a b\n  0  1 2  \n 1 2 3\n2  3\t4\n3 4 5 \n4 5\n",
        "t,a\n0,1\n1,,2\n2,3,\n3,+4\n4,-.5\n5, 6 \n6,1e-400\n7,-1e-400\n8,1e\n9,9\n",
        "t,a\n0,1\n1,1e400\n",
        "t,a\n0,1\n2,.\n",
        "t,a\n0,1\n\"1\",2\n2,3\n",
        "t,a\n0,1\nx\ny\nz\n1,2\n\n\n\n2,3\nw\n3,4\n4,x\n",
        "t,a\n0,1\n\x1A",
        "t,a\n0,1\n1,2\x1A" "2,3\n",
        "\xEF\xBB\xBFt,a\n0,1\n1,2\n",
        "t\ta\n 0\t-1\n1\t 2\n2 3\t4\n3\t4\t5\n",
        "t,a\n0.0000000000000000000000000000000000001,1.5\n1,2\n",
    };
    for (const QByteArray& bytes : files)
        ExpectEveryReadEqualsTheSerialOne(Write(bytes), bytes);
}

// The file and the line an error carries for its details, {"", -1} for a read without one.
std::pair<QString, qint64> PlaceOf(const TTableRead& read)
{
    if (!read.Error)
        return {QString(), -1};
    try {
        std::rethrow_exception(read.Error);
    } catch (const std::exception& e) {
        const std::optional<TErrorPlace> place = ErrorPlaceOf(e);
        return place ? std::pair<QString, qint64>{place->File, place->Line} : std::pair<QString, qint64>{QString(), -1};
    }
}

TEST_F(ReadTable, ErrorsCarryTheirFileAndLineWhateverTheChunks)
{
    const struct {
        const char* name;
        QByteArray text;
        qint64 line;  // -1: no error
    } rows[] = {
        {"complete", "t,a\n0,1\n1,2\n", -1},
        {"bad value", "t,a\n0,1\n1,x\n", 3},
        {"after skipped and empty lines, CRLF", "t,a\r\n0,1\r\nskipped\r\n\r\n1,2,3\r\n1,2\r\n2,y\r\n3,4\r\n", 7},
        {"bad x of line 2", "t,a\nz,1\n", 2},
        {"header name", "t,\"a\"b\n0,1\n", 1},
        {"no vector from line 2", "t\n0\n", 2},
    };
    for (const auto& row : rows) {
        const QString path = Write(row.text);
        for (int threads : {1, 3}) {
            for (qsizetype chunk : {qsizetype{1}, qsizetype{5}, qsizetype{1} << 20}) {
                SCOPED_TRACE(std::string(row.name) + " threads " + std::to_string(threads) + " chunk " + std::to_string(chunk));
                const auto [file, line] = PlaceOf(ReadWith(path, Chunked(threads, chunk)));
                EXPECT_EQ(line, row.line);
                EXPECT_EQ(file, row.line < 0 ? QString() : path);
            }
        }
        // A table named otherwise (a snapshot read for its file) names that file.
        TTextFile file;
        file.Open(path);
        EXPECT_EQ(PlaceOf(ReadDataTable(file, QStringLiteral("shown.csv"), Chunked(1, qsizetype{1} << 20))).first,
                  row.line < 0 ? QString() : QStringLiteral("shown.csv"));
    }
}

// The bad field is the first in file order, not the first a thread happens to find: a later
// chunk's error must not win over an earlier one's.
TEST_F(ReadTable, FirstBadFieldInFileOrderWins)
{
    const QString path = Write("t,a\n0,1\n1,first\n2,2\n3,second\n4,4\n5,third\n");
    for (int threads : {2, 3, 8}) {
        const TTableRead read = ReadWith(path, Chunked(threads, 4));
        EXPECT_NE(Message(read).find("first"), std::string::npos) << Message(read);
        ASSERT_TRUE(read.Table);
        EXPECT_EQ(read.Table->Counts, std::vector<qsizetype>{1});
    }
}

}  // namespace

namespace {

// Progress rises to the file's size on a read that runs to the end; a cancel set before or
// during the read stops it with ECancelled and no table, whatever the thread count.
TEST_F(ReadTable, ProgressAndCancel)
{
    QByteArray bytes = "t,a\n";
    for (int r = 0; r < 400; ++r)
        bytes += QByteArray::number(r) + "," + QByteArray::number(r * 3) + "\n";
    const QString path = Write(bytes);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::vector<qint64> seen;
        TReadOptions options = Chunked(threads, 64);
        options.Progress = [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, bytes.size());
            seen.push_back(done);
        };
        const TTableRead done = ReadWith(path, options);
        EXPECT_EQ(done.Stage, Stage::Done);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), bytes.size());

        std::atomic<bool> cancel{false};
        options.Cancel = &cancel;
        options.Progress = [&](qint64 done, qint64) {
            if (done > bytes.size() / 2)
                cancel = true;
        };
        const TTableRead stopped = ReadWith(path, options);
        EXPECT_EQ(Message(stopped), "cancelled");
        EXPECT_FALSE(stopped.Table);
        EXPECT_EQ(stopped.Stage, Stage::Data);
    }
}

}  // namespace

namespace {

// The read builds the pyramids the drawing reads for every vector of a file whose first column
// ascends and is long enough to need them, as part of the load; the first column, which is
// searched rather than summarised, and a file whose first column does not ascend get none.
TEST_F(ReadTable, LongAscendingFileComesWithItsPyramids)
{
    struct TRow {
        const char* Name;
        int Rows;
        bool Descending;
        bool Pyramids;
    };
    const TRow rows[] = {{"ascending, long", 40'000, false, true},
                         {"descending, long", 40'000, true, false},
                         {"ascending, short", 1'000, false, false}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QByteArray text = "time,a,b\n";
        for (int k = 0; k < row.Rows; ++k) {
            const int t = row.Descending ? row.Rows - k : k;
            text += QByteArray::number(t) + "," + QByteArray::number(k % 97) + "," + QByteArray::number(-(k % 13)) + "\n";
        }
        const TTableRead read = Read(Write(text));
        ASSERT_EQ(read.Stage, Stage::Done);
        ASSERT_NE(read.Table, nullptr);
        const auto& columns = read.Table->Columns;
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[0]->Summaries.MinMax.Held(), nullptr);
        for (size_t c = 1; c < columns.size(); ++c) {
            const auto pyramid = columns[c]->Summaries.MinMax.Held();
            EXPECT_EQ(pyramid != nullptr, row.Pyramids) << c;
            if (pyramid) {
                EXPECT_EQ(pyramid->Count(), row.Rows);
                const auto extremes = pyramid->Extremes(columns[c]->data(), 0, row.Rows);
                EXPECT_EQ(extremes.MaxIndex, c == 1 ? 96 : 0);
                EXPECT_EQ(extremes.MinIndex, c == 1 ? 0 : 12);
            }
        }
    }
}

}  // namespace
