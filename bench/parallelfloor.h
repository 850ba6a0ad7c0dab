#pragma once
// The floor of the table loaders on every core, and the page cache's read rate beside it.
//
// ParallelFloor maps the file and splits its data lines (all after the header) into one byte
// range per core. Each thread moves its range's start past the first line end at or after the
// byte before it, takes the line that crosses its end in full, and counts its line ends: a line
// belongs to the range its first byte lies in, so the ranges cover every line once. After a
// prefix sum of the counts every thread knows its first row, and parses its lines with
// std::from_chars straight into the final columns, allocated once and not zero-filled: no byte is
// copied or carried, no value moved after it is written. (Reading each range with pread into
// memory of its own instead costs about twice as much on the 1.8 GB file: fresh pages to fault
// in, and the copy.)
//
// TPageCacheRead is what reading costs alone: the same ranges read on every core into buffers
// kept between calls, nothing parsed.
//
// Header-only: bench/ builds one program per source file.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The floor's result: Columns[c] holds Rows values of column c (the first column is column 0).
struct TFloorTable {
    std::size_t Rows{0};
    std::vector<std::unique_ptr<double[]>> Columns;

    std::size_t Values() const { return Rows * Columns.size(); }
};

// A file open for reads at any offset, from any thread.
class TFloorFile {
public:
    explicit TFloorFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open " + path);
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            const int error = errno;
            ::close(m_fd);
            throw std::system_error(error, std::generic_category(), "cannot stat " + path);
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

namespace floor_detail {

// The file mapped read-only, for as long as this object lives.
class TFloorMap {
public:
    explicit TFloorMap(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open " + path);
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot stat " + path);
        }
        m_size = static_cast<std::size_t>(info.st_size);
        void* at = m_size ? ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
        const int error = errno;
        ::close(fd);
        if (at == MAP_FAILED)
            throw std::system_error(error, std::generic_category(), "cannot map " + path);
        m_bytes = static_cast<const char*>(at);
    }
    TFloorMap(const TFloorMap&) = delete;
    TFloorMap& operator=(const TFloorMap&) = delete;
    ~TFloorMap()
    {
        if (m_bytes)
            ::munmap(const_cast<char*>(m_bytes), m_size);
    }

    const char* Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_size; }

private:
    const char* m_bytes{nullptr};
    std::size_t m_size{0};
};

// One thread's lines and the row the first of them goes to.
struct TFloorPart {
    const char* Begin{nullptr};
    const char* End{nullptr};
    std::size_t Rows{0};
    std::size_t FirstRow{0};
};

// The line start at or after `at` in [first, stop): past the first line end at or after the byte
// before it, so a line end just before `at` makes `at` a line start.
inline const char* LineStartFrom(const char* first, const char* at, const char* stop)
{
    if (at <= first || at >= stop)
        return std::min(at, stop);
    const char* eol = static_cast<const char*>(std::memchr(at - 1, '\n', static_cast<std::size_t>(stop - at + 1)));
    return eol ? eol + 1 : stop;
}

// Takes the lines that start in [begin, end) of [first, stop) and counts them.
inline void FindPart(const char* first, const char* stop, const char* begin, const char* end, TFloorPart& part)
{
    part.Begin = LineStartFrom(first, begin, stop);
    part.End = std::max(part.Begin, LineStartFrom(first, end, stop));
    std::size_t rows = 0;
    for (const char* p = part.Begin; p < part.End; ++rows) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(part.End - p)));
        p = eol ? eol + 1 : part.End;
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
            p = next == stop ? stop : next + 1;
        }
    }
}

}  // namespace floor_detail

// Reads the comma-separated table at path (a header line of names without commas, then lines of
// numbers) on `threads` cores (0: every core). Throws on a line that is not the header's count of numbers.
inline TFloorTable ParallelFloor(const std::string& path, unsigned threads = 0)
{
    using namespace floor_detail;
    const TFloorMap map(path);
    const char* const bytes = map.Bytes();
    const char* const stop = bytes + map.Size();
    const char* eol = static_cast<const char*>(std::memchr(bytes, '\n', map.Size()));
    const char* const first = eol ? eol + 1 : stop;
    const std::size_t width = static_cast<std::size_t>(std::count(bytes, first, ',')) + 1;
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
        const auto [begin, end] = FloorRange(static_cast<std::size_t>(first - bytes), map.Size(), t, parts);
        FindPart(first, stop, bytes + begin, bytes + end, lines[t]);
        counted.arrive_and_wait();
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

// Times ParallelFloor on the file at path; reports the values read and the file's bytes a second.
// A load ends with its columns in place, so their freeing (a tenth of a second on one thread for
// the 880 MB of the 10,000,000 x 10 file) is left out of the time.
inline void TimeParallelFloor(benchmark::State& state, const std::string& path)
{
    std::size_t values = 0;
    for (auto _ : state) {
        TFloorTable table = ParallelFloor(path);
        values = table.Values();
        benchmark::DoNotOptimize(table.Columns.data());
        state.PauseTiming();
        table = {};
        state.ResumeTiming();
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
