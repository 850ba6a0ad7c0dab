/*
 * Keeps a list of axis ranges per pair of axis titles and moves charts back and forth along it.
 * Follow connects each new panel after a layout, and Record then stores what its gestures leave
 * behind. Back and Forward first call Sync, so that the current step matches what is shown, then
 * move At and let Apply set the axes. m_applying keeps Record from storing the changes Apply
 * itself causes.
 */
#include "panels/zoomhistory.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "panels/panelmodel.h"

namespace {

// Marks a chart as already connected. The mark lives on the chart, so a newly built panel lacks it
// and gets followed.
const char* const kFollowed = "zintraZoomHistory";

}  // namespace

TZoomHistory::TZoomHistory(TPanelModel& panels, QObject* parent) : QObject(parent), m_panels(panels)
{
    connect(&m_panels, &TPanelModel::Arranged, this, &TZoomHistory::Follow);
}

QString TZoomHistory::Key(const TChart& chart)
{
    // The separator keeps title pairs apart: without it "ab" with "c" and "a" with "bc" would
    // share a key. Panels with equal titles share one history, and a chart whose titles change
    // moves to another.
    return chart.LeftAxis().Title.Caption + QChar(0x1f) + chart.BottomAxis().Title.Caption;
}

TZoomHistory::TState TZoomHistory::StateOf(const TChart& chart)
{
    const TChartAxis& x = chart.BottomAxis();
    const TChartAxis& y = chart.LeftAxis();
    const TChartAxis& right = *chart.Axes().Right;
    TState state{{x.Automatic(), x.Minimum(), x.Maximum()},
                 {y.Automatic(), y.Minimum(), y.Maximum()},
                 {right.Automatic(), right.Minimum(), right.Maximum()},
                 {}};
    for (int k = 0; k < chart.ExtraAxisCount(); ++k) {
        const TChartAxis& extra = chart.ExtraAxis(k);
        state.Extra.push_back({extra.Automatic(), extra.Minimum(), extra.Maximum()});
    }
    return state;
}

void TZoomHistory::Follow()
{
    for (TChart* chart : m_panels.Charts()) {
        // Connecting again at every layout would run Record several times for one gesture.
        if (chart->property(kFollowed).toBool())
            continue;
        chart->setProperty(kFollowed, true);
        connect(chart, &TChart::OnRangesChanged, this, &TZoomHistory::Record);
        // The first step of a panel never seen: what it shows before any gesture.
        TSteps& steps = m_steps[Key(*chart)];
        if (steps.States.empty())
            Push(steps, StateOf(*chart));
    }
}

// Cuts the steps after At, then appends. With 5 states and At 2, three stay, the new one is the
// fourth and At becomes 3. An empty list has At -1 and is cut to 0. A 101st state pushes out the
// oldest, leaving At at 99.
void TZoomHistory::Push(TSteps& steps, const TState& state)
{
    steps.States.resize(static_cast<std::size_t>(steps.At + 1));
    steps.States.push_back(state);
    if (steps.States.size() > static_cast<std::size_t>(kMostSteps))
        steps.States.erase(steps.States.begin());
    steps.At = static_cast<int>(steps.States.size()) - 1;
    steps.InDrag = false;
}

void TZoomHistory::Record(TChart* chart)
{
    if (m_applying || !chart)
        return;
    TSteps& steps = m_steps[Key(*chart)];
    const TState state = StateOf(*chart);
    const bool dragging = chart->Dragging();
    // The first report of a pan went through Push below, so this overwrites the pan's own step and
    // not the view before it. The report that finds dragging over is stored too and closes the
    // step.
    if (steps.InDrag && steps.At >= 0) {
        // Every move of a pan reports; the pan is one step, where it ends.
        steps.States[static_cast<std::size_t>(steps.At)] = state;
        steps.InDrag = dragging;
        return;
    }
    // A report that changes nothing must not reach Push, which would drop the steps ahead.
    if (steps.At >= 0 && steps.States[static_cast<std::size_t>(steps.At)] == state)
        return;
    Push(steps, state);
    steps.InDrag = dragging;
}

