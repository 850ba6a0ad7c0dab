/*
 * Computes the statistics of a measurement from a filtered copy of its values, leaving the
 * caller's data in its order. Mean and deviation use compensated sums; the copy is then sorted
 * once for the minimum, maximum and percentiles. Several measurements are handled as parallel
 * tasks, each writing its own result.
 */
#include "runs/runstats.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <cmath>

namespace {

// Neumaier's running sum: the error of each addition kept apart and added at the end.
class TCompensated {
public:
    void Add(double value)
    {
        const double sum = m_sum + value;
        // The rounding error is recovered by subtracting from the larger operand. Adding 1e16, 1
        // and -1e16 leaves m_sum at 0 but m_error at 1, so Sum() gives 1.
        if (std::fabs(m_sum) >= std::fabs(value))
            m_error += (m_sum - sum) + value;
        else
            m_error += (value - sum) + m_sum;
        m_sum = sum;
    }
    double Sum() const { return m_sum + m_error; }

private:
    double m_sum{0.0};
    double m_error{0.0};
};

}  // namespace

double CompensatedSum(std::span<const double> values)
{
    TCompensated sum;
    for (const double v : values)
        sum.Add(v);
    return sum.Sum();
}

double SortedPercentile(const double* sorted, std::size_t n, double percent)
{
    const double h = static_cast<double>(n - 1) * percent / 100.0;
    const double below = std::floor(h);
    const auto k = static_cast<std::size_t>(below);
    // At 100 percent, or with a single value, there is no next element to interpolate towards.
    if (k + 1 >= n)
        return sorted[n - 1];
    return sorted[k] + (h - below) * (sorted[k + 1] - sorted[k]);
}

TRunStatistics RunStatistics(std::span<const double> values, std::span<const double> percents,
                             const std::optional<TRunLimits>& limits)
{
    TRunStatistics s;
    std::vector<double> present;
    present.reserve(values.size());
    for (const double v : values)
        if (std::isfinite(v))
            present.push_back(v);
    s.Count = present.size();
    s.Missing = values.size() - present.size();
    // Filled before the early return, so there is one entry per percentage even without values.
    s.Percentiles.assign(percents.size(), std::numeric_limits<double>::quiet_NaN());
    if (present.empty())
        return s;
    const double n = static_cast<double>(s.Count);
    s.Mean = CompensatedSum(present) / n;
    if (s.Count > 1) {
        // The deviations' squares and the deviations themselves: the second corrects the
        // first for the rounding of the mean.
        TCompensated squares;
        TCompensated deviations;
        for (const double v : present) {
            const double d = v - s.Mean;
            squares.Add(d * d);
            deviations.Add(d);
        }
        const double c = deviations.Sum();
        // Rounding could push the difference slightly below zero, which would make the root NaN.
        // For 10000001, 10000002, 10000003 it is sqrt(2 / 2) = 1.
        s.Sd = std::sqrt(std::max(0.0, (squares.Sum() - c * c / n) / (n - 1.0)));
    }
    if (limits) {
        const auto inside = std::count_if(present.begin(), present.end(), [&](double v) { return limits->Holds(v); });
        // Missing values do not lower the yield: 6 inside out of 8 finite among 10 gives 0.75.
        s.Yield = static_cast<double>(inside) / n;
    }
    // The percentiles need ascending order, and the ends then are the extremes.
    std::sort(present.begin(), present.end());
    s.Min = present.front();
    s.Max = present.back();
    for (std::size_t p = 0; p < percents.size(); ++p)
        s.Percentiles[p] = SortedPercentile(present.data(), present.size(), percents[p]);
    return s;
}

std::vector<TRunStatistics> RunStatisticsOfEach(const std::vector<std::vector<double>>& columns,
                                                std::span<const double> percents,
                                                const std::vector<std::optional<TRunLimits>>& limits)
{
    std::vector<TRunStatistics> stats(columns.size());
    Tasks::ParallelFor(static_cast<int>(columns.size()), [&](int m) {
        const auto i = static_cast<std::size_t>(m);
        stats[i] = RunStatistics(columns[i], percents, i < limits.size() ? limits[i] : std::nullopt);
    });
    return stats;
}
