#include "chart/decimate.h"

#include "columns/pyramid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// X is read only at column edges and at each run's chosen points, far apart in memory; asking
// for those lines early hides the cache misses behind the work on Y.
inline void Prefetch(const double* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Column edges sit at whole pixels; the rasteriser draws x in [c, c + 1) in pixel column c.
constexpr double ColumnOffset = 0.0;

struct TRun {
    int first;
    int minIndex;
    int maxIndex;
    int last;
    // The values at minIndex and maxIndex, so emitting them reads no Y again: through a
    // pyramid those points lie anywhere in the run, and each read would be a cache miss.
    double minY;
    double maxY;
};

class TEmitter {
public:
    TEmitter(const double* xs, const double* ys, const TScaleMap& xMap, const TScaleMap& yMap, TReducedLine& out)
        : m_xs(xs), m_ys(ys), m_xMap(xMap), m_yMap(yMap), m_out(out)
    {
    }

    void PrefetchRun(const TRun& run) const
    {
        for (int i : {run.first, run.minIndex, run.maxIndex, run.last})
            Prefetch(m_xs + i);
        Prefetch(m_ys + run.first);
        Prefetch(m_ys + run.last);
    }

    void Emit(const TRun& run)
    {
        m_runFirst = run.first;
        m_runLast = run.last;
        const bool minFirst = run.minIndex <= run.maxIndex;
        Vertex(run.first, m_ys[run.first]);
        Vertex(minFirst ? run.minIndex : run.maxIndex, minFirst ? run.minY : run.maxY);
        Vertex(minFirst ? run.maxIndex : run.minIndex, minFirst ? run.maxY : run.minY);
        Vertex(run.last, m_ys[run.last]);
    }

private:
    inline void Vertex(int i, double y)
    {
        if (i == m_previous)
            return;
        m_previous = i;
        m_out.Append(Pixel(m_xMap, m_xs[i]), Pixel(m_yMap, y), i, m_runFirst, m_runLast);
    }

    // Unclamped here: TReducedLine clamps far enough out that the slope of a line leaving the
    // plot is kept.
    static double Pixel(const TScaleMap& map, double value)
    {
        if (map.Degenerate())
            return map.P1();
        const double offset = map.Halved() ? value * 0.5 - map.S1() * 0.5 : value - map.S1();
        const double pixel = map.P1() + offset * map.Cnv();
        return std::isnan(pixel) ? map.P1() : pixel;
    }

    const double* m_xs;
    const double* m_ys;
    const TScaleMap& m_xMap;
    const TScaleMap& m_yMap;
    TReducedLine& m_out;
    int m_previous{-1};
    int m_runFirst{0};
    int m_runLast{0};
};

// The pixel column of an X value, relative to a little left of the plot and clamped a little
// right of it; both reductions use it, so they cut the same runs.
template <bool Halved>
struct TColumnOf {
    TColumnOf(const TScaleMap& xMap, double left, double right)
        : s1(Halved ? xMap.S1() * 0.5 : xMap.S1()),
          p1(xMap.P1() + ColumnOffset - (std::floor(left) - 2.0)),
          cnv(xMap.Cnv()),
          highest((std::ceil(right) + 2.0) - (std::floor(left) - 2.0))
    {
    }
    int operator()(double x) const
    {
        const double offset = Halved ? x * 0.5 - s1 : x - s1;
        // Values, not std::clamp's references, so this stays in registers; NaN (an overflowed
        // offset times a zero scale) lands in column 0 instead of an undefined conversion.
        return static_cast<int>(std::min(std::max(0.0, p1 + offset * cnv), highest));
    }
    double s1;
    double p1;
    double cnv;
    double highest;
};

template <bool SkipNonFinite, bool Halved>
void ReduceLoop(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap, double left,
                double right, TEmitter& emitter)
{
    const TColumnOf<Halved> column(xMap, left, right);

    int i = begin;
    if constexpr (SkipNonFinite) {
        while (i < end && !(std::isfinite(xs[i]) && std::isfinite(ys[i])))
            ++i;
    }
    if (i >= end)
        return;
    TRun run{i, i, i, i, 0.0, 0.0};
    int current = column(xs[i]);
    double minY = ys[i];
    double maxY = ys[i];
    for (++i; i < end; ++i) {
        const double x = xs[i];
        const double y = ys[i];
        if constexpr (SkipNonFinite) {
            if (!(std::isfinite(x) && std::isfinite(y)))
                continue;
        }
        const int c = column(x);
        if (c != current) {
            run.minY = minY;
            run.maxY = maxY;
            emitter.Emit(run);
            current = c;
            run = TRun{i, i, i, i, 0.0, 0.0};
            minY = maxY = y;
            continue;
        }
        // Conditional moves, not branches: noisy data would mispredict every other point.
        run.minIndex = y < minY ? i : run.minIndex;
        minY = y < minY ? y : minY;
        run.maxIndex = y > maxY ? i : run.maxIndex;
        maxY = y > maxY ? y : maxY;
        run.last = i;
    }
    run.minY = minY;
    run.maxY = maxY;
    emitter.Emit(run);
}

// Extremes of Y over [i, runEnd) in blocks: each block's extremes in independent lanes, and
// only the block that improved is remembered, so finding the index afterwards reads one
// block, not the run. All values finite.
inline TRun ScanRun(const double* ys, int i, int runEnd)
{
    constexpr int Block = 32;
    double minY = ys[i];
    double maxY = ys[i];
    int minBlock = i;
    int maxBlock = i;
    for (int blockStart = i; blockStart < runEnd; blockStart += Block) {
        const int blockEnd = std::min(blockStart + Block, runEnd);
        double lo0 = ys[blockStart], lo1 = lo0, hi0 = lo0, hi1 = lo0;
        int k = blockStart + 1;
        for (; k + 1 < blockEnd; k += 2) {
            lo0 = std::min(lo0, ys[k]);
            hi0 = std::max(hi0, ys[k]);
            lo1 = std::min(lo1, ys[k + 1]);
            hi1 = std::max(hi1, ys[k + 1]);
        }
        if (k < blockEnd) {
            lo0 = std::min(lo0, ys[k]);
            hi0 = std::max(hi0, ys[k]);
        }
        lo0 = std::min(lo0, lo1);
        hi0 = std::max(hi0, hi1);
        if (lo0 < minY) {
            minY = lo0;
            minBlock = blockStart;
        }
        if (hi0 > maxY) {
            maxY = hi0;
            maxBlock = blockStart;
        }
    }
    TRun run{i, minBlock, maxBlock, runEnd - 1, minY, maxY};
    while (ys[run.minIndex] != minY)
        ++run.minIndex;
    while (ys[run.maxIndex] != maxY)
        ++run.maxIndex;
    return run;
}

// The run's finite points, one by one, as ReduceLoop sees them; false when there is none.
inline bool ScanFiniteRun(const double* ys, int i, int runEnd, TRun& run)
{
    int first = -1;
    double minY = 0, maxY = 0;
    for (int k = i; k < runEnd; ++k) {
        const double y = ys[k];
        if (!std::isfinite(y))
            continue;
        if (first < 0) {
            first = k;
            run = TRun{k, k, k, k, y, y};
            minY = maxY = y;
            continue;
        }
        run.minIndex = y < minY ? k : run.minIndex;
        minY = y < minY ? y : minY;
        run.maxIndex = y > maxY ? k : run.maxIndex;
        maxY = y > maxY ? y : maxY;
        run.last = k;
    }
    run.minY = minY;
    run.maxY = maxY;
    return first >= 0;
}

// Plain scan of every point of each run.
struct TScanExtremes {
    const double* ys;
    void Prefetch(int, int) const {}  // sequential reads: the hardware prefetches them
    bool operator()(int i, int runEnd, TRun& run) const
    {
        run = ScanRun(ys, i, runEnd);
        return true;
    }
};

// Through the pyramid: raw points only at the edges of long runs. Picks the same points as
// the scans (first occurrence of each extreme, non-finite values left out).
template <bool SkipNonFinite>
struct TPyramidExtremes {
    const double* ys;
    const TMinMaxPyramid& pyramid;
    // Shorter runs read fewer bytes scanned than through the pyramid's pieces.
    static constexpr int PyramidRun = 2 * TPyramidLayout::BaseBlock;
    void Prefetch(int begin, int end) const
    {
        if (end - begin >= PyramidRun)
            pyramid.Prefetch(ys, begin, end);
    }
    bool operator()(int i, int runEnd, TRun& run) const
    {
        if (runEnd - i < PyramidRun) {
            if constexpr (SkipNonFinite)
                return ScanFiniteRun(ys, i, runEnd, run);
            run = ScanRun(ys, i, runEnd);
            return true;
        }
        int first = i;
        int last = runEnd - 1;
        if constexpr (SkipNonFinite) {
            first = pyramid.FirstFinite(ys, i, runEnd);
            if (first < 0)
                return false;
            last = pyramid.LastFinite(ys, first, runEnd);
        }
        const TMinMaxPyramid::TExtremes e = pyramid.Extremes(ys, first, last + 1);
        run = TRun{first, e.MinIndex, e.MaxIndex, last, e.Min, e.Max};
        return true;
    }
};

// Ascending, finite X: the end of each column's run is found by galloping over X (a few
// reads of X per column instead of one per point), and the run's extremes by `extremes`.
// Same runs as ReduceLoop, since both use the same column function, which is monotone in X.
template <bool Halved, class TExtremesOf>
void ReduceAscending(const double* xs, int begin, int end, const TScaleMap& xMap, double left, double right,
                     const TExtremesOf& extremes, TEmitter& emitter)
{
    const TColumnOf<Halved> column(xMap, left, right);

    // First every run's edges, then every run's extremes: the queries are independent, so the
    // memory of the run a few ahead is asked for while this one is worked on. At most one run
    // per column of the plot and its two margins, so the edges stay few.
    thread_local std::vector<int> edges;
    edges.clear();
    edges.push_back(begin);
    int i = begin;
    int expected = 1;  // the previous run's length: runs of evenly spaced X repeat it
    while (i < end) {
        const int c = column(xs[i]);
        // Find the first index whose column differs, in (i + lo, i + hi]. Probing at the
        // expected length first costs two reads of X per column for evenly spaced data; the
        // reads are cache misses, which is why X is not scanned point by point.
        int lo = 0;
        int hi = std::min(expected, end - i);
        // Runs of evenly spaced X differ by a point or so: walk a few steps from the expected
        // edge (one cache line) before falling back to galloping and bisection.
        for (int walk = 0; walk < 8 && hi > 1 && column(xs[i + hi - 1]) != c; ++walk)
            --hi;
        if (hi > 1 && column(xs[i + hi - 1]) != c) {
            hi = hi - 1;  // the edge lies before: bisect (0, hi]
        } else {
            lo = hi - 1;
            for (int walk = 0; walk < 8 && i + hi < end && column(xs[i + hi]) == c; ++walk) {
                lo = hi;
                ++hi;
            }
            while (i + hi < end && column(xs[i + hi]) == c) {
                lo = hi;
                hi = std::min(hi * 2, end - i);
            }
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (column(xs[i + mid]) == c)
                lo = mid;
            else
                hi = mid;
        }
        const int runEnd = i + hi;
        expected = hi;
        if (runEnd + expected < end)
            Prefetch(xs + runEnd + expected - 1);
        edges.push_back(runEnd);
        i = runEnd;
    }

    constexpr size_t Ahead = 6;
    const size_t runs = edges.size() - 1;
    for (size_t k = 0; k < Ahead && k < runs; ++k)
        extremes.Prefetch(edges[k], edges[k + 1]);
    // Runs are emitted a few late, so the values of their vertices arrive meanwhile.
    constexpr size_t Late = 4;
    TRun pending[Late];
    size_t queued = 0;
    for (size_t k = 0; k < runs; ++k) {
        if (k + Ahead < runs)
            extremes.Prefetch(edges[k + Ahead], edges[k + Ahead + 1]);
        TRun run{};
        if (!extremes(edges[k], edges[k + 1], run))
            continue;
        emitter.PrefetchRun(run);
        if (queued >= Late)
            emitter.Emit(pending[queued % Late]);
        pending[queued % Late] = run;
        ++queued;
    }
    for (size_t q = queued > Late ? queued - Late : 0; q < queued; ++q)
        emitter.Emit(pending[q % Late]);
}

template <bool Halved>
void ReduceWithPyramid(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap, double left,
                       double right, bool skipNonFinite, const TMinMaxPyramid& pyramid, TEmitter& emitter)
{
    if (skipNonFinite)
        ReduceAscending<Halved>(xs, begin, end, xMap, left, right, TPyramidExtremes<true>{ys, pyramid}, emitter);
    else
        ReduceAscending<Halved>(xs, begin, end, xMap, left, right, TPyramidExtremes<false>{ys, pyramid}, emitter);
}

}  // namespace