// A shown state that differs from the current step is pushed, which removes the steps ahead; Back
// then returns to the former step and Forward finds none. Clearing InDrag makes the next pan start
// a step of its own.
TZoomHistory::TSteps& TZoomHistory::Sync(TChart* chart)
{
    TSteps& steps = m_steps[Key(*chart)];
    const TState shown = StateOf(*chart);
    if (steps.At < 0 || !(steps.States[static_cast<std::size_t>(steps.At)] == shown))
        Push(steps, shown);
    steps.InDrag = false;
    return steps;
}

void TZoomHistory::Apply(TChart* chart, const TState& state)
{
    // The state passed in lies inside m_steps. With the flag set, Record neither inserts nor
    // pushes, so the reference holds during the signal below; linked charts that move along are
    // picked up later by their own Sync.
    m_applying = true;
    const TAxisState* axes[3] = {&state.X, &state.Y, &state.Right};
    TChartAxis* targets[3] = {&chart->BottomAxis(), &chart->LeftAxis(), &chart->RightAxis()};
    for (int a = 0; a < 3; ++a) {
        if (axes[a]->Automatic)
            targets[a]->SetAutomatic(true);
        else
            targets[a]->SetMinMax(axes[a]->Minimum, axes[a]->Maximum);
    }
    for (int k = 0; k < static_cast<int>(state.Extra.size()); ++k) {
        const TAxisState& extra = state.Extra[static_cast<std::size_t>(k)];
        if (extra.Automatic)
            chart->ExtraAxis(k).SetAutomatic(true);
        else
            chart->ExtraAxis(k).SetMinMax(extra.Minimum, extra.Maximum);
    }
    // As a gesture would: linked X axes follow.
    emit chart->OnRangesChanged(chart);
    m_applying = false;
}

bool TZoomHistory::Back(TChart* chart)
{
    if (!chart)
        return false;
    TSteps& steps = Sync(chart);
    if (steps.At <= 0)
        return false;
    --steps.At;
    Apply(chart, steps.States[static_cast<std::size_t>(steps.At)]);
    return true;
}

bool TZoomHistory::Forward(TChart* chart)
{
    if (!chart)
        return false;
    TSteps& steps = Sync(chart);
    if (steps.At + 1 >= static_cast<int>(steps.States.size()))
        return false;
    ++steps.At;
    Apply(chart, steps.States[static_cast<std::size_t>(steps.At)]);
    return true;
}

bool TZoomHistory::CanGoBack(const TChart* chart) const
{
    if (!chart)
        return false;
    // constFind, unlike the [] operator, adds no entry for an unknown key. The answer foresees
    // what Sync would do: at step 0 with other ranges shown, it would push step 1, so Back could
    // go to 0.
    const auto found = m_steps.constFind(Key(*chart));
    if (found == m_steps.constEnd() || found->At < 0)
        return false;
    // A shown state other than the current step is one more step to go back from.
    return found->At > 0 || !(found->States[static_cast<std::size_t>(found->At)] == StateOf(*chart));
}

bool TZoomHistory::CanGoForward(const TChart* chart) const
{
    if (!chart)
        return false;
    // Ranges that differ from the current step would make Sync drop the steps ahead, so the shown
    // state must match it.
    const auto found = m_steps.constFind(Key(*chart));
    return found != m_steps.constEnd() && found->At + 1 < static_cast<int>(found->States.size()) &&
           found->States[static_cast<std::size_t>(found->At)] == StateOf(*chart);
}

int TZoomHistory::StepCount(const TChart* chart) const
{
    const auto found = chart ? m_steps.constFind(Key(*chart)) : m_steps.constEnd();
    return found == m_steps.constEnd() ? 0 : static_cast<int>(found->States.size());
}
