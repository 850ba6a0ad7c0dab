/*
 * Keeps two X positions and two Y levels, draws them as chart markers on a set of panels, and
 * turns mouse events on those panels into moves. SetPanels supplies the panels and the samples
 * that bound the X positions; without samples Set and Step do nothing. A move alters the state,
 * UpdateMarkers hands each panel its whole marker list again, and then Changed goes out. The event
 * filter records the panel and pixel under the pointer, which PlaceAtPointer and
 * PlaceLevelAtPointer later convert to axis values.
 */
#include "cursors/cursortool.h"

#include "chart/chart.h"
#include "chart/chartmarkers.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Colours that read on the white and on the black scheme alike.
const QColor kCursorColour[2] = {QColor(0x00, 0x8B, 0xFF), QColor(0xFF, 0x6A, 0x00)};
const char* const kCursorLabel[2] = {"A", "B"};

}  // namespace

TCursorTool::TCursorTool(QObject* parent) : QObject(parent) {}

TChart* TCursorTool::AsChart(const QPointer<QObject>& object)
{
    return qobject_cast<TChart*>(object.data());
}

QVector<TChart*> TCursorTool::Panels() const
{
    QVector<TChart*> out;
    for (const QPointer<QObject>& p : m_panels)
        if (TChart* chart = AsChart(p))
            out.push_back(chart);
    return out;
}

// Emits no Changed, even when a cursor is clamped or removed here, so a caller reads the positions
// afterwards.
void TCursorTool::SetPanels(const QVector<TChart*>& panels, TColumnView samples)
{
    m_panels.clear();
    for (TChart* chart : panels) {
        m_panels.push_back(chart);
        Watch(chart);
    }
    // The new samples must be in place before the clamping below, which reads them: with samples
    // from 0 to 5, a cursor at 8 moves to 5.
    m_samples = std::move(samples);
    if (m_samples.empty()) {
        m_at[A].reset();
        m_at[B].reset();
    } else {
        for (auto& at : m_at)
            if (at)
                at = Clamped(*at);
    }
    if (m_pointerPanel && !m_panels.contains(m_pointerPanel.data()))
        m_pointerPanel = nullptr;
    // A level is a value on its panel's left axis, so it means nothing once that panel has left.
    if (m_samples.empty() || !m_panels.contains(m_levelPanel.data())) {
        m_level[A].reset();
        m_level[B].reset();
        m_levelPanel = nullptr;
    }
    UpdateMarkers();
}

// Charts dropped by SetPanels stay watched; PanelOf answers null for them, so their moves and
// presses are ignored.
void TCursorTool::Watch(TChart* chart)
{
    if (!chart || m_watched.contains(static_cast<QObject*>(chart)))
        return;
    // A destroyed chart leaves a null entry behind; these go first, so the list does not grow with
    // each load.
    m_watched.removeAll(nullptr);
    m_watched.push_back(chart);
    chart->installEventFilter(this);
}

double TCursorTool::Clamped(double x) const
{
    // A NaN has no place in an order, so it is handed back rather than given to the clamp.
    if (m_samples.empty() || std::isnan(x))
        return x;
    return std::clamp(x, m_samples.front(), m_samples.back());
}

void TCursorTool::Set(TWhich which, double x)
{
    if (m_samples.empty() || !std::isfinite(x))
        return;
    // Noted before the early return, so placing a cursor where it already stands still makes it
    // the one Step moves.
    m_last = which;
    const double at = Clamped(x);
    if (m_at[which] == at)
        return;
    m_at[which] = at;
    UpdateMarkers();
    emit Changed();
}

bool TCursorTool::PlaceAtPointer(TWhich which)
{
    // PointerPanel still answers the last panel after the pointer has left, so the inside flag is
    // needed as well.
    TChart* chart = m_pointerInside ? PointerPanel() : nullptr;
    if (!chart)
        return false;
    Set(which, chart->BottomAxis().Map().Invert(m_pointer.x()));
    return true;
}

TChart* TCursorTool::LevelPanel() const
{
    return m_level[A] || m_level[B] ? AsChart(m_levelPanel) : nullptr;
}

void TCursorTool::SetLevel(TWhich which, TChart* panel, double y)
{
    if (!panel || !m_panels.contains(static_cast<QObject*>(panel)) || !std::isfinite(y))
        return;
    m_lastLevel = which;
    // The two levels share one axis. Going to another panel therefore drops both before the new
    // one is stored.
    if (m_levelPanel.data() != panel) {
        m_level[A].reset();
        m_level[B].reset();
        m_levelPanel = panel;
    } else if (m_level[which] == y) {
        return;
    }
    m_level[which] = y;
    UpdateMarkers();
    emit Changed();
}

bool TCursorTool::PlaceLevelAtPointer(TWhich which)
{
    TChart* chart = m_pointerInside ? PointerPanel() : nullptr;
    if (!chart || m_samples.empty())
        return false;
    SetLevel(which, chart, chart->LeftAxis().Map().Invert(m_pointer.y()));
    return true;
}

void TCursorTool::Step(int direction)
{
    if (m_samples.empty() || !m_at[m_last])
        return;
    const double at = *m_at[m_last];
    const double* begin = m_samples.begin();
    const double* end = m_samples.end();
    // The nearest sample strictly before or after, so a vertical step (equal X values) is one step.
    if (direction < 0) {
        // With samples 0, 1, 1, 2 and the cursor at 1, lower_bound finds the first 1 and the step
        // back lands on 0; upper_bound below finds 2. At either end nothing moves.
        const double* p = std::lower_bound(begin, end, at);
        if (p != begin)
            Set(m_last, *(p - 1));
    } else {
        const double* p = std::upper_bound(begin, end, at);
        if (p != end)
            Set(m_last, *p);
    }
}

