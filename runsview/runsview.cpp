/*
 * Draws the other runs of a file on each vector's chart, as a run group whose first member is the
 * loaded series, and opens the dock in which runs are shown, selected and coloured. Update builds
 * the groups: changes of the panels, of the compared files' bands and, once the dock exists, of
 * its choices are connected to it. It fetches the run set anew, takes the flags and colour order
 * from the dock, and turns the columns of each paired run into a trace with RunOfTable. A set of
 * fewer than two runs leaves the charts untouched.
 */
#include "runsview/runsview.h"

#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "columns/columnsummaries.h"
#include "comparison/comparebands.h"
#include "panels/panelmodel.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// Column vector + 1 of table as a run, when its first column can be drawn as one (ascending).
bool RunOfTable(const TDataTable& table, int vector, RunBands::TRun& run)
{
    const auto column = static_cast<std::size_t>(vector) + 1;
    if (column >= table.Columns.size() || table.ColumnStats.empty() || !table.ColumnStats[0].Ascending)
        return false;
    // The vector's own count is capped at the length of the X column, so that both views cover the
    // same rows.
    const std::size_t count = std::min(static_cast<std::size_t>(table.Counts[static_cast<std::size_t>(vector)]),
                                       table.Columns[0]->size());
    if (count == 0)
        return false;
    run.X = TColumnView(table.Columns[0], count);
    run.Y = TColumnView(table.Columns[column], count);
    // Only long columns get a pyramid of summaries; a shorter run goes without one.
    if (count >= static_cast<std::size_t>(ColumnSummaries::PyramidFrom))
        run.Pyramid = ColumnSummaries::Pyramid(table.Columns[column], static_cast<int>(count), false);
    run.Index = RunBands::MakeIndex(run.X);
    return true;
}

}  // namespace

// Gives each run a key of kind, number and text, then sorts the run indexes by it. If runs 1 to 4
// have the values "fast", 1k, none and 10n, the order is 4, 2, 1, 3.
std::vector<std::size_t> RunColourOrder(const TRunSet& set, const QString& parameter)
{
    std::vector<std::size_t> order;
    // Run 0 is the series itself, drawn in its own colour, so it has no place in the ramp.
    for (std::size_t r = 1; r < set.Runs.size(); ++r)
        order.push_back(r);
    if (parameter.isEmpty())
        return order;
    // A run's value of the parameter: a number where it reads as one (1k, 10n), else its text;
    // numbers before texts, runs without the parameter last.
    struct TKey {
        int Kind = 2;  // 0 a number, 1 a text, 2 none
        double Number = 0;
        QString Text;
    };
    // Indexed by run number, with slot 0 unused, so that the comparison can look up a run
    // directly.
    std::vector<TKey> keys(set.Runs.size());
    for (const std::size_t r : order)
        for (const TRunParameter& p : set.Runs[r].Parameters)
            if (p.Name == parameter) {
                TKey& key = keys[r];
                key.Text = p.Value;
                key.Kind = TEngineeringFormat::Read(p.Value, key.Number) ? 0 : 1;
                break;
            }
    // Stable, so that runs with equal values stay in the order of the file.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TKey& x = keys[a];
        const TKey& y = keys[b];
        if (x.Kind != y.Kind)
            return x.Kind < y.Kind;
        if (x.Kind == 0)
            return x.Number < y.Number;
        // Two runs without the parameter compare as equal both ways, as a strict ordering
        // requires.
        return x.Kind == 1 && x.Text < y.Text;
    });
    return order;
}

TRunsView::TRunsView(QMainWindow& window, TPanelModel& panels, TCompareBands& bands, QMenu& tools, TRunsOf runs)
    : QObject(&window), m_window(window), m_panels(panels), m_bands(bands), m_runs(std::move(runs))
{
    setObjectName(QStringLiteral("RunsView"));
    m_runsAction = tools.addAction(QStringLiteral("Runs"));
    m_runsAction->setObjectName(QStringLiteral("MenuItemToolsRuns"));
    connect(m_runsAction, &QAction::triggered, this, &TRunsView::MenuItemToolsRunsClick);
    connect(&panels, &TPanelModel::Changed, this, &TRunsView::Update);
    // After the compared files' bands, which take the groups of vectors they have no runs for.
    connect(&bands, &TCompareBands::Updated, this, &TRunsView::Update);
}

