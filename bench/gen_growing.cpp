// A writer that imitates a simulator writing its output as it runs, for the following benchmark:
//   gen_growing raw|csv FILE SECONDS [MB_PER_SECOND] [VECTORS]
// raw: a binary raw file whose header says "No. Points: 0" (padded, as the simulator leaves
// room) until the end, when the count is written in place; csv: a text table. The bytes go out
// every 5 ms in pieces of the rate's size, cut wherever that falls (mostly inside a row).
#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Header(bool raw, int vectors, long long points)
{
    std::string text;
    if (!raw) {
        text = "time";
        for (int k = 1; k <= vectors; ++k)
            text += ",v(n" + std::to_string(k) + ")";
        return text + "\n";
    }
    std::string count = std::to_string(points);
    count.resize(std::max<std::size_t>(count.size(), 8), ' ');
    text = "Title: ladder\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: " + std::to_string(vectors + 1)
           + "\nNo. Points: " + count + "\nVariables:\n\t0\ttime\ttime\n";
    for (int k = 1; k <= vectors; ++k)
        text += "\t" + std::to_string(k) + "\tv(n" + std::to_string(k) + ")\tvoltage\n";
    return text + "Binary:\n";
}

// Row p's bytes appended to out.
void Row(bool raw, int vectors, long long p, std::string& out)
{
    const double t = static_cast<double>(p) * 1e-9;
    for (int k = 0; k <= vectors; ++k) {
        const double value = k == 0 ? t : static_cast<double>((p + 37 * k) % 1000) * 1e-3 - 0.5;
        if (raw) {
            out.append(reinterpret_cast<const char*>(&value), sizeof value);
        } else {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, value).ptr;
            out.append(text, end);
            out += k == vectors ? '\n' : ',';
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: gen_growing raw|csv FILE SECONDS [MB_PER_SECOND] [VECTORS]\n");
        return 2;
    }
    const bool raw = std::strcmp(argv[1], "raw") == 0;
    const double seconds = std::atof(argv[3]);
    const double rate = (argc > 4 ? std::atof(argv[4]) : 65.0) * 1e6;
    const int vectors = argc > 5 ? std::atoi(argv[5]) : 502;  // 503 vectors with the scale
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    const std::string header = Header(raw, vectors, 0);
    std::fwrite(header.data(), 1, header.size(), out);
    std::fflush(out);
    using TClock = std::chrono::steady_clock;
    const auto start = TClock::now();
    std::string pending;
    long long rows = 0;
    double written = 0;
    for (auto next = start;; next += std::chrono::milliseconds(5)) {
        std::this_thread::sleep_until(next);
        const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
        const bool last = elapsed >= seconds;
        const double due = rate * std::min(elapsed, seconds) - written;
        while (static_cast<double>(pending.size()) < due)
            Row(raw, vectors, rows++, pending);
        // The last piece ends at a row's end: the writer finished its run.
        const std::size_t piece = last ? pending.size() : static_cast<std::size_t>(due);
        std::fwrite(pending.data(), 1, piece, out);
        std::fflush(out);
        pending.erase(0, piece);
        written += static_cast<double>(piece);
        if (last)
            break;
    }
    if (raw) {
        // The count in place, as the simulator writes it at the end of its run.
        const std::string done = Header(raw, vectors, rows);
        std::fseek(out, 0, SEEK_SET);
        std::fwrite(done.data(), 1, done.size(), out);
    }
    std::fclose(out);
    std::printf("%lld rows\n", rows);
    return 0;
}
