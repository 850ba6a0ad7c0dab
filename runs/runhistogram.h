#pragma once
// The histogram of one measurement over the runs of a set. The bins are of equal width over
// [min, max], as NumPy's histogram_bin_edges(values, bins="fd") makes them: the Freedman–Diaconis
// width 2 IQR / n^(1/3), the quartiles of type 7, the count ceil((max - min) / width). Where the
// IQR is 0 (NumPy would give a single bin) the count is Sturges' instead, ceil(log2 n + 1), as
// NumPy's bins="sturges". Equal values span [v - 0.5, v + 0.5]. Each bin holds [left, right)
// but the last, which holds its right edge too (NumPy's rule). Values that do not exist (NaN,
// infinities) are left out.
//
// Cost: O(n log n) for the quartiles' sort, O(n) for the counts. Free of Qt.

#include <cstddef>
#include <span>
#include <vector>

struct TRunHistogram {
    std::vector<double> Edges;            // bins + 1, ascending; empty without values
    std::vector<std::size_t> Counts;      // one per bin
    std::vector<std::vector<int>> Runs;   // per bin: the indices into values of the values in it
};

// The edges alone, as NumPy gives them; empty without values.
std::vector<double> RunHistogramEdges(std::span<const double> values);
TRunHistogram RunHistogramOf(std::span<const double> values);
// The bin of edges holding value, or -1 outside them.
int RunHistogramBin(const std::vector<double>& edges, double value);
