/*
 * Shows histograms as panels of the model's grid and keeps one entry per panel, joining the
 * request, its bins, the chart and the series drawn on it. Open bins the values, obtains a panel
 * and fills it; the event filter installed on the chart then turns a left click into the runs of
 * the bar under it and passes them to the callback. The model's two signals guard the series: on
 * Changing they are detached, and on Changed they are attached again, or deleted with their entry
 * when the panel is gone.
 */
#include "runsview/histogrampanel.h"

#include "chart/chart.h"
#include "chart/chartmarkers.h"
#include "chart/fastlineseries.h"
#include "panels/panelmodel.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

void FillRunHistogramPanel(TChart& chart, TFastLineSeries& series, const TRunHistogramRequest& request,
                           const TRunHistogram& h)
{
    series.Clear();
    // Each bar's outline: up its left edge, along its top, down into the next.
    std::vector<double> xs, ys;
    // Four points per bar: with edges 0, 1, 2 and counts 3, 5 they are (0,0) (0,3) (1,3) (1,0),
    // then (1,0) (1,5) (2,5) (2,0). Edges must hold one element more than Counts, as b + 1 is read
    // for the last bar.
    for (std::size_t b = 0; b < h.Counts.size(); ++b) {
        const auto count = static_cast<double>(h.Counts[b]);
        xs.insert(xs.end(), {h.Edges[b], h.Edges[b], h.Edges[b + 1], h.Edges[b + 1]});
        ys.insert(ys.end(), {0.0, count, count, 0.0});
    }
    series.AddXYs(xs.data(), ys.data(), static_cast<qsizetype>(xs.size()));
    series.SetSeriesColor(request.Colour);
    series.SetLegendTitle(QStringLiteral("Histogram of ") + request.Title);
    series.SetShowInLegend(false);
    series.SetParentChart(&chart);
    // Summed over the bins, so the title tells how many runs landed in a bar, not how long
    // request.Values is.
    std::size_t counted = 0;
    for (const std::size_t c : h.Counts)
        counted += c;
    chart.Title().Text = QStringList{QStringLiteral("Histogram of %1 (%2 runs, %3 bins)")
                                         .arg(request.Title)
                                         .arg(counted)
                                         .arg(h.Counts.size())};
    chart.BottomAxis().Title.Caption = request.Title;
    chart.LeftAxis().Title.Caption = QStringLiteral("Runs");
    std::vector<TChartMarker> markers;
    if (request.Limits) {
        const QColor colour(0xc6, 0x28, 0x28);
        if (std::isfinite(request.Limits->Lower))
            markers.push_back({request.Limits->Lower, colour, QStringLiteral("lower")});
        if (std::isfinite(request.Limits->Upper))
            markers.push_back({request.Limits->Upper, colour, QStringLiteral("upper")});
    }
    chart.SetMarkers(std::move(markers));
    chart.Repaint();
}

// Both pointers are QPointers because the model can destroy a chart on its own; they then turn
// null and Changed can test them.
struct TRunHistogramPanels::TEntry {
    TRunHistogramRequest Request;
    TRunHistogram Histogram;
    QPointer<TChart> Chart;
    QPointer<TFastLineSeries> Series;
};

TRunHistogramPanels::TRunHistogramPanels(TPanelModel& model, std::function<void(const std::vector<int>&)> selected,
                                         QObject* parent)
    : QObject(parent), m_model(model), m_selected(std::move(selected))
{
    connect(&m_model, &TPanelModel::Changing, this, &TRunHistogramPanels::Changing);
    connect(&m_model, &TPanelModel::Changed, this, &TRunHistogramPanels::Changed);
}

TRunHistogramPanels::~TRunHistogramPanels()
{
    // The series are children of this object; deleting them here does it before the members go,
    // and a pointer that is already null is harmless to delete.
    for (const auto& entry : m_entries)
        delete entry->Series.data();
}

TChart* TRunHistogramPanels::Chart(int i) const
{
    return m_entries[static_cast<std::size_t>(i)]->Chart;
}

const TRunHistogram& TRunHistogramPanels::Histogram(int i) const
{
    return m_entries[static_cast<std::size_t>(i)]->Histogram;
}

std::vector<int> TRunHistogramPanels::RunsAt(int i, double x) const
{
    const TRunHistogram& h = Histogram(i);
    // A negative bin means that x lies in no bar, which gives an empty list.
    const int bin = RunHistogramBin(h.Edges, x);
    return bin < 0 ? std::vector<int>() : h.Runs[static_cast<std::size_t>(bin)];
}

TChart* TRunHistogramPanels::Open(const TRunHistogramRequest& request)
{
    auto entry = std::make_unique<TEntry>();
    entry->Request = request;
    entry->Histogram = RunHistogramOf(request.Values);
    // Tested before a panel is asked for, so a request without bins leaves no empty panel behind.
    if (entry->Histogram.Edges.empty())
        return nullptr;
    TChart* chart = m_model.NewPanel();
    if (!chart)
        return nullptr;
    chart->setObjectName(QStringLiteral("RunHistogramPanel"));
    entry->Chart = chart;
    entry->Series = new TFastLineSeries(this);
    entry->Series->setObjectName(QStringLiteral("RunHistogramSeries"));
    m_model.ApplyColours();
    FillRunHistogramPanel(*chart, *entry->Series, entry->Request, entry->Histogram);
    chart->installEventFilter(this);
    // The entry joins the list once it is complete, so a Changed sent while the panel is being
    // made does not meet a half-filled one.
    m_entries.push_back(std::move(entry));
    m_model.Arrange();
    return chart;
}

bool TRunHistogramPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        // Kept for the release, which compares against it: a move of (2, 1) adds up to 3 and still
        // counts as a click, (2, 2) adds up to 4 and does not. The event is passed on, so the
        // chart handles the press as well.
        m_pressed = at;
        return QObject::eventFilter(watched, event);
    }
    // A click, not a zoom's drag.
    if ((at - m_pressed).manhattanLength() > 3)
        return QObject::eventFilter(watched, event);
    for (int i = 0; i < Count(); ++i) {
        // Null when the chart is already destroyed; it then differs from watched and is skipped.
        TChart* chart = Chart(i);
        if (chart != watched || !chart->ChartRect().contains(at))
            continue;
        const std::vector<int> runs = RunsAt(i, chart->BottomAxis().InternalCalcPosPoint(at.x()));
        if (!runs.empty() && m_selected)
            m_selected(runs);
    }
    return QObject::eventFilter(watched, event);
}

void TRunHistogramPanels::Changing()
{
    // Off their panels while a command works, so it sees the panels as it made them and a load
    // that frees the panels leaves the series.
    for (const auto& entry : m_entries)
        if (entry->Series)
            entry->Series->SetParentChart(nullptr);
}

void TRunHistogramPanels::Changed(TPanelChange)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        TEntry& entry = **it;
        // Both tests are needed: a chart can still exist as an object after it has left the grid.
        if (entry.Chart && m_model.Contains(entry.Chart)) {
            if (entry.Series)
                entry.Series->SetParentChart(entry.Chart);
            ++it;
            continue;
        }
        // Its panel went (closed, or a load made the panels anew): the histogram goes with it.
        delete entry.Series.data();
        it = m_entries.erase(it);
    }
}
