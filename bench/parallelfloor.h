#pragma once
// The floor of the table loaders on every core, and the page cache's read rate beside it.
//
// ParallelFloor splits the data lines (all after the header) into one byte range per core. Each
// thread reads its own range with pread, moves its start past the first line end at or after
// the byte before it, takes the line that crosses its end in full, and counts its line ends.
// After a prefix sum of the counts every thread knows its first row, and parses its lines with
// std::from_chars straight into the final columns, allocated once and not zero-filled: no byte is
// carried from one block to the next, no value moved after it is written. A line owns the range
// its first byte lies in, so the ranges cover every line once.
//
// PageCacheRead is what reading costs alone: the same ranges read on every core into buffers
// kept between calls, nothing parsed.
//
// Header-only: bench/ builds one program per source file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The floor's result: Columns[c] holds Rows values of column c (the first column is column 0).
struct TFloorTable {
    std::size_t Rows{0};
    std::vector<std::unique_ptr<double[]>> Columns;

    std::size_t Values() const { return Rows * Columns.size(); }
};

class TFloorFile {
public:
    explicit TFloorFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open " + path);
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            ::close(m_fd);
            throw std::system_error(errno, std::generic_category(), "cannot stat " + path);
        }
        m_size = static_cast<std::size_t>(info.st_size);
    }
    TFloorFile(const TFloorFile&) = delete;
    TFloorFile& operator=(const TFloorFile&) = delete;
    ~TFloorFile() { ::close(m_fd); }

    std::size_t Size() const { return m_size; }
    // Reads up to count bytes at offset into out; fewer only at the end of the file.
    std::size_t ReadAt(char* out, std::size_t count, std::size_t offset) const
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), "read error");
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int m_fd;
    std::size_t m_size{0};
};

inline unsigned FloorThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// The byte range [begin, end) of part `part` of `parts` over [first, last).
inline std::pair<std::size_t, std::size_t> FloorRange(std::size_t first, std::size_t last, unsigned part, unsigned parts)
{
    const std::size_t length = last - first;
    return {first + length * part / parts, first + length * (part + 1) / parts};
}

// The offset just past the header line, and the header's field count.
inline std::pair<std::size_t, std::size_t> FloorHeader(const TFloorFile& file)
{
    std::string header;
    char block[4096];
    for (std::size_t at = 0;; at += sizeof block) {
        const std::size_t got = file.ReadAt(block, sizeof block, at);
        const char* eol = static_cast<const char*>(std::memchr(block, '\n', got));
        header.append(block, eol ? static_cast<std::size_t>(eol - block) : got);
        if (eol || got < sizeof block)
            break;
    }
    const std::size_t width = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    return {std::min(file.Size(), header.size() + 1), width};
}

namespace floor_detail {

// One thread's lines: the bytes it read and where its own lines lie in them.
struct TFloorPart {
    std::unique_ptr<char[]> Bytes;
    const char* Begin{nullptr};
    const char* End{nullptr};
    std::size_t Rows{0};
    std::size_t FirstRow{0};
};

// Reads the lines that start in [begin, end): from the byte before begin (a line end there means
// a line starts at begin) to the line end at or after end - 1, or the end of the file.
inline void ReadPart(const TFloorFile& file, std::size_t dataStart, std::size_t begin, std::size_t end, TFloorPart& part)
{
    if (begin >= end)
        return;
    const std::size_t from = begin > dataStart ? begin - 1 : begin;
    constexpr std::size_t kOverhang = 64 << 10;
    std::size_t capacity = end - from + kOverhang;
    part.Bytes = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t got = file.ReadAt(part.Bytes.get(), end - from, from);
    // The line that crosses the range's end; read more until its end shows.
    std::size_t searched = got > 0 ? got - 1 : 0;
    for (;;) {
        const char* eol = static_cast<const char*>(std::memchr(part.Bytes.get() + searched, '\n', got - searched));
        if (eol) {
            got = static_cast<std::size_t>(eol - part.Bytes.get()) + 1;
            break;
        }
        searched = got;
        if (got == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), part.Bytes.get(), got);
            part.Bytes = std::move(larger);
            capacity *= 2;
        }
        const std::size_t more = file.ReadAt(part.Bytes.get() + got, capacity - got, from + got);
        if (more == 0)
            break;  // the last line has no line end
        got += more;
    }
    const char* p = part.Bytes.get();
    const char* const stop = p + got;
    if (from < begin) {
        p = static_cast<const char*>(std::memchr(p, '\n', got));
        p = p ? p + 1 : stop;  // no line starts in the range
    }
    part.Begin = p;
    part.End = stop;
    std::size_t rows = 0;
    while (p < stop) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
        ++rows;
        p = eol ? eol + 1 : stop;
    }
    part.Rows = rows;
}

