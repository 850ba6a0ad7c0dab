#include "chart/decimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Column edges sit at whole pixels; the rasteriser draws x in [c, c + 1) in pixel column c.
constexpr double ColumnOffset = 0.0;

struct TRun {
    int first;
    int minIndex;
    int maxIndex;
    int last;
};

class TEmitter {
public:
    TEmitter(const double* xs, const double* ys, const TScaleMap& xMap, const TScaleMap& yMap, TReducedLine& out)
        : m_xs(xs), m_ys(ys), m_xMap(xMap), m_yMap(yMap), m_out(out)
    {
    }

    void Emit(const TRun& run)
    {
        Vertex(run.first);
        Vertex(std::min(run.minIndex, run.maxIndex));
        Vertex(std::max(run.minIndex, run.maxIndex));
        Vertex(run.last);
    }

private:
    void Vertex(int i)
    {
        if (i == m_previous)
            return;
        m_previous = i;
        m_out.Append(Pixel(m_xMap, m_xs[i]), Pixel(m_yMap, m_ys[i]), i);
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
};

template <bool SkipNonFinite, bool Halved>
void ReduceLoop(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap, double left,
                double right, TEmitter& emitter)
{
    const double columnLow = std::floor(left) - 2.0;
    const double columnHigh = std::ceil(right) + 2.0;
    const double s1 = Halved ? xMap.S1() * 0.5 : xMap.S1();
    const double p1 = xMap.P1() + ColumnOffset - columnLow;
    const double cnv = xMap.Cnv();
    const double highest = columnHigh - columnLow;
    auto column = [&](double x) {
        const double offset = Halved ? x * 0.5 - s1 : x - s1;
        // NaN cannot arise for finite x; clamping keeps the int conversion defined.
        return static_cast<int>(std::clamp(p1 + offset * cnv, 0.0, highest));
    };

    int i = begin;
    if constexpr (SkipNonFinite) {
        while (i < end && !(std::isfinite(xs[i]) && std::isfinite(ys[i])))
            ++i;
    }
    if (i >= end)
        return;
    TRun run{i, i, i, i};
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
            emitter.Emit(run);
            current = c;
            run = TRun{i, i, i, i};
            minY = maxY = y;
            continue;
        }
        if (y < minY) {
            minY = y;
            run.minIndex = i;
        } else if (y > maxY) {
            maxY = y;
            run.maxIndex = i;
        }
        run.last = i;
    }
    emitter.Emit(run);
}

}  // namespace

void TColumnReducer::Reduce(const double* xs, const double* ys, int begin, int end, const TScaleMap& xMap,
                            const TScaleMap& yMap, double left, double right, bool skipNonFinite, TReducedLine& out)
{
    out.Clear();
    if (begin >= end)
        return;
    TEmitter emitter(xs, ys, xMap, yMap, out);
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