void TCursorTool::Clear()
{
    if (CursorCount() == 0 && !m_level[A] && !m_level[B])
        return;
    m_at[A].reset();
    m_at[B].reset();
    m_level[A].reset();
    m_level[B].reset();
    m_levelPanel = nullptr;
    // Ends a drag under way; otherwise the next mouse move would put the cursor back.
    m_drag.reset();
    UpdateMarkers();
    emit Changed();
}

TChart* TCursorTool::PointerPanel() const
{
    if (m_pointerPanel && m_panels.contains(m_pointerPanel.data()))
        return AsChart(m_pointerPanel);
    return nullptr;
}

void TCursorTool::UpdateMarkers()
{
    std::vector<TChartMarker> markers;
    for (int w = 0; w < 2; ++w)
        if (m_at[w])
            markers.push_back({*m_at[w], kCursorColour[w], QString::fromLatin1(kCursorLabel[w])});
    // Charts that had markers but are no longer panels are wiped here, before the list that
    // remembers them is rebuilt.
    for (const QPointer<QObject>& object : std::as_const(m_marked))
        if (TChart* chart = AsChart(object); chart && !m_panels.contains(object.data()))
            chart->SetMarkers({});
    m_marked.clear();
    for (const QPointer<QObject>& object : std::as_const(m_panels)) {
        TChart* chart = AsChart(object);
        if (!chart)
            continue;
        // Each panel gets its own copy, because the levels are added for one panel only.
        std::vector<TChartMarker> these = markers;
        if (object == m_levelPanel)
            for (int w = 0; w < 2; ++w)
                if (m_level[w])
                    these.push_back({*m_level[w], kCursorColour[w], QStringLiteral("y") + QLatin1String(kCursorLabel[w]), true});
        chart->SetMarkers(std::move(these));
        m_marked.push_back(object);
    }
}

TChart* TCursorTool::PanelOf(QObject* watched) const
{
    // A chart being destroyed is no longer a TChart here, and no panel.
    TChart* chart = qobject_cast<TChart*>(watched);
    return chart && m_panels.contains(watched) ? chart : nullptr;
}

std::optional<TCursorTool::TWhich> TCursorTool::LineNear(TChart& chart, QPoint pos) const
{
    const QRect plot = chart.ChartRect();
    // A child widget on the chart keeps its own presses, even where a line runs beneath it.
    if (pos.y() < plot.top() || pos.y() > plot.bottom() || chart.childAt(pos))
        return std::nullopt;
    std::optional<TWhich> best;
    // The line's position may fall between pixels: 4.4 away still grabs, 4.5 does not.
    double bestDistance = GrabPixels + 0.5;
    // B first: where the two lines meet, the one drawn on top is taken.
    for (TWhich w : {B, A}) {
        if (!m_at[w])
            continue;
        const double distance = std::fabs(chart.BottomAxis().Map().Transform(*m_at[w]) - pos.x());
        if (distance < bestDistance) {
            best = w;
            bestDistance = distance;
        }
    }
    return best;
}

// Swallows just three events: the left press that grabs a line, the left release that ends the
// drag, and a left double click on a line.
bool TCursorTool::eventFilter(QObject* watched, QEvent* event)
{
    TChart* chart = PanelOf(watched);
    switch (event->type()) {
    case QEvent::MouseMove: {
        if (!chart)
            break;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        m_pointerPanel = chart;
        m_pointer = pos;
        m_pointerInside = true;
        if (m_drag) {
            Set(*m_drag, chart->BottomAxis().Map().Invert(pos.x()));
        } else {
            const bool near = LineNear(*chart, pos).has_value();
            // The flag limits the calls to the moments when the pointer reaches or leaves a line.
            if (near && !m_shapeSet) {
                chart->setCursor(Qt::SizeHorCursor);
                m_shapeSet = true;
            } else if (!near && m_shapeSet) {
                chart->unsetCursor();
                m_shapeSet = false;
            }
        }
        emit ViewChanged();
        break;  // the chart still sees the move: the read-out follows the pointer meanwhile
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!chart || mouse->button() != Qt::LeftButton || m_drag)
            break;
        if (const auto which = LineNear(*chart, mouse->position().toPoint())) {
            m_drag = which;
            m_last = *which;
            return true;  // a press on a line starts no zoom
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The chart is not asked for here: a panel may leave the set during a drag, and the drag
        // must still end.
        if (m_drag && mouse->button() == Qt::LeftButton) {
            m_drag.reset();
            emit Changed();
            return true;
        }
        emit ViewChanged();  // a zoom or pan may have ended
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (chart && mouse->button() == Qt::LeftButton && LineNear(*chart, mouse->position().toPoint()))
            return true;  // a double click on a line keeps the zoom
        emit ViewChanged();
        break;
    }
    case QEvent::Wheel:
        emit ViewChanged();
        break;
    case QEvent::Leave:
        if (chart) {
            // The panel itself stays remembered, as PointerPanel also answers for the one the
            // pointer was over last.
            m_pointerInside = false;
            if (m_shapeSet) {
                chart->unsetCursor();
                m_shapeSet = false;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
