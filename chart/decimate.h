#pragma once
// Reduces a run of points to what one pixel column can show: consecutive points that fall into
// the same column become their first, smallest, largest and last point (at most 4 vertices per
// column, in insertion order). Only the column number is compared, so unsorted X works; the
// picture is that of drawing every point (up to the rasteriser's choice of isolated pixels at
// the joins of sub-pixel segments) and no spike is lost. Points left or right of the plot
// collapse into one column each side, which is exact because all their segments are off screen.
// Non-finite points are skipped when the caller says some exist. O(points); for ascending X with
// at least 32 points per column, O(points) reads of Y but only a few of X per column, and with
// a pyramid of Y a few hundred reads per column whatever the points. No allocation once the
// output has grown.

#include "chart/polyline.h"
#include "chart/scalemap.h"

class TMinMaxPyramid;

class TColumnReducer {
public:
    // Reduces points [begin, end) of xs/ys into out (cleared first). left/right: the plot's
    // pixel span in X. skipNonFinite: some value may be NaN or infinite. ascending: X never
    // decreases, which lets a run's end be found near the previous run's length, by galloping
    // and bisection when it is not (O(log run) reads of X at worst).
    // pyramid: optional, the min/max pyramid of ys (built on at least `end` points); with
    // ascending X each column's extremes then come from it, so a paint reads O(columns x
    // (32 + 8 x levels)) values instead of every point, and the vertices are the same.
    static void Reduce(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                       const TScaleMap& yMap, double left, double right, bool skipNonFinite, bool ascending,
                       TReducedLine& out, const TMinMaxPyramid* pyramid = nullptr);

    // The first index in [from, end) that starts a run, so [begin, i) and [i, end) reduce to
    // the two halves of the vertices [begin, end) reduces to: the first point whose pixel
    // column differs from its predecessor's. Needs finite X (ascending: O(log points) by
    // bisection; otherwise a walk forward). Returns end when there is none.
    static int RunStartFrom(const double* xs, int from, int end, const TScaleMap& xMap, double left, double right,
                            bool ascending);

private:
    static void ReduceRuns(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                           const TScaleMap& yMap, double left, double right, bool skipNonFinite, bool ascending,
                           TReducedLine& out, const TMinMaxPyramid* pyramid);
};
