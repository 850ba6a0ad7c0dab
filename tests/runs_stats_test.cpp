// Statistics over runs: the compensated mean and deviation on values that agree in their leading
// digits, type 7 percentiles against hand-worked values and a brute-force definition, missing
// values and the yield.
#include "runs/runstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Most tests pass a small or seeded random set of doubles to RunStatistics and compare the fields
// of the returned struct with a reference. That reference is exact arithmetic, a value worked by
// hand or a second computation in the test itself. Percentiles come back in the order of the
// percents asked for, and the yield is an optional that is filled only when there are limits and
// at least one value. The two last tests hold RunStatisticsOfEach against single calls and check
// CompensatedSum directly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RunStatistics, MeanAndDeviationOfCloseLargeValuesAreExact)
{
    // The sum 30000006 and the deviations -1, 1 and 0 are exact in a double, so the deviation is
    // sqrt(2 / (3 - 1)) = 1 and equality needs no tolerance.
    const std::vector<double> values{10000001, 10000003, 10000002};
    const TRunStatistics s = RunStatistics(values, {});
    EXPECT_EQ(s.Count, 3u);
    EXPECT_EQ(s.Mean, 10000002.0);
    EXPECT_EQ(s.Sd, 1.0);
    EXPECT_EQ(s.Min, 10000001.0);
    EXPECT_EQ(s.Max, 10000003.0);
}

TEST(RunStatistics, DeviationKeepsTheDigitsCloseValuesDifferIn)
{
    // The squares of such values add up to about 3e18, where doubles are 512 apart, while the
    // squared deviations add up to only 0.02. A formula that subtracts the two large sums would
    // lose the result entirely.
    const double base = 1e9;
    const std::vector<double> values{base + 0.1, base + 0.3, base + 0.2};
    // The doubles nearest to these differ from 1e9 by offsets that are exact in a double (the
    // subtraction of two near values is), so their deviation from the offsets is the reference.
    std::vector<double> offsets;
    for (const double v : values)
        offsets.push_back(v - base);
    const double mean = (offsets[0] + offsets[1] + offsets[2]) / 3;
    double squares = 0;
    for (const double o : offsets)
        squares += (o - mean) * (o - mean);
    // Divided by n - 1 = 2, the sample deviation: about 0.02 / 2 = 0.01, whose root is 0.1.
    const double reference = std::sqrt(squares / 2);

    const TRunStatistics s = RunStatistics(values, {});
    EXPECT_NEAR(s.Sd, reference, 1e-12 * reference);
    // 0.1 itself to the precision the inputs carry: a double near 1e9 is 1.2e-7 from the next.
    EXPECT_NEAR(s.Sd, 0.1, 4e-7 * 0.1);
    EXPECT_NEAR(s.Mean, base + 0.2, 1.2e-7);
}

struct TPercentileCase {
    std::vector<double> values;
    double percent;
    double expected;  // worked by hand: h = (n - 1) p / 100 over the sorted values
};

TEST(RunStatistics, PercentilesAreTypeSeven)
{
    // For 1 to 4 at 5 %, h = 3 * 0.05 = 0.15, which gives 1 + 0.15 * (2 - 1) = 1.15. Unsorted
    // inputs show that the caller need not sort, and a single value is every percentile of itself.
    const TPercentileCase cases[] = {
        {{1, 2, 3, 4}, 5, 1.15},   {{1, 2, 3, 4}, 50, 2.5},   {{1, 2, 3, 4}, 95, 3.85},
        {{4, 1, 3, 2}, 25, 1.75},  {{7}, 5, 7},               {{7}, 95, 7},
        {{10, 20}, 0, 10},         {{10, 20}, 100, 20},       {{10, 20}, 30, 13},
        {{3, 1, 2, 5, 4}, 50, 3},  {{3, 1, 2, 5, 4}, 90, 4.6},
    };
    for (const TPercentileCase& c : cases) {
        const double percents[] = {c.percent};
        const TRunStatistics s = RunStatistics(c.values, percents);
        // Fatal, because the next line reads element 0.
        ASSERT_EQ(s.Percentiles.size(), 1u);
        EXPECT_NEAR(s.Percentiles[0], c.expected, 1e-12) << c.values.size() << " values at " << c.percent << " %";
    }
}

TEST(RunStatistics, PercentilesMatchTheDefinitionOnRandomSets)
{
    // The fixed seed repeats the same sets on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-5, 5);
    const std::vector<double> percents{0, 1, 5, 25, 50, 75, 95, 99, 100};
    for (int trial = 0; trial < 50; ++trial) {
        // Gives 1 to 40 values, never none, so sorted.size() - 1 below cannot wrap around.
        std::vector<double> values(1 + random() % 40);
        for (double& v : values)
            v = value(random);
        const TRunStatistics s = RunStatistics(values, percents);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t p = 0; p < percents.size(); ++p) {
            // The definition: the line through the two order statistics around (n - 1) p.
            const double h = (static_cast<double>(sorted.size()) - 1) * percents[p] / 100;
            const std::size_t lo = static_cast<std::size_t>(h);
            // At 100 % h is n - 1 and lo is already the last index; the clamp keeps hi inside the
            // array, and the interpolated part is then zero.
            const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
            const double expected = sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
            EXPECT_NEAR(s.Percentiles[p], expected, 1e-12) << "trial " << trial << " at " << percents[p];
        }
    }
}

