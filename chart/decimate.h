#pragma once
// Reduces a run of points to what one pixel column can show: consecutive points that fall into
// the same column become their first, smallest, largest and last point (at most 4 vertices per
// column, in insertion order). Only the column number is compared, so unsorted X works; the
// picture equals drawing every point and no spike is lost. Points left or right of the plot
// collapse into one column each side, which is exact because all their segments are off screen.
// Non-finite points are skipped when the caller says some exist. O(points) (for ascending X:
// O(points) reads of Y, O(columns * log) of X); no allocation once the output has grown.

#include "chart/polyline.h"
#include "chart/scalemap.h"

class TColumnReducer {
public:
    // Reduces points [begin, end) of xs/ys into out (cleared first). left/right: the plot's
    // pixel span in X. skipNonFinite: some value may be NaN or infinite. ascending: X never
    // decreases, which lets a run's end be found by galloping over X (O(log run) reads of X).
    static void Reduce(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                       const TScaleMap& yMap, double left, double right, bool skipNonFinite, bool ascending,
                       TReducedLine& out);
};
