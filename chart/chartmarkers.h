#pragma once
// Vertical marker lines a chart draws over its series: a value on the bottom axis, a colour and
// a short label at the top of the plot. The chart only draws them; whoever sets them (cursors,
// for instance) decides what they mean. A marker outside the shown range is not drawn.

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class TChart;

struct TChartMarker {
    double X{};
    QColor Color{Qt::black};
    QString Label;
    bool operator==(const TChartMarker&) const = default;
};

// Draws the chart's markers into the plot rectangle of the paint under way. O(markers).
void DrawChartMarkers(QPainter& painter, const TChart& chart, const QRectF& plot);
