#include "chart/runbands.h"

#include "chart/fastlineseries.h"
#include "chart/parallel.h"
#include "columns/columnsummaries.h"
#include "columns/pyramid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace RunBands {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Columns a strip of work holds: its runs' values fit in the caches of one core.
constexpr int StripColumns = 32;

// The first index in [from, n) with x >= v, knowing x[i] < v for every i < from: doubling steps
// from `from`, then bisection of the last step, so a near answer costs few reads.
int GallopLowerBound(const double* x, int from, int n, double v)
{
    int lo = from;
    int probe = from;
    int step = 1;
    while (probe < n && x[probe] < v) {
        lo = probe + 1;
        probe = lo + step;
        step <<= 1;
    }
    const int hi = std::min(probe, n);
    return static_cast<int>(std::lower_bound(x + lo, x + hi, v) - x);
}

// The first index in [from, n) with x >= v, knowing x[i] < v for every i < from, by a walk:
// eight points a step while the eighth is below v, then a count of those below v among the
// last eight (X never decreases), so a column costs one branch the predictor misses, not one
// a point.
int WalkLowerBound(const double* x, int from, int n, double v)
{
    int i = from;
    while (i + 8 <= n && x[i + 7] < v)
        i += 8;
    const int end = std::min(i + 8, n);
    int below = 0;
    for (int t = i; t < end; ++t)
        below += x[t] < v ? 1 : 0;
    return i + below;
}

// The first index with x >= v over the whole run: through the coarse index when there is one
// (its samples stay in the caches from one strip to the next), then within one stride.
int LowerBound(const TRun& run, const double* x, int n, double v)
{
    if (!run.Index || run.Index->empty())
        return static_cast<int>(std::lower_bound(x, x + n, v) - x);
    const std::vector<double>& coarse = *run.Index;
    const auto g = static_cast<int>(std::lower_bound(coarse.begin(), coarse.end(), v) - coarse.begin());
    const int lo = g == 0 ? 0 : (g - 1) * IndexStride + 1;
    const int hi = std::min(n, g * IndexStride);
    return static_cast<int>(std::lower_bound(x + lo, x + std::max(lo, hi), v) - x);
}

// The line from point i - 1 to point i at v, which lies strictly between their X, linear in the
// coordinate the pixels follow; NaN when either value is not finite.
double Between(const double* x, const double* y, int i, double v, const TScaleMap& map)
{
    const double y0 = y[i - 1];
    const double y1 = y[i];
    if (!std::isfinite(y0) || !std::isfinite(y1))
        return NaN;
    if (!map.Logarithmic())
        return y0 + (v - x[i - 1]) / (x[i] - x[i - 1]) * (y1 - y0);
    const double c0 = map.Forward(x[i - 1]);
    const double t = (map.Forward(v) - c0) / (map.Forward(x[i]) - c0);
    return y0 + t * (y1 - y0);
}

void Include(double v, double& low, double& high)
{
    if (!std::isfinite(v))
        return;
    if (!(v >= low))
        low = v;
    if (!(v <= high))
        high = v;
}

// The finite extremes of y[begin, end) by a scan; low and high stay NaN when none is finite.
void ScanExtremes(const double* y, int begin, int end, double& low, double& high)
{
    // Comparisons leave NaN out by themselves; an infinity among the values sends the scan
    // round again with the test for finite values, which is slower and rarely needed.
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // Four lanes, so that no comparison waits for the one before.
    double l0 = Inf, l1 = Inf, l2 = Inf, l3 = Inf;
    double h0 = -Inf, h1 = -Inf, h2 = -Inf, h3 = -Inf;
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        l0 = y[i] < l0 ? y[i] : l0;
        h0 = y[i] > h0 ? y[i] : h0;
        l1 = y[i + 1] < l1 ? y[i + 1] : l1;
        h1 = y[i + 1] > h1 ? y[i + 1] : h1;
        l2 = y[i + 2] < l2 ? y[i + 2] : l2;
        h2 = y[i + 2] > h2 ? y[i + 2] : h2;
        l3 = y[i + 3] < l3 ? y[i + 3] : l3;
        h3 = y[i + 3] > h3 ? y[i + 3] : h3;
    }
    for (; i < end; ++i) {
        l0 = y[i] < l0 ? y[i] : l0;
        h0 = y[i] > h0 ? y[i] : h0;
    }
    const double lo = std::min(std::min(l0, l1), std::min(l2, l3));
    const double hi = std::max(std::max(h0, h1), std::max(h2, h3));
    if (std::isinf(lo) || std::isinf(hi)) {
        for (int i = begin; i < end; ++i)
            Include(y[i], low, high);
        return;
    }
    if (lo <= hi) {
        low = lo;
        high = hi;
    }
}

