/*
 * Shows the phase trace of a node on the right axis of its dB panel and can undo it. Apply finds
 * pairs by name, saves the read values in m_shown, swaps in unwrapped ones and notes each trace it
 * moves in m_moved. Restore puts the values back and, when the view is switched off, has SplitOff
 * give moved traces their own panels. Signals from the panel model run Restore before another
 * command and Apply after it; m_busy keeps the view from answering its own changes.
 */
#include "panels/bodeview.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "compute/columnfunctions.h"

#include <QHash>

#include <algorithm>

namespace {

// NAME of `db(NAME)` or `ph(NAME)`, case as written; empty for any other name.
QString NodeOf(const QString& name, QLatin1String function)
{
    // The length test comes first: it demands at least one character between the brackets and
    // keeps the index below in range. So `db()` is refused, while `DB(out)` gives `out`.
    if (name.size() <= function.size() + 2 || !name.startsWith(function, Qt::CaseInsensitive) ||
        name[function.size()] != QLatin1Char('(') || !name.endsWith(QLatin1Char(')')))
        return QString();
    return name.mid(function.size() + 1, name.size() - function.size() - 2);
}

}  // namespace

TBodeView::TBodeView(TPanelModel& panels, QObject* parent) : QObject(parent), m_panels(panels)
{
    connect(&m_panels, &TPanelModel::Changing, this, &TBodeView::PanelsChanging);
    connect(&m_panels, &TPanelModel::Changed, this, &TBodeView::PanelsChanged);
}

std::vector<std::pair<int, int>> TBodeView::Pairs(const QStringList& yNames)
{
    // The first of several phases with one name wins. The node itself is compared with case, so
    // `db(Out)` does not pair with `ph(out)`.
    QHash<QString, int> phases;
    for (int i = 0; i < yNames.size(); ++i)
        if (const QString node = NodeOf(yNames[i], QLatin1String("ph")); !node.isEmpty() && !phases.contains(node))
            phases.insert(node, i);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < yNames.size(); ++i) {
        const QString node = NodeOf(yNames[i], QLatin1String("db"));
        if (node.isEmpty())
            continue;
        // A used phase holds -1, so the names db(a), ph(a), db(b), db(a) give the single pair (0,
        // 1).
        const auto phase = phases.find(node);
        if (phase == phases.end() || *phase < 0)
            continue;
        pairs.emplace_back(i, *phase);
        *phase = -1;  // each phase once
    }
    return pairs;
}

void TBodeView::SetOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        Apply();
    else
        Restore(true);
}

void TBodeView::PanelsChanging()
{
    // Without split, m_moved is kept, so switching the view off later can still separate the
    // traces.
    if (!m_busy)
        Restore(false);
}

void TBodeView::PanelsChanged(TPanelChange)
{
    if (!m_busy && m_on)
        Apply();
}

void TBodeView::Apply()
{
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    const QStringList& names = m_panels.YNames();
    std::vector<std::pair<TFastLineSeries*, TFastLineSeries*>> pairs;
    for (const auto& [db, ph] : Pairs(names)) {
        TFastLineSeries* magnitude = series.value(db);
        TFastLineSeries* phase = series.value(ph);
        // A phase already on the right axis is passed over, which keeps unwrapped values from
        // being saved as the read ones.
        if (magnitude && phase && !phase->OnRightAxis() && m_panels.Contains(magnitude->ParentChart()) &&
            m_panels.Contains(phase->ParentChart()))
            pairs.emplace_back(magnitude, phase);
    }
    if (pairs.empty())
        return;
    // The inner block closes the change scope while m_busy is still set, so a signal sent at its
    // end does not start Apply again.
    m_busy = true;
    {
        const TPanelModel::TChangeScope change(m_panels, TPanelChange::Arrange);
        for (const auto& [magnitude, phase] : pairs) {
            const qsizetype n = phase->Count();
            // Must come before SetColumns, which replaces the Y values that Restore needs.
            m_shown.push_back({phase, phase->XValues().Buffer(), phase->YValues().Buffer(), n});
            std::vector<double> unwrapped(static_cast<size_t>(n));
            ColumnUnwrap(phase->YValues().Data(), n, unwrapped.data());
            phase->SetColumns(phase->XValues().Buffer(), MakeValueBuffer(std::move(unwrapped)), n);
            TChart* own = phase->ParentChart();
            TChart* target = magnitude->ParentChart();
            // On a panel that already holds both traces, nothing is moved or retitled; the phase
            // just changes axis.
            if (own != target) {
                phase->SetParentChart(target);
                // Notes the legend's place before it is overwritten below.
                m_moved.push_back({phase, magnitude, target->Legend().Place});
                // Low frequencies, where both traces are flat and high, leave the lower left free;
                // beside the plot, the legend would take the width the right axis needs.
                target->Legend().Place = TLegendPlace::BottomLeft;
                // Counted after the phase has left, so a panel with other series on it stays open.
                if (own->SeriesCount() == 0)
                    m_panels.Close(m_panels.IndexOf(own));
                const QString xName = target->BottomAxis().Title.Caption;
                const QString joined = magnitude->LegendTitle() + QStringLiteral(" and ") + phase->LegendTitle();
                target->Title().Text = QStringList{joined + QStringLiteral(" vs ") + xName};
                target->LeftAxis().Title.Caption = magnitude->LegendTitle();
                target->RightAxis().Title.Caption = phase->LegendTitle();
                for (int s = 0; s < target->SeriesCount(); ++s)
                    target->Series(s)->SetShowInLegend(target->SeriesCount() > 1);
            }
            phase->SetOnRightAxis(true);
            target->Repaint();
        }
        m_panels.Arrange();
    }
    m_busy = false;
}

