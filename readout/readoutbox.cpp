#include "readout/readoutbox.h"

#include <QWidget>

#include <algorithm>

TReadoutBox::TReadoutBox(QWidget& box, QObject* owner)
    : QObject(owner), m_box(&box), m_visible(!box.isHidden())
{
    // The box sits just beside the pointer; a fast move can put the pointer on it for a moment,
    // and it must not take the panel's mouse events (and with them the read-out) away.
    box.setAttribute(Qt::WA_TransparentForMouseEvents);
}

TReadoutBox::~TReadoutBox()
{
    disconnect(m_parentGone);
}

QWidget* TReadoutBox::Parent() const
{
    return m_box ? m_box->parentWidget() : nullptr;
}

void TReadoutBox::SetParent(QWidget* parent)
{
    if (!m_box || parent == Parent())
        return;
    disconnect(m_parentGone);
    if (parent) {
        m_box->setParent(parent);  // hides the box; Apply shows it again when it is visible
        static_cast<void>(m_held.release());  // the new parent owns it now
        // Destroying a widget emits destroyed() before its children go: take the box back then.
        m_parentGone = connect(parent, &QObject::destroyed, this, [this] { SetParent(nullptr); });
    } else {
        m_box->hide();
        m_box->setParent(nullptr);
        m_held.reset(m_box.data());
    }
    Apply();
}

void TReadoutBox::SetVisible(bool visible)
{
    m_visible = visible;
    Apply();
}

void TReadoutBox::MoveTo(double x, double y)
{
    if (!m_box)
        return;
    // Whole pixels, truncated toward zero; the clamp keeps the conversion defined.
    const auto pixel = [](double v) {
        constexpr double limit = 1 << 24;
        return v == v ? static_cast<int>(std::clamp(v, -limit, limit)) : 0;
    };
    m_box->move(pixel(x), pixel(y));
}

void TReadoutBox::Apply()
{
    if (!m_box)
        return;
    const bool drawn = m_visible && Parent();
    if (drawn) {
        m_box->show();
        m_box->raise();  // above the panel's buttons
    } else {
        m_box->hide();
    }
}
