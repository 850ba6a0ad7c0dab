#include "app/notebar.h"

#include "app/plot.h"
#include "chart/chart.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kLogSource = QStringLiteral("log");

}  // namespace

TNoteBar::TNoteBar(TForm1& form) : QToolBar(&form), m_form(form)
{
    setObjectName(QStringLiteral("NoteBar"));
    setWindowTitle(QStringLiteral("Notes"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);  // not one of the window's bars to switch on and off
    setStyleSheet(QStringLiteral("TNoteBar { background: #FFF8DC; border-top: 1px solid #B8860B; }"
                                 "QLabel { color: black; }"));

    m_box = new QWidget(this);
    auto* layout = new QHBoxLayout(m_box);
    layout->setContentsMargins(4, 2, 2, 2);
    m_label = new QLabel(m_box);
    m_label->setObjectName(QStringLiteral("LabelNote"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setToolTip(QStringLiteral("Click to close"));
    m_close = new QToolButton(m_box);
    m_close->setObjectName(QStringLiteral("ButtonNoteClose"));
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setToolTip(QStringLiteral("Close the note"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, &TNoteBar::Dismiss);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    addWidget(m_box);

    form.addToolBar(Qt::BottomToolBarArea, this);
    hide();

    // Each panel's logarithmic-axis note comes here instead of into its plot; a panel repaints
    // after anything that can change it.
    m_area = form.ClientArea;
    m_area->installEventFilter(this);
}

void TNoteBar::SetNote(const QString& source, const QString& text)
{
    auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const auto& n) { return n.first == source; });
    if (it != m_notes.end() && it->second == text)
        return;
    if (text.isEmpty()) {
        if (it != m_notes.end())
            m_notes.erase(it);
    } else if (it != m_notes.end()) {
        it->second = text;
    } else {
        m_notes.append({source, text});
    }
    Refresh();
}

QString TNoteBar::Note(const QString& source) const
{
    for (const auto& note : m_notes)
        if (note.first == source)
            return note.second;
    return {};
}

QString TNoteBar::Text() const
{
    return m_label->text();
}

void TNoteBar::Dismiss()
{
    m_dismissed = m_notes;
    Refresh();
}

void TNoteBar::Refresh()
{
    QStringList shown;
    for (const auto& note : std::as_const(m_notes))
        if (!m_dismissed.contains(note))
            shown << note.second;
    m_label->setText(shown.join(QStringLiteral("\n")));
    if (shown.isEmpty()) {
        hide();
        return;
    }
    FitHeight(isVisible() ? width() : m_form.width());
    show();
}

void TNoteBar::FitHeight(int width)
{
    // A toolbar sizes its widgets by their hints, which know nothing of wrapping: the height
    // the text takes at the bar's width is set here whenever the width changes.
    const QMargins margins = contentsMargins();
    const int inner = std::max(80, width - margins.left() - margins.right() - 2 * layout()->contentsMargins().left());
    const int height = m_box->layout()->hasHeightForWidth() ? m_box->layout()->heightForWidth(inner)
                                                             : m_box->sizeHint().height();
    if (m_box->height() != height || m_box->minimumHeight() != height)
        m_box->setFixedHeight(height);
}

void TNoteBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Dismiss();
}

void TNoteBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        FitHeight(event->size().width());
}

bool TNoteBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only pointers are compared here: the filter also sees events while the window is being
    // destroyed, when the window must not be read.
    // A child is not yet a panel when it is added (its constructor is still running): every
    // child is watched, and told on its first paint, before it draws, that its note goes here.
    if (watched == m_area) {
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        else if (event->type() == QEvent::ChildRemoved)
            ScheduleLogNotes();
    } else if (event->type() == QEvent::Paint || event->type() == QEvent::Hide) {
        if (auto* chart = qobject_cast<TChart*>(watched)) {
            chart->SetLogNoteDrawn(false);
            ScheduleLogNotes();
        }
    }
    return false;
}

void TNoteBar::ScheduleLogNotes()
{
    if (m_logNotesPending)
        return;
    m_logNotesPending = true;
    QTimer::singleShot(0, this, &TNoteBar::TakeLogNotes);
}

void TNoteBar::TakeLogNotes()
{
    m_logNotesPending = false;
    QStringList lines;
    for (const TChart* chart : std::as_const(m_form.Charts)) {
        if (!chart || chart->isHidden())
            continue;
        const QString note = chart->LogNote();
        if (note.isEmpty())
            continue;
        const QString title = chart->Title().Text.value(0);
        lines << (title.isEmpty() ? note : title + QStringLiteral(": ") + note);
    }
    SetNote(kLogSource, lines.join(QStringLiteral("\n")));
}
