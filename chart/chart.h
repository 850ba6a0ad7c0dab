#pragma once
// A 2D line chart panel: title, four axes, legend, series list in attachment order, mouse zoom
// and scroll.
// Cost of a paint, per series, in three kinds:
// - X ascending, 32k points or more: a few hundred reads per pixel column through the Y
//   column's min/max pyramid, whatever the points (10 panels of 10 M points, full view: about
//   1.5 ms a panel, bench/bench_chart.cpp). Until the pyramid exists (a column no load
//   summarised, its first paint) the visible points are scanned once, on all cores, while a
//   worker builds it; the vertices are the same either way.
// - X ascending, fewer points: the visible points, read once.
// - X not ascending (after a Reverse, an XY sweep): every point, read once, on a paint whose
//   view, plot or data changed; none when they did not (a pen width, a colour, a read-out
//   move reuse the last polylines). Up to one vertex per point for X that jumps about.
// Then Qt draws the polyline: at most 4 vertices per pixel column for ascending X (about
// 0.5 ms for 1000 columns), up to one per point otherwise. The screen paint draws the frame,
// ticks, labels and legend from an image while none of them changed (a colour, a pen width,
// a read-out move), so such a repaint costs the series' drawing and one copy of the panel.
// Cost of a pointer move, per series: the drawn segments within the hit tolerance of the
// pointer, found through a per-column index of the last screen paint's polyline (built once
// per reduction, O(vertices)); segments wider than 16 columns are tested on every move, so a
// series whose X jumps across the plot (a scatter) tests all its drawn segments. Then the
// points of the pixel column the nearest segment stands for (at most one column's run). A
// short ascending series keeps no polyline: the few columns near the pointer are reduced again.
// Mouse: left-drag to the right zooms to the dragged rectangle (a rubber band shows meanwhile),
// left-drag to the left returns to the automatic ranges, right-drag shifts the view; the wheel
// zooms both axes around the pointer (up zooms in; Ctrl: X only, Shift: Y only); a double
// click returns to the automatic ranges. On a logarithmic axis all of them work in decades (log10
// of the values). Presses over a child widget (the panel's buttons) start nothing. Each pointer
// move hit-tests every series against what the last screen paint drew, emits their enter/leave
// signals, then OnMouseMove; so does a screen paint that changed the view under a still pointer,
// after OnViewChanged.

#include "chart/chartaxis.h"
#include "chart/chartmarkers.h"
#include "chart/chartstyle.h"

#include <QWidget>

#include <memory>

class TFastLineSeries;
struct TChartRunGroup;