// Above this many points in a column its extremes come from the pyramid rather than a scan.
constexpr int PyramidFromPoints = 256;
// Below this many points in the last column the next column's ends are found by walking X:
// up to a few hundred points a walk streams faster than a search's scattered reads (about
// half the time at 150 to 200 points a column), and the scan of Y reads those lines anyway.
constexpr int WalkBelowPoints = 256;

// ColumnValuesOf over the columns whose edges are edges[0 .. count] and centres centres[0 ..
// count - 1]; the values at the centres only when asked (centres not null).
void ColumnValues(const TRun& run, const TScaleMap& map, const double* edges, const double* centres,
                  int count, TRunColumn* out)
{
    const int n = static_cast<int>(std::min(run.X.size(), run.Y.size()));
    std::fill_n(out, std::max(count, 0), TRunColumn{NaN, NaN, NaN});
    if (n == 0 || count <= 0)
        return;
    const double* x = run.X.data();
    const double* y = run.Y.data();
    const TMinMaxPyramid* pyramid = run.Pyramid && run.Pyramid->Count() >= n ? run.Pyramid.get() : nullptr;
    if (x[n - 1] < edges[0] || x[0] > edges[count])
        return;  // the run is all left or all right of these columns
    int k = LowerBound(run, x, n, edges[0]);  // first point with x >= the column's left edge
    double leftValue = k > 0 && k < n && x[k] > edges[0] ? Between(x, y, k, edges[0], map) : NaN;
    int lastPoints = WalkBelowPoints;  // no guess yet: search
    for (int c = 0; c < count; ++c) {
        const double a = edges[c];
        const double b = edges[c + 1];
        if (k == n && x[n - 1] < a)
            return;  // it ended further left: so it stays for the columns after
        const double m = centres ? centres[c] : a;
        int km = k;  // first point with x >= m
        int k2 = k;  // first point with x >= b
        if (lastPoints < WalkBelowPoints) {
            if (centres)
                km = WalkLowerBound(x, k, n, m);
            k2 = WalkLowerBound(x, km, n, b);
        } else {
            k2 = GallopLowerBound(x, k, n, b);
            if (centres)
                km = static_cast<int>(std::lower_bound(x + k, x + k2, m) - x);
        }
        int j = k2;
        while (j < n && x[j] == b)
            ++j;  // points on the right edge are the column's too
        double low = NaN;
        double high = NaN;
        if (j - k > PyramidFromPoints && pyramid) {
            const TMinMaxPyramid::TExtremes e = pyramid->Extremes(y, k, j);
            if (e.MinIndex >= 0) {
                low = e.Min;
                high = e.Max;
            }
        } else if (j > k) {
            ScanExtremes(y, k, j, low, high);
        }
        const double rightValue = k2 > 0 && k2 < n && x[k2] > b ? Between(x, y, k2, b, map) : NaN;
        if (leftValue == leftValue)
            Include(leftValue, low, high);
        if (rightValue == rightValue)
            Include(rightValue, low, high);
        TRunColumn& o = out[c];
        o.Min = low;
        o.Max = high;
        if (centres && km < n && x[km] == m)
            o.Centre = std::isfinite(y[km]) ? y[km] : NaN;
        else if (centres && km > 0 && km < n)
            o.Centre = Between(x, y, km, m, map);
        lastPoints = k2 - k;
        k = k2;
        leftValue = rightValue;
    }
}

