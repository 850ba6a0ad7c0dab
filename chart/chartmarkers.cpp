/*
 * Places markers through the bottom axis' current map, so that axis needs its pixel range for this
 * paint first; they are drawn in list order, later ones covering earlier ones.
 */
#include "chart/chartmarkers.h"

#include "chart/chart.h"
#include "chart/scalemap.h"

#include <QFontMetricsF>
#include <QPainter>

void DrawChartMarkers(QPainter& painter, const TChart& chart, const QRectF& plot)
{
    if (chart.Markers().empty())
        return;
    const TScaleMap map = chart.BottomAxis().Map();
    painter.save();
    // One pixel wider and taller, so a line on the plot's right edge is not clipped away.
    painter.setClipRect(plot.adjusted(0, 0, 1, 1));
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (const TChartMarker& marker : chart.Markers()) {
        const double pixel = map.Transform(marker.X);
        // Negated so that a NaN pixel is skipped too, before it is rounded to an int.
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
        // With the plot ending at 500, x = 480 and width 30, 481 + 30 passes the edge, so the box
        // starts at 450.
        if (left + width > plot.right())
            left = x - width;
        const QRectF box(left, plot.top(), width, height);
        painter.fillRect(box, marker.Color);
        painter.setPen(marker.Color.lightness() < 128 ? Qt::white : Qt::black);
        painter.drawText(box, Qt::AlignCenter, marker.Label);
    }
    painter.restore();
}
