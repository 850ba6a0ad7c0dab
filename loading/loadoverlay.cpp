/*
 * Draws a small progress panel centred over a client-area widget and reports clicks on its button
 * as a signal. The setters refresh the child labels and store the bar's fraction, from which the
 * frame and bar are painted by hand. All geometry comes from Place, which runs at construction, on
 * a new file name and, through an event filter, when the client area resizes. The owner decides
 * when the panel is shown, raised or hidden.
 */
#include "loading/loadoverlay.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kWidth = 440;     // at most; narrower in a narrow window
constexpr int kHeight = 72;
constexpr int kPadding = 10;
constexpr int kBarTop = 32;
constexpr int kBarHeight = 4;   // thin: the panels behind stay the thing to look at

}  // namespace

TLoadOverlay::TLoadOverlay(QWidget& clientArea) : QWidget(&clientArea), m_clientArea(clientArea)
{
    setObjectName(QStringLiteral("LoadOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);  // a click on it never reaches the panel behind
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("LoadOverlayName"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("LoadOverlayProgress"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("LoadOverlayCancel"));
    m_cancel->setFocusPolicy(Qt::NoFocus);  // the keyboard stays where it was (Esc, the panels)
    connect(m_cancel, &QPushButton::clicked, this, &TLoadOverlay::CancelClicked);
    m_clientArea.installEventFilter(this);
    // Both calls set text or geometry on the labels and the button, so these must exist by now.
    SetProgress(0, -1);
    Place();
}

void TLoadOverlay::SetFileName(const QString& fileName)
{
    m_fileName = QFileInfo(fileName).fileName();
    // A path that ends in a slash has no file name part, so the whole string is shown instead.
    if (m_fileName.isEmpty())
        m_fileName = fileName;
    m_name->setToolTip(fileName);
    Place();
}

void TLoadOverlay::SetProgress(qint64 done, qint64 total)
{
    // A total of zero or less leaves the bar empty and avoids a division by zero; the clamp covers
    // a done beyond total. The percentage is cut, not rounded: 379 of 1000 shows 37 %.
    const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
    const QString text = total > 0 ? QStringLiteral("%1 % read \u00b7 Esc cancels").arg(static_cast<int>(fraction * 100.0))
                                   : QStringLiteral("Reading \u00b7 Esc cancels");
    if (text != m_progress->text())
        m_progress->setText(text);
    if (fraction != m_fraction) {
        m_fraction = fraction;
        update(QRect(kPadding, kBarTop, width() - 2 * kPadding, kBarHeight));
    }
}

QString TLoadOverlay::FileNameText() const
{
    return m_fileName;
}

QString TLoadOverlay::ProgressText() const
{
    return m_progress->text();
}

bool TLoadOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_clientArea && event->type() == QEvent::Resize)
        Place();
    return QWidget::eventFilter(watched, event);
}

void TLoadOverlay::Place()
{
    // The lower limit wins over the margin: a client area 300 wide gives 284, but one 100 wide
    // gives 160 and x = -30, so the panel is cut off on both sides.
    const int w = std::max(160, std::min(kWidth, m_clientArea.width() - 16));
    const int x = (m_clientArea.width() - w) / 2;
    const int y = std::max(0, (m_clientArea.height() - kHeight) / 2);
    setGeometry(x, y, w, kHeight);
    const int buttonWidth = std::max(72, m_cancel->sizeHint().width());
    const int inner = w - 2 * kPadding;
    m_name->setGeometry(kPadding, 8, inner, 20);
    // Elided from the stored name, not from the label's text, so a wider panel brings back what a
    // narrow one cut.
    m_name->setText(m_name->fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, inner));
    m_progress->setGeometry(kPadding, kBarTop + kBarHeight + 8, inner - buttonWidth - 8, 22);
    m_cancel->setGeometry(w - kPadding - buttonWidth, kBarTop + kBarHeight + 6, buttonWidth, 26);
}

void TLoadOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x2F, 0x4F, 0x4F));
    painter.setBrush(QColor(255, 255, 255, 250));  // the panels behind may not show through the text
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect track(kPadding, kBarTop, width() - 2 * kPadding, kBarHeight);
    painter.fillRect(track, QColor(0xD6, 0xD3, 0xF6));
    QRect filled = track;
    filled.setWidth(static_cast<int>(track.width() * m_fraction));
    painter.fillRect(filled, QColor(0x93, 0x70, 0xDB));
}