// The edges and centres of columns [first, last) of view.
void ColumnEdges(const TView& view, int first, int last, std::vector<double>& edges, std::vector<double>& centres)
{
    edges.resize(static_cast<size_t>(std::max(last - first, 0)) + 1);
    centres.resize(edges.size() - 1);
    for (int c = first; c <= last; ++c)
        edges[static_cast<size_t>(c - first)] = view.XMap.Invert(view.Left + c);
    for (int c = first; c < last; ++c)
        centres[static_cast<size_t>(c - first)] = view.XMap.Invert(view.Left + c + 0.5);
}

}  // namespace

std::shared_ptr<const std::vector<double>> MakeIndex(const TColumnView& x)
{
    auto index = std::make_shared<std::vector<double>>();
    index->reserve(x.size() / IndexStride + 1);
    for (size_t i = 0; i < x.size(); i += IndexStride)
        index->push_back(x[i]);
    return index;
}

void ColumnValuesOf(const TRun& run, const TView& view, int first, int last, TRunColumn* out)
{
    std::vector<double> edges;
    std::vector<double> centres;
    ColumnEdges(view, first, last, edges, centres);
    ColumnValues(run, view.XMap, edges.data(), centres.data(), last - first, out);
}

double PercentileType7(const double* sorted, int n, double p)
{
    const double h = (n - 1) * (p / 100.0);
    const double lower = std::floor(h);
    const int i = std::clamp(static_cast<int>(lower), 0, n - 1);
    if (i + 1 >= n)
        return sorted[n - 1];
    const double t = h - lower;
    const double v0 = sorted[i];
    const double v1 = sorted[i + 1];
    // Of the two forms of the same lerp, the one measured from the nearer end, as NumPy does, so
    // that t = 1 gives v1 exactly.
    return t < 0.5 ? v0 + t * (v1 - v0) : v1 - (1.0 - t) * (v1 - v0);
}

