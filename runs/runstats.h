#pragma once
// Statistics of one measurement over the runs of a set: count, mean, sample standard deviation,
// min, max, percentiles and the yield against limits. A value that does not exist (NaN, or an
// infinity, which no writer can show) is left out and counted as missing.
//
//   mean         a compensated sum (Neumaier) over the count: the sum of 10000001, 10000003
//                and 10000002 is exact, and so is its mean
//   sd           the sample deviation (count - 1 below), from the deviations from the mean,
//                compensated too: values that agree in their leading digits keep the digits
//                they differ in. NaN for fewer than two values
//   percentiles  Hyndman and Fan's type 7 (NumPy's default): the sorted values x[0 .. n), h =
//                (n - 1) p / 100, x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h])
//   yield        the share of the values inside [lower, upper] (either end may be open); none
//                without limits or without values
//
// Cost: O(n log n) for the percentiles' sort, O(n) for the rest. Free of Qt.

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

struct TRunLimits {
    double Lower{-std::numeric_limits<double>::infinity()};
    double Upper{std::numeric_limits<double>::infinity()};
    bool Holds(double value) const { return value >= Lower && value <= Upper; }
};

struct TRunStatistics {
    std::size_t Count{0};    // the values that exist
    std::size_t Missing{0};  // the values that do not
    double Mean{std::numeric_limits<double>::quiet_NaN()};
    double Sd{std::numeric_limits<double>::quiet_NaN()};
    double Min{std::numeric_limits<double>::quiet_NaN()};
    double Max{std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> Percentiles;  // one per percentage asked for; NaN without values
    std::optional<double> Yield;
};

// The statistics of values, with percentiles at each of percents (0 to 100).
TRunStatistics RunStatistics(std::span<const double> values, std::span<const double> percents,
                             const std::optional<TRunLimits>& limits = std::nullopt);

// The type 7 percentile (0 to 100) of sorted[0 .. n), n >= 1.
double SortedPercentile(const double* sorted, std::size_t n, double percent);

// A sum with Neumaier's compensation: exact while the running error fits a double.
double CompensatedSum(std::span<const double> values);

// The statistics of several measurements at once, each on the task pool: columns[m] the values
// of measurement m over the runs, limits[m] its limits (or none; limits may be shorter).
std::vector<TRunStatistics> RunStatisticsOfEach(const std::vector<std::vector<double>>& columns,
                                                std::span<const double> percents,
                                                const std::vector<std::optional<TRunLimits>>& limits);
