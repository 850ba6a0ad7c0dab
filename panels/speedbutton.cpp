#include "panels/speedbutton.h"

#include <QMouseEvent>
#include <QPainter>

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    resize(DefaultWidth, DefaultHeight);
    SetFontColor(m_fontColor);
}

QColor TSpeedButton::FontColor() const
{
    return m_fontColor;
}

void TSpeedButton::SetFontColor(QColor colour)
{
    m_fontColor = colour;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    update();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    QToolButton::mouseReleaseEvent(event);
    // Released elsewhere after a press here is not a release over the button.
    if (!rect().contains(event->position().toPoint()))
        return;
    // A handler may schedule this button's deletion (deleteLater), never delete it outright:
    // the toolkit still holds it until this event has been dispatched.
    emit OnMouseUp(this, event->button(), event->modifiers(), event->position().x(),
                   event->position().y());
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    // Flat: no face at rest, a light veil under the pointer and a darker one while pressed.
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 64));
    else if (underMouse())
        painter.fillRect(rect(), QColor(128, 128, 128, 48));
    painter.setFont(font());
    painter.setPen(m_fontColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
