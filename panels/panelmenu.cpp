/*
 * Adds the panel commands to a context menu lent by the host and carries them out on charts of the
 * panel model. The fixed items are made once in the constructor; Prepare() runs on every opening,
 * stores the panel in m_target, sets checks and enabled states, and rebuilds the two trace lists.
 * The items lead to the public commands, in two cases through a dialog, and those commands can
 * also be called directly. Commands that shift traces between panels wrap their steps in one
 * change scope, so listeners hear of a single change.
 */
#include "panels/panelmenu.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "panels/paneldialogs.h"
#include "panels/panelmodel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace {

// The rows are in the order of the legend items, and Prepare() pairs the two by index. The place
// in the Hidden row is never used: both Prepare() and SetLegend() ignore it when Visible is false.
const struct {
    const char* Text;
    bool Visible;
    TLegendPlace Place;
} kLegendChoices[] = {{"Hidden", false, TLegendPlace::Right},
                      {"Right of the plot", true, TLegendPlace::Right},
                      {"Top left", true, TLegendPlace::TopLeft},
                      {"Top right", true, TLegendPlace::TopRight},
                      {"Bottom left", true, TLegendPlace::BottomLeft},
                      {"Bottom right", true, TLegendPlace::BottomRight}};

}  // namespace

TPanelMenu::TPanelMenu(TPanelModel& panels, TPanelMenuHost host, QObject* parent)
    : QObject(parent), m_panels(panels), m_host(std::move(host))
{
    // The menu is used at once, so the host must supply one; Target, by contrast, may be left
    // unset.
    QMenu* menu = m_host.Menu;
    menu->addSeparator();
    m_ranges = menu->addAction(QStringLiteral("Axis ranges…"));
    m_ranges->setObjectName(QStringLiteral("MenuItemPanelAxisRanges"));
    connect(m_ranges, &QAction::triggered, this, &TPanelMenu::EditRanges);
    m_style = menu->addAction(QStringLiteral("Trace style…"));
    m_style->setObjectName(QStringLiteral("MenuItemPanelTraceStyle"));
    connect(m_style, &QAction::triggered, this, &TPanelMenu::EditStyle);

    m_legend = menu->addMenu(QStringLiteral("Legend"));
    m_legend->setObjectName(QStringLiteral("MenuPanelLegend"));
    // An action group is exclusive by default, so checking one place unchecks the others.
    auto* group = new QActionGroup(m_legend);
    for (const auto& choice : kLegendChoices) {
        QAction* item = m_legend->addAction(QString::fromUtf8(choice.Text));
        item->setCheckable(true);
        group->addAction(item);
        const bool visible = choice.Visible;
        const TLegendPlace place = choice.Place;
        // m_target is read when the item is triggered, not when it is connected, so one set of
        // items serves whichever panel the menu was opened on.
        connect(item, &QAction::triggered, this, [this, visible, place] { SetLegend(m_target, visible, place); });
    }
    m_move = menu->addMenu(QStringLiteral("Move trace to panel"));
    m_move->setObjectName(QStringLiteral("MenuPanelMoveTrace"));
    m_newPanel = menu->addMenu(QStringLiteral("New panel from trace"));
    m_newPanel->setObjectName(QStringLiteral("MenuPanelNewPanel"));
    connect(menu, &QMenu::aboutToShow, this, &TPanelMenu::Prepare);
}

// Numbers start at 1: index 0 with the title "a vs time" reads "1: a vs time". Both value() calls
// make a missing chart or title line an empty text. The title is inserted last, so a percent sign
// in it is not taken for a placeholder.
QString TPanelMenu::PanelText(int index) const
{
    const TChart* chart = m_panels.Charts().value(index);
    const QString title = chart ? chart->Title().Text.value(0) : QString();
    return QStringLiteral("%1: %2").arg(index + 1).arg(title);
}

