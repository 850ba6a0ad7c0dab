/*
 * Turns series into measurement inputs by finding which of a series' two value lists shares the
 * buffer of the file's first column. ShownVectors stores that finding in each entry, and
 * PanelsOnFirstColumn selects charts by it.
 */
#include "cursors/measuresources.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <algorithm>

std::vector<TMeasureVector> ShownVectors(const QVector<TFastLineSeries*>& series, const TValueBuffer& firstColumn)
{
    std::vector<TMeasureVector> out;
    out.reserve(static_cast<std::size_t>(series.size()));
    for (qsizetype i = 0; i < series.size(); ++i) {
        const TFastLineSeries* s = series[i];
        if (!s || !s->ParentChart())
            continue;
        TMeasureVector v;
        // The position in the full list, not in the result: when the second of three series is
        // skipped, the entries carry 0 and 2.
        v.Index = static_cast<int>(i);
        v.Name = s->LegendTitle();
        v.Colour = s->SeriesColor();
        v.Panel = s->ParentChart();
        v.RightAxis = s->OnRightAxis();
        v.ExtraAxis = s->ExtraAxis();
        // The same buffer, not the same values: a vector equal to time is still a vector.
        const bool onFirst = firstColumn && s->XValues().Buffer() == firstColumn;
        const bool reversed = !onFirst && firstColumn && s->YValues().Buffer() == firstColumn;
        v.PanelOnFirstColumn = onFirst;
        const TChartValueList& xs = reversed ? s->YValues() : s->XValues();
        const TChartValueList& ys = reversed ? s->XValues() : s->YValues();
        // Both views get this one length, so X and Y pair up sample by sample.
        v.Count = static_cast<std::size_t>(s->Count());
        v.X = TColumnView(xs.Buffer(), v.Count);
        v.Y = TColumnView(ys.Buffer(), v.Count);
        v.XAscending = xs.Ascending();
        out.push_back(std::move(v));
    }
    return out;
}

QVector<TChart*> PanelsOnFirstColumn(const QVector<TChart*>& charts, const std::vector<TMeasureVector>& vectors)
{
    QVector<TChart*> out;
    for (TChart* chart : charts) {
        // One such vector is enough, even if others on the panel are reversed.
        const bool any = std::any_of(vectors.begin(), vectors.end(), [&](const TMeasureVector& v) {
            return v.Panel == chart && v.PanelOnFirstColumn;
        });
        if (any)
            out.push_back(chart);
    }
    return out;
}
