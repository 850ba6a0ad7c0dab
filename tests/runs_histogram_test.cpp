// The bins of a measurement's histogram over the runs: NumPy's histogram_bin_edges(values,
// bins="fd") and histogram(...) counts, worked out by hand below; Sturges' count where the
// interquartile range is 0.
#include "runs/runhistogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RunHistogram, BinsAreNumpysFreedmanDiaconisOrSturgesWithoutSpread)
{
    struct TCase {
        const char* name;
        std::vector<double> values;
        std::vector<double> edges;
        std::vector<std::size_t> counts;
        std::vector<std::vector<int>> runs;
    };
    const TCase cases[] = {
        // Quartiles 1 and 3, IQR 2: width 4 / 5^(1/3) = 2.339, 10 / 2.339 = 4.27 -> 5 bins of 2.
        {"fd, five values", {10, 0, 3, 1, 2}, {0, 2, 4, 6, 8, 10}, {2, 2, 0, 0, 1}, {{1, 3}, {2, 4}, {}, {}, {0}}},
        // Quartiles 4 and 7.5, IQR 3.5: width 7 / 7^(1/3) = 3.659, 28 / 3.659 = 7.65 -> 8 bins of
        // 3.5; 9 opens the third bin, 30 closes the last.
        {"fd, seven values", {2, 4, 4, 5, 6, 9, 30}, {2, 5.5, 9, 12.5, 16, 19.5, 23, 26.5, 30}, {4, 1, 1, 0, 0, 0, 0, 1},
         {{0, 1, 2, 3}, {4}, {5}, {}, {}, {}, {}, {6}}},
        // IQR 0 (NumPy's "fd" gives one bin): Sturges, log2 5 + 1 = 3.32 -> 4 bins of 1.25.
        {"sturges, no spread", {3, 3, kNaN, 3, 3, 8}, {3, 4.25, 5.5, 6.75, 8}, {4, 0, 0, 1}, {{0, 1, 3, 4}, {}, {}, {5}}},
        // Equal values span v -+ 0.5: log2 3 + 1 = 2.58 -> 3 bins.
        {"equal values", {2, 2, 2}, {1.5, 1.5 + 1.0 / 3.0, 1.5 + 2.0 / 3.0, 2.5}, {0, 3, 0}, {{}, {0, 1, 2}, {}}},
        {"no values", {kNaN, INFINITY}, {}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunHistogram h = RunHistogramOf(c.values);
        ASSERT_EQ(c.edges.size(), h.Edges.size());
        for (std::size_t i = 0; i < c.edges.size(); ++i)
            EXPECT_DOUBLE_EQ(c.edges[i], h.Edges[i]) << i;
        EXPECT_EQ(c.counts, h.Counts);
        EXPECT_EQ(c.runs, h.Runs);
        EXPECT_EQ(h.Edges, RunHistogramEdges(c.values));
    }
}

}  // namespace