void TPanelMenu::Prepare()
{
    // With no target, or one that is not in the model, every entry below ends up disabled and the
    // trace lists stay empty.
    m_target = m_host.Target ? m_host.Target() : nullptr;
    TChart* chart = m_target;
    const bool onPanel = chart && m_panels.Contains(chart);
    m_ranges->setEnabled(onPanel);
    m_style->setEnabled(onPanel && chart->SeriesCount() > 0);
    m_legend->setEnabled(onPanel);
    if (onPanel) {
        const QList<QAction*> items = m_legend->actions();
        for (int i = 0; i < items.size(); ++i) {
            const auto& choice = kLegendChoices[i];
            const TChartLegend& legend = chart->Legend();
            // A hidden legend matches the Hidden row whatever place it still remembers; a visible
            // one must match the place as well.
            items[i]->setChecked(legend.Visible == choice.Visible && (!choice.Visible || legend.Place == choice.Place));
        }
    }

    m_move->clear();
    m_newPanel->clear();
    for (QMenu* old : m_traceMenus)
        delete old;  // clear() takes their items, not the menus
    m_traceMenus.clear();
    // A panel of thousands of traces lists its first ones: building a menu item costs a few
    // microseconds, and a right click must open at once.
    const int traces = onPanel ? std::min(chart->SeriesCount(), kMostListed) : 0;
    // -1 equals no panel index, so it excludes nothing when there is no panel.
    const int self = onPanel ? m_panels.IndexOf(chart) : -1;
    // Each trace of the panel, as its own submenu when there are several.
    for (int s = 0; s < traces; ++s) {
        TFastLineSeries* series = chart->Series(s);
        QMenu* into = m_move;
        // A single trace lists the target panels directly under Move trace. With 3 traces and 4
        // panels there are three submenus of three panels each, the trace's own panel being left
        // out.
        if (traces > 1) {
            into = m_move->addMenu(series->LegendTitle());
            m_traceMenus.push_back(into);
        }
        for (int p = 0; p < m_panels.Count(); ++p) {
            if (p == self)
                continue;
            TChart* to = m_panels.Charts()[p];
            QAction* item = into->addAction(PanelText(p));
            // The item may be triggered after its series or panel is gone; the QPointers then read
            // null and the click does nothing.
            connect(item, &QAction::triggered, this, [this, series = QPointer<TFastLineSeries>(series), to = QPointer<TChart>(to)] {
                if (series && to)
                    MoveTrace(series, to);
            });
        }
        QAction* item = m_newPanel->addAction(series->LegendTitle());
        connect(item, &QAction::triggered, this, [this, series = QPointer<TFastLineSeries>(series)] {
            if (series)
                NewPanelFrom(series);
        });
    }
    m_move->setEnabled(traces > 0 && m_panels.Count() > 1);
    // A panel's only trace would leave it empty: moving it is what Move trace is for.
    m_newPanel->setEnabled(onPanel && chart->SeriesCount() > 1);
}

void TPanelMenu::EditRanges()
{
    TChart* chart = m_target;
    if (!chart || !m_panels.Contains(chart))
        return;
    TAxisRangesDialog dialog(*chart, m_host.DialogParent);
    // exec() runs its own event loop, in which the panel can be closed, so membership is checked
    // again before the ranges are applied.
    if (dialog.exec() != QDialog::Accepted || !m_panels.Contains(chart))
        return;
    const TAxisRangesDialog::TRanges r = dialog.Ranges();
    SetRanges(chart, r.XMinimum, r.XMaximum, r.YMinimum, r.YMaximum);
}