inline void ParsePart(const TFloorPart& part, TFloorTable& table)
{
    const std::size_t width = table.Columns.size();
    const char* p = part.Begin;
    const char* const stop = part.End;
    for (std::size_t row = part.FirstRow; p < stop; ++row) {
        for (std::size_t c = 0; c < width; ++c) {
            double value;
            const auto [next, error] = std::from_chars(p, stop, value);
            const char expected = c + 1 < width ? ',' : '\n';
            if (error != std::errc{} || (next != stop && *next != expected) || (next == stop && c + 1 < width))
                throw std::runtime_error("not a table of " + std::to_string(width) + " numbers a line, row " +
                                         std::to_string(row + 1));
            table.Columns[c][row] = value;
            p = next + 1;
        }
    }
}

}  // namespace floor_detail

// Reads the comma-separated table at path (a header line, then lines of numbers) on `threads`
// cores (0: every core). Throws on a line that is not the header's count of numbers.
inline TFloorTable ParallelFloor(const std::string& path, unsigned threads = 0)
{
    using namespace floor_detail;
    const TFloorFile file(path);
    const auto [dataStart, width] = FloorHeader(file);
    const unsigned parts = threads ? threads : FloorThreads();
    std::vector<TFloorPart> lines(parts);
    TFloorTable table;
    table.Columns.resize(width);
    auto prefixSum = [&]() noexcept {
        std::size_t row = 0;
        for (TFloorPart& part : lines) {
            part.FirstRow = row;
            row += part.Rows;
        }
        table.Rows = row;
        for (auto& column : table.Columns)
            column = std::make_unique_for_overwrite<double[]>(row);
    };
    std::barrier counted(static_cast<std::ptrdiff_t>(parts), prefixSum);
    std::vector<std::exception_ptr> errors(parts);
    auto work = [&](unsigned t) {
        try {
            const auto [begin, end] = FloorRange(dataStart, file.Size(), t, parts);
            ReadPart(file, dataStart, begin, end, lines[t]);
        } catch (...) {
            errors[t] = std::current_exception();
        }
        counted.arrive_and_wait();
        if (errors[t])
            return;
        try {
            ParsePart(lines[t], table);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < parts; ++t)
            workers.emplace_back(work, t);
        work(0);
    }
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return table;
}

// Reads the whole file at path on every core in blocks into buffers (one per thread, kept between
// calls); returns the bytes read.
class TPageCacheRead {
public:
    std::size_t operator()(const std::string& path)
    {
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        const TFloorFile file(path);
        const unsigned parts = FloorThreads();
        m_buffers.resize(parts);
        for (auto& buffer : m_buffers)
            if (!buffer)
                buffer = std::make_unique_for_overwrite<char[]>(kBlock);
        std::vector<std::size_t> read(parts);
        auto work = [&](unsigned t) {
            const auto [begin, end] = FloorRange(0, file.Size(), t, parts);
            for (std::size_t at = begin; at < end; at += kBlock)
                read[t] += file.ReadAt(m_buffers[t].get(), std::min(kBlock, end - at), at);
        };
        {
            std::vector<std::jthread> workers;
            for (unsigned t = 1; t < parts; ++t)
                workers.emplace_back(work, t);
            work(0);
        }
        std::size_t total = 0;
        for (std::size_t r : read)
            total += r;
        return total;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_buffers;
};

#include <benchmark/benchmark.h>

// Times ParallelFloor on the file at path (freeing the columns included); reports the values
// read and the file's bytes a second.
inline void TimeParallelFloor(benchmark::State& state, const std::string& path)
{
    std::size_t values = 0;
    for (auto _ : state) {
        const TFloorTable table = ParallelFloor(path);
        values = table.Values();
        benchmark::DoNotOptimize(table.Columns.data());
    }
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(TFloorFile(path).Size()));
}

// Times the page cache's read of the file at path on every core; reports its bytes a second.
inline void TimePageCacheRead(benchmark::State& state, const std::string& path)
{
    TPageCacheRead read;
    std::size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = read(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
