/*
 * Finds which run's trace lies under the pointer on a chart, and turns a plain left click on it
 * into a selected row of the runs' dock. An event filter on the panels' charts notes the press
 * and, on a release close by, asks RunAt. That walks the vector series of the chart, lets
 * GroupRunNear measure distances in pixels within each series' run group, and maps the group's
 * index back to the set's. SelectRun then selects the run through the dock's proxy, which needs
 * the dock to have been made.
 */
#include "runsview/runsreadout.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "panels/panelmodel.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Projects p onto the line through a and b and clamps t to 0..1, so that beyond an end the
// distance is to that end: a (0,0), b (10,0), p (13,4) give t = 1.3, clamped to 1, and a distance
// of 5. When a equals b, t is 0, which avoids a division by zero.
double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length = QPointF::dotProduct(d, d);
    const double t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d - p;
    return std::sqrt(QPointF::dotProduct(q, q));
}

// A click: pressed and released within this many pixels, as a zoom's drag never is.
constexpr int kClickSlack = 2;

}  // namespace

// Cuts each run down by binary search to the points around the pointer, then measures their
// segments in pixels, so that the scales of the two axes do not skew what counts as near.
TGroupRunHit GroupRunNear(const TChart& chart, const TChartRunGroup& group, QPointF at, double tolerance)
{
    TGroupRunHit hit;
    const TChartAxis& bottom = chart.BottomAxis();
    const TChartAxis& left = chart.LeftAxis();
    // Rounded outwards to whole pixels, so that nothing within tolerance is cut off: x 100.5 with
    // tolerance 3 asks for columns 97 and 104.
    double from = bottom.InternalCalcPosPoint(static_cast<int>(std::floor(at.x() - tolerance)));
    double to = bottom.InternalCalcPosPoint(static_cast<int>(std::ceil(at.x() + tolerance)));
    // An axis that runs backwards gives the larger value at the left pixel, and the searches below
    // need from <= to.
    if (from > to)
        std::swap(from, to);
    double best = std::numeric_limits<double>::infinity();
    // In the order drawn, so that the trace on top wins a tie: the others, then the nominal.
    std::vector<int> order;
    for (int k = 0; k < static_cast<int>(group.Runs.size()); ++k)
        if (k != group.Nominal)
            order.push_back(k);
    if (group.Nominal >= 0 && group.Nominal < static_cast<int>(group.Runs.size()))
        order.push_back(group.Nominal);
    for (const int k : order) {
        const RunBands::TRun& run = group.Runs[static_cast<std::size_t>(k)];
        const std::size_t n = std::min(run.X.size(), run.Y.size());
        if (n == 0)
            continue;
        // The segments that reach into the pixel columns around the pointer (X ascends).
        const auto first = std::lower_bound(run.X.begin(), run.X.begin() + n, from) - run.X.begin();
        const auto last = std::upper_bound(run.X.begin(), run.X.begin() + n, to) - run.X.begin();
        // One more point on each side keeps a segment that crosses the columns with both ends
        // outside them. X = 0, 10, 20 with from 12 and to 14 gives first = last = 2, so begin = 1
        // and end = 3: the segment from 10 to 20.
        const std::size_t begin = first > 0 ? static_cast<std::size_t>(first) - 1 : 0;
        const std::size_t end = std::min(n, static_cast<std::size_t>(last) + 1);
        const auto pixel = [&](std::size_t p) { return QPointF(bottom.CalcPosValue(run.X[p]), left.CalcPosValue(run.Y[p])); };
        for (std::size_t p = begin; p < end; ++p) {
            if (!std::isfinite(run.X[p]) || !std::isfinite(run.Y[p]))
                continue;
            const QPointF a = pixel(p);
            // Before a gap, or at the end of the range, the point is measured alone, as a segment
            // of no length.
            const bool segment = p + 1 < end && std::isfinite(run.X[p + 1]) && std::isfinite(run.Y[p + 1]);
            const QPointF b = segment ? pixel(p + 1) : a;
            const double distance = SegmentDistance(at, a, b);
            // The <= lets a run later in the order take over an equal distance; a plain < would
            // give ties to the trace underneath.
            if (distance <= tolerance && distance <= best) {
                best = distance;
                hit.Run = k;
                // The hit is a point of the data, not a place between two: the end of the segment
                // nearer the pointer in pixels.
                const bool nearer = segment && QPointF::dotProduct(at - b, at - b) < QPointF::dotProduct(at - a, at - a);
                hit.Point = nearer ? p + 1 : p;
                hit.X = run.X[hit.Point];
                hit.Y = run.Y[hit.Point];
            }
        }
    }
    return hit;
}

