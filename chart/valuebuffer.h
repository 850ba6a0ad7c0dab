#pragma once
// A column of values shared between value lists: immutable while shared, so any number of
// series can draw one column without a copy. The chart layer only reads it; whoever fills a
// column (the loader, a computed vector) builds the vector and then hands it out as const.
// Header-only and free of Qt, so pure data routines can fill columns and their stats too.

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

using TValueBuffer = std::shared_ptr<const std::vector<double>>;

// What drawing and the automatic ranges need to know of a run of values, found in one pass.
// Non-finite values are left out of the minimum and maximum; NaN also ends "ascending".
struct TValueStats {
    double Min{std::numeric_limits<double>::infinity()};  // no finite value: Min > Max
    double Max{-std::numeric_limits<double>::infinity()};
    bool Ascending{true};
    bool AllFinite{true};

    bool HasFinite() const { return Min <= Max; }
    // The stats of values[0 .. n).
    static TValueStats Of(const double* values, std::size_t n)
    {
        TValueStats stats;
        stats.Extend(values, n, nullptr);
        return stats;
    }
    // These stats widened by values[0 .. n) that follow `previous` (the last value counted, when
    // there was one): the same result as Of over the whole run. One branch-free pass.
    void Extend(const double* values, std::size_t n, const double* previous)
    {
        if (n == 0)
            return;
        double last = previous ? *previous : values[0];
        double lo = Min;
        double hi = Max;
        bool ascending = Ascending;
        bool allFinite = AllFinite;
        for (std::size_t i = 0; i < n; ++i) {
            const double value = values[i];
            // NaN fails the comparison, so it ends "ascending".
            ascending &= value >= last;
            last = value;
            if (std::isfinite(value)) {
                lo = value < lo ? value : lo;
                hi = value > hi ? value : hi;
            } else {
                allFinite = false;
            }
        }
        Min = lo;
        Max = hi;
        Ascending = ascending;
        AllFinite = allFinite;
    }
};
