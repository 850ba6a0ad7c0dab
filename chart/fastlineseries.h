#pragma once
// A line series: two columns of doubles in insertion order, 16 bytes a point and nothing more.

#include "chart/chartstyle.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <vector>

class TChart;

enum TChartListOrder { loNone, loAscending };

// One column of values. Points always stay in insertion order.
class TChartValueList {
public:
    int Count() const { return static_cast<int>(m_values.size()); }
    double Value(int index) const { return m_values[static_cast<size_t>(index)]; }
    double operator[](int index) const { return Value(index); }
    const double* Data() const { return m_values.data(); }
    double MinValue() const;  // of all values; 0 when empty
    double MaxValue() const;

    TChartListOrder Order{loNone};

private:
    friend class TFastLineSeries;
    std::vector<double> m_values;
    // The implementation adds its running min/max and ascending flag here.
};

class TFastLineSeries : public QObject {
    Q_OBJECT
public:
    explicit TFastLineSeries(QObject* owner = nullptr);
    ~TFastLineSeries() override;  // detaches from its chart first

    const TChartValueList& XValues() const;
    const TChartValueList& YValues() const;
    TChartValueList& XValues();  // for Order only: values change through AddXY and Clear
    TChartValueList& YValues();
    int Count() const;

    // label and colour are accepted for the callers' sake and not stored.
    void AddXY(double x, double y, const QString& label = QString(), QRgb colour = 0);
    // Appends n points at once (the loader's bulk path); same result as n AddXY calls.
    void AddXYs(const double* xs, const double* ys, qsizetype n);
    void Reserve(qsizetype n);
    void Clear();

    QColor SeriesColor() const;
    void SetSeriesColor(QColor colour);
    int LinePenWidth() const;
    void SetLinePenWidth(int width);
    QString LegendTitle() const;
    void SetLegendTitle(const QString& title);
    bool ShowInLegend() const;
    void SetShowInLegend(bool show);
    int Tag{0};
    bool DrawAllPoints{true};

    // Attaching appends the series to the end of that chart's list and removes it from its
    // former chart; nullptr detaches.
    TChart* ParentChart() const;
    void SetParentChart(TChart* chart);

    // Index of the data point under the chart's pointer (its last known position), or -1 when
    // the pointer is not on the line. Tests the polyline of the last paint, not the raw points.
    int GetCursorValueIndex() const;
    int ValueIndexAt(QPointF chartPos) const;

signals:
    // Fired by the chart as the pointer comes onto and leaves the line.
    void OnMouseEnter(TFastLineSeries* sender);
    void OnMouseLeave(TFastLineSeries* sender);

private:
    TChartValueList m_x;
    TChartValueList m_y;
    // The implementation adds its private state here.
};
