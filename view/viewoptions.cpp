/*
 * Holds the axis options as flags and a set of vector names, and pushes them onto the charts the
 * host lists. A toggled menu item ends in a setter that stores the flag, moves the check mark
 * silently and runs ChartsChanged, which applies scales and label styles to each chart and then
 * lines up the left edges. Charts report back through signals wired once per chart: a range change
 * is copied to the linked panels, a layout change queues a later line-up. Guard flags keep these
 * two paths from feeding themselves.
 */
#include "view/viewoptions.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMap>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

// A dynamic property on the chart itself, so the mark disappears with the chart and no list of
// wired charts is needed here.
const char* const kConnected = "zintraViewOptions";

// Moves the check mark without emitting toggled. With the signal, a SetLogX call from code would
// come back through the item's handler and set m_fileLogXOff as if the user had spoken.
void SetChecked(QAction* action, bool on)
{
    if (!action || action->isChecked() == on)
        return;
    const bool blocked = action->blockSignals(true);
    action->setChecked(on);
    action->blockSignals(blocked);
}

}  // namespace

TViewOptions::TViewOptions(TViewHost host, TViewActions actions, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_actions(actions)
{
    if (m_actions.LogX)
        connect(m_actions.LogX, &QAction::toggled, this, [this](bool on) {
            m_fileLogXOff = true;  // the user's word wins over the file's flag
            SetLogX(on);
        });
    if (m_actions.Engineering)
        connect(m_actions.Engineering, &QAction::toggled, this, &TViewOptions::SetEngineering);
    if (m_actions.LinkX)
        connect(m_actions.LinkX, &QAction::toggled, this, &TViewOptions::SetLinkX);
    // Uses triggered, not toggled: the mark only mirrors one panel's state, so a click means "flip
    // that panel" whatever the mark showed.
    if (m_actions.LogY)
        connect(m_actions.LogY, &QAction::triggered, this, &TViewOptions::ToggleLogY);
    if (m_actions.Menu)
        connect(m_actions.Menu, &QMenu::aboutToShow, this, &TViewOptions::SyncLogYItem);
    m_contextMenu = new QMenu(m_host.ClientArea);
    m_contextMenu->setObjectName(QStringLiteral("MenuViewContext"));
    // The item's trigger follows the hiding; the target is dropped once both are done.
    connect(m_contextMenu, &QMenu::aboutToHide, this,
            [this] { QMetaObject::invokeMethod(this, [this] { m_contextTarget = nullptr; }, Qt::QueuedConnection); });
    if (m_actions.LogY)
        m_contextMenu->addAction(m_actions.LogY);
    if (m_actions.LogX)
        m_contextMenu->addAction(m_actions.LogX);
}

QString TViewOptions::VectorName(const TChart& chart)
{
    return chart.LeftAxis().Title.Caption;
}

TChart* TViewOptions::ContextTarget() const
{
    return m_contextTarget.data();
}

bool TViewOptions::Linkable(const TChart& chart) const
{
    return chart.BottomAxis().Title.Caption == m_host.FirstColumn();
}

void TViewOptions::SetLogX(bool on)
{
    m_logX = on;
    SetChecked(m_actions.LogX, on);
    ChartsChanged();
}

void TViewOptions::SetEngineering(bool on)
{
    m_engineering = on;
    SetChecked(m_actions.Engineering, on);
    ChartsChanged();
}

void TViewOptions::SetLinkX(bool on)
{
    // Must be set before ViewChanged runs, which returns at once while linking is off.
    m_linkX = on;
    SetChecked(m_actions.LinkX, on);
    if (on) {
        // Start from one X range: the current panel's when it is linked, else the first linked one.
        TChart* source = CurrentChart();
        if (!source || !Linkable(*source)) {
            source = nullptr;
            for (TChart* chart : m_host.Charts())
                if (Linkable(*chart)) {
                    source = chart;
                    break;
                }
        }
        if (source)
            ViewChanged(source);
    }
    ChartsChanged();
}

void TViewOptions::SetLogY(TChart* chart, bool on)
{
    if (!chart)
        return;
    // Read first, or SaveNames below would overwrite the remembered list with this one change.
    LoadRememberedNames();
    const QString name = VectorName(*chart);
    if (on)
        m_logYNames.insert(name);
    else
        m_logYNames.remove(name);
    // The option for every panel wins: switching one panel off then only forgets its name, and the
    // axis stays logarithmic.
    chart->LeftAxis().SetLogarithmic(on || m_logYEverywhere);
    SaveNames();
    SyncLogYItem();
}

void TViewOptions::SetLogYEverywhere(bool on)
{
    m_logYEverywhere = on;
    ChartsChanged();
}

TChart* TViewOptions::CurrentChart() const
{
    const QVector<TChart*> charts = m_host.Charts();
    // Climbs through the parents because the widget under the pointer may be a child of a chart; a
    // chart the host does not list is passed over.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
        if (auto* chart = qobject_cast<TChart*>(w); chart && charts.contains(chart))
            return chart;
    }
    // The last chart may be destroyed, which empties the QPointer, or may no longer be among the
    // window's panels.
    if (m_current && charts.contains(m_current.data()))
        return m_current.data();
    return charts.isEmpty() ? nullptr : charts.constFirst();
}

