#pragma once
// The polyline a paint drew for one series: vertices in chart pixels (double, clamped to
// +-FarLimit so every difference stays finite) and, for each vertex, the index of the data
// point it came from and the run of points (one pixel column's, in insertion order) it
// stands for. Drawing clips each segment to a rectangle in double before Qt sees it,
// so a deep zoom never hands the rasteriser a coordinate outside int; hit-testing uses the
// same clipped segments. Both cost O(vertices); the vectors are reused between paints.

#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

class TReducedLine {
public:
    static constexpr double FarLimit = 1e300;

    void Clear();
    // Clamps to +-FarLimit. Inline: a paint appends up to four vertices per pixel column.
    void Append(double x, double y, int index, int runFirst, int runLast)
    {
        x = x < -FarLimit ? -FarLimit : (x > FarLimit ? FarLimit : x);
        y = y < -FarLimit ? -FarLimit : (y > FarLimit ? FarLimit : y);
        m_points.emplace_back(x, y);
        m_indices.push_back(index);
        m_runs.push_back({runFirst, runLast});
    }
    void Append(double x, double y, int index) { Append(x, y, index, index, index); }
    // Appends all of other's vertices (a later piece of the same reduction).
    void AppendLine(const TReducedLine& other);
    // Computes the bounding box hit-testing starts from; call once after the last Append.
    void Finish();
    int Size() const { return static_cast<int>(m_indices.size()); }
    QPointF Point(int i) const { return m_points[static_cast<size_t>(i)]; }
    int Index(int i) const { return m_indices[static_cast<size_t>(i)]; }
    struct TRunSpan {
        int First;
        int Last;
    };
    // The points of the pixel column vertex i was drawn for: [First, Last] in insertion order.
    TRunSpan Run(int i) const { return m_runs[static_cast<size_t>(i)]; }
    const std::vector<QPointF>& Points() const { return m_points; }

    // Draws the segments inside `clip` as few polylines as possible; scratch is reused.
    // asSegments: long dense runs (two or more vertices per pixel of their width) go to the
    // rasteriser as separate segments (QPainter::drawLines) rather than one polyline. Qt strokes a wide pen's polyline as one outline with a join at
    // every vertex, which on a dense run of thousands of vertices takes 30-100 x as long as
    // its segments; the segments' square caps cover the joins, so the pictures differ only
    // at sharp turns, where a miter reaches up to two pen widths past the vertex and a cap
    // half a width. Sparse runs, whose turns can be seen, stay polylines.
    void Draw(QPainter& painter, const QRectF& clip, std::vector<QPointF>& scratch, bool asSegments = false) const;
    // Runs of at least this many vertices are drawn as segments when asked.
    static constexpr int SegmentRunFrom = 256;
    // Whether painter strokes pen as a wide outline (more than one device pixel wide, on a
    // raster device), where drawing as segments pays.
    static bool StrokesWide(const QPainter& painter);
    // Source index of the vertex nearest to pos on the nearest segment within tolerance, or -1.
    // Only the parts of segments inside `clip` count.
    int HitTest(QPointF pos, double tolerance, const QRectF& clip) const;

    // The nearest drawn piece within tolerance: Segment is the number of its second vertex
    // (or 0 for a line of one vertex), Vertex the nearer of its two vertices; -1 for none.
    struct THit {
        int Segment{-1};
        int Vertex{-1};
        double Distance2{0.0};
    };
    THit HitSegment(QPointF pos, double tolerance, const QRectF& clip) const;
    // The same, testing only the segments candidates names (numbers of second vertices).
    THit HitSegments(QPointF pos, double tolerance, const QRectF& clip, const int* candidates, int count) const;
    // Squared distance from pos to the part of segment i inside clip, or -1 when no part of it
    // lies within tolerance.
    double SegmentDistance2(int i, QPointF pos, double tolerance, const QRectF& clip) const;

    // Clips the segment a-b to r (Liang-Barsky); false when nothing is left.
    static bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r);

private:
    std::vector<QPointF> m_points;
    std::vector<int> m_indices;
    std::vector<TRunSpan> m_runs;
    double m_minX{0}, m_minY{0}, m_maxX{-1}, m_maxY{-1};  // empty box until Finish()
};
