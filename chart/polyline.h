#pragma once
// The polyline a paint drew for one series: vertices in chart pixels (double, clamped to
// +-FarLimit so every difference stays finite) and, for each vertex, the index of the data
// point it came from. Drawing clips each segment to a rectangle in double before Qt sees it,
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
    void Append(double x, double y, int index)
    {
        x = x < -FarLimit ? -FarLimit : (x > FarLimit ? FarLimit : x);
        y = y < -FarLimit ? -FarLimit : (y > FarLimit ? FarLimit : y);
        m_points.emplace_back(x, y);
        m_indices.push_back(index);
    }
    // Computes the bounding box hit-testing starts from; call once after the last Append.
    void Finish();
    int Size() const { return static_cast<int>(m_indices.size()); }
    QPointF Point(int i) const { return m_points[static_cast<size_t>(i)]; }
    int Index(int i) const { return m_indices[static_cast<size_t>(i)]; }

    // Draws the segments inside `clip` as few polylines as possible; scratch is reused.
    void Draw(QPainter& painter, const QRectF& clip, std::vector<QPointF>& scratch) const;
    // Source index of the vertex nearest to pos on the nearest segment within tolerance, or -1.
    // Only the parts of segments inside `clip` count.
    int HitTest(QPointF pos, double tolerance, const QRectF& clip) const;

    // Clips the segment a-b to r (Liang-Barsky); false when nothing is left.
    static bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r);

private:
    std::vector<QPointF> m_points;
    std::vector<int> m_indices;
    double m_minX{0}, m_minY{0}, m_maxX{-1}, m_maxY{-1};  // empty box until Finish()
};
