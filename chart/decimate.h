#pragma once
// Reduces a run of points to what one pixel column can show: consecutive points that fall into
// the same column become their first, smallest, largest and last point (at most 4 vertices per
// column, in insertion order). Only the column number is compared, so unsorted X works; the
// picture equals drawing every point and no spike is lost. Points left or right of the plot
// collapse into one column each side, which is exact because all their segments are off screen.
// Non-finite points are skipped when the caller says some exist. O(points), no allocation once
// the output's vectors have grown.

#include "chart/polyline.h"
#include "chart/scalemap.h"

class TColumnReducer {
public:
    // Reduces points [begin, end) of xs/ys into out (cleared first). left/right: the plot's
    // pixel span in X.
    static void Reduce(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                       const TScaleMap& yMap, double left, double right, bool skipNonFinite, TReducedLine& out);
};
