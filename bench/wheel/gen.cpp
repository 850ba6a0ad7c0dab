/*
 * Writes a comma-separated table of a time column and ten noisy sine waves, the row count and
 * output path coming from the command line; the fixed seed makes the same arguments give the same
 * data.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <string>
int main(int argc, char** argv) {
    const long rows = atol(argv[1]);
    FILE* f = fopen(argv[2], "wb");
    std::string line = "time";
    for (int k = 0; k < 10; ++k) line += ",v" + std::to_string(k);
    line += "\n";
    fputs(line.c_str(), f);
    unsigned s = 1;
    char buf[512];
    for (long i = 0; i < rows; ++i) {
        char* p = buf;
        auto put = [&](double v) { p = std::to_chars(p, buf + sizeof buf, v, std::chars_format::general, 7).ptr; };
        put(i * 1e-9);
        for (int k = 0; k < 10; ++k) {
            s = s * 1664525u + 1013904223u;
            *p++ = ',';
            // The noise term runs from 0 to about 0.05, as s >> 8 stays below 2^24.
            put(std::sin(i * (6.0 / rows) * (k + 1)) + k + (s >> 8) * 3e-9);
        }
        *p++ = '\n';
        fwrite(buf, 1, p - buf, f);
    }
    fclose(f);
}
