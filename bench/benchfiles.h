#pragma once
// The loader's benchmark inputs, shared by the generator and the benchmark (which writes them
// itself when they are missing). Header-only: bench/ builds one program per source file.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct TBenchFile {
    const char* name;
    int rows;
    int vectors;
    bool blank;  // blank-separated with a sign blank, else comma-separated
};

inline const std::vector<TBenchFile>& BenchFiles()
{
    static const std::vector<TBenchFile> files = {
        {"rows1m_vec10.csv", 1'000'000, 10, false},
        {"rows1m_vec10.dat", 1'000'000, 10, true},
        {"rows50k_vec200.csv", 50'000, 200, false},
        // Many vectors of few rows: what each vector costs beyond its points.
        {"rows500_vec20k.csv", 500, 20'000, false},
        {"rows5k_vec2k.csv", 5'000, 2'000, false},
        // Almost no points: its times and memory divided by 20,000 are the cost of a vector.
        {"rows5_vec20k.csv", 5, 20'000, false},
    };
    return files;
}

// The simulator's number form: d.ddddddddde+XX, 10 significant digits.
inline char* WriteSimNumber(char* out, double value)
{
    const auto result = std::to_chars(out, out + 32, value, std::chars_format::scientific, 9);
    return result.ptr;
}

inline bool WriteBenchFile(const TBenchFile& file, const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out)
        return false;
    std::string line = "time";
    for (int v = 0; v < file.vectors; ++v)
        line += file.blank ? " V(n" + std::to_string(v) + ")" : ",\"V(n" + std::to_string(v) + ")\"";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out.get());

    std::uint64_t noise = 0x9E3779B97F4A7C15u;
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    char number[40];
    auto put = [&](double value, bool first) {
        if (!first || file.blank) {
            if (!first)
                buffer.push_back(file.blank ? ' ' : ',');
            if (file.blank && !(value < 0))
                buffer.push_back(' ');  // the blank in place of a plus sign
        }
        char* end = WriteSimNumber(number, value);
        buffer.insert(buffer.end(), &number[0], end);
    };
    for (int r = 0; r < file.rows; ++r) {
        const double t = r * 1e-9;
        put(t, true);
        for (int v = 0; v < file.vectors; ++v) {
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            const double jitter = static_cast<double>(noise >> 11) * 0x1p-53 - 0.5;
            put(std::sin(r * 1e-3 * (v + 1) + v) * (v + 1) + jitter * 1e-3, false);
        }
        buffer.push_back('\n');
        if (buffer.size() > (1 << 20) - 8192 || r + 1 == file.rows) {
            if (std::fwrite(buffer.data(), 1, buffer.size(), out.get()) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    return std::fflush(out.get()) == 0;
}
