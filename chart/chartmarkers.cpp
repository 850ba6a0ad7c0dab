/*
 * Draws the chart's marker lines with their boxed labels, then the value labels with their dots,
 * so the latter lie on top. Positions come from the axes' current maps, so the axes must already
 * have the pixel range of the plot passed in. Whatever falls outside the plot is skipped, and
 * labels that would cross an edge flip to the other side of their line or dot.
 */
#include "chart/chartmarkers.h"

#include "chart/chart.h"
#include "chart/scalemap.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

void DrawChartMarkers(QPainter& painter, const TChart& chart, const QRectF& plot)
{
    if (chart.Markers().empty() && chart.ValueLabels().empty())
        return;
    const TScaleMap map = chart.BottomAxis().Map();
    const TScaleMap vertical = chart.LeftAxis().Map();
    const TScaleMap right = chart.Axes().Right->Map();
    // Paired with the restore at the end, so clip, pen and brush don't leak to the caller. The
    // early return comes before it, and each continue stays within its loop.
    painter.save();
    // One pixel wider and higher, so that a line exactly on the right or bottom edge is not
    // clipped away.
    painter.setClipRect(plot.adjusted(0, 0, 1, 1));
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (const TChartMarker& marker : chart.Markers()) {
        // A horizontal marker keeps its value in X as well, but it is read on the left axis.
        if (marker.Horizontal) {
            const double pixel = vertical.Transform(marker.X);
            // Half a pixel of tolerance keeps a line that rounds onto the edge. Written as a
            // negated test, it also skips a NaN position, which fails both comparisons.
            if (!(pixel >= plot.top() - 0.5 && pixel <= plot.bottom() + 0.5))
                continue;
            const int y = RoundPixel(pixel);
            painter.setPen(QPen(marker.Color, 1, Qt::SolidLine));
            painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
            if (marker.Label.isEmpty())
                continue;
            // At the right end, above the line (below it near the top).
            const double width = metrics.horizontalAdvance(marker.Label) + 4.0;
            const double height = metrics.height();
            double top = y - height;
            // With the plot's top at 10 and text 15 high, a line at 18 would put the box at 3, so
            // it goes below the line, to 19.
            if (top < plot.top())
                top = y + 1.0;
            const QRectF box(plot.right() - width, top, width, height);
            painter.fillRect(box, marker.Color);
            // Lightness runs from 0 to 255; the darker half gets white text, the rest black.
            painter.setPen(marker.Color.lightness() < 128 ? Qt::white : Qt::black);
            painter.drawText(box, Qt::AlignCenter, marker.Label);
            continue;
        }
        const double pixel = map.Transform(marker.X);
        if (!(pixel >= plot.left() - 0.5 && pixel <= plot.right() + 0.5))
            continue;
        const int x = RoundPixel(pixel);
        painter.setPen(QPen(marker.Color, 1, Qt::SolidLine));
        painter.drawLine(QLineF(x, plot.top(), x, plot.bottom()));
        if (marker.Label.isEmpty())
            continue;
        // The label in a box of the marker's colour, just right of the line (left of it near
        // the right edge), so it reads on any background.
        const double width = metrics.horizontalAdvance(marker.Label) + 4.0;
        const double height = metrics.height();
        double left = x + 1.0;
        // With the plot's right at 500, a box 44 wide for a line at 470 would reach 515, so it
        // starts at 426 and ends at the line.
        if (left + width > plot.right())
            left = x - width;
        const QRectF box(left, plot.top(), width, height);
        painter.fillRect(box, marker.Color);
        painter.setPen(marker.Color.lightness() < 128 ? Qt::white : Qt::black);
        painter.drawText(box, Qt::AlignCenter, marker.Label);
    }
    for (const TChartValueLabel& label : chart.ValueLabels()) {
        // A valid extra axis index wins over RightAxis; one out of range falls back to the right
        // or left axis instead of failing.
        const double y = label.ExtraAxis >= 0 && label.ExtraAxis < chart.ExtraAxisCount()
                             ? chart.ExtraAxis(label.ExtraAxis).Map().Transform(label.Y)
                             : (label.RightAxis ? right : vertical).Transform(label.Y);
        const QPointF at(map.Transform(label.X), y);
        // The dot's centre decides for dot and text together: if it is outside, neither is drawn.
        if (!plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(label.Color);
        painter.drawEllipse(at, 2.5, 2.5);
        // Right of the dot and above it; left of it near the right edge, below it near the top,
        // and never in the top row, where the vertical markers' labels are.
        const double width = metrics.horizontalAdvance(label.Text);
        const double height = metrics.height();
        double left = at.x() + 4.0;
        if (left + width > plot.right())
            left = at.x() - 4.0 - width;
        const double markerRow = plot.top() + height + 1.0;
        double top = at.y() - 2.0 - height;
        // With the plot's top at 10 and text 15 high, markerRow is 26. A dot at 30 would put its
        // text at 13, so it goes below, to 32; for a dot at 12, below would be 14, still in the
        // marker row, so it gets 26.
        if (top < markerRow)
            top = std::max(at.y() + 2.0, markerRow);
        painter.setPen(label.Color);
        painter.drawText(QRectF(left, top, width + 1.0, height), Qt::AlignLeft | Qt::AlignVCenter, label.Text);
    }
    painter.restore();
}