void TViewOptions::ToggleLogY()
{
    TChart* chart = m_contextTarget ? m_contextTarget.data() : CurrentChart();
    if (!chart) {
        // The click has already flipped the mark; with no panel to act on, it is set back.
        SyncLogYItem();
        return;
    }
    SetLogY(chart, !chart->LeftAxis().Logarithmic());
}

void TViewOptions::SyncLogYItem()
{
    const TChart* chart = m_contextTarget ? m_contextTarget.data() : CurrentChart();
    // Never disabled: a disabled item's key would stay dead after the next load.
    SetChecked(m_actions.LogY, chart && chart->LeftAxis().Logarithmic());
}

void TViewOptions::FileLoaded()
{
    // Cleared before ChartsChanged, because Apply reads it to decide whether the file's flag
    // counts.
    m_fileLogXOff = false;
    ChartsChanged();
}

void TViewOptions::ChartsChanged()
{
    LoadRememberedNames();
    for (TChart* chart : m_host.Charts())
        Apply(*chart);
    LineUp();
}

void TViewOptions::Apply(TChart& chart)
{
    Connect(&chart);
    // FileLogX is tested before it is called, since calling an empty std::function throws.
    // Example: with m_logX off and a file that asks for it, a linkable panel is logarithmic; once
    // the user toggles the item on and off again, m_fileLogXOff is set and the panel is linear.
    const bool fileLogX = !m_fileLogXOff && m_host.FileLogX && m_host.FileLogX() && Linkable(chart);
    chart.BottomAxis().SetLogarithmic(m_logX || fileLogX);
    chart.LeftAxis().SetLogarithmic(m_logYEverywhere || m_logYNames.contains(VectorName(chart)));
    const TLabelStyle style = m_engineering ? TLabelStyle::Engineering : TLabelStyle::Format;
    bool extraDiffer = false;
    for (int k = 0; k < chart.ExtraAxisCount(); ++k)
        extraDiffer = extraDiffer || chart.ExtraAxis(k).LabelStyle != style;
    if (chart.BottomAxis().LabelStyle != style || chart.LeftAxis().LabelStyle != style ||
        chart.RightAxis().LabelStyle != style || extraDiffer) {
        chart.BottomAxis().LabelStyle = style;
        chart.LeftAxis().LabelStyle = style;
        chart.RightAxis().LabelStyle = style;  // drawn only while a trace is on it
        for (int k = 0; k < chart.ExtraAxisCount(); ++k)
            chart.ExtraAxis(k).LabelStyle = style;
        chart.Repaint();
    }
}

