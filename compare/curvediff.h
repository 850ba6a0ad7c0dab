#pragma once
// The difference other - first between two sampled curves, on the union of both X grids, and the
// tolerance check a regression run applies to it. Pure: the standard library only, so the
// window's difference panels, the batch command, tests and benchmarks share one definition.
//
// Each curve is the piecewise-linear line through its samples, X non-decreasing. Samples with an
// equal x make a vertical step: the curve has a value arriving from the left (the first sample
// with that x) and one leaving to the right (the last). At every x of the union grid the two
// curves are compared on both sides, left value against left value and right against right, so
// a step in one file is compared exactly against the other file's line and two equal steps cancel.
// Samples between the first and the last of a run of three or more equal x lie on the vertical
// segment and are not compared (they add no value the line can take between grid points).
// Where a curve has no sample at a grid x its value there is interpolated on its segment.
//
// Only the overlap [max(first x0, other x0), min(first xn, other xn)] is compared. The pair passes
// when |d| <= abs + rel * |first| at every compared point. The relative difference is
// |d| / |first| over the points where first != 0 (at first == 0 only abs can hold it).
//
// Cost: O(n1 + n2) on every core. The overlap is cut at sample x values into stretches of equal
// sample counts (O(log n) reads each); each stretch is merged on its own, on whichever core is
// free, and the stretches' results are joined in x order. A stretch starts where
// the single merge would stand on reaching it, so every split gives that merge's points and
// result exactly, ties of the maxima included (the first x wins). CompareCurves allocates a few
// hundred bytes per core; DifferenceCurve sizes the result for the most points it can have
// while the stretches' points are counted, then writes each stretch at its place and cuts the
// result to the count. Inputs below about 130 k samples stay on the calling thread (a thread
// costs more to start than they take). A NaN sample fails the pair and takes no part in the
// maxima. bench/bench_compare.cpp measures all of it against a plain read of the same data.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

struct TCompareTolerance {
    double Abs = 0.0;
    double Rel = 1e-3;
};

// The defaults and per-vector-name overrides (names compared exactly).
struct TCompareTolerances {
    TCompareTolerance Defaults;
    std::map<std::string, TCompareTolerance> ByName;
    const TCompareTolerance& For(const std::string& name) const
    {
        const auto it = ByName.find(name);
        return it == ByName.end() ? Defaults : it->second;
    }
};

struct TCurveComparison {
    bool Ordered = true;    // both X columns non-decreasing; false: nothing else is meaningful
    bool Overlaps = false;  // the X ranges share at least one point
    double From = 0.0;      // the overlap
    double To = 0.0;
    std::size_t Points = 0;     // compared values (one per grid x, two at a step)
    double MaxAbsDiff = 0.0;    // max |d|, the first x where it occurs
    double At = 0.0;
    double MaxRelDiff = 0.0;    // max |d| / |first| over first != 0
    double RelAt = 0.0;
    std::size_t Failures = 0;   // compared values outside the tolerance
    double FirstFailureAt = 0.0;
    bool Pass() const { return Ordered && Overlaps && Failures == 0; }
};

// How the overlap is split; the result never depends on it. Zeros: chosen from the input size.
struct TCompareSplit {
    int Threads = 0;             // threads (the caller's included); 0: up to every core
    std::size_t Stretches = 0;   // stretches of the overlap at most; 0: about 32 k samples each
};

// True when x never decreases (NaN counts as out of order).
bool IsNonDecreasing(std::span<const double> x);

// first: (xa, ya); other: (xb, yb); sizes must match pairwise (the shorter length is used).
TCurveComparison CompareCurves(std::span<const double> xa, std::span<const double> ya,
                               std::span<const double> xb, std::span<const double> yb,
                               TCompareTolerance tolerance);
TCurveComparison CompareCurves(std::span<const double> xa, std::span<const double> ya,
                               std::span<const double> xb, std::span<const double> yb,
                               TCompareTolerance tolerance, TCompareSplit split);

// The difference other - first as a curve over the overlap: one point per union-grid x, two (left
// then right) where either curve steps. Empty when the X columns are not ordered or do not overlap.
struct TDifferenceCurve {
    std::vector<double> X;
    std::vector<double> D;
};
TDifferenceCurve DifferenceCurve(std::span<const double> xa, std::span<const double> ya,
                                 std::span<const double> xb, std::span<const double> yb);
TDifferenceCurve DifferenceCurve(std::span<const double> xa, std::span<const double> ya,
                                 std::span<const double> xb, std::span<const double> yb, TCompareSplit split);
