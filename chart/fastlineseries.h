#pragma once
// A line series: two columns of doubles in insertion order, 16 bytes a point, plus about 0.4
// bytes a point for the min/max pyramid of Y once a paint has needed it (ascending X, 32k
// points or more).

#include "chart/chartstyle.h"
#include "chart/polyline.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

class TChart;
class TMinMaxPyramid;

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

    // Points are never reordered; loAscending is accepted but does not sort.
    TChartListOrder Order{loNone};

    // Kept in O(1) per appended value. Non-finite values are left out of the minimum and
    // maximum; NaN also ends "ascending".
    bool Ascending() const { return m_ascending; }
    bool AllFinite() const { return m_allFinite; }
    bool HasFinite() const { return m_min <= m_max; }

private:
    friend class TFastLineSeries;
    void Append(double value)
    {
        if (!m_values.empty() && !(value >= m_values.back()))
            m_ascending = false;
        if (std::isfinite(value)) {
            if (value < m_min)
                m_min = value;
            if (value > m_max)
                m_max = value;
        } else {
            m_allFinite = false;
            if (std::isnan(value))
                m_ascending = false;
        }
        m_values.push_back(value);
    }
    // The same result as Append on each value, in one tight pass; the vector grows
    // geometrically, so repeated bulk appends stay linear.
    void AppendRange(const double* values, size_t n);
    void Reset();

    std::vector<double> m_values;
    double m_min{std::numeric_limits<double>::infinity()};
    double m_max{-std::numeric_limits<double>::infinity()};
    bool m_ascending{true};
    bool m_allFinite{true};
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
    // Accepted and kept; the per-column reduction draws the same picture either way.
    bool DrawAllPoints{true};

    // Attaching appends the series to the end of that chart's list and removes it from its
    // former chart; nullptr detaches.
    TChart* ParentChart() const;
    void SetParentChart(TChart* chart);

    // Index of the data point under the chart's pointer (its last known position), or -1 when
    // the pointer is not on the line. Tests the polyline of the chart's last screen paint, then
    // the points of the one pixel column the nearest drawn segment stands for (TChartHitTest).
    int GetCursorValueIndex() const;
    int ValueIndexAt(QPointF chartPos) const;

    // Names the current values: unique over the process, new for a new series and after Clear
    // (appending changes the count instead). What a paint reduced is kept against it.
    quint64 DataVersion() const { return m_dataVersion; }

signals:
    // Fired by the chart as the pointer comes onto and leaves the line.
    void OnMouseEnter(TFastLineSeries* sender);
    void OnMouseLeave(TFastLineSeries* sender);

private:
    friend class TChart;
    friend class TSeriesList;
    friend class TChartPainter;
    void DataChanged();

    TChartValueList m_x;
    TChartValueList m_y;
    TChart* m_chart{nullptr};
    int m_slot{-1};  // position in the chart's TSeriesList
    QColor m_color{Qt::red};
    int m_penWidth{1};
    QString m_legendTitle;
    bool m_showInLegend{true};
    quint64 m_dataVersion;
    // The min/max pyramid of Y, built by the painter for long ascending series; it summarises
    // points that never change once appended, so appending extends it and Clear drops it.
    std::shared_ptr<TMinMaxPyramid> m_pyramid;
    // The answer of the last hit-test at the pointer.
    bool m_pointerOn{false};
    mutable quint64 m_hitSerial{0};
    mutable QPointF m_hitPos;
    mutable int m_hitIndex{-1};
};
