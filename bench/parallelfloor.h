#pragma once
// The parallel floor of the table loaders: the single-thread floor's work on every core. The file
// is read in 4 MiB blocks, each cut at its last line end; one block per core is parsed at once
// (memchr for lines and commas, std::from_chars for every field) and the blocks' values are
// appended to the final columns in file order. ParallelFloor returns the number of values read.
// Header-only: bench/ builds one program per source file.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct TFloorChunk {
    std::vector<char> bytes;
    std::vector<std::vector<double>> columns;
};

inline void ParseFloorChunk(TFloorChunk& chunk, std::size_t width)
{
    chunk.columns.assign(width, {});
    const char* p = chunk.bytes.data();
    const char* const end = p + chunk.bytes.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            eol = end;
        std::size_t c = 0;
        while (p < eol && c < width) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(eol - p)));
            const char* fieldEnd = comma ? comma : eol;
            double value = 0;
            std::from_chars(p, fieldEnd, value);
            chunk.columns[c++].push_back(value);
            p = comma ? comma + 1 : eol;
        }
        p = eol + 1;
    }
}

inline std::size_t ParallelFloor(const std::string& path, std::vector<std::vector<double>>& columns)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    constexpr std::size_t kBlock = std::size_t{4} << 20;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<TFloorChunk> chunks(threads);
    std::vector<char> carry;
    // The header: its field count fixes the columns.
    std::string header;
    for (int ch = std::fgetc(in.get()); ch != EOF && ch != '\n'; ch = std::fgetc(in.get()))
        header.push_back(static_cast<char>(ch));
    const std::size_t width = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    columns.assign(width, {});
    bool more = true;
    while (more) {
        std::size_t used = 0;
        for (; used < threads && more; ++used) {
            std::vector<char>& bytes = chunks[used].bytes;
            bytes = std::move(carry);
            carry.clear();
            const std::size_t at = bytes.size();
            bytes.resize(at + kBlock);
            const std::size_t got = std::fread(bytes.data() + at, 1, kBlock, in.get());
            bytes.resize(at + got);
            more = got == kBlock;
            if (more) {
                const auto last = std::find(bytes.rbegin(), bytes.rend(), '\n');
                const std::size_t keep = static_cast<std::size_t>(last - bytes.rbegin());
                carry.assign(bytes.end() - static_cast<std::ptrdiff_t>(keep), bytes.end());
                bytes.resize(bytes.size() - keep);
            }
        }
        {
            std::vector<std::jthread> workers;
            for (std::size_t c = 1; c < used; ++c)
                workers.emplace_back([&chunks, c, width] { ParseFloorChunk(chunks[c], width); });
            ParseFloorChunk(chunks[0], width);
        }
        for (std::size_t c = 0; c < used; ++c)
            for (std::size_t k = 0; k < width; ++k)
                columns[k].insert(columns[k].end(), chunks[c].columns[k].begin(), chunks[c].columns[k].end());
    }
    std::size_t values = 0;
    for (const auto& column : columns)
        values += column.size();
    return values;
}