void TColumnReducer::Reduce(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                            const TScaleMap& yMap, double left, double right, bool skipNonFinite, bool ascending,
                            TReducedLine& out, const TMinMaxPyramid* pyramid)
{
    out.Clear();
    if (begin < end)
        ReduceRuns(xs, ys, begin, end, xMap, yMap, left, right, skipNonFinite, ascending, out, pyramid);
    out.Finish();
}

void TColumnReducer::ReduceRuns(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                                const TScaleMap& yMap, double left, double right, bool skipNonFinite, bool ascending,
                                TReducedLine& out, const TMinMaxPyramid* pyramid)
{
    TEmitter emitter(xs, ys, xMap, yMap, out);
    // Galloping pays off only when columns hold many points; for sparse runs the plain scan
    // reads fewer bytes than the probes would miss.
    // For ascending X the columns this part of the points spans (it may be a piece of a
    // series reduced in parallel), else the plot's width.
    double columns = right - left;
    if (ascending && std::isfinite(xs[begin]) && std::isfinite(xs[end - 1]))
        columns = std::min(columns, std::fabs(xMap.Transform(xs[end - 1]) - xMap.Transform(xs[begin])) + 1.0);
    const double perColumn = (end - begin) / std::max(1.0, columns);
    if (ascending && pyramid && pyramid->Count() >= end && xMap.Cnv() > 0.0 && perColumn >= 32.0) {
        // Ascending X holds its infinities only at the ends, and the plain loop skips them.
        while (begin < end && !std::isfinite(xs[begin]))
            ++begin;
        while (end > begin && !std::isfinite(xs[end - 1]))
            --end;
        if (xMap.Halved())
            ReduceWithPyramid<true>(xs, ys, begin, end, xMap, left, right, skipNonFinite, *pyramid, emitter);
        else
            ReduceWithPyramid<false>(xs, ys, begin, end, xMap, left, right, skipNonFinite, *pyramid, emitter);
        return;
    }
    if (ascending && !skipNonFinite && xMap.Cnv() > 0.0 && perColumn >= 32.0) {
        if (xMap.Halved())
            ReduceAscending<true>(xs, begin, end, xMap, left, right, TScanExtremes{ys}, emitter);
        else
            ReduceAscending<false>(xs, begin, end, xMap, left, right, TScanExtremes{ys}, emitter);
        return;
    }
    if (skipNonFinite) {
        if (xMap.Halved())
            ReduceLoop<true, true>(xs, ys, begin, end, xMap, left, right, emitter);
        else
            ReduceLoop<true, false>(xs, ys, begin, end, xMap, left, right, emitter);
    } else {
        if (xMap.Halved())
            ReduceLoop<false, true>(xs, ys, begin, end, xMap, left, right, emitter);
        else
            ReduceLoop<false, false>(xs, ys, begin, end, xMap, left, right, emitter);
    }
}

int TColumnReducer::RunStartFrom(const double* xs, int from, int end, const TScaleMap& xMap, double left, double right,
                                 bool ascending)
{
    if (from <= 0 || from >= end)
        return from <= 0 ? 0 : end;
    auto split = [&](const auto& column) {
        const int c = column(xs[from - 1]);
        if (!ascending) {
            int i = from;
            while (i < end && column(xs[i]) == column(xs[i - 1]))
                ++i;
            return i;
        }
        int lo = from - 1, hi = end;  // column(xs[lo]) == c; the answer lies in (lo, hi]
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (column(xs[mid]) == c)
                lo = mid;
            else
                hi = mid;
        }
        return hi;
    };
    if (xMap.Halved())
        return split(TColumnOf<true>(xMap, left, right));
    return split(TColumnOf<false>(xMap, left, right));
}
