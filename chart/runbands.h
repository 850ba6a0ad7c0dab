#pragma once
// Many runs of one vector drawn together: per pixel column of the view, the min/max envelope of
// the runs and percentile bands of their values, and each run's own trace. Free of any table or
// run-set type: a run is two column views.
//
// What a column holds. Pixel column c of a view spans the pixels [Left + c, Left + c + 1) and so
// the closed X interval [a, b] = [Invert(Left + c), Invert(Left + c + 1)] of the X map.
// - A run's extent in the column: the smallest and largest value its polyline takes over [a, b],
//   that is its finite points with a <= x <= b and, where an edge falls strictly between two
//   points, the line's value at that edge (linear between the two, in the coordinate the X
//   pixels follow: log10 of X on a logarithmic axis). A run with no finite value there has no
//   extent in the column. This is the vertical span its line covers in the column.
// - The envelope of a column: the smallest and largest extent of the runs that have one, and
//   how many do. A run that ends before the view's right edge (or starts after its left) counts
//   only in the columns its X span reaches.
// - A run's value at the column: its line's value at the column's centre x = Invert(Left + c +
//   0.5): the first point with exactly that x, else the line between the two points around it;
//   none outside the run's X span or where a point used is not finite.
// - The percentile p of a column: Hyndman and Fan's type 7 (NumPy's default, "linear") of the
//   runs' values at the column: sorted values v[0..n-1], h = (n - 1) p / 100, v[floor h] +
//   (h - floor h) (v[floor h + 1] - v[floor h]). None where no run has a value.
// X of every run must be finite and never decreasing (a sweep, a transient), and the X map
// must grow with the pixel, as the bottom axis does.
//
// Cost: per run, one search for each stretch of 256 columns (strip of 32 when memory is short;
// through its coarse index when it has one) and then, column after column, a walk of X (eight points a step) from the previous column's end
// where the last column held fewer than 256 points, a galloping search where it held many (O(log points per
// column)); the extremes of a column of many points through the Y column's min/max pyramid
// when the run has one (a few hundred reads, whatever the points), a scan of its points
// otherwise; then a sort of the runs' values per column for the percentiles. Strips of
// columns are spread over the task pool, so nothing is shared between threads but the
// read-only columns. Everything is in namespace RunBands but the chart's TChartRunGroup.

#include "chart/scalemap.h"
#include "columns/columnview.h"

class TFastLineSeries;

#include <QColor>
#include <QImage>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class TMinMaxPyramid;

namespace RunBands {

// One run: X and Y as views; optionally the min/max pyramid of Y (built on at least the points
// viewed), which makes a column's extremes cost pixels, not points, and the run's coarse index
// (MakeIndex of its X), which makes finding where a strip of columns starts cost a few
// reads of memory the caches keep, instead of a bisection of the whole column.
struct TRun {
    TColumnView X;
    TColumnView Y;
    std::shared_ptr<const TMinMaxPyramid> Pyramid;
    std::shared_ptr<const std::vector<double>> Index;
};

// Every IndexStride-th X value of a run, from the first: 1/256 of the column.
inline constexpr int IndexStride = 256;
std::shared_ptr<const std::vector<double>> MakeIndex(const TColumnView& x);

// The pixel columns looked at: Columns of them from pixel Left, through the X map.
struct TView {
    TScaleMap XMap;
    int Left{0};
    int Columns{0};
};

// One run in one column; NaN where it has none.
struct TRunColumn {
    double Min;
    double Max;
    double Centre;
};

// Run's extent and value in columns [first, last) of view, into out[0 .. last - first).
void ColumnValuesOf(const TRun& run, const TView& view, int first, int last, TRunColumn* out);

// Type 7 percentile p (0 .. 100) of sorted[0 .. n), n >= 1.
double PercentileType7(const double* sorted, int n, double p);

struct TBands {
    int Columns{0};
    std::vector<double> Percentiles;  // as asked
    // Per column: the runs with an extent there and the envelope (NaN where none has).
    std::vector<int> Runs;
    std::vector<double> Min;
    std::vector<double> Max;
    // Per column: the runs with a value there; per percentile k and column c, Values[k *
    // Columns + c] (NaN where no run has a value).
    std::vector<int> Samples;
    std::vector<double> Values;
    double Value(int percentile, int column) const
    {
        return Values[static_cast<size_t>(percentile) * static_cast<size_t>(Columns) + static_cast<size_t>(column)];
    }
};

// While every run's values at every column take at most this many bytes (24 a run and column),
// the runs are read in long stretches of columns, which the prefetcher streams well, and the
// columns are put together afterwards (about 1.5 times as fast); beyond it, strip by strip,
// each strip holding only its own values.
inline constexpr std::size_t MemoryForValues = std::size_t{64} << 20;

// The envelope and the percentile bands of runs over view, on the task pool; memory as above.
TBands Compute(const std::vector<TRun>& runs, const TView& view, const std::vector<double>& percentiles,
               std::size_t memory = MemoryForValues);

// How a set of runs of one series is drawn, and the colours of its parts.
struct TPaint {
    bool Overlay{true};               // each run's trace, in Colours[run]
    bool Envelope{false};             // the min/max band, filled in EnvelopeFill
    std::vector<double> Percentiles;  // bands between p and its mirror (100 - p), filled in BandFill
    int Skip{-1};                     // a run whose trace another draws (the nominal)
    std::vector<QRgb> Colours;        // per run; opaque
    QRgb EnvelopeFill{0};             // may be translucent
    QRgb BandFill{0};
};

// Draws the fills and traces of runs into image (ARGB32 premultiplied; its pixel (0, 0) is
// pixel (originX, originY) of the view and the Y map), column strips on the task pool: in each
// column first the envelope, then the bands, narrowest last, then every trace in run order, so
// a later run covers an earlier one. A trace is drawn one pixel wide as its extent in each
// column joined to the next column's, which is the line its points make at that width. Only
// the pixels inside the image are touched; whatever it held is painted over (source over).
// Returns the bands of percentiles when asked (for their median line), else an empty set.
TBands Paint(QImage& image, int originX, int originY, const std::vector<TRun>& runs, const TView& view,
             const TScaleMap& yMap, const TPaint& paint);

// The colour of run index of count in a ramp of base: from a little lighter than base to much
// lighter, so the runs read as one vector's and the nominal in base stands out on top.
QRgb RampColour(QColor base, int index, int count);

// A run of a series' own columns, with its index; a pyramid for the loader's summarised columns
// (others are scanned until a worker has summarised them).
TRun RunOfSeries(const TFastLineSeries& series);

}  // namespace RunBands

// The runs a chart draws with one of its series (TChart::SetRunGroup): under every series of
// the chart, its envelope, its bands and the other runs' traces, so that the series itself, the
// nominal run, is drawn over them in its own colour.
struct TChartRunGroup {
    std::vector<RunBands::TRun> Runs;  // the runs shown, in run order
    int Nominal{0};                   // the run the series is, whose trace it draws; -1: none
    bool Overlay{true};               // the traces, in a ramp of the series' colour by run
    std::vector<int> Highlighted;     // runs whose traces stand out: a darker shade of the series'
    QString LegendNote;               // after the series' title in the legend, such as " (20 runs)"
    bool Envelope{false};             // the min/max band, filled in the series' colour, translucent
    std::vector<double> Percentiles;  // bands between each p and its mirror, and a dashed line
                                      // for the middle one of an odd count (the median of 5/50/95)
};
