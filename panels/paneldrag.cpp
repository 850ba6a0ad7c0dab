/*
 * Filters the mouse events of the model's charts and turns a press on a title, the moves after it
 * and the release into a new panel order. Follow() runs each time the model signals Arranged, so
 * new charts get the filter after their first layout. The press stores the chart in m_dragged,
 * which decides whether later events are swallowed, and the release finds the panel under the
 * pointer and calls MovePanel().
 */
#include "panels/paneldrag.h"

#include "chart/chart.h"
#include "panels/panelmodel.h"

#include <QMouseEvent>

namespace {

// The mark is a property on the chart itself, so it vanishes with the chart and no list of
// followed charts is needed.
const char* const kFollowed = "zintraPanelDrag";

}  // namespace

TPanelDrag::TPanelDrag(TPanelModel& panels, QObject* parent) : QObject(parent), m_panels(panels)
{
    connect(&m_panels, &TPanelModel::Arranged, this, &TPanelDrag::Follow);
}

void TPanelDrag::Follow()
{
    for (TChart* chart : m_panels.Charts()) {
        if (chart->property(kFollowed).toBool())
            continue;
        chart->setProperty(kFollowed, true);
        chart->installEventFilter(this);
    }
}

// The band ends just above the plot: with the plot's top at 30, y 29 is on the title and 30 is
// not.
bool TPanelDrag::OnTitle(const TChart& chart, QPoint pos)
{
    const QRect plot = chart.ChartRect();
    return chart.Title().Visible && !chart.Title().Text.isEmpty() && plot.isValid() && pos.y() >= 0 &&
           pos.y() < plot.top() && pos.x() >= 0 && pos.x() < chart.width();
}

bool TPanelDrag::MovePanel(int from, int to)
{
    const int count = m_panels.Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    QVector<TChart*> order = m_panels.Charts();
    // Moving 0 to 2 turns A B C into B C A.
    order.move(from, to);
    // Opened before the reorder, so Changing is sent while the old order stands and Changed after
    // Arrange().
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Arrange);
    if (!m_panels.Reorder(order))
        return false;
    m_panels.Arrange();
    return true;
}

bool TPanelDrag::eventFilter(QObject* watched, QEvent* event)
{
    auto* chart = qobject_cast<TChart*>(watched);
    if (!chart)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // A press on a child widget, such as a button lying over the band, is left to that child.
        if (mouse->button() != Qt::LeftButton || chart->childAt(pos) || !m_panels.Contains(chart) ||
            !OnTitle(*chart, pos))
            return false;
        m_dragged = chart;
        chart->setCursor(Qt::ClosedHandCursor);
        return true;  // no rubber band from the title
    }
    case QEvent::MouseMove:
        return m_dragged == chart;  // the grab keeps the moves on the pressed panel
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button does not end the drag.
        if (m_dragged != chart || mouse->button() != Qt::LeftButton)
            return false;
        m_dragged = nullptr;
        chart->unsetCursor();
        // The release arrives at the pressed chart even when the pointer is over another, so the
        // position goes through global coordinates.
        const QPoint global = chart->mapToGlobal(mouse->position().toPoint());
        const QVector<TChart*>& charts = m_panels.Charts();
        for (int i = 0; i < charts.size(); ++i) {
            TChart* over = charts[i];
            if (over != chart && over->isVisible() && over->rect().contains(over->mapFromGlobal(global))) {
                MovePanel(m_panels.IndexOf(chart), i);
                break;
            }
        }
        return true;
    }
    default:
        return false;
    }
}