void TViewOptions::Connect(TChart* chart)
{
    // Apply comes here on each ChartsChanged; without this test a chart would gain another set of
    // connections each time and its handlers would run repeatedly.
    if (chart->property(kConnected).toBool())
        return;
    chart->setProperty(kConnected, true);
    connect(chart, &TChart::OnRangesChanged, this, &TViewOptions::ViewChanged);
    connect(chart, &TChart::OnLayoutChanged, this, &TViewOptions::LayoutChanged);
    connect(chart, &TChart::OnContextClick, this, &TViewOptions::ShowContextMenu);
    connect(chart, &TChart::OnMouseMove, this,
            [this](TChart* sender, Qt::KeyboardModifiers, double, double) { m_current = sender; });
}

void TViewOptions::ViewChanged(TChart* sender)
{
    if (!m_linkX || m_linking || !sender || !Linkable(*sender))
        return;
    m_linking = true;
    const TChartAxis& axis = sender->BottomAxis();
    const bool automatic = axis.Automatic();
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    for (TChart* chart : m_host.Charts()) {
        if (chart == sender || !Linkable(*chart))
            continue;
        // An automatic sender passes on the automatic state, not its current limits.
        if (automatic)
            chart->BottomAxis().SetAutomatic(true);
        else
            chart->BottomAxis().SetMinMax(minimum, maximum);
    }
    m_linking = false;
}

void TViewOptions::ShowContextMenu(TChart* sender, QPoint pos)
{
    m_current = sender;
    // Set before the sync, which reads it, and kept after this method ends: popup returns at once,
    // while the item's trigger comes later.
    m_contextTarget = sender;
    SyncLogYItem();
    m_contextMenu->popup(sender->mapToGlobal(pos));
}

void TViewOptions::LayoutChanged()
{
    // Every panel of a repaint reports; one pass over them after the repaint does for all.
    if (!m_linkX || m_lineUpPending)
        return;
    m_lineUpPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before LineUp, so that a layout change arriving during it can queue a
            // further pass.
            m_lineUpPending = false;
            LineUp();
        },
        Qt::QueuedConnection);
}

// Takes the widest natural left edge per x position and makes it the minimum for that column.
// Example: panels at x 0 needing 40 and 55 both get 55, while one at x 400 needing 48 keeps 48.
// With linking off, the minimum goes back to 0 once.
void TViewOptions::LineUp()
{
    const QVector<TChart*> charts = m_host.Charts();
    if (!m_linkX) {
        if (m_linedUp) {
            for (TChart* chart : charts)
                chart->SetPlotLeftAtLeast(0);
            m_linedUp = false;
        }
        return;
    }
    m_linedUp = true;
    // One grid column: the same left edge on the client area.
    QMap<int, int> widest;
    for (const TChart* chart : charts)
        widest[chart->x()] = std::max(widest.value(chart->x(), 0), chart->NaturalPlotLeft());
    for (TChart* chart : charts)
        chart->SetPlotLeftAtLeast(widest.value(chart->x(), 0));
}

void TViewOptions::LoadRememberedNames()
{
    if (m_namesLoaded || !m_host.Recall)
        return;
    const QVariant names = m_host.Recall(LogYKey());
    if (!names.isValid())
        return;  // nothing is remembered yet (or in this run at all)
    // Set only after a valid answer, so the host is asked again next time while nothing is
    // remembered.
    m_namesLoaded = true;
    const QStringList list = names.toStringList();
    for (const QString& name : list)
        m_logYNames.insert(name);
}

void TViewOptions::SaveNames()
{
    if (!m_host.Remember)
        return;
    QStringList names(m_logYNames.begin(), m_logYNames.end());
    // A QSet has no fixed order; sorting keeps the stored list the same for the same names.
    names.sort();
    m_host.Remember(LogYKey(), names);
}