TEST(RunStatistics, ValuesThatDoNotExistAreCountedMissing)
{
    // Infinities count as missing just like NaN. What remains is 2, 4, 6: mean 4, deviation sqrt(8
    // / 2) = 2, median 4.
    const std::vector<double> values{2, kNaN, 4, kInf, -kInf, 6};
    const double percents[] = {50};
    const TRunStatistics s = RunStatistics(values, percents, TRunLimits{3, 10});
    EXPECT_EQ(s.Count, 3u);
    EXPECT_EQ(s.Missing, 3u);
    EXPECT_EQ(s.Mean, 4.0);
    EXPECT_EQ(s.Sd, 2.0);
    EXPECT_EQ(s.Percentiles[0], 4.0);
    ASSERT_TRUE(s.Yield.has_value());
    // 4 and 6 lie within 3 to 10; the divisor is the three values present, not the six given.
    EXPECT_DOUBLE_EQ(*s.Yield, 2.0 / 3.0);

    const TRunStatistics none = RunStatistics(std::vector<double>{kNaN, kNaN}, percents, TRunLimits{});
    EXPECT_EQ(none.Count, 0u);
    EXPECT_EQ(none.Missing, 2u);
    EXPECT_TRUE(std::isnan(none.Mean));
    EXPECT_TRUE(std::isnan(none.Percentiles[0]));
    EXPECT_FALSE(none.Yield.has_value()) << "no value, no yield";
}

TEST(RunStatistics, YieldCountsTheValuesInsideTheLimits)
{
    const std::vector<double> values{1, 2, 3, 4, 5};
    EXPECT_FALSE(RunStatistics(values, {}).Yield.has_value()) << "no limits, no yield";
    EXPECT_DOUBLE_EQ(*RunStatistics(values, {}, TRunLimits{2, 4}).Yield, 0.6) << "both ends count as inside";
    EXPECT_DOUBLE_EQ(*RunStatistics(values, {}, TRunLimits{-kInf, 1.5}).Yield, 0.2) << "only an upper limit";
    // Values with none inside the limits yield 0, which differs from the empty optional for no
    // limits.
    EXPECT_DOUBLE_EQ(*RunStatistics(values, {}, TRunLimits{6, kInf}).Yield, 0.0);
    EXPECT_TRUE(std::isnan(RunStatistics(std::vector<double>{3}, {}).Sd)) << "one value has no sample deviation";
}

TEST(RunStatistics, ManyMeasurementsAtOnceEqualEachAlone)
{
    std::mt19937 random(3);
    std::normal_distribution<double> value(1, 0.2);
    std::vector<std::vector<double>> columns(9, std::vector<double>(500));
    for (auto& column : columns)
        for (double& v : column)
            v = value(random);
    columns[4][17] = kNaN;
    const std::vector<double> percents{5, 50, 95};
    // Shorter than the nine columns on purpose: column 0 has an explicit empty entry, column 1 has
    // limits, and columns 2 to 8 lie past the end and count as having none.
    const std::vector<std::optional<TRunLimits>> limits{std::nullopt, TRunLimits{0.8, 1.2}};
    const std::vector<TRunStatistics> all = RunStatisticsOfEach(columns, percents, limits);
    ASSERT_EQ(all.size(), columns.size());
    for (std::size_t m = 0; m < columns.size(); ++m) {
        const TRunStatistics one = RunStatistics(columns[m], percents, m < limits.size() ? limits[m] : std::nullopt);
        EXPECT_EQ(all[m].Count, one.Count);
        // Compared without tolerance, so computing many columns together must give the same
        // doubles as computing one.
        EXPECT_EQ(all[m].Mean, one.Mean);
        EXPECT_EQ(all[m].Sd, one.Sd);
        EXPECT_EQ(all[m].Percentiles, one.Percentiles);
        EXPECT_EQ(all[m].Yield, one.Yield);
    }
    EXPECT_EQ(all[4].Missing, 1u);
    EXPECT_TRUE(all[1].Yield.has_value());
    EXPECT_FALSE(all[2].Yield.has_value());
}

TEST(RunStatistics, CompensatedSumKeepsSmallAddends)
{
    // 1 + 1e100 - 1e100 is 0 in a plain running sum.
    EXPECT_EQ(CompensatedSum(std::vector<double>{1, 1e100, 1, -1e100}), 2.0);
}

}  // namespace
