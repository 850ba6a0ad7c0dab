/*
 * Turns one measurement's values into histogram bins in two passes: the edges are fixed first from
 * the sorted finite values, then each value in its original order is placed against them. Both
 * passes leave out non-finite values, and the counts and run lists are sized from the edges, one
 * fewer than there are edges.
 */
#include "runs/runhistogram.h"

#include "runs/runstats.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<double> Present(std::span<const double> values)
{
    std::vector<double> present;
    for (const double v : values)
        if (std::isfinite(v))
            present.push_back(v);
    return present;
}

}  // namespace

std::vector<double> RunHistogramEdges(std::span<const double> values)
{
    std::vector<double> sorted = Present(values);
    if (sorted.empty())
        return {};
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    double first = sorted.front();
    double last = sorted.back();
    // Equal values would give a range of zero. Three values of 3 span 2.5 to 3.5 instead, and
    // their zero IQR selects the second width, 1 / 2.585, hence 3 bins.
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    const double iqr = SortedPercentile(sorted.data(), n, 75.0) - SortedPercentile(sorted.data(), n, 25.0);
    const double count = static_cast<double>(n);
    // NumPy's bin widths: width = 2 IQR n^(-1/3), else (last - first) / (log2 n + 1).
    const double width = iqr > 0.0 ? 2.0 * iqr * std::pow(count, -1.0 / 3.0) : (last - first) / (std::log2(count) + 1.0);
    // For 1, 2, 3, 4 the quartiles are 1.75 and 3.25, the width is 3 * 0.63 = 1.89, and 3 / 1.89
    // rounds up to 2 bins with edges 1, 2.5, 4.
    const auto bins = static_cast<std::size_t>(std::max(1.0, std::ceil((last - first) / width)));
    // np.linspace: i * step + first, the last edge exactly last.
    std::vector<double> edges(bins + 1);
    const double step = (last - first) / static_cast<double>(bins);
    for (std::size_t i = 0; i < bins; ++i)
        edges[i] = static_cast<double>(i) * step + first;
    edges[bins] = last;
    return edges;
}

int RunHistogramBin(const std::vector<double>& edges, double value)
{
    // Written as a negated range test so that NaN, which fails every comparison, gives -1 too.
    if (edges.size() < 2 || !(value >= edges.front() && value <= edges.back()))
        return -1;
    const auto bins = static_cast<int>(edges.size() - 1);
    // NumPy's rule: the index from the value's place in the range, then put right by the edges.
    int i = static_cast<int>((value - edges.front()) * (bins / (edges.back() - edges.front())));
    i = std::clamp(i, 0, bins - 1);
    while (i > 0 && value < edges[static_cast<std::size_t>(i)])
        --i;
    while (i < bins - 1 && value >= edges[static_cast<std::size_t>(i) + 1])
        ++i;
    return i;
}

TRunHistogram RunHistogramOf(std::span<const double> values)
{
    TRunHistogram h;
    h.Edges = RunHistogramEdges(values);
    if (h.Edges.empty())
        return h;
    h.Counts.assign(h.Edges.size() - 1, 0);
    h.Runs.resize(h.Edges.size() - 1);
    for (std::size_t r = 0; r < values.size(); ++r) {
        const int bin = std::isfinite(values[r]) ? RunHistogramBin(h.Edges, values[r]) : -1;
        if (bin < 0)
            continue;
        ++h.Counts[static_cast<std::size_t>(bin)];
        // The index counts skipped values too, so it still points into the caller's values.
        h.Runs[static_cast<std::size_t>(bin)].push_back(static_cast<int>(r));
    }
    return h;
}
