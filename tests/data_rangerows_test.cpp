// Rows parsed by byte ranges into columns that already hold rows: a read that goes on where an
// earlier one ended gives the columns and stats of one read of the whole text.
#include "data/rangerows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

TRangeRowsResult Append(const std::string& text, qint64 from, qint64 to, TFillColumns& fill)
{
    TRangeRowsOptions options;
    options.Threads = 3;
    options.PieceBytes = 7;  // pieces smaller than a line
    return AppendRangeRows(text.data(), from, to, TFileDelimiters::CommaOrBlank, fill, options);
}

TEST(RangeRows, AppendingTheRestEqualsOneRead)
{
    struct TCase {
        const char* Name;
        std::string Text;  // data lines only
        std::size_t Cut;   // where the first read ends: a line start
    };
    const TCase cases[] = {
        {"ascending across the cut", "0,1\n1,2\n2,3\n3,4\n4,5\n", 8},
        {"falls at the cut", "0,1\n1,2\n2,3\n-3,4\n4,5\n", 12},
        {"skipped lines on both sides", "0,1\nx\n1,2\n\n2,3\nskip,pe,d\n3,4\n4,5\n", 11},
        {"a column that falls in both parts", "0,5\n1,4\n2,3\n3,2\n", 8},
        {"stops at a bad value after the cut", "0,1\n1,2\n2,3\n3,y\n4,5\n", 8},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const qint64 size = static_cast<qint64>(row.Text.size());
        TFillColumns whole(1);
        const TRangeRowsResult once = Append(row.Text, 0, size, whole);
        TFillColumns parts(1);
        const TRangeRowsResult first = Append(row.Text, 0, static_cast<qint64>(row.Cut), parts);
        ASSERT_EQ(first.End, TRangeRowsResult::TEnd::Done);
        const TRangeRowsResult rest = Append(row.Text, static_cast<qint64>(row.Cut), size, parts);
        EXPECT_EQ(rest.End, once.End);
        EXPECT_EQ(first.Lines + rest.Lines, once.Lines);
        EXPECT_EQ(rest.BadText, once.BadText);
        EXPECT_EQ(parts.Counts, whole.Counts);
        EXPECT_EQ(parts.Partial, whole.Partial);
        for (std::size_t c = 0; c < whole.Columns.size(); ++c) {
            ASSERT_EQ(parts.Columns[c].size(), whole.Columns[c].size()) << c;
            EXPECT_EQ(std::memcmp(parts.Columns[c].data(), whole.Columns[c].data(), whole.Columns[c].size() * sizeof(double)), 0);
            EXPECT_EQ(parts.Stats[c].Min, whole.Stats[c].Min);
            EXPECT_EQ(parts.Stats[c].Max, whole.Stats[c].Max);
            EXPECT_EQ(parts.Stats[c].Ascending, whole.Stats[c].Ascending);
            EXPECT_EQ(parts.Stats[c].AllFinite, whole.Stats[c].AllFinite);
            const TValueStats of = TValueStats::Of(whole.Columns[c].data(), whole.Columns[c].size());
            EXPECT_EQ(whole.Stats[c].Ascending, of.Ascending);
            EXPECT_EQ(whole.Stats[c].Min, of.Min);
        }
    }
}

// The pieces read at their offsets into buffers of their own give what the bytes in memory give;
// a file that comes short while it is read ends the read as such, with nothing claimed.
TEST(RangeRows, ReadAtOffsetsEqualsTheBytesInMemory)
{
    const std::string text = "0,1\nx\n1,2\r\n2,3\n\n3,-4e-2\n4 5\n5,6\n6,y\n7,8";
    const qint64 size = static_cast<qint64>(text.size());
    TFillColumns inMemory(1);
    const TRangeRowsResult expected = Append(text, 0, size, inMemory);
    for (const qint64 cut : {size, size - 5, qint64{3}}) {
        SCOPED_TRACE(cut);
        int reads = 0;
        TRangeRowsOptions options;
        options.Threads = 3;
        options.PieceBytes = 7;
        options.ReadAt = [&](qint64 offset, char* into, qint64 count) {
            ++reads;
            const qint64 got = std::clamp<qint64>(cut - offset, 0, count);
            std::memcpy(into, text.data() + offset, static_cast<std::size_t>(got));
            return got;
        };
        TFillColumns read(1);
        const TRangeRowsResult result = AppendRangeRows(nullptr, 0, size, TFileDelimiters::CommaOrBlank, read, options);
        EXPECT_GT(reads, 0);
        if (cut < size) {
            EXPECT_EQ(result.End, TRangeRowsResult::TEnd::ShortRead);
            continue;
        }
        EXPECT_EQ(result.End, expected.End);
        EXPECT_EQ(result.Lines, expected.Lines);
        EXPECT_EQ(result.BadText, expected.BadText);
        EXPECT_EQ(read.Counts, inMemory.Counts);
        for (std::size_t c = 0; c < inMemory.Columns.size(); ++c)
            EXPECT_EQ(read.Columns[c], inMemory.Columns[c]) << c;
    }
}

// Short columns keep their values and get their room; where the heap grew by its break for
// them, the pages it grew by are present already (faulted on the task pool), not left for each
// column's malloc to fault on the calling thread.
TEST(RangeRows, ShortColumnsReserveOnPresentPages)
{
#if defined(__linux__)
    struct TCase {
        std::size_t Columns, Held, Rows;
    };
    const TCase cases[] = {{2'000, 0, 500}, {1'000, 3, 1'000}, {3, 2, 10}};
    const long page = sysconf(_SC_PAGESIZE);
    bool grewAny = false;
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Columns);
        std::vector<std::vector<double>> columns(row.Columns);
        for (std::size_t c = 0; c < row.Columns; ++c)
            for (std::size_t r = 0; r < row.Held; ++r)
                columns[c].push_back(static_cast<double>(c * 10 + r));
        const char* const before = static_cast<const char*>(sbrk(0));
        ReserveShortColumns(columns, row.Rows, 4);
        const char* const after = static_cast<const char*>(sbrk(0));
        for (std::size_t c = 0; c < row.Columns; ++c) {
            ASSERT_GE(columns[c].capacity(), row.Rows) << c;
            ASSERT_EQ(columns[c].size(), row.Held) << c;
            for (std::size_t r = 0; r < row.Held; ++r)
                ASSERT_EQ(columns[c][r], static_cast<double>(c * 10 + r));
        }
        if (after <= before || row.Columns * row.Rows * sizeof(double) < (std::size_t{4} << 20))
            continue;
        grewAny = true;
        // The heap past the last column, up to the break: fresh pages nothing has written to.
        const auto end = reinterpret_cast<std::uintptr_t>(columns.back().data() + columns.back().capacity());
        const std::uintptr_t from = (end + 2 * static_cast<std::uintptr_t>(page)) & ~(static_cast<std::uintptr_t>(page) - 1);
        const std::uintptr_t to = std::min(reinterpret_cast<std::uintptr_t>(after), from + (std::uintptr_t{1} << 20));
        ASSERT_GT(to, from);
        std::vector<unsigned char> present((to - from) / static_cast<std::uintptr_t>(page));
        ASSERT_EQ(mincore(reinterpret_cast<void*>(from), to - from, present.data()), 0);
        EXPECT_EQ(std::count_if(present.begin(), present.end(), [](unsigned char p) { return (p & 1) == 0; }), 0);
    }
    if (!grewAny)
        GTEST_SKIP() << "the heap does not grow by its break here";
#else
    GTEST_SKIP() << "page residency is looked at on Linux only";
#endif
}

}  // namespace
