// Writes the loader's benchmark inputs into the folder given on the command line:
//   rows1m_vec10.csv   1,000,000 rows x 10 vectors, comma-separated
//   rows1m_vec10.dat   the same table blank-separated, with the sign blank simulators write
//   rows50k_vec200.csv 50,000 rows x 200 vectors, comma-separated
//   rows500_vec20k.csv 500 rows x 20,000 vectors, comma-separated (one combined panel)
//   rows5k_vec2k.csv   5,000 rows x 2,000 vectors, comma-separated
//   rows5_vec20k.csv   5 rows x 20,000 vectors: the cost of a vector with almost no points
// The values are smooth waveforms with noise, written in the simulator's 10-digit exponent form,
// so the numbers cost what real ones cost to read. Deterministic: the same files every run.
#include "bench/benchfiles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_benchfiles FOLDER\n");
        return 2;
    }
    for (const TBenchFile& file : BenchFiles()) {
        const std::string path = std::string(argv[1]) + "/" + file.name;
        if (!WriteBenchFile(file, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
