#pragma once
// One paint of a TChart into any QPainter: lays out title, legend, axes and plot, picks the
// ticks, emits OnGetAxisLabel once per drawn label, draws the decimated series and records
// what it drew (Tick, pixel spans, each series' polyline). Cost: O(series + visible points)
// plus O(pixels) of drawing; the legend draws only the entries that fit.

#include "chart/chart.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QFontMetricsF;

class TChartPainter {
public:
    TChartPainter(TChart& chart, QPainter& painter, const QRect& rect);
    void Paint();

private:
    struct TAxisLabels {
        std::vector<double> Values;
        std::vector<int> Pixels;
        std::vector<QString> Texts;
        double Step{0.0};
        std::vector<double> Minor;  // unlabelled ticks of a logarithmic axis
    };

    void PickTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out);
    // The logarithmic axis' half of the work (chart/chartaxisticks.cpp).
    void PickLogTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out);
    void DrawMinorTicks(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal);
    void DrawLogNote();
    // A column in the coordinate its axis' pixels follow: log10 on a logarithmic axis (NaN for a
    // value <= 0, which the reduction then skips), else the values themselves. Taken from the
    // chart's cache of log columns: O(count) after a data change, O(1) otherwise.
    const double* AxisCoordinates(const double* values, int count, const TScaleMap& map, bool& anyLeftOut);
    void DropUnusedLogColumns();
    void EmitLabels(TChartAxis& axis, TAxisLabels& labels);
    void DrawText(const QRectF& box, int flags, const QString& text, const TChartFont& font, const TTextShape& shape);
    void DrawGrid(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal);
    void DrawSeries();
    void DrawLegend(const QRectF& box, const std::vector<TFastLineSeries*>& entries);
    QFont FontFor(const TChartFont& font) const;

    TChart& m_chart;
    TChart::Impl& m_impl;
    QPainter& m_painter;
    QRect m_rect;
    QFont m_baseFont;
    QRectF m_plot;
};
