#pragma once
// Which data point the pointer is on, answered from a frame (what a paint drew), never from a
// fresh look at all the points.
//
// Cost per query: the segments near the pointer; for a series whose frame keeps no polyline
// (ascending X, short), first the reduction of the points of the few columns near it. A polyline of more than a few dozen
// vertices is indexed by pixel column on its first query after a reduction (O(vertices)
// once), so a query then tests O(segments in 2 x tolerance columns) plus any segment wider
// than TColumnIndex::SpanLimit columns. Where the nearest segment stands for many points (a
// dense column drawn as one stroke from its minimum to its maximum), the points between its
// two vertices are looked at, at most one pixel column's run, and the one nearest the
// pointer is reported rather than the stroke's end.

#include "chart/frame.h"

#include <QPointF>

class TChartHitTest {
public:
    struct TSource {
        const double* Xs;
        const double* Ys;
        int Count;
        quint64 DataVersion;
        bool RightAxis{false};  // Y read through the frame's Right mapping
        int ExtraAxis{-1};      // or through that Extra mapping
    };
    // Index of the point under pos, or -1 when pos is on no drawn piece of the line.
    static int ValueIndexAt(const TChartFrame& frame, const TDrawnSeries& drawn, const TSource& source, QPointF pos,
                            double tolerance);

    // The part of a series' drawn polyline near pos, reduced again from the points (for a
    // series whose frame keeps no polyline: ascending X).
    static void ReduceNear(const TChartFrame& frame, const TDrawnSeries& drawn, const TSource& source, QPointF pos,
                           double tolerance, TReducedLine& out);
    // Among the finite points [first, last] of source, the one nearest pos in the frame's
    // pixels; -1 when none is finite.
    static int NearestPoint(const TChartFrame& frame, const TSource& source, int first, int last, QPointF pos);
};
