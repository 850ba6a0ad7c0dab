// TChart's painting entry points, pointer tracking and mouse gestures.
#include "chart/chart.h"

#include "chart/chartimpl.h"
#include "chart/chartpainter.h"
#include "chart/fastlineseries.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// A drag shorter than this is a click, not a gesture.
constexpr int DragThreshold = 4;
// Each wheel notch scales the shown span by this factor.
constexpr double WheelFactor = 0.8;

// The new range after scaling [minimum, maximum] by factor around value `at`; in half values
// so a span near the double limit cannot overflow on the way.
bool ScaleRange(double minimum, double maximum, double at, double factor, double& newMinimum, double& newMaximum)
{
    newMinimum = (at * 0.5 - (at * 0.5 - minimum * 0.5) * factor) * 2.0;
    newMaximum = (at * 0.5 + (maximum * 0.5 - at * 0.5) * factor) * 2.0;
    if (!(std::isfinite(newMinimum) && std::isfinite(newMaximum) && newMinimum < newMaximum))
        return false;
    // Deeper than the doubles can resolve, ticks and pixels would collapse: stop there.
    const double magnitude = std::max(std::fabs(newMinimum), std::fabs(newMaximum));
    return (newMaximum * 0.5 - newMinimum * 0.5) * 2.0 > magnitude * 1e-13;
}

// A log axis cannot be zoomed as deep as a linear one: the pixels come from log10 of the values,
// whose rounding would show at a billionth of a decade over a plot.
constexpr double MinimumLogRatio = 1.0 + 2.4e-9;

bool LogRangeResolvable(double minimum, double maximum)
{
    return minimum > 0.0 && maximum / minimum >= MinimumLogRatio && std::isfinite(maximum);
}

// ScaleRange on an axis' own coordinate: log10 of the values on a logarithmic axis, so a
// wheel notch scales the decades shown, around the value under the pointer.
bool ScaleAxisRange(const TScaleMap& map, double atPixel, double factor, double& newMinimum, double& newMaximum)
{
    if (!map.Logarithmic())
        return ScaleRange(map.S1(), map.S2(), map.Invert(atPixel), factor, newMinimum, newMaximum);
    const TScaleMap linear = map.Linear();
    double low = 0, high = 0;
    if (!ScaleRange(linear.S1(), linear.S2(), linear.Invert(atPixel), factor, low, high))
        return false;
    newMinimum = map.Backward(low);
    newMaximum = map.Backward(high);
    return LogRangeResolvable(newMinimum, newMaximum);
}

// The range of a pan from pixel `from` to pixel `to`, computed from the map at the pan's start;
// in decades on a logarithmic axis.
bool PannedRange(const TScaleMap& map, int from, int to, double& newMinimum, double& newMaximum)
{
    if (map.Logarithmic()) {
        const TScaleMap linear = map.Linear();
        const double d = linear.Invert(from) - linear.Invert(to);
        newMinimum = map.Backward(linear.S1() + d);
        newMaximum = map.Backward(linear.S2() + d);
        return newMinimum > 0.0 && std::isfinite(newMaximum) && newMinimum < newMaximum;
    }
    const double d = map.Invert(from) * 0.5 - map.Invert(to) * 0.5;
    newMinimum = map.S1() + d * 2.0;
    newMaximum = map.S2() + d * 2.0;
    return std::isfinite(newMinimum) && std::isfinite(newMaximum) && newMinimum < newMaximum;
}

}  // namespace

void TChart::Draw(QPainter& painter, const QRect& rect)
{
    TChartPainter(*this, painter, rect, m_impl->Offscreen, &m_impl->Screen).Paint();
}

void TChart::LayOut(QPainter& painter, const QRect& rect)
{
    TChartPainter(*this, painter, rect, m_impl->Offscreen, &m_impl->Screen).Paint(false);
}