namespace {

struct TScratch {
    std::vector<TRunColumn> Values;
    std::vector<double> Samples;
};

// Each thread's scratch, kept between calls.
TScratch& ThreadScratch()
{
    thread_local TScratch scratch;
    return scratch;
}

// Where every run's values in one column c are: run r's at Base[r * Stride + c - Offset].
struct TValuesAt {
    const TRunColumn* Base;
    size_t Stride;
    int Offset;
    const TRunColumn& At(size_t run, int column) const { return Base[run * Stride + static_cast<size_t>(column - Offset)]; }
};

// The envelope and the percentiles of columns [first, last) from the runs' values there.
void Aggregate(size_t runs, const TValuesAt& values, int first, int last, TBands& bands, std::vector<double>& samples)
{
    const size_t percentiles = bands.Percentiles.size();
    for (int c = first; c < last; ++c) {
        const auto column = static_cast<size_t>(c);
        double low = NaN;
        double high = NaN;
        int with = 0;
        samples.clear();
        for (size_t r = 0; r < runs; ++r) {
            const TRunColumn& v = values.At(r, c);
            if (v.Min == v.Min) {
                ++with;
                if (!(v.Min >= low))
                    low = v.Min;
                if (!(v.Max <= high))
                    high = v.Max;
            }
            if (percentiles > 0 && v.Centre == v.Centre)
                samples.push_back(v.Centre);
        }
        bands.Runs[column] = with;
        bands.Min[column] = low;
        bands.Max[column] = high;
        if (percentiles == 0)
            continue;
        bands.Samples[column] = static_cast<int>(samples.size());
        std::sort(samples.begin(), samples.end());
        for (size_t p = 0; p < percentiles; ++p)
            bands.Values[p * static_cast<size_t>(bands.Columns) + column] =
                samples.empty() ? NaN
                                : PercentileType7(samples.data(), static_cast<int>(samples.size()), bands.Percentiles[p]);
    }
}

// Stretches of columns a run is read over at once when every run's values fit in memory.
constexpr int LongStripColumns = 256;
constexpr int RunsPerItem = 16;

// Every run's values, then use(first, last, values) for each strip of columns, after its
// envelope and percentiles are in bands; strips run on the task pool.
template <class Use>
void ForStrips(const std::vector<TRun>& runs, const TView& view, std::size_t memory, TBands& bands, const Use& use)
{
    const int columns = bands.Columns;
    const int strips = (columns + StripColumns - 1) / StripColumns;
    if (columns == 0)
        return;
    std::vector<double> edges;
    std::vector<double> centres;
    ColumnEdges(view, 0, columns, edges, centres);
    const double* atCentres = bands.Percentiles.empty() ? nullptr : centres.data();
    const size_t cells = runs.size() * static_cast<size_t>(columns);
    if (cells * sizeof(TRunColumn) <= memory) {
        thread_local std::vector<TRunColumn> kept;  // the calling thread's, kept between calls
        std::vector<TRunColumn>& matrix = kept;
        if (matrix.capacity() > 4 * cells)
            std::vector<TRunColumn>().swap(matrix);  // a much larger set before: give its memory back
        matrix.resize(cells);
        const int longStrips = (columns + LongStripColumns - 1) / LongStripColumns;
        const int chunks = static_cast<int>((runs.size() + RunsPerItem - 1) / RunsPerItem);
        ParallelFor(longStrips * chunks, [&](int item) {
            const int first = (item % longStrips) * LongStripColumns;
            const int last = std::min(first + LongStripColumns, columns);
            const size_t from = static_cast<size_t>(item / longStrips) * RunsPerItem;
            for (size_t r = from; r < std::min(from + RunsPerItem, runs.size()); ++r)
                ColumnValues(runs[r], view.XMap, edges.data() + first, atCentres ? atCentres + first : nullptr,
                             last - first, matrix.data() + r * static_cast<size_t>(columns) + first);
        });
        const TValuesAt values{matrix.data(), static_cast<size_t>(columns), 0};
        ParallelFor(strips, [&](int strip) {
            const int first = strip * StripColumns;
            const int last = std::min(first + StripColumns, columns);
            Aggregate(runs.size(), values, first, last, bands, ThreadScratch().Samples);
            use(first, last, values);
        });
        return;
    }
    ParallelFor(strips, [&](int strip) {
        TScratch& scratch = ThreadScratch();
        const int first = strip * StripColumns;
        const int last = std::min(first + StripColumns, columns);
        const auto width = static_cast<size_t>(last - first);
        scratch.Values.resize(runs.size() * width);
        for (size_t r = 0; r < runs.size(); ++r)
            ColumnValues(runs[r], view.XMap, edges.data() + first, atCentres ? atCentres + first : nullptr,
                         last - first, scratch.Values.data() + r * width);
        const TValuesAt values{scratch.Values.data(), width, first};
        Aggregate(runs.size(), values, first, last, bands, scratch.Samples);
        use(first, last, values);
    });
}

TBands EmptyBands(const TView& view, const std::vector<double>& percentiles)
{
    TBands bands;
    bands.Columns = std::max(view.Columns, 0);
    bands.Percentiles = percentiles;
    const auto columns = static_cast<size_t>(bands.Columns);
    bands.Runs.assign(columns, 0);
    bands.Min.assign(columns, NaN);
    bands.Max.assign(columns, NaN);
    if (!percentiles.empty()) {
        bands.Samples.assign(columns, 0);
        bands.Values.assign(columns * percentiles.size(), NaN);
    }
    return bands;
}

// Source over, premultiplied, one channel at a time.
inline void Blend(quint32& pixel, quint32 source)
{
    const quint32 alpha = source >> 24;
    if (alpha == 255) {
        pixel = source;
        return;
    }
    if (alpha == 0)
        return;
    const quint32 keep = 255 - alpha;
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 s = (source >> shift) & 0xffu;
        const quint32 d = (pixel >> shift) & 0xffu;
        result |= std::min<quint32>(255u, s + (d * keep + 127) / 255) << shift;
    }
    pixel = result;
}

}  // namespace

TBands Compute(const std::vector<TRun>& runs, const TView& view, const std::vector<double>& percentiles,
               std::size_t memory)
{
    TBands bands = EmptyBands(view, percentiles);
    ForStrips(runs, view, memory, bands, [](int, int, const TValuesAt&) {});
    return bands;
}

