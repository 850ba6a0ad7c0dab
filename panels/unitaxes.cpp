/*
 * Spreads each panel's traces over its Y axes by unit, and undoes it. Apply runs Place on every
 * chart and remembers the charts and traces it touched; Restore resets just those. A panel command
 * is bracketed by the two through Changing and Changed, while m_on keeps the user's choice across
 * it.
 */
#include "panels/unitaxes.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QHash>

TUnitAxes::TUnitAxes(TPanelModel& panels, std::function<QString(int)> unitOf, QObject* parent)
    : QObject(parent), m_panels(panels), m_unitOf(std::move(unitOf))
{
    connect(&m_panels, &TPanelModel::Changing, this, &TUnitAxes::PanelsChanging);
    connect(&m_panels, &TPanelModel::Changed, this, &TUnitAxes::PanelsChanged);
}

// The first pass only reads, so meeting a trace already off the left axis returns with the chart
// unchanged. With units V, A, V, W the list becomes V, A, W and the traces go to axes 0, 1, 0 and
// 2.
TUnitAxes::TPlaced TUnitAxes::Place(TChart& chart,
                                    const std::function<std::optional<QString>(const TFastLineSeries*)>& unitOf)
{
    TPlaced placed;
    const int count = chart.SeriesCount();
    std::vector<std::optional<QString>> units(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        const TFastLineSeries* series = chart.Series(s);
        if (!series)
            continue;
        if (series->YAxis() != 0)
            return TPlaced{};  // another view's axes
        units[static_cast<size_t>(s)] = unitOf(series);
        if (units[static_cast<size_t>(s)] && !placed.Units.contains(*units[static_cast<size_t>(s)]))
            placed.Units.append(*units[static_cast<size_t>(s)]);
    }
    if (placed.Units.isEmpty())
        return placed;
    for (int s = 0; s < count; ++s) {
        if (!units[static_cast<size_t>(s)])
            continue;
        const int axis = static_cast<int>(placed.Units.indexOf(*units[static_cast<size_t>(s)]));
        if (axis >= 1) {
            chart.Series(s)->SetYAxis(axis);
            // Holds traces sent to the extra axes too, not just to the right one.
            placed.MovedRight.push_back(chart.Series(s));
        }
    }
    chart.LeftAxis().Unit = placed.Units[0];
    // value(1) is an empty string when there is one unit, which leaves the right axis without any.
    chart.RightAxis().Unit = placed.Units.value(1);
    // Axis numbers 0 and 1 are left and right, so the third unit, at index 2, belongs to
    // ExtraAxis(0).
    for (qsizetype u = 2; u < placed.Units.size(); ++u)
        chart.ExtraAxis(static_cast<int>(u - 2)).Unit = placed.Units[u];
    chart.Repaint();
    return placed;
}

void TUnitAxes::SetOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        Apply();
    else
        Restore();
}

void TUnitAxes::PanelsChanging()
{
    // m_busy is set while Apply or Restore runs, so a model signal arriving in between starts
    // neither of them again.
    if (!m_busy)
        Restore();
}

void TUnitAxes::PanelsChanged(TPanelChange)
{
    if (!m_busy && m_on)
        Apply();
}

void TUnitAxes::Apply()
{
    const QVector<TFastLineSeries*>& vectors = m_panels.VectorSeries();
    // Rebuilt on each Apply because a command may have changed the vectors and their indices.
    QHash<const TFastLineSeries*, int> index;
    index.reserve(vectors.size());
    for (int k = 0; k < vectors.size(); ++k)
        index.insert(vectors[k], k);
    auto unitOf = [&](const TFastLineSeries* series) -> std::optional<QString> {
        const auto k = index.constFind(series);
        if (k == index.constEnd())
            return std::nullopt;
        return m_unitOf(*k);
    };
    m_busy = true;
    for (TChart* chart : m_panels.Charts()) {
        TPlaced placed = Place(*chart, unitOf);
        // A chart left alone is not remembered, so Restore will not clear units that were set by
        // others.
        if (placed.Units.isEmpty())
            continue;
        m_placed.emplace_back(chart);
        for (TFastLineSeries* series : placed.MovedRight)
            m_movedRight.emplace_back(series);
    }
    m_busy = false;
}

void TUnitAxes::Restore()
{
    m_busy = true;
    // Axis 0 is where each of these traces came from, since Place refuses a chart with any trace
    // elsewhere.
    for (const QPointer<TFastLineSeries>& series : m_movedRight)
        if (series)
            series->SetYAxis(0);
    m_movedRight.clear();
    for (const QPointer<TChart>& chart : m_placed)
        if (chart) {
            chart->LeftAxis().Unit.clear();
            chart->RightAxis().Unit.clear();
            for (int k = 0; k < chart->ExtraAxisCount(); ++k)
                chart->ExtraAxis(k).Unit.clear();
            chart->Repaint();
        }
    m_placed.clear();
    m_busy = false;
}
