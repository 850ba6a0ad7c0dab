/*
 * Swaps a panel's dB traces for computed curves of imaginary against real part, and can put
 * everything back. Opening the menu makes Prepare remember the panel and set the item's state; a
 * click hands that panel to SetPolar, which saves the traces, titles and axis scales in an entry
 * of m_polar before changing them. Restore undoes one entry, and the model's Changing signal runs
 * it for every entry. Nothing turns the view on again after a command.
 */
#include "panels/polarview.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/bodeview.h"
#include "panels/panelmodel.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

TPolarView::TPolarView(TPanelModel& panels, TPolarViewHost host, QObject* parent)
    : QObject(parent), m_panels(panels), m_host(std::move(host))
{
    // The host has already been moved into m_host here, so the menu is read from the member; it
    // must not be null.
    QMenu* menu = m_host.Menu;
    menu->addSeparator();
    m_action = menu->addAction(QStringLiteral("Polar view (real against imaginary)"));
    m_action->setObjectName(QStringLiteral("MenuItemPanelPolar"));
    m_action->setCheckable(true);
    connect(menu, &QMenu::aboutToShow, this, &TPolarView::Prepare);
    // setChecked does not emit triggered, so Prepare can move the check mark without starting
    // SetPolar.
    connect(m_action, &QAction::triggered, this, [this](bool on) { SetPolar(m_target, on); });
    // Before any command the panel's own traces are back, so it sees the panels as it made them.
    connect(&m_panels, &TPanelModel::Changing, this, &TPolarView::RestoreAll);
}

void TPolarView::Prepare()
{
    m_target = m_host.Target ? m_host.Target() : nullptr;
    const bool polar = Polar(m_target);
    m_action->setChecked(polar);
    // While the view is on, the dB traces are off the chart and PairsOn finds nothing, so polar
    // alone must keep the item enabled for switching back.
    m_action->setEnabled(polar || !PairsOn(m_target).empty());
}

std::vector<std::pair<int, int>> TPolarView::PairsOn(const TChart* chart) const
{
    std::vector<std::pair<int, int>> on;
    if (!chart)
        return on;
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    for (const auto& pair : TBodeView::Pairs(m_panels.YNames())) {
        // value gives null for an index past the end, as when names outnumber series. Only the dB
        // trace must be on this panel; the phase vector may be elsewhere, but needs as many points
        // because samples are combined by index.
        const TFastLineSeries* db = series.value(pair.first);
        const TFastLineSeries* ph = series.value(pair.second);
        if (db && ph && db->ParentChart() == chart && db->Count() == ph->Count())
            on.push_back(pair);
    }
    return on;
}

bool TPolarView::Polar(const TChart* chart) const
{
    return chart && std::any_of(m_polar.begin(), m_polar.end(), [&](const TPolarPanel& p) { return p.Chart == chart; });
}

bool TPolarView::SetPolar(TChart* chart, bool on)
{
    if (!chart || !m_panels.Contains(chart))
        return false;
    if (!on) {
        const auto at = std::find_if(m_polar.begin(), m_polar.end(), [&](const TPolarPanel& p) { return p.Chart == chart; });
        if (at != m_polar.end()) {
            Restore(*at);
            m_polar.erase(at);
        }
        return true;
    }
    // A second entry for the same chart would save the polar curves and titles as the panel's own.
    if (Polar(chart))
        return true;
    const std::vector<std::pair<int, int>> pairs = PairsOn(chart);
    if (pairs.empty())
        return false;
    TPolarPanel panel;
    panel.Chart = chart;
    panel.Title = chart->Title().Text;
    panel.BottomTitle = chart->BottomAxis().Title.Caption;
    panel.LeftTitle = chart->LeftAxis().Title.Caption;
    panel.LogX = chart->BottomAxis().Logarithmic();
    panel.LogY = chart->LeftAxis().Logarithmic();
    // Real and imaginary parts can be zero or negative, which a logarithmic axis cannot show.
    chart->BottomAxis().SetLogarithmic(false);
    chart->LeftAxis().SetLogarithmic(false);
    // The list is completed before the first trace is detached, so the chart's indices hold still
    // while it is read.
    for (int s = 0; s < chart->SeriesCount(); ++s)
        panel.Own.emplace_back(chart->Series(s));
    for (const QPointer<TFastLineSeries>& s : panel.Own)
        s->SetParentChart(nullptr);
    QStringList nodes;
    for (const auto& [d, p] : pairs) {
        const TFastLineSeries* db = m_panels.VectorSeries()[d];
        const TFastLineSeries* ph = m_panels.VectorSeries()[p];
        const QString name = m_panels.YNames()[d];
        // Drops the leading "db(" and the closing bracket: "db(out)" has 7 characters, so mid(3,
        // 3) gives "out".
        const QString node = name.mid(3, name.size() - 4);
        nodes.append(node);
        auto* polar = new TFastLineSeries(this);
        const int n = db->Count();
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // For example, 20 dB at 90 degrees gives magnitude 10 and angle pi/2, so re is about 0
            // and im is 10.
            const double magnitude = std::pow(10.0, db->YValues().Value(i) / 20.0);
            const double angle = ph->YValues().Value(i) * (std::numbers::pi / 180.0);
            re[static_cast<size_t>(i)] = magnitude * std::cos(angle);
            im[static_cast<size_t>(i)] = magnitude * std::sin(angle);
        }
        polar->AddXYs(re.data(), im.data(), n);
        polar->SetSeriesColor(db->SeriesColor());
        polar->SetLegendTitle(node);
        polar->SetShowInLegend(pairs.size() > 1);
        polar->SetParentChart(chart);
        panel.Polar.emplace_back(polar);
    }
    const QString joined = nodes.join(QStringLiteral(", "));
    chart->BottomAxis().Title.Caption = QStringLiteral("re(") + joined + u')';
    chart->LeftAxis().Title.Caption = QStringLiteral("im(") + joined + u')';
    chart->Title().Text = QStringList{QStringLiteral("im vs re of ") + joined};
    chart->UndoZoom();
    m_polar.push_back(std::move(panel));
    chart->Repaint();
    return true;
}

// Works from the saved record and leaves the entry in its list, so the caller must drop it. The
// curves are deleted even when the chart is gone; a trace destroyed meanwhile is skipped.
void TPolarView::Restore(TPolarPanel& panel)
{
    for (const QPointer<TFastLineSeries>& s : panel.Polar)
        delete s.data();  // detaches itself
    panel.Polar.clear();
    if (!panel.Chart)
        return;
    for (const QPointer<TFastLineSeries>& s : panel.Own)
        if (s)
            s->SetParentChart(panel.Chart);
    panel.Chart->Title().Text = panel.Title;
    panel.Chart->BottomAxis().Title.Caption = panel.BottomTitle;
    panel.Chart->LeftAxis().Title.Caption = panel.LeftTitle;
    panel.Chart->BottomAxis().SetLogarithmic(panel.LogX);
    panel.Chart->LeftAxis().SetLogarithmic(panel.LogY);
    panel.Chart->UndoZoom();
    panel.Chart->Repaint();
}

void TPolarView::RestoreAll()
{
    std::vector<TPolarPanel> all;
    // Emptying m_polar first means Polar already answers false for these charts while they are
    // being put back.
    all.swap(m_polar);
    for (TPolarPanel& panel : all)
        Restore(panel);
}
