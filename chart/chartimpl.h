#pragma once
// TChart's private state, shared with TChartAxis and TFastLineSeries inside the chart layer.

#include "chart/chart.h"
#include "chart/frame.h"
#include "chart/polyline.h"
#include "chart/runbands.h"
#include "chart/serieslist.h"
#include "columns/columnview.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// One axis' data range, kept incrementally: attaching a series or appending a point widens it
// in O(1); only a detach that touches an end (or a Clear) forces one O(series) rescan.
struct TDataRange {
    double Low{0.0};
    double High{0.0};
    bool Any{false};

    void Include(double low, double high)
    {
        if (!Any) {
            Low = low;
            High = high;
            Any = true;
            return;
        }
        if (low < Low)
            Low = low;
        if (high > High)
            High = high;
    }
    // The range shown: exact, or widened relative to its value when it has no width.
    std::pair<double, double> Shown() const;
    // The same on a logarithmic axis: widened by a hundredth relative to the value (1 ... 10 when
    // there is nothing > 0).
    std::pair<double, double> ShownPositive() const;
};

// What a logarithmic axis leaves out, from one scan of the data made only while an axis asks for
// a log mapping, and again only after the data or the asked mappings change.
struct TLogScan {
    bool Valid{false};
    bool ForX{false};            // the asked mappings the scan was made for
    bool ForY{false};
    bool AnyXPositive{false};    // some finite point has x > 0
    bool AnyYPositive{false};
    TDataRange X;                // the values of each axis without those <= 0 when it is logarithmic
    TDataRange Y;
    qint64 Hidden{0};            // finite points left out
};

struct TChart::Impl {
    explicit Impl(TChart& chart);

    std::pair<double, double> AutomaticRange(TAxisKind kind);
    std::pair<double, double> ExtraRange(int index);
    TChartAxis& ExtraAxis(int index);  // made on first use
    void Fresh()
    {
        if (RangesDirty)
            Rescan();
    }
    void DataChanged();                          // something changed: rescan at the next query
    void SeriesAttached(const TFastLineSeries& series);
    void SeriesDetached(const TFastLineSeries& series);
    void PointAdded(double x, double y, bool right);
    void RequestUpdate();
    void Rescan();
    void LogChanged() { Log.Valid = false; }
    const TLogScan& LogState();  // rescans when stale
    void RescanLog(bool forX, bool forY);

    TChart& Chart;
    TChartTitle Title;
    TChartAxis Left;
    TChartAxis Bottom;
    TChartAxis Right;
    TChartAxis Top;
    TChartAxes Axes;
    TChartLegend Legend;
    QColor Background{Qt::white};
    TSeriesList Series;

    bool RangesDirty{false};
    TDataRange XRange;
    TDataRange YRange;       // of the series on the left axis
    TDataRange RightRange;   // of the series on the right axis
    int RightSeries{0};      // attached series on the right axis; none: it mirrors the left
    // The extra Y axes (TFastLineSeries::SetYAxis(2 + index)), each with the range and count of
    // its series as of the last Rescan: a series on one always forces a rescan, which keeps
    // the left and right axes' incremental bookkeeping as it was.
    struct TExtraAxis {
        std::unique_ptr<TChartAxis> Axis;
        TDataRange Range;
        int Series{0};
    };
    std::vector<TExtraAxis> Extra;
    TLogScan Log;
    // The plot's left edge is at least this far right of the widget's left (0: as the labels
    // ask), so the plots of panels above one another can line up.
    int PlotLeftAtLeast{0};
    int NaturalPlotLeft{0};  // where the labels alone put it, in the last paint
    bool UpdatePending{false};

    QRect PlotRect;  // of the last layout, into any device
    // What the last screen paint drew: all that hit-testing reads. Paints into other devices
    // fill Offscreen instead, reusing the screen's polylines where their key matches.
    TChartFrame Screen;
    TChartFrame Offscreen;
    quint64 PaintSerial{0};  // screen paints
    QPointF Cursor;

    enum class TDrag { None, Zoom, Pan };
    TDrag Drag{TDrag::None};
    QPoint DragStart;
    QPoint DragNow;
    TScaleMap PanStartX;
    TScaleMap PanStartY;
    TScaleMap PanStartRight;
    std::vector<TScaleMap> PanStartExtra;
    // The chart as it was when a rubber band drag began: the band is drawn over it, so
    // moving the band never repaints millions of points.
    QImage BandBackdrop;

    // The view (axis ranges and plot) of the last screen paint, and the one the pointer was last
    // tested against: when a paint changed the view under a still pointer, it is tested again.
    struct TView {
        double X1{0}, X2{0}, Y1{0}, Y2{0};
        QRect Plot;
        bool operator==(const TView&) const = default;
    };
    TView PaintedView;
    TView HitView;
    bool PointerIn{false};         // a move reached the chart since it last saw the pointer leave
    bool RecheckQueued{false};
    Qt::KeyboardModifiers PointerModifiers;

    // The screen's furniture (background, grid, frame, ticks, labels, titles, the legend but
    // its samples) with the key of what it shows, the last screen paint's. The second screen
    // paint with that key draws it into Image; from then on a paint whose key matches draws
    // the image and then only the series, the markers, the legend's samples and the log note:
    // a repaint for a colour, a pen width or a read-out move redraws no text. Used only while
    // nothing drawn over the series (OverBoxes) meets the series' clip.
    struct TFurniture {
        QByteArray Key;
        bool Built{false};
        QImage Image;
        std::vector<QRectF> OverBoxes;
    };
    TFurniture Furniture;
    // Widths of label texts by font and resolution, for TChartPainter::Width.
    struct TTextWidths {
        QFont Font;
        int Dpi{0};
        std::unordered_map<QString, double> Widths;
    };
    std::vector<TTextWidths> TextWidths;

    // Reused by every paint.
    std::vector<double> TickValues;
    std::vector<QPointF> Scratch;
    std::vector<TReducedLine> PieceLines;  // pieces of series reduced in parallel
    // log10 of the columns drawn on logarithmic axes, by column buffer, so zooming, panning and
    // repaints cost what linear ones do; a column shared by several series is taken once.
    // Rebuilt after any data change (DataSerial), dropped when a paint no longer uses it. Found
    // by the buffer's address and taken for it only when its key tells the very values it was
    // built of: a freed column's memory may hold another one now.
    struct TLogColumn {
        TColumnKey Key;
        quint64 Serial{0};
        quint64 UsedBy{0};     // the paint that used it last
        bool AnyLeftOut{false};  // some value <= 0 or not finite
        std::vector<double> Logs;
    };
    std::unordered_map<const TColumnValues*, TLogColumn> LogColumns;
    quint64 DataSerial{0};

    // Runs drawn with a series (TChart::SetRunGroup), each with the ranges of its runs' finite
    // values, which the automatic ranges take in. Only attached series have one: a detach
    // drops it.
    struct TRunGroupEntry {
        const TFastLineSeries* Series;
        std::shared_ptr<const TChartRunGroup> Group;
        TDataRange X;
        TDataRange Y;
    };
    std::vector<TRunGroupEntry> RunGroups;
    // The runs' fills and traces of the last paint that drew runs and their median lines, with
    // the key of what they show (maps, plot, device scale, groups, colours): a repaint of the
    // same view (a read-out move, a cursor) lays the image over again instead of computing it.
    struct TRunMedian {
        QColor Colour;
        RunBands::TBands Bands;
        int Percentile;
    };
    struct TRunPicture {
        QByteArray Key;
        QImage Image;
        std::vector<TRunMedian> Medians;
    };
    TRunPicture RunPicture;
};
