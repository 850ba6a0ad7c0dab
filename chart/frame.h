#pragma once
// What one paint of a TChart drew, as a value: the plot rectangle, the mappings, the ticks
// with their labels, and each series' polyline with the source run of every vertex. The chart
// keeps the frame of its last screen paint; hit-testing, the read-out and the refinement on
// dense columns read that frame only, so drawing into an image, an SVG file or the batch
// command's picture never changes what the pointer finds.
//
// A series' polyline is kept with the key of the reduction that made it (view, plot, data);
// a repaint with the same key reuses it and reduces nothing, which is what makes a pen width
// or colour change cheap for any series, sorted or not.

#include "chart/polyline.h"
#include "chart/scalemap.h"

#include <QRect>
#include <QString>

#include <vector>

class TFastLineSeries;

// Everything a series' reduction depends on. Data is named by a version that is unique over
// the process (a new series or a Clear takes a fresh one) together with the point count, so
// appended points, a refill and a recycled address all give a different key.
struct TReductionKey {
    quint64 DataVersion{0};
    int Count{-1};
    double XS1{0}, XS2{0}, XP1{0}, XP2{0};
    double YS1{0}, YS2{0}, YP1{0}, YP2{0};
    double Left{0}, Right{0};
    bool XLog{false}, YLog{false};

    bool operator==(const TReductionKey&) const = default;
};

// The drawn segments of an unsorted series by pixel column, so a pointer move tests only the
// segments near the pointer. Built on the first hit-test after a reduction: O(segments).
// A segment spanning more than SpanLimit columns goes to a list tested on every query (a
// series whose consecutive points jump across the plot has no locality to exploit).
class TColumnIndex {
public:
    static constexpr int SpanLimit = 16;

    void Build(const TReducedLine& line, double left, double right);
    bool Built() const { return m_built; }
    void Reset();
    // Segment numbers (second vertex) that may lie within tolerance of x, ascending.
    void Candidates(double x, double tolerance, std::vector<int>& out) const;

private:
    bool m_built{false};
    double m_left{0};
    int m_columns{0};
    std::vector<int> m_start;     // per column, into m_segments (size m_columns + 1)
    std::vector<int> m_segments;  // segment numbers by column
    std::vector<int> m_long;      // segments wider than SpanLimit columns
};

// A series' part of the frame. The polyline is kept between paints where reducing again is
// dear: X not ascending, or a long series. Otherwise (ascending X, fewer points than a pyramid
// pays for) only how it was reduced is kept, so a panel of 20,000 short vectors holds no
// polyline per vector; a hit-test reduces the few columns near the pointer again, which gives
// the very vertices the paint drew there.
struct TDrawnSeries {
    const TFastLineSeries* Series{nullptr};  // identity only
    TReductionKey Key;
    bool Kept{false};  // Line holds the whole drawn polyline
    TReducedLine Line;
    mutable TColumnIndex Columns;
    // How the points were reduced: [Begin, End), with non-finite points left out when Skip.
    int Begin{0};
    int End{0};
    bool Skip{false};
    bool Ascending{false};
    bool RightAxis{false};  // read against the frame's Right mapping
    int ExtraAxis{-1};      // or, when >= 0, against that one of the frame's Extra mappings
};

struct TFrameAxis {
    TScaleMap Map;
    std::vector<int> TickPixels;
    std::vector<double> TickValues;
    std::vector<QString> Labels;
};

struct TChartFrame {
    bool Valid{false};
    QRect PlotRect;
    TFrameAxis Bottom;
    TFrameAxis Left;
    TFrameAxis Right;  // its own mapping only while a series is on the right axis
    std::vector<TFrameAxis> Extra;  // the chart's extra Y axes, by index
    const TScaleMap& YMap(bool right, int extra) const
    {
        if (extra >= 0 && extra < static_cast<int>(Extra.size()))
            return Extra[static_cast<size_t>(extra)].Map;
        return right ? Right.Map : Left.Map;
    }
    // By the slot of each series in the chart's list at the time of the paint.
    std::vector<TDrawnSeries> Series;
};