TBands Paint(QImage& image, int originX, int originY, const std::vector<TRun>& runs, const TView& view,
             const TScaleMap& yMap, const TPaint& paint)
{
    TBands bands = EmptyBands(view, paint.Percentiles);
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return bands;
    uchar* const bits = image.bits();  // detached here, once, not on the pool's threads
    const qsizetype stride = image.bytesPerLine();
    const int rows = image.height();
    const int imageWidth = image.width();
    const quint32 envelope = qPremultiply(paint.EnvelopeFill);
    const quint32 band = qPremultiply(paint.BandFill);
    std::vector<double> sortedPercentiles = paint.Percentiles;
    std::sort(sortedPercentiles.begin(), sortedPercentiles.end());
    std::vector<size_t> order;  // paint.Percentiles' indices in ascending order of percentile
    for (double p : sortedPercentiles)
        order.push_back(static_cast<size_t>(std::find(paint.Percentiles.begin(), paint.Percentiles.end(), p) -
                                            paint.Percentiles.begin()));
    // Fills the rows between the pixels of two values in image column px.
    auto span = [&](int px, double v1, double v2, quint32 colour) {
        // On a logarithmic axis a value <= 0 lies below every pixel: a band reaching down to it
        // is filled to the plot's edge (NaN stays NaN).
        if (yMap.Logarithmic()) {
            v1 = v1 <= 0.0 ? DBL_MIN : v1;
            v2 = v2 <= 0.0 ? DBL_MIN : v2;
        }
        const double p1 = yMap.Transform(v1);
        const double p2 = yMap.Transform(v2);
        if (!(p1 == p1) || !(p2 == p2))
            return;
        int top = RoundPixel(std::min(p1, p2)) - originY;
        int bottom = RoundPixel(std::max(p1, p2)) - originY;
        top = std::max(top, 0);
        bottom = std::min(bottom, rows - 1);
        for (int row = top; row <= bottom; ++row)
            Blend(reinterpret_cast<quint32*>(bits + row * stride)[px], colour);
    };
    ForStrips(runs, view, MemoryForValues, bands, [&](int first, int last, const TValuesAt& values) {
        for (int c = first; c < last; ++c) {
            const int px = view.Left + c - originX;
            if (px < 0 || px >= imageWidth)
                continue;
            const auto column = static_cast<size_t>(c);
            if (paint.Envelope && bands.Runs[column] > 0)
                span(px, bands.Min[column], bands.Max[column], envelope);
            for (size_t i = 0; i < order.size() / 2; ++i)
                span(px, bands.Value(static_cast<int>(order[i]), c),
                     bands.Value(static_cast<int>(order[order.size() - 1 - i]), c), band);
            if (!paint.Overlay)
                continue;
            for (size_t r = 0; r < runs.size(); ++r) {
                if (static_cast<int>(r) == paint.Skip)
                    continue;
                const TRunColumn& v = values.At(r, c);
                if (v.Min == v.Min)
                    span(px, v.Min, v.Max, r < paint.Colours.size() ? paint.Colours[r] : 0xff000000u);
            }
        }
    });
    return bands;
}

QRgb RampColour(QColor base, int index, int count)
{
    // Mixed with white: from 25 % for the first run to 70 % for the last.
    const double t = count > 1 ? 0.25 + 0.45 * index / (count - 1) : 0.25;
    auto mix = [t](int channel) { return static_cast<int>(std::lround(channel + (255 - channel) * t)); };
    return qRgb(mix(base.red()), mix(base.green()), mix(base.blue()));
}

TRun RunOfSeries(const TFastLineSeries& series)
{
    TRun run;
    const auto count = static_cast<std::size_t>(series.Count());
    run.X = TColumnView(series.XValues().Buffer(), count);
    run.Y = TColumnView(series.YValues().Buffer(), count);
    if (series.Count() >= ColumnSummaries::PyramidFrom && !series.YValues().OwnsBuffer())
        run.Pyramid = ColumnSummaries::Pyramid(series.YValues().Buffer(), series.Count(), false);
    run.Index = MakeIndex(run.X);
    return run;
}

}  // namespace RunBands
