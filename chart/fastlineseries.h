#pragma once
// A line series: a view of two columns of doubles (X and Y) with its own point count. Series of
// one file share their X column and each views its own Y column, so a point costs 8 bytes, plus
// about 0.43 bytes a point for the min/max pyramid of the Y column once a paint has needed it
// (ascending X, 32k points or more); that pyramid belongs to the column, not the series
// (chart/columnsummaries.h).

#include "chart/chartstyle.h"
#include "chart/polyline.h"
#include "chart/scalemap.h"
#include "columns/valuebuffer.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class TChart;

enum TChartListOrder { loNone, loAscending };

// One column of values, as a view: a shared buffer and this list's own count (at most the
// buffer's size). Points always stay in insertion order. Lists of many series can view one
// buffer; appending to a list whose buffer is shared (or that views only part of it) copies its
// points into a buffer of its own first, so nobody else sees the change.
class TChartValueList {
public:
    // Copies share the buffer (and copy on their next append); there is no move that could
    // leave a list pointing into a buffer it gave away.
    TChartValueList() = default;
    TChartValueList(const TChartValueList&) = default;
    TChartValueList& operator=(const TChartValueList&) = default;

    int Count() const { return static_cast<int>(m_count); }
    double Value(int index) const { return m_data[index]; }
    double operator[](int index) const { return Value(index); }
    const double* Data() const { return m_data; }
    double MinValue() const { return HasFinite() ? m_stats.Min : 0.0; }  // 0 when none is finite
    double MaxValue() const { return HasFinite() ? m_stats.Max : 0.0; }

    // Points are never reordered; loAscending is accepted but does not sort.
    TChartListOrder Order{loNone};

    // Of the list's own Count() values, kept in O(1) per appended value. Non-finite values are
    // left out of the minimum and maximum; NaN also ends "ascending".
    bool Ascending() const { return m_stats.Ascending; }
    bool AllFinite() const { return m_stats.AllFinite; }
    bool HasFinite() const { return m_stats.HasFinite(); }
    const TValueStats& Stats() const { return m_stats; }

    // The buffer viewed, null when the list is empty and owns nothing.
    const TValueBuffer& Buffer() const { return m_buffer; }
    // The list made the buffer itself (points were appended), so it may append again.
    bool OwnsBuffer() const { return m_own != nullptr; }

private:
    friend class TFastLineSeries;
    void Append(double value)
    {
        if (!m_own || m_own->size() != static_cast<std::size_t>(m_count) || m_buffer.use_count() != 1)
            MakeOwn(m_count + 1);
        const double* previous = m_count > 0 ? m_data + m_count - 1 : nullptr;
        m_stats.Extend(&value, 1, previous);
        m_own->push_back(value);
        m_data = m_own->data();
        ++m_count;
    }
    // The same result as Append on each value, in one tight pass; the buffer grows
    // geometrically, so repeated bulk appends stay linear.
    void AppendRange(const double* values, std::size_t n);
    // Views count values of buffer; stats must be those of exactly those values.
    void View(TValueBuffer buffer, qsizetype count, const TValueStats& stats);
    void Reserve(qsizetype n);
    void Reset();
    // Gives the list a buffer of its own holding its points, with room for at least `room`.
    void MakeOwn(qsizetype room);
    // Exchanges everything but Order.
    void SwapValues(TChartValueList& other) noexcept;

    TValueBuffer m_buffer;
    TColumnValues* m_own{nullptr};  // m_buffer's column when this list made it, else null
    const double* m_data{nullptr};
    qsizetype m_count{0};
    TValueStats m_stats;
};

class TFastLineSeries : public QObject {
    Q_OBJECT
public:
    explicit TFastLineSeries(QObject* owner = nullptr);
    ~TFastLineSeries() override;  // detaches from its chart first

    const TChartValueList& XValues() const;
    const TChartValueList& YValues() const;
    TChartValueList& XValues();  // for Order only: values change through AddXY, Clear, SetColumns, ExchangeXY
    TChartValueList& YValues();
    int Count() const;

    // label and colour are accepted for the callers' sake and not stored.
    void AddXY(double x, double y, const QString& label = QString(), QRgb colour = 0);
    // Appends n points at once; same result as n AddXY calls.
    void AddXYs(const double* xs, const double* ys, qsizetype n);
    void Reserve(qsizetype n);
    void Clear();
    // Makes the series a view of the first count values of both columns (count is cut to the
    // shorter column). No point is copied; the columns stay shared until a point is appended.
    void SetColumns(TValueBuffer xs, TValueBuffer ys, qsizetype count);
    // The same with the stats of those count values already known (one pass per column for all
    // the series that view it, instead of one per series).
    void SetColumns(TValueBuffer xs, TValueBuffer ys, qsizetype count, const TValueStats& xStats,
                    const TValueStats& yStats);
    // Point k becomes (Y k, X k): the two lists change places, in O(1).
    void ExchangeXY();

    QColor SeriesColor() const;
    void SetSeriesColor(QColor colour);
    int LinePenWidth() const;
    void SetLinePenWidth(int width);
    // The width a user chose for the trace, 0 while none was: what a passing highlight (the
    // read-out's thicker line under the pointer) returns to. Drawing reads LinePenWidth only.
    int StyledPenWidth() const { return m_styledPenWidth; }
    void SetStyledPenWidth(int width) { m_styledPenWidth = width; }
    // Qt::SolidLine (the default) or a dash pattern, drawn on screen, in pictures and in SVG.
    Qt::PenStyle LinePenStyle() const;
    void SetLinePenStyle(Qt::PenStyle style);
    // A small square on each sample (off by default), so the simulator's time steps show. Drawn
    // only while the samples in view are at most one per two pixel columns of the plot: denser,
    // the squares would merge into a band that hides the line.
    bool SampleMarkers() const { return m_sampleMarkers; }
    void SetSampleMarkers(bool on);
    // Whether the series is read against the right Y axis (off by default): that axis then has
    // a range, ticks and labels of its own, from the series on it; the left one keeps the rest.
    bool OnRightAxis() const { return m_rightAxis; }
    void SetOnRightAxis(bool right);
    // The Y axis the series is read against by index: 0 the left, 1 the right, 2 and on the
    // chart's extra axes (TChart::ExtraAxis(index - 2)), drawn further left with ranges of their own.
    int YAxis() const { return m_rightAxis ? 1 : m_extraAxis >= 0 ? 2 + m_extraAxis : 0; }
    void SetYAxis(int axis);
    int ExtraAxis() const { return m_extraAxis; }  // -1 unless on an extra axis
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
    void ForgetDrawn();  // new values: what the last paint drew no longer describes them

    TChartValueList m_x;
    TChartValueList m_y;
    TChart* m_chart{nullptr};
    int m_slot{-1};  // position in the chart's TSeriesList
    QColor m_color{Qt::red};
    int m_penWidth{1};
    int m_styledPenWidth{0};
    Qt::PenStyle m_penStyle{Qt::SolidLine};
    bool m_sampleMarkers{false};
    bool m_rightAxis{false};
    int m_extraAxis{-1};
    QString m_legendTitle;
    bool m_showInLegend{true};
    quint64 m_dataVersion;
    // The answer of the last hit-test at the pointer.
    bool m_pointerOn{false};
    mutable quint64 m_hitSerial{0};
    mutable QPointF m_hitPos;
    mutable int m_hitIndex{-1};
};
