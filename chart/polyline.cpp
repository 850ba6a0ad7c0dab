/*
 * Keeps a series' reduced line as three parallel arrays (vertex, source index, run), draws it cut
 * to a rectangle, and finds the segment nearest a position. A line is filled by appends and then
 * closed by Finish, whose bounding box lets HitSegment turn away far positions early. Drawing and
 * distance tests cut segments with the same ClipSegment, so what lies outside the rectangle can be
 * neither drawn nor hit. Draw gathers connected pieces in the caller's scratch vector, and Flush
 * hands each gathered run to the painter and empties it.
 */
#include "chart/polyline.h"

#include <QLineF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

void TReducedLine::Clear()
{
    m_points.clear();
    m_indices.clear();
    m_runs.clear();
    m_minX = m_minY = 0;
    m_maxX = m_maxY = -1;
}

// The bounding box is left as it was, so Finish has to follow. Indices and runs are copied
// unshifted: both lines must number the same source points.
void TReducedLine::AppendLine(const TReducedLine& other)
{
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    m_indices.insert(m_indices.end(), other.m_indices.begin(), other.m_indices.end());
    m_runs.insert(m_runs.end(), other.m_runs.begin(), other.m_runs.end());
}

void TReducedLine::Finish()
{
    if (m_points.empty()) {
        m_minX = m_minY = 0;
        m_maxX = m_maxY = -1;
        return;
    }
    m_minX = m_maxX = m_points[0].x();
    m_minY = m_maxY = m_points[0].y();
    for (const QPointF& p : m_points) {
        m_minX = std::min(m_minX, p.x());
        m_maxX = std::max(m_maxX, p.x());
        m_minY = std::min(m_minY, p.y());
        m_maxY = std::max(m_maxY, p.y());
    }
}