void TPanelMenu::EditStyle()
{
    TChart* chart = m_target;
    if (!chart || !m_panels.Contains(chart) || chart->SeriesCount() == 0)
        return;
    TTraceStyleDialog dialog(*chart, m_host.DialogParent);
    // Watches the trace first shown: if it is destroyed while the dialog is open, this pointer
    // turns null and no style is applied. The trace to change is asked for again after exec(),
    // since the user may have chosen another.
    const QPointer<TFastLineSeries> before = dialog.Trace();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPointer<TFastLineSeries> series = dialog.Trace();
    if (!series || !before)
        return;
    const TTraceStyleDialog::TStyle style = dialog.Style();
    series->SetSeriesColor(style.Colour);
    series->SetStyledPenWidth(style.Width);
    series->SetLinePenWidth(style.Width);
    series->SetLinePenStyle(style.Dash);
    series->SetSampleMarkers(style.Markers);
}

// The values are not checked here; EditRanges() passes ones the dialog has already accepted. The
// signal comes after both axes are set, so a listener sees the new X and Y ranges together.
void TPanelMenu::SetRanges(TChart* chart, double xMinimum, double xMaximum, double yMinimum, double yMaximum)
{
    if (!chart)
        return;
    chart->BottomAxis().SetMinMax(xMinimum, xMaximum);
    chart->LeftAxis().SetMinMax(yMinimum, yMaximum);
    emit chart->OnRangesChanged(chart);
}

void TPanelMenu::SetLegend(TChart* chart, bool visible, TLegendPlace place)
{
    if (!chart)
        return;
    chart->Legend().Visible = visible;
    // Hiding the legend leaves its stored place unchanged.
    if (visible)
        chart->Legend().Place = place;
    chart->Repaint();
}

// Expects at least one series, because the names are all the title has before " vs "; the callers
// close an emptied panel instead of titling it. The X caption is read from the chart, so it must
// be set beforehand.
void TPanelMenu::Retitle(TChart* chart) const
{
    QStringList names;
    for (int s = 0; s < chart->SeriesCount(); ++s)
        names.append(chart->Series(s)->LegendTitle());
    const QString joined = names.join(QStringLiteral(" and "));
    // A lone trace is already named by the title and needs no legend entry.
    for (int s = 0; s < chart->SeriesCount(); ++s)
        chart->Series(s)->SetShowInLegend(names.size() > 1);
    chart->LeftAxis().Title.Caption = joined;
    chart->Title().Text = QStringList{joined + QStringLiteral(" vs ") + chart->BottomAxis().Title.Caption};
    chart->Repaint();
}

void TPanelMenu::MoveTrace(TFastLineSeries* series, TChart* to)
{
    // Read before the series is attached elsewhere, since afterwards ParentChart() would give the
    // destination.
    TChart* from = series ? series->ParentChart() : nullptr;
    if (!from || !to || from == to || !m_panels.Contains(from) || !m_panels.Contains(to))
        return;
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Arrange);
    series->SetParentChart(to);
    Retitle(to);
    // Closing shifts the indices of the panels behind it, so the destination is held by pointer
    // and the index is looked up only here.
    if (from->SeriesCount() == 0)
        m_panels.Close(m_panels.IndexOf(from));
    else
        Retitle(from);
    m_panels.Arrange();
}

// Gives null when the series is on no panel of the model or when the window adds no chart; the
// series then stays where it was.
TChart* TPanelMenu::NewPanelFrom(TFastLineSeries* series)
{
    TChart* from = series ? series->ParentChart() : nullptr;
    if (!from || !m_panels.Contains(from))
        return nullptr;
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Arrange);
    TChart* panel = m_panels.NewPanel();
    if (!panel)
        return nullptr;
    // Copied before Retitle(), which builds the new title from this caption.
    panel->BottomAxis().Title.Caption = from->BottomAxis().Title.Caption;
    m_panels.ApplyColours();  // the new panel in the window's scheme; series keep their colours
    series->SetParentChart(panel);
    Retitle(panel);
    // The menu disables this command for a panel's only trace, but a direct call can still empty
    // the source panel, which is then closed.
    if (from->SeriesCount() == 0)
        m_panels.Close(m_panels.IndexOf(from));
    else
        Retitle(from);
    m_panels.Arrange();
    return panel;
}