void TChart::paintEvent(QPaintEvent*)
{
    m_impl->UpdatePending = false;
    QPainter painter(this);
    QImage& backdrop = m_impl->BandBackdrop;
    const bool band = m_impl->Drag == Impl::TDrag::Zoom;
    if (band && !backdrop.isNull() && backdrop.deviceIndependentSize().toSize() == size()) {
        painter.drawImage(QPoint(0, 0), backdrop);
    } else {
        DrawScreen(painter);
        RecheckPointerAfterPaint();
    }
    if (band) {
        const QRect band = QRect(m_impl->DragStart, m_impl->DragNow).normalized();
        QPen pen(m_impl->Background.lightness() < 128 ? Qt::white : Qt::black, 1, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
    }
}

void TChart::DrawScreen(QPainter& painter)
{
    ++m_impl->PaintSerial;
    TChartPainter(*this, painter, rect(), m_impl->Screen, nullptr).Paint();
}

void TChart::ZoomRect(const QRect& pixels)
{
    const QRect r = pixels.normalized();
    const TScaleMap x = m_impl->Bottom.Map();
    const TScaleMap y = m_impl->Left.Map();
    const double xMinimum = x.Invert(r.left());
    const double xMaximum = x.Invert(r.right());
    const double yMinimum = y.Invert(r.bottom());
    const double yMaximum = y.Invert(r.top());
    double a = 0, b = 0;
    // Reuse ScaleRange's resolution check with factor 1.
    if (!ScaleRange(xMinimum, xMaximum, xMinimum, 1.0, a, b) || !ScaleRange(yMinimum, yMaximum, yMinimum, 1.0, a, b))
        return;
    if ((x.Logarithmic() && !LogRangeResolvable(xMinimum, xMaximum)) ||
        (y.Logarithmic() && !LogRangeResolvable(yMinimum, yMaximum)))
        return;
    m_impl->Bottom.SetMinMax(xMinimum, xMaximum);
    m_impl->Left.SetMinMax(yMinimum, yMaximum);
    if (m_impl->RightSeries > 0) {
        // The same pixel rows on the right axis: both keep their place against the plot.
        const TScaleMap right = m_impl->Right.Map();
        m_impl->Right.SetMinMax(right.Invert(r.bottom()), right.Invert(r.top()));
    }
    for (int k = 0; k < ExtraAxisCount(); ++k)
        if (ExtraAxisUsed(k)) {
            TChartAxis& axis = ExtraAxis(k);
            const TScaleMap map = axis.Map();
            axis.SetMinMax(map.Invert(r.bottom()), map.Invert(r.top()));
        }
}

void TChart::UndoZoom()
{
    for (TChartAxis* axis : {&m_impl->Left, &m_impl->Bottom, &m_impl->Right, &m_impl->Top})
        axis->SetAutomatic(true);
    for (int k = 0; k < ExtraAxisCount(); ++k)
        ExtraAxis(k).SetAutomatic(true);
}

bool TChart::Dragging() const
{
    return m_impl->Drag != Impl::TDrag::None;
}

void TChart::RecheckPointerAfterPaint()
{
    Impl& d = *m_impl;
    d.PaintedView = {d.Bottom.Minimum(), d.Bottom.Maximum(), d.Left.Minimum(), d.Left.Maximum(), d.PlotRect};
    if (!d.PointerIn || d.PaintedView == d.HitView || d.RecheckQueued)
        return;
    // After the paint, not inside it: the handlers move widgets over this one and repaint.
    d.RecheckQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_impl->RecheckQueued = false;
        if (!m_impl->PointerIn || m_impl->PaintedView == m_impl->HitView)
            return;
        emit OnViewChanged(this);
        UpdatePointer(m_impl->PointerModifiers);
    }, Qt::QueuedConnection);
}

void TChart::UpdatePointer(Qt::KeyboardModifiers modifiers)
{
    m_impl->HitView = m_impl->PaintedView;  // the hit-test answers come from the last paint
    const QPointF pos = m_impl->Cursor;
    const quint64 serial = m_impl->PaintSerial;
    // By index: a handler may attach or detach series while we go.
    for (size_t i = 0; i < m_impl->Series.Slots().size(); ++i) {
        TFastLineSeries* s = m_impl->Series.Slots()[i];
        if (!s)
            continue;
        const int index = s->ValueIndexAt(pos);
        s->m_hitSerial = serial;
        s->m_hitPos = pos;
        s->m_hitIndex = index;
        const bool on = index >= 0;
        if (on == s->m_pointerOn)
            continue;
        s->m_pointerOn = on;
        if (on)
            emit s->OnMouseEnter(s);
        else
            emit s->OnMouseLeave(s);
    }
    emit OnMouseMove(this, modifiers, pos.x(), pos.y());
}

void TChart::Pan(QPoint now)
{
    const QPoint start = m_impl->DragStart;
    // Always from the starting range, so a long drag never drifts.
    double minimum = 0, maximum = 0;
    if (PannedRange(m_impl->PanStartX, start.x(), now.x(), minimum, maximum))
        m_impl->Bottom.SetMinMax(minimum, maximum);
    if (PannedRange(m_impl->PanStartY, start.y(), now.y(), minimum, maximum))
        m_impl->Left.SetMinMax(minimum, maximum);
    if (m_impl->RightSeries > 0 && PannedRange(m_impl->PanStartRight, start.y(), now.y(), minimum, maximum))
        m_impl->Right.SetMinMax(minimum, maximum);
    for (int k = 0; k < static_cast<int>(m_impl->PanStartExtra.size()) && k < ExtraAxisCount(); ++k)
        if (ExtraAxisUsed(k) && PannedRange(m_impl->PanStartExtra[static_cast<size_t>(k)], start.y(), now.y(), minimum, maximum))
            ExtraAxis(k).SetMinMax(minimum, maximum);
}