TRunsReadout::TRunsReadout(QObject* parent, TPanelModel& panels, TRunsView& view, TRunsOf runs)
    : QObject(parent), m_panels(panels), m_view(view), m_runs(std::move(runs))
{
    setObjectName(QStringLiteral("RunsReadout"));
    connect(&panels, &TPanelModel::Changed, this, &TRunsReadout::WatchPanels);
}

void TRunsReadout::WatchPanels()
{
    for (TChart* chart : m_panels.Charts()) {
        chart->removeEventFilter(this);  // once each
        chart->installEventFilter(this);
    }
}

// Tries the series in the panels' order and returns the first that has a run within tolerance,
// without comparing it with the series after it.
TRunsReadout::THit TRunsReadout::RunAt(const TChart& chart, QPointF at) const
{
    THit hit;
    const std::shared_ptr<const TRunSet> set = m_runs();
    if (!set || set->Runs.size() < 2)
        return hit;
    for (const TFastLineSeries* series : m_panels.VectorSeries()) {
        if (!series || series->ParentChart() != &chart)
            continue;
        const std::shared_ptr<const TChartRunGroup> group = chart.RunGroup(series);
        if (!group)
            continue;
        const TGroupRunHit near = GroupRunNear(chart, *group, at, TChart::HitTolerance);
        if (near.Run < 0)
            continue;
        // The group's runs are the set's shown ones: the first is the series, the others hold
        // their own runs' columns.
        int run = -1;
        if (near.Run == group->Nominal)
            run = 0;
        else {
            // An index in the group is not one in the set, since hidden runs are left out and the
            // rest are ordered by colour and highlight. The run is therefore found by its Y buffer
            // among the tables' columns, from column 1 on, as column 0 is X.
            const TValueBuffer& y = group->Runs[static_cast<std::size_t>(near.Run)].Y.Buffer();
            for (std::size_t r = 1; r < set->Runs.size() && run < 0; ++r)
                if (const auto& table = set->Runs[r].Table)
                    if (std::find(table->Columns.begin() + 1, table->Columns.end(), y) != table->Columns.end())
                        run = static_cast<int>(r);
        }
        // The trace belongs to none of the set's tables, so the next series is tried.
        if (run < 0)
            continue;
        const TRun& found = set->Runs[static_cast<std::size_t>(run)];
        hit.Run = run;
        hit.Series = series;
        hit.X = near.X;
        hit.Y = near.Y;
        hit.Name = series->LegendTitle() + QStringLiteral(" \u2014 ") + found.Label;
        QStringList parameters;
        for (const TRunParameter& p : found.Parameters)
            parameters << p.Name + u'=' + p.Value;
        if (!parameters.isEmpty())
            hit.Name += QStringLiteral(" (") + parameters.join(QStringLiteral(", ")) + u')';
        return hit;
    }
    return hit;
}

void TRunsReadout::SelectRun(int run)
{
    TRunsDock* dock = m_view.Dock();
    if (!dock || run < 0 || run >= dock->Model().rowCount())
        return;
    // The model's row is the run's index, but the table shows the proxy's rows, so the row has to
    // be mapped.
    const QModelIndex row = dock->Proxy()->mapFromSource(dock->Model().index(run, 0));
    if (!row.isValid())
        return;  // filtered out of the list
    dock->Table()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dock->Table()->scrollTo(row);
}

bool TRunsReadout::eventFilter(QObject* watched, QEvent* event)
{
    auto* chart = qobject_cast<TChart*>(watched);
    if (chart && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier) {
            // The release is compared with the press by the sum of the x and y offsets: from
            // (100,50), a release at (101,51) is 2 away and counts as a click, one at (102,51) is
            // 3 away and does not.
            if (event->type() == QEvent::MouseButtonPress)
                m_pressed = at;
            else if ((at - m_pressed).manhattanLength() <= kClickSlack) {
                m_pressed = {-1, -1};
                if (const THit hit = RunAt(*chart, at); hit.Run >= 0)
                    SelectRun(hit.Run);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