void TBodeView::Restore(bool split)
{
    // m_moved can outlast m_shown: if a command leaves no pairs, Apply returns early, and
    // switching off must still look at the earlier moves.
    if (m_shown.empty() && (!split || m_moved.empty()))
        return;
    m_busy = true;
    for (const TShown& shown : m_shown) {
        // The QPointer is null if the series was destroyed in the meantime.
        if (!shown.Phase)
            continue;
        shown.Phase->SetOnRightAxis(false);
        shown.Phase->SetColumns(shown.Xs, shown.Ys, shown.Count);
    }
    m_shown.clear();
    if (split) {
        std::vector<TMoved> moved;
        moved.swap(m_moved);
        const TPanelModel::TChangeScope change(m_panels, TPanelChange::Arrange);
        // Other commands may have separated, detached or closed things since the move, so only a
        // pair still sharing an open panel is split. A second entry for the same phase fails this
        // test once the first has split it.
        for (const TMoved& m : moved)
            if (m.Phase && m.Magnitude && m.Phase->ParentChart() == m.Magnitude->ParentChart() &&
                m_panels.Contains(m.Phase->ParentChart()))
                SplitOff(m);
        m_panels.Arrange();
    }
    m_busy = false;
}

void TBodeView::SplitOff(const TMoved& moved)
{
    TFastLineSeries* phase = moved.Phase;
    TFastLineSeries* magnitude = moved.Magnitude;
    TChart* from = phase->ParentChart();
    from->Legend().Place = moved.Place;
    TChart* panel = m_panels.NewPanel();
    // Without a new panel the phase stays beside its dB trace, already back on the left axis with
    // its read values.
    if (!panel)
        return;
    m_panels.ApplyColours();  // the new panel in the window's scheme; series keep their colours
    phase->SetParentChart(panel);
    const QString xName = from->BottomAxis().Title.Caption;
    // As Graph|Separate titles a panel of one vector.
    auto titleAlone = [&](TChart* chart, TFastLineSeries* series) {
        series->SetShowInLegend(false);
        chart->Title().Text = QStringList{series->LegendTitle() + QStringLiteral(" vs ") + xName};
        chart->BottomAxis().Title.Caption = xName;
        chart->LeftAxis().Title.Caption = series->LegendTitle();
        chart->RightAxis().Title.Caption.clear();
        chart->Repaint();
    };
    titleAlone(panel, phase);
    // The phase has left by now, so a count of 1 means the dB trace is alone.
    if (from->SeriesCount() == 1)
        titleAlone(from, magnitude);
    // Right after the dB panel, where the phase panel stood before the view moved it.
    QVector<TChart*> order = m_panels.Charts();
    // The new panel is taken out before the dB panel is looked up, so the index fits the shortened
    // list: dB, other, new becomes dB, new, other.
    order.removeAll(panel);
    order.insert(order.indexOf(from) + 1, panel);
    m_panels.Reorder(order);
}