void TRunsView::MenuItemToolsRunsClick()
{
    if (!m_dock) {
        m_dock = new TRunsDock(&m_window);
        m_window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
        m_listed = m_runs();
        m_dock->Model().SetRuns(m_listed);
        // Connected after the first SetRuns, so that filling the new dock does not set off an
        // Update.
        connect(&m_dock->Model(), &TRunsTableModel::ShownChanged, this, &TRunsView::Update);
        connect(m_dock, &TRunsDock::SelectionChanged, this, &TRunsView::Update);
        connect(m_dock, &TRunsDock::ColourByChanged, this, &TRunsView::Update);
    }
    m_dock->show();
    m_dock->raise();
}

void TRunsView::Update()
{
    const std::shared_ptr<const TRunSet> set = m_runs();
    if (m_dock && set != m_listed) {
        // Stored before SetRuns, whose reset calls Update again: that inner call must find the
        // sets equal, or it would come back here without end.
        m_listed = set;
        m_dock->Model().SetRuns(set);  // its reset updates the panels again
        return;
    }
    if (!set || set->Runs.size() < 2)
        return;  // one run: the panels as they are
    // Both lists are indexed by run number. Until the dock is made, all runs are shown and none is
    // highlighted.
    std::vector<bool> shown(set->Runs.size(), true);
    std::vector<bool> highlighted(set->Runs.size(), false);
    if (m_dock) {
        // The dock lists this same set by now, so its flags and selected rows fit the runs.
        shown = m_dock->Model().Shown();
        for (const int r : m_dock->SelectedRuns())
            highlighted[static_cast<std::size_t>(r)] = true;
    }
    const std::vector<std::size_t> order = RunColourOrder(*set, m_dock ? m_dock->ColourBy() : QString());
    const TRunVectorPairs pairs = PairRunVectors(*set);
    const bool envelope = m_bands.EnvelopeAction()->isChecked();
    const bool bands = m_bands.BandsAction()->isChecked();
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    const qsizetype vectors = std::min<qsizetype>(series.size(), static_cast<qsizetype>(pairs.Pairs.size()));
    for (qsizetype v = 0; v < vectors; ++v) {
        TFastLineSeries* s = series[v];
        TChart* chart = s ? s->ParentChart() : nullptr;
        if (!chart)
            continue;
        auto group = std::make_shared<TChartRunGroup>();
        // The first run is the series itself, as it is drawn now (Reverse turns it round).
        if (s->Count() > 0 && s->XValues().Ascending() && s->XValues().AllFinite()) {
            // Always first, whatever shown[0] says, because Nominal = 0 below refers to this
            // place.
            group->Runs.push_back(RunBands::RunOfSeries(*s));
            if (highlighted[0])
                group->Highlighted.push_back(0);
            // Entry r is the vector of run r that matches v; a negative one means that the run has
            // none.
            const std::vector<int>& pair = pairs.Pairs[static_cast<std::size_t>(v)];
            // The highlighted runs last, so that their traces lie over the others'.
            for (const bool strong : {false, true})
                for (const std::size_t r : order) {
                    if (r >= pair.size())
                        continue;
                    RunBands::TRun run;
                    if (shown[r] && highlighted[r] == strong && pair[r] >= 0 && set->Runs[r].Table &&
                        RunOfTable(*set->Runs[r].Table, pair[r], run)) {
                        // The size before the push is the index the run is about to get: after the
                        // series and two plain runs, the first highlighted one is 3.
                        if (strong)
                            group->Highlighted.push_back(static_cast<int>(group->Runs.size()));
                        group->Runs.push_back(std::move(run));
                    }
                }
        }
        const int count = static_cast<int>(group->Runs.size());
        // The series alone makes no group. One left from before, as when the last other run has
        // just been hidden, is taken off the chart.
        if (count < 2) {
            if (chart->RunGroup(s))
                chart->SetRunGroup(s, nullptr);
            continue;
        }
        group->Nominal = 0;
        group->Overlay = true;
        // The count includes the series: three other runs read "(4 runs)".
        group->LegendNote = QStringLiteral(" (%1 runs)").arg(count);
        group->Envelope = envelope;
        if (bands)
            group->Percentiles = m_bands.Percentiles();
        chart->SetRunGroup(s, group);
    }
}