void TChart::WheelZoom(QPointF at, double factor, bool zoomX, bool zoomY)
{
    double a = 0, b = 0;
    if (zoomX && ScaleAxisRange(m_impl->Bottom.Map(), at.x(), factor, a, b))
        m_impl->Bottom.SetMinMax(a, b);
    if (zoomY && ScaleAxisRange(m_impl->Left.Map(), at.y(), factor, a, b))
        m_impl->Left.SetMinMax(a, b);
    if (zoomY && m_impl->RightSeries > 0 && ScaleAxisRange(m_impl->Right.Map(), at.y(), factor, a, b))
        m_impl->Right.SetMinMax(a, b);
    for (int k = 0; zoomY && k < ExtraAxisCount(); ++k)
        if (ExtraAxisUsed(k) && ScaleAxisRange(ExtraAxis(k).Map(), at.y(), factor, a, b))
            ExtraAxis(k).SetMinMax(a, b);
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A press a child (a panel button) ignored arrives here; it starts no gesture.
    if (childAt(pos)) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_impl->Drag = Impl::TDrag::Zoom;
        const qreal ratio = devicePixelRatioF();
        m_impl->BandBackdrop = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_impl->BandBackdrop.setDevicePixelRatio(ratio);
        QPainter painter(&m_impl->BandBackdrop);
        Draw(painter, rect());
    } else if (event->button() == Qt::RightButton) {
        m_impl->Drag = Impl::TDrag::Pan;
        m_impl->PanStartX = m_impl->Bottom.Map();
        m_impl->PanStartY = m_impl->Left.Map();
        m_impl->PanStartRight = m_impl->Right.Map();
        m_impl->PanStartExtra.clear();
        for (const Impl::TExtraAxis& e : m_impl->Extra)
            m_impl->PanStartExtra.push_back(e.Axis->Map());
    } else {
        QWidget::mousePressEvent(event);
        return;
    }
    m_impl->DragStart = pos;
    m_impl->DragNow = pos;
    event->accept();
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    m_impl->Cursor = event->position();
    m_impl->PointerIn = true;
    m_impl->PointerModifiers = event->modifiers();
    if (m_impl->Drag == Impl::TDrag::Zoom) {
        m_impl->DragNow = event->position().toPoint();
        update();
    } else if (m_impl->Drag == Impl::TDrag::Pan) {
        Pan(event->position().toPoint());
        emit OnRangesChanged(this);
    }
    UpdatePointer(event->modifiers());
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_impl->Drag == Impl::TDrag::Zoom && event->button() == Qt::LeftButton) {
        m_impl->Drag = Impl::TDrag::None;
        const QPoint start = m_impl->DragStart;
        const int dx = pos.x() - start.x();
        const int dy = pos.y() - start.y();
        m_impl->BandBackdrop = QImage();
        if (dx >= DragThreshold && std::abs(dy) >= DragThreshold) {
            ZoomRect(QRect(start, pos).normalized());
            emit OnRangesChanged(this);
        } else if (dx <= -DragThreshold) {
            UndoZoom();
            emit OnRangesChanged(this);
        }
        update();
    } else if (m_impl->Drag == Impl::TDrag::Pan && event->button() == Qt::RightButton) {
        Pan(pos);
        m_impl->Drag = Impl::TDrag::None;
        const QPoint moved = pos - m_impl->DragStart;
        if (moved.manhattanLength() < DragThreshold)
            emit OnContextClick(this, pos);  // a right click that did not move
        else
            emit OnRangesChanged(this);
    } else {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

void TChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) {
        m_impl->Drag = Impl::TDrag::None;
        m_impl->BandBackdrop = QImage();
        UndoZoom();
        emit OnRangesChanged(this);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TChart::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Some platforms turn Shift+wheel into a horizontal wheel.
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (notches == 0 || childAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool onlyX = modifiers.testFlag(Qt::ControlModifier);
    const bool onlyY = modifiers.testFlag(Qt::ShiftModifier) && !onlyX;
    const double factor = std::pow(WheelFactor, notches / 120.0);
    WheelZoom(event->position(), factor, !onlyY, !onlyX);
    emit OnRangesChanged(this);
    event->accept();
}

void TChart::leaveEvent(QEvent* event)
{
    m_impl->PointerIn = false;
    for (size_t i = 0; i < m_impl->Series.Slots().size(); ++i) {
        TFastLineSeries* s = m_impl->Series.Slots()[i];
        if (s && s->m_pointerOn) {
            s->m_pointerOn = false;
            emit s->OnMouseLeave(s);
        }
    }
    emit OnMouseLeave(this);
    QWidget::leaveEvent(event);
}