struct TChartAxes {
    TChartAxis* Left;
    TChartAxis* Bottom;
    TChartAxis* Right;
    TChartAxis* Top;
};

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;  // deletes every series still attached

    TChartTitle& Title();
    const TChartTitle& Title() const;
    TChartAxis& LeftAxis();
    TChartAxis& BottomAxis();
    TChartAxis& RightAxis();
    TChartAxis& TopAxis();
    const TChartAxis& LeftAxis() const;
    const TChartAxis& BottomAxis() const;
    const TChartAxes& Axes() const;
    TChartLegend& Legend();

    // Margins in percent of the panel's width (left, right) and height (top, bottom).
    int MarginLeft{3};
    int MarginRight{3};
    int MarginTop{4};
    int MarginBottom{4};
    bool View3D{true};
    bool View3DWalls{true};
    bool AxisVisible{true};

    QColor Color() const;  // background
    void SetColor(QColor colour);

    // Some attached series is on the right Y axis (TFastLineSeries::SetOnRightAxis): the right
    // axis then has its own range and labels, and zoom and pan move it with the left one.
    bool RightAxisUsed() const;
    // Y axes beyond the left and the right one, for series put on them (TFastLineSeries::SetYAxis
    // (2 + index)); made on first use. Each used one (some attached series on it) has its own
    // linear range, ticks and labels, drawn left of the left axis' labels, the first nearest the
    // plot; the plot's left margin grows by each one's labels. Zoom and pan move them all with
    // the left axis, each by its own map. A chart with none used is laid out as without them.
    TChartAxis& ExtraAxis(int index);
    const TChartAxis& ExtraAxis(int index) const;
    int ExtraAxisCount() const;  // made so far
    bool ExtraAxisUsed(int index) const;

    int SeriesCount() const;
    TFastLineSeries* Series(int index) const;

    // Paints the whole chart into any painter, as on screen, and records the last layout
    // (Tick, pixel ranges). What the pointer finds stays that of the last screen paint
    // (paintEvent), whatever is drawn here.
    void Draw(QPainter& painter, const QRect& rect);
    // Draw without the series and markers: the same layout and the same recorded state, for a
    // caller that wants what a paint leaves (ticks, pixel ranges, plot) and not its pixels.
    void LayOut(QPainter& painter, const QRect& rect);
    QRect ChartRect() const;  // the plot area of the last layout

    void ZoomRect(const QRect& pixels);  // zoom both axes to a pixel rectangle of the plot
    void UndoZoom();                     // back to the automatic ranges
    QPointF CursorPos() const;           // the pointer's last position over the chart
    bool Dragging() const;               // a zoom or pan drag holds a button on this chart

    // Points a logarithmic axis leaves out (finite points with a coordinate <= 0 on it), and the
    // small note the plot shows about them ("12 points ≤ 0 not shown"; an axis asked to be
    // logarithmic with nothing > 0 on it stays linear and says so). Empty when nothing to say.
    // The first call after a data change costs one pass over the points.
    qint64 HiddenPoints() const;
    QString LogNote() const;
    // Whether the plot draws LogNote in its corner (on by default); a window that shows the
    // notes outside the plot turns it off.
    void SetLogNoteDrawn(bool drawn) { m_logNoteDrawn = drawn; }
    bool LogNoteDrawn() const { return m_logNoteDrawn; }
    // Keeps the plot's left edge at least `pixels` from the widget's left, so panels above one
    // another can line their plots up; NaturalPlotLeft is where the labels alone put it in the
    // last paint.
    void SetPlotLeftAtLeast(int pixels);
    int NaturalPlotLeft() const;

    void Repaint() { update(); }

    // Lines drawn over the series (chart/chartmarkers.h); setting other markers repaints.
    const std::vector<TChartMarker>& Markers() const { return m_markers; }
    void SetMarkers(std::vector<TChartMarker> markers)
    {
        if (markers == m_markers)
            return;
        m_markers = std::move(markers);
        update();
    }
    // Dots with a text at points of the plot (chart/chartmarkers.h); setting others repaints.
    const std::vector<TChartValueLabel>& ValueLabels() const { return m_valueLabels; }
    void SetValueLabels(std::vector<TChartValueLabel> labels)
    {
        if (labels == m_valueLabels)
            return;
        m_valueLabels = std::move(labels);
        update();
    }

    // Draws the runs of group with series (attached to this chart), under all the series: the
    // series is the nominal run, drawn over them in its own colour (chart/runbands.h). The
    // automatic ranges take in every run. Null removes the series' group; so does a detach.
    void SetRunGroup(TFastLineSeries* series, std::shared_ptr<const TChartRunGroup> group);
    std::shared_ptr<const TChartRunGroup> RunGroup(const TFastLineSeries* series) const;
    // The series' legend entry: its title and its run group's note.
    QString LegendText(const TFastLineSeries* series) const;

signals:
    void OnMouseMove(TChart* sender, Qt::KeyboardModifiers shift, double x, double y);
    void OnMouseLeave(TChart* sender);
    // A paint changed the view (a pan, zoom or new range) under the still pointer; the pointer's
    // enter, leave and move signals for the new picture follow at once.
    void OnViewChanged(TChart* sender);
    // Once per label an axis is about to draw; the handler may replace labelText.
    void OnGetAxisLabel(TChartAxis* sender, TFastLineSeries* series, int valueIndex, QString& labelText);
    // A mouse gesture (zoom, rubber band, pan, wheel, double click, un-zoom) changed the ranges;
    // after the ranges are set.
    void OnRangesChanged(TChart* sender);
    // A right click that did not move (a right drag pans instead), at chart coordinates.
    void OnContextClick(TChart* sender, QPoint pos);
    // The last paint's layout put the plot somewhere else than before (NaturalPlotLeft changed).
    void OnLayoutChanged(TChart* sender);

public:
    // Pixels within which the pointer counts as on a line.
    static constexpr double HitTolerance = 3.0;
    // Bumped by every screen paint; hit-test answers are cached against it.
    quint64 PaintSerial() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class TFastLineSeries;
    friend class TChartAxis;
    friend class TChartPainter;
    struct Impl;
    void DrawScreen(QPainter& painter);
    void UpdatePointer(Qt::KeyboardModifiers modifiers);
    void RecheckPointerAfterPaint();
    void Pan(QPoint now);
    void WheelZoom(QPointF at, double factor, bool zoomX, bool zoomY);
    std::unique_ptr<Impl> m_impl;
    std::vector<TChartMarker> m_markers;
    std::vector<TChartValueLabel> m_valueLabels;
    bool m_logNoteDrawn{true};
};
