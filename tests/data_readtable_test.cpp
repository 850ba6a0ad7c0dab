// Reading a file into one table, without a window: how far each kind of file gets and what it
// keeps, the partial-line rule, and the room the columns hold once the read is over.
#include "data/readtable.h"
#include "data/textfile.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    static TTableRead Read(const QString& path)
    {
        TTextFile file;
        file.Open(path);
        return ReadDataTable(file);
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
        {"no vectors", "t\n0\n", Stage::Done, "", {}, {}, 0, {}},
        {"empty file", "", Stage::Done, "", {}, {}, 0, {}},
        {"bad value of vector 1: vector 0 keeps the line", "t,a,b,c\n0,1,2,3\n1,4,x,6\n2,7,8,9\n", Stage::Data,
         "'x' is not a valid floating point value", {"a", "b", "c"}, {"t", "t", "t"}, 3, {2, 1, 1}},
        {"bad x: nobody keeps the line", "t,a\n0,1\nz,2\n", Stage::Data, "'z' is not a valid floating point value",
         {"a"}, {"t"}, 1, {1}},
        {"bad vector name", "t,\"abc\"def,v\n0,1,2\n", Stage::Names, "'0def' is not a valid integer value",
         {"", ""}, {"", ""}, 0, {}},
        {"bad name of the second vector", "t,a,\"abc\"def\n0,1,2\n", Stage::Names,
         "'0def' is not a valid integer value", {"a", ""}, {"t", ""}, 1, {}},
        // Vector 0's own name is read before the first column's.
        {"bad first column name", "\"abc\"def,v\n0,1\n", Stage::Names, "'0def' is not a valid integer value",
         {"v"}, {""}, 0, {}},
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
