#pragma once
// Marker lines a chart draws over its series: a value on the bottom axis (a vertical line, its
// short label at the top of the plot) or on the left axis (a horizontal line, its label at the
// plot's right end), and a colour. Value labels: a dot and a short text at a point of the plot
// (a cursor's crossing with a trace). The chart only draws them; whoever sets them (cursors,
// for instance) decides what they mean. What lies outside the shown ranges is not drawn.

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class TChart;

struct TChartMarker {
    double X{};  // on the left axis when Horizontal
    QColor Color{Qt::black};
    QString Label;
    bool Horizontal{false};
    bool operator==(const TChartMarker&) const = default;
};

struct TChartValueLabel {
    double X{};
    double Y{};
    QColor Color{Qt::black};
    QString Text;
    bool RightAxis{false};  // Y on the right axis (a trace on it)
    int ExtraAxis{-1};      // or, when >= 0, on that extra Y axis (TChart::ExtraAxis)
    bool operator==(const TChartValueLabel&) const = default;
};

// Draws the chart's markers and value labels into the plot rectangle of the paint under way.
// O(markers + labels).
void DrawChartMarkers(QPainter& painter, const TChart& chart, const QRectF& plot);