// Each side of r narrows the kept part, t0 to t1, as fractions of the way from a to b. For a = (0,
// 5), b = (10, 5) and r spanning x 2 to 6 and y 0 to 10, the left side gives t0 = 0.2 and the
// right t1 = 0.6, so a becomes (2, 5) and b (6, 5). A segment that only touches r yields a piece
// of zero length and true; on false, a and b are unchanged.
bool TReducedLine::ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so there is no crossing to divide for: the segment is wholly
        // beyond the side or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    // Both ends are computed from the original a, which the next statement may overwrite. An end
    // that needs no cut keeps its exact coordinates, by which Draw recognises that a run
    // continues.
    const QPointF start = a;
    if (t0 > 0.0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    if (t1 < 1.0)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

namespace {

bool Inside(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// At least two vertices per pixel of the run's width: the many short turns that make Qt's
// outline slow, and too close together for a join to show.
bool Dense(const std::vector<QPointF>& run)
{
    // The run must not be empty. 256 vertices across 127 pixels are just dense, since 2 x (127 +
    // 1) = 256; the added 1 keeps a vertical run from having no width.
    double low = run.front().x(), high = low;
    for (const QPointF& p : run) {
        low = std::min(low, p.x());
        high = std::max(high, p.x());
    }
    return static_cast<double>(run.size()) >= 2.0 * (high - low + 1.0);
}

// An empty run draws nothing, so Draw may call this at each break. The size is tested before
// Dense, which scans the whole run.
void Flush(QPainter& painter, std::vector<QPointF>& run, bool asSegments)
{
    if (asSegments && run.size() >= static_cast<size_t>(TReducedLine::SegmentRunFrom) && Dense(run)) {
        thread_local std::vector<QLineF> lines;
        lines.clear();
        lines.reserve(run.size() - 1);
        for (size_t i = 1; i < run.size(); ++i)
            lines.emplace_back(run[i - 1], run[i]);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    } else if (run.size() >= 2) {
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
    } else if (run.size() == 1) {
        painter.drawPoint(run.front());
    }
    run.clear();
}

}  // namespace

bool TReducedLine::StrokesWide(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;  // vector devices keep their polylines: same file, same shapes
    const QPen pen = painter.pen();
    if (pen.isCosmetic() || pen.widthF() == 0.0)
        return false;
    // The root of the determinant is the scale of a length: doubling both axes gives 4, hence 2,
    // so a pen of 0.75 strokes 1.5 pixels and counts as wide, while one of 0.5 strokes exactly 1
    // and does not.
    const double scale = std::sqrt(std::fabs(painter.worldTransform().determinant()));
    return pen.widthF() * scale > 1.0;
}

void TReducedLine::Draw(QPainter& painter, const QRectF& clip, std::vector<QPointF>& scratch, bool asSegments) const
{
    scratch.clear();
    const size_t n = m_points.size();
    if (n == 1) {
        if (Inside(m_points[0], clip))
            painter.drawPoint(m_points[0]);
        return;
    }
    for (size_t i = 1; i < n; ++i) {
        QPointF a = m_points[i - 1];
        QPointF b = m_points[i];
        // A rectangle is convex, so two ends inside need no clipping. A run already open ends at
        // a, because the segment before finished there uncut.
        if (Inside(a, clip) && Inside(b, clip)) {
            if (scratch.empty())
                scratch.push_back(a);
            scratch.push_back(b);
            continue;
        }
        if (!ClipSegment(a, b, clip)) {
            Flush(painter, scratch, asSegments);
            continue;
        }
        // When the line comes in from outside, a has moved to the edge and no longer meets the
        // run's end; joining them would draw a stroke along a path the line never took.
        if (scratch.empty() || scratch.back() != a) {
            Flush(painter, scratch, asSegments);
            scratch.push_back(a);
        }
        scratch.push_back(b);
    }
    Flush(painter, scratch, asSegments);
}

int TReducedLine::HitTest(QPointF pos, double tolerance, const QRectF& clip) const
{
    const THit hit = HitSegment(pos, tolerance, clip);
    return hit.Vertex < 0 ? -1 : m_indices[static_cast<size_t>(hit.Vertex)];
}

namespace {

// Squared distance from pos to the clipped segment i (vertices i - 1 and i), or -1 when it
// lies wholly outside the tolerance box.
inline double Distance2(const std::vector<QPointF>& points, size_t i, QPointF pos, double tolerance, const QRectF& clip)
{
    QPointF a = points[i - 1];
    QPointF b = points[i];
    const double left = pos.x() - tolerance, right = pos.x() + tolerance;
    const double top = pos.y() - tolerance, bottom = pos.y() + tolerance;
    // Cheap rejection first: most segments lie wholly to one side of the pointer's box.
    if ((a.x() < left && b.x() < left) || (a.x() > right && b.x() > right) || (a.y() < top && b.y() < top) ||
        (a.y() > bottom && b.y() > bottom))
        return -1.0;
    if (!TReducedLine::ClipSegment(a, b, clip))
        return -1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    // Projects pos on the segment and clamps to its ends. From (0, 0) to (10, 0) with pos (4, 3),
    // t is 0.4, the nearest point (4, 0) and the result 9. A segment of zero length is measured as
    // a point.
    double t = len2 > 0.0 ? ((pos.x() - a.x()) * dx + (pos.y() - a.y()) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double cx = a.x() + t * dx - pos.x();
    const double cy = a.y() + t * dy - pos.y();
    return cx * cx + cy * cy;
}

// Tests segment i and keeps it in `best` when it is at least as near.
inline void TestSegment(const std::vector<QPointF>& points, size_t i, QPointF pos, double tolerance,
                        const QRectF& clip, TReducedLine::THit& best)
{
    const double d2 = Distance2(points, i, pos, tolerance, clip);
    const QPointF va = points[i - 1], vb = points[i];
    // best starts at the squared tolerance, so a distance equal to the tolerance still counts. Of
    // two equally near segments, the one tested later is kept.
    if (d2 >= 0.0 && d2 <= best.Distance2) {
        best.Distance2 = d2;
        best.Segment = static_cast<int>(i);
        // The vertex reported is the segment's nearer drawn one.
        const double da = (va.x() - pos.x()) * (va.x() - pos.x()) + (va.y() - pos.y()) * (va.y() - pos.y());
        const double db = (vb.x() - pos.x()) * (vb.x() - pos.x()) + (vb.y() - pos.y()) * (vb.y() - pos.y());
        best.Vertex = da <= db ? static_cast<int>(i) - 1 : static_cast<int>(i);
    }
}

}  // namespace

// i runs from 1 to Size() - 1. The box test lets through segments near its corners, farther away
// than tolerance, hence the second comparison.
double TReducedLine::SegmentDistance2(int i, QPointF pos, double tolerance, const QRectF& clip) const
{
    const double d2 = Distance2(m_points, static_cast<size_t>(i), pos, tolerance, clip);
    return d2 <= tolerance * tolerance ? d2 : -1.0;
}

// On a miss Distance2 still holds the squared tolerance, so a miss shows only in Segment and
// Vertex being -1.
TReducedLine::THit TReducedLine::HitSegment(QPointF pos, double tolerance, const QRectF& clip) const
{
    THit best;
    best.Distance2 = tolerance * tolerance;
    if (m_points.empty() || pos.x() < m_minX - tolerance || pos.x() > m_maxX + tolerance ||
        pos.y() < m_minY - tolerance || pos.y() > m_maxY + tolerance)
        return best;
    if (m_points.size() == 1) {
        const double ex = m_points[0].x() - pos.x();
        const double ey = m_points[0].y() - pos.y();
        if (Inside(m_points[0], clip) && ex * ex + ey * ey <= best.Distance2) {
            best.Distance2 = ex * ex + ey * ey;
            best.Segment = 0;
            best.Vertex = 0;
        }
        return best;
    }
    for (size_t i = 1; i < m_points.size(); ++i)
        TestSegment(m_points, i, pos, tolerance, clip, best);
    return best;
}

TReducedLine::THit TReducedLine::HitSegments(QPointF pos, double tolerance, const QRectF& clip, const int* candidates,
                                             int count) const
{
    // A line of one vertex has no segment to name, so the candidates are ignored and the full test
    // decides.
    if (m_points.size() < 2)
        return HitSegment(pos, tolerance, clip);
    THit best;
    best.Distance2 = tolerance * tolerance;
    // Candidates come in ascending order, so ties go to the earlier segment as in HitSegment.
    for (int k = 0; k < count; ++k)
        TestSegment(m_points, static_cast<size_t>(candidates[k]), pos, tolerance, clip, best);
    return best;
}
