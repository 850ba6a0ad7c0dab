#include "panels/speedbutton.h"

#include <QMouseEvent>

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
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
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    QToolButton::mouseReleaseEvent(event);
    // Released elsewhere after a press here is not a release over the button.
    if (!rect().contains(event->position().toPoint()))
        return;
    // A handler may schedule this button's deletion (deleteLater), never delete it outright.
    emit OnMouseUp(this, event->button(), event->modifiers(), event->position().x(),
                   event->position().y());
}
