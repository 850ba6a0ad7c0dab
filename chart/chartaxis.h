#pragma once
// One axis of a TChart: its range, its look and the value <-> pixel mapping of the last layout.

#include "chart/chartstyle.h"
#include "chart/scalemap.h"

#include <QString>
#include <QVector>

class TChart;

enum class TAxisKind { Left, Bottom, Right, Top };

// How tick labels are written: through AxisValuesFormat, or with SI prefixes (TEngineeringFormat).
enum class TLabelStyle { Format, Engineering };

class TChartAxis {
public:
    // extra: the index of one of the chart's extra Y axes (kind Left), -1 for the four others.
    TChartAxis(TChart& chart, TAxisKind kind, int extra = -1);
    int ExtraIndex() const { return m_extra; }

    TAxisKind Kind() const { return m_kind; }
    bool Horizontal() const { return m_kind == TAxisKind::Bottom || m_kind == TAxisKind::Top; }
    TChart& ParentChart() const { return m_chart; }

    // The range shown. Automatic: exactly the smallest and largest value of the attached series
    // on this axis, no padding; a degenerate range (one value, or no data) is widened so that
    // nothing divides by zero. Zoom and scroll set a manual range.
    double Minimum() const;
    double Maximum() const;
    void SetMinMax(double minimum, double maximum);  // manual range; repaints
    bool Automatic() const;
    void SetAutomatic(bool automatic);  // true: back to the data range; repaints

    // Logarithmic mapping, asked for. It is in effect (LogarithmicShown) while some point on the
    // axis is > 0: values <= 0 are then left out of the drawing and the automatic range. Right
    // and top axes follow the left and bottom ones. Turning it on or off keeps a manual range
    // only when it still fits (> 0 for a log axis); otherwise the axis goes back to automatic.
    bool Logarithmic() const { return m_logarithmic; }
    void SetLogarithmic(bool logarithmic);  // repaints
    bool LogarithmicShown() const;

    QString AxisValuesFormat{QStringLiteral("#,##0.###")};
    TLabelStyle LabelStyle{TLabelStyle::Format};
    // Written after every tick label when not empty (AxisLabelWithUnit): "5 mV", "0.005 V".
    QString Unit;
    TAxisTitle Title;
    TChartPen Axis;
    TChartPen Grid;
    TChartPen MinorGrid;
    TChartFont LabelsFont;

    // Pixel positions (chart widget coordinates), in drawing order, of the ticks drawn by the
    // last paint; empty before the first.
    QVector<int> Tick;
    // The values and the texts (after OnGetAxisLabel) of those ticks, and the values of the
    // unlabelled minor ticks of a logarithmic axis.
    QVector<double> TickValue;
    QVector<QString> TickText;
    QVector<double> MinorTickValue;

    // Pixel span of the axis from the last layout: left to right for a horizontal axis, top to
    // bottom for a vertical one (Maximum sits at IStartPos on a vertical axis).
    int IStartPos() const;
    int IEndPos() const;
    void SetPixelRange(int startPos, int endPos);

    // value -> pixel (unrounded) and pixel -> value; each the exact inverse of the other.
    double CalcPosValue(double value) const;
    double InternalCalcPosPoint(int pixel) const;
    // The mapping both conversions use: current range onto the last layout's pixel span.
    TScaleMap Map() const;

private:
    TChart& m_chart;
    TAxisKind m_kind;
    int m_extra{-1};
    int m_startPos{0};
    int m_endPos{0};
    bool m_automatic{true};
    bool m_logarithmic{false};
    double m_minimum{0.0};
    double m_maximum{1.0};
};
