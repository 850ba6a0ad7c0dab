#pragma once
// One paint of a TChart into any QPainter: lays out title, legend, axes and plot, picks the
// ticks, emits OnGetAxisLabel once per drawn label, draws the decimated series and records
// what it drew in a frame (plot, ticks and labels, each series' polyline).
// Cost of the reduction, per series: ascending X of 32k points or more, O(columns x (32 +
// 8 x levels)) reads through the Y column's min/max pyramid (chart/columnsummaries.h: built
// by the load, by a worker on the first ask, or extended here for a series' own growing
// column); while no pyramid covers the points yet, O(visible points) by a scan on all cores,
// with the same vertices. Other ascending X, O(visible points); X not ascending, O(points) on
// a paint whose view, plot or data changed and nothing when they did not (the frame's
// polyline is reused, as it is for every series whose key matches). Then O(vertices) to
// draw, at most 4 per pixel column for ascending X, each series as soon as its own reduction
// is done; with many vertices of several opaque series on a raster device, groups of series
// are drawn into layers on the helper threads meanwhile and laid over the picture in order
// (same pixels). The legend draws only the entries that fit. The furniture (frame, grid, ticks, labels, titles, legend) is O(labels) text layout,
// or on the screen one copy of its image while its key is unchanged.
// The parts: the layout (chart/chartlayout.h), the ticks (chart/tickstrategy.h and, for
// logarithmic axes, chart/chartaxisticks.cpp), the furniture and its cache
// (chart/furniture.cpp), the series (chart/seriesrenderer.cpp).

#include "chart/chart.h"
#include "chart/chartlayout.h"
#include "chart/frame.h"
#include "chart/tickstrategy.h"

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFontMetricsF;
class TChartValueList;
class TMinMaxPyramid;

class TChartPainter {
public:
    // out receives what is drawn; reuse, when given, is a frame whose polylines may be drawn
    // instead of reducing again (the screen's, for a paint into another device).
    TChartPainter(TChart& chart, QPainter& painter, const QRect& rect, TChartFrame& out, const TChartFrame* reuse);
    // withSeries false: everything but the series and the markers, with the same layout.
    void Paint(bool withSeries = true);
    // Whether paints may draw their series in layers on several threads (the default); off,
    // every series is drawn on the calling thread. The two give the same pixels.
    static void SetLayersAllowed(bool allowed);

private:
    // The layout of this paint and the ticks of both axes (emitted to the label handlers).
    void LayOut();
    void PickTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out);
    void RecordAxis(const TChartAxis& axis, const TAxisLabels& labels, TFrameAxis& out) const;
    // What an extra Y axis with labels this wide adds to the plot's left margin.
    static double ExtraAxisWidth(double labelWidth);
    // The logarithmic axis' half of the work (chart/chartaxisticks.cpp).
    void PickLogTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out);
    void DrawMinorTicks(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal);
    void DrawLogNote();
    // A column in the coordinate its axis' pixels follow: log10 on a logarithmic axis (NaN for a
    // value <= 0, which the reduction then skips), else the values themselves. Taken from the
    // chart's cache of log columns: O(count) after a data change, O(1) otherwise.
    const double* AxisCoordinates(const TChartValueList& values, const TScaleMap& map, bool& anyLeftOut);
    void DropUnusedLogColumns();
    void EmitLabels(TChartAxis& axis, TAxisLabels& labels);
    void DrawText(const QRectF& box, int flags, const QString& text, const TChartFont& font, const TTextShape& shape);
    void DrawGrid(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal);
    // The furniture under the series (background, grid, frame, ticks) and over them (labels,
    // titles, the legend; its samples when legendSamples). Each box drawn over goes to
    // m_overBoxes.
    void DrawUnder();
    void DrawOver(bool legendSamples);
    void Over(const QRectF& box) { m_overBoxes.push_back(box); }
    // Everything the furniture's pixels follow from; equal keys draw equal pictures.
    QByteArray FurnitureKey() const;
    // On the screen: the furniture's image, built on the second paint of one key, copied onto
    // the target when no box drawn over the series meets them. False when not copied.
    bool DrawCachedFurniture();
    // The series and the markers (withSeries), then the chart's clip again.
    void DrawSeriesAndMarkers(bool withSeries);
    // One stretch of one series' points to reduce; Whole when it is all of them.
    struct TPiece {
        const double* Xs;  // in the coordinate the axes' pixels follow (log10 on a log axis)
        const double* Ys;
        size_t Slot;
        int Begin;
        int End;
        bool Ascending;
        bool Skip;
        const TMinMaxPyramid* Pyramid;
        bool Whole;
    };
    void DrawSeries();
    // The run groups' fills and traces, under every series (chart/chartruns.cpp).
    void DrawRunGroups(const TScaleMap& xMap, const TScaleMap& yMap);
    // Whether this paint draws its series in layers on the pool's threads: many vertices of
    // several opaque series on a raster device. Otherwise Qt draws them here, one by one.
    bool DrawInLayers(const std::vector<TFastLineSeries*>& seriesSlots, const std::vector<const TReducedLine*>& lines,
                      const std::vector<TPiece>& pieces, const std::vector<int>& ends, double& vertices) const;
    void DrawLayers(size_t pieceCount, double vertices, const std::function<void(int)>& reduce, const std::vector<int>& ends,
                    const std::function<void(size_t)>& assemble,
                    const std::function<void(QPainter&, size_t, int&, std::vector<QPointF>&)>& drawInto);
    void PlanReduction(TFastLineSeries& s, size_t slot, const TScaleMap& xMap, const TScaleMap& yMap,
                       std::vector<TPiece>& pieces);
    // The box and titles, the samples, or both (the samples follow the series' colours).
    void DrawLegend(const QRectF& box, const std::vector<TFastLineSeries*>& entries, bool boxAndTitles, bool samples);
    bool FurnitureCacheable() const;
    // metrics.horizontalAdvance(text), remembered by the chart between paints: each measure
    // shapes the text, and picking ticks measures every candidate label on every paint.
    double Width(const QFontMetricsF& metrics, const QFont& font, const QString& text);
    QFont FontFor(const TChartFont& font) const;

    TChart& m_chart;
    TChart::Impl& m_impl;
    QPainter& m_target;   // the device painted
    QPainter* m_painter;  // where the current part goes: the target, or the furniture image
    QRect m_rect;
    QFont m_baseFont;
    QRectF m_plot;
    TChartFrame& m_frame;
    const TChartFrame* m_reuse;
    // The layout of this paint (LayOut) and what was laid out with it.
    TChartLayoutInput m_input;
    TChartLayout m_layout;
    QStringList m_titleLines;
    std::vector<TFastLineSeries*> m_entries;  // the legend's, as many as fit
    TAxisLabels m_leftLabels;
    TAxisLabels m_bottomLabels;
    double m_leftLabelWidth{0.0};
    TAxisLabels m_rightLabels;  // empty while no series is on the right axis
    double m_rightLabelWidth{0.0};
    // The used extra Y axes, nearest the plot first: each one's spine stands Gap left of the
    // labels nearer the plot, its ticks and labels left of the spine.
    struct TExtraLabels {
        int Index{0};
        TAxisLabels Labels;
        double Width{0.0};
        double Spine{0.0};
    };
    std::vector<TExtraLabels> m_extra;
    double m_plotLeft{0.0};
    std::vector<QRectF> m_overBoxes;
    // The pyramids this paint reads, held until its reductions are done.
    std::vector<std::shared_ptr<const TMinMaxPyramid>> m_pyramids;
};
