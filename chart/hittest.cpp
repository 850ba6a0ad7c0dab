#include "chart/hittest.h"

#include "chart/decimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this many vertices the plain scan is as fast as the index.
constexpr int IndexFrom = 64;

int ColumnOf(double x, double left, int columns)
{
    const double c = std::floor(x - left);
    if (!(c >= 0.0))
        return 0;
    return c >= columns ? columns - 1 : static_cast<int>(c);
}

}  // namespace

void TColumnIndex::Reset()
{
    m_built = false;
    m_start.clear();
    m_segments.clear();
    m_long.clear();
}

void TColumnIndex::Build(const TReducedLine& line, double left, double right)
{
    Reset();
    m_built = true;
    // A margin of SpanLimit columns each side: segments there can still reach the plot's edge.
    m_left = std::floor(left) - SpanLimit;
    m_columns = static_cast<int>(std::ceil(right) + SpanLimit - m_left) + 1;
    const std::vector<QPointF>& points = line.Points();
    const double low = m_left, high = m_left + m_columns;
    m_start.assign(static_cast<size_t>(m_columns) + 1, 0);
    auto span = [&](size_t i, int& first, int& last) {
        const double a = points[i - 1].x(), b = points[i].x();
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (hi < low || lo >= high)
            return false;  // wholly outside, never hit inside the plot
        first = ColumnOf(lo, m_left, m_columns);
        last = ColumnOf(hi, m_left, m_columns);
        return true;
    };
    for (size_t i = 1; i < points.size(); ++i) {
        int first = 0, last = 0;
        if (!span(i, first, last))
            continue;
        if (last - first > SpanLimit) {
            m_long.push_back(static_cast<int>(i));
            continue;
        }
        for (int c = first; c <= last; ++c)
            ++m_start[static_cast<size_t>(c) + 1];
    }
    for (int c = 0; c < m_columns; ++c)
        m_start[static_cast<size_t>(c) + 1] += m_start[static_cast<size_t>(c)];
    m_segments.resize(static_cast<size_t>(m_start.back()));
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (size_t i = 1; i < points.size(); ++i) {
        int first = 0, last = 0;
        if (!span(i, first, last) || last - first > SpanLimit)
            continue;
        for (int c = first; c <= last; ++c)
            m_segments[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = static_cast<int>(i);
    }
}

void TColumnIndex::Candidates(double x, double tolerance, std::vector<int>& out) const
{
    out.clear();
    const int first = ColumnOf(x - tolerance, m_left, m_columns);
    const int last = ColumnOf(x + tolerance, m_left, m_columns);
    for (int c = first; c <= last; ++c)
        out.insert(out.end(), m_segments.begin() + m_start[static_cast<size_t>(c)],
                   m_segments.begin() + m_start[static_cast<size_t>(c) + 1]);
    out.insert(out.end(), m_long.begin(), m_long.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

int TChartHitTest::NearestPoint(const TChartFrame& frame, const TSource& source, int first, int last, QPointF pos)
{
    int best = -1;
    double bestDistance = 0.0;
    first = std::max(first, 0);
    last = std::min(last, source.Count - 1);
    const TScaleMap& xMap = frame.Bottom.Map;
    const TScaleMap& yMap = frame.YMap(source.RightAxis, source.ExtraAxis);
    // A column holds thousands of points: the linear maps inline, through Transform otherwise.
    const bool linear = !xMap.Halved() && !yMap.Halved() && !xMap.Degenerate() && !yMap.Degenerate() &&
                        !xMap.Logarithmic() && !yMap.Logarithmic();
    const double ax = xMap.Cnv(), bx = xMap.P1() - xMap.S1() * xMap.Cnv() - pos.x();
    const double ay = yMap.Cnv(), by = yMap.P1() - yMap.S1() * yMap.Cnv() - pos.y();
    for (int i = first; i <= last; ++i) {
        const double x = source.Xs[i], y = source.Ys[i];
        if (!(std::isfinite(x) && std::isfinite(y)))
            continue;
        const double dx = linear ? x * ax + bx : xMap.Transform(x) - pos.x();
        const double dy = linear ? y * ay + by : yMap.Transform(y) - pos.y();
        const double d2 = dx * dx + dy * dy;
        if (best < 0 || d2 < bestDistance) {
            best = i;
            bestDistance = d2;
        }
    }
    return best;
}

void TChartHitTest::ReduceNear(const TChartFrame& frame, const TDrawnSeries& drawn, const TSource& source, QPointF pos,
                               double tolerance, TReducedLine& out)
{
    const TScaleMap& xMap = frame.Bottom.Map;
    const double* xs = source.Xs;
    int from = drawn.Begin;
    int to = drawn.End;
    if (!xMap.Degenerate() && from < to) {
        // Points are reduced per pixel column, so the columns within reach of the pointer come
        // out as drawn when their runs are whole: the points a few pixels beyond the tolerance,
        // widened to whole columns and one more column on each side. A run cut short at either
        // end lies that far from the pointer and cannot be hit.
        const double margin = tolerance + 3.0;
        double low = xMap.Invert(pos.x() - margin);
        double high = xMap.Invert(pos.x() + margin);
        if (low > high)
            std::swap(low, high);
        const double* first = xs + drawn.Begin;
        const double* last = xs + drawn.End;
        const int a = std::max(static_cast<int>(std::lower_bound(first, last, low) - xs) - 2, drawn.Begin);
        const int b = std::min(static_cast<int>(std::upper_bound(first, last, high) - xs) + 2, drawn.End);
        if (a < b) {
            auto columnEdge = [&](int i, double pixels) { return xMap.Invert(std::floor(xMap.Transform(xs[i])) + pixels); };
            double startValue = columnEdge(a, -1.0);
            double stopValue = columnEdge(b - 1, 2.0);
            if (startValue > stopValue)
                std::swap(startValue, stopValue);
            from = static_cast<int>(std::lower_bound(first, xs + a, startValue) - xs);
            to = static_cast<int>(std::lower_bound(xs + b, last, stopValue) - xs);
        } else {
            from = to = a;
        }
    }
    TColumnReducer::Reduce(xs, source.Ys, from, to, xMap, frame.YMap(source.RightAxis, source.ExtraAxis), drawn.Key.Left, drawn.Key.Right, drawn.Skip,
                           true, out);
}

int TChartHitTest::ValueIndexAt(const TChartFrame& frame, const TDrawnSeries& drawn, const TSource& source,
                                QPointF pos, double tolerance)
{
    if (!frame.Valid)
        return -1;
    const QRectF plot = QRectF(frame.PlotRect).adjusted(0, 0, 1, 1);
    if (!plot.contains(pos))
        return -1;
    thread_local TReducedLine local;
    if (!drawn.Kept) {
        if (drawn.Key.DataVersion != source.DataVersion || drawn.End > source.Count)
            return -1;  // what was drawn cannot be reduced again from these points
        ReduceNear(frame, drawn, source, pos, tolerance, local);
    }
    const TReducedLine& line = drawn.Kept ? drawn.Line : local;
    thread_local std::vector<int> candidates;
    TReducedLine::THit hit;
    const bool indexed = drawn.Kept && line.Size() > IndexFrom;
    if (indexed) {
        if (!drawn.Columns.Built())
            drawn.Columns.Build(line, plot.left(), plot.right());
        drawn.Columns.Candidates(pos.x(), tolerance, candidates);
        hit = line.HitSegments(pos, tolerance, plot, candidates.data(), static_cast<int>(candidates.size()));
    } else {
        hit = line.HitSegment(pos, tolerance, plot);
    }
    if (hit.Vertex < 0)
        return -1;
    const int vertexIndex = line.Index(hit.Vertex);
    // The data grew since the paint: the drawn vertex is all that is known.
    if (drawn.Key.DataVersion != source.DataVersion || drawn.Key.Count != source.Count || hit.Segment < 1)
        return vertexIndex < source.Count ? vertexIndex : -1;
    // Every segment as near as the nearest, give or take a pixel, is under the pointer: at a
    // dense column the strokes of the column and of its neighbours. The points they stand
    // for (between their two vertices, at most one column's run each) are looked at, and the
    // nearest wins; for consecutive points that is just the nearer vertex.
    const double reach = std::sqrt(hit.Distance2) + 1.0;
    const double reach2 = reach * reach;
    int best = -1;
    double bestDistance = 0.0;
    auto refine = [&](int segment) {
        const double d2 = line.SegmentDistance2(segment, pos, tolerance, plot);
        if (d2 < 0.0 || d2 > reach2)
            return;
        const int a = line.Index(segment - 1);
        const int b = line.Index(segment);
        const int nearest = NearestPoint(frame, source, std::min(a, b), std::max(a, b), pos);
        if (nearest < 0)
            return;
        const double dx = frame.Bottom.Map.Transform(source.Xs[nearest]) - pos.x();
        const double dy = frame.YMap(source.RightAxis, source.ExtraAxis).Transform(source.Ys[nearest]) - pos.y();
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = nearest;
            bestDistance = d;
        }
    };
    if (indexed) {
        for (int segment : candidates)
            refine(segment);
    } else {
        for (int segment = 1; segment < line.Size(); ++segment)
            refine(segment);
    }
    return best >= 0 ? best : vertexIndex;
}
