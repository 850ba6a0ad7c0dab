/*
 * Prints the window's state on standard output for a script, by polling it from a timer. Each pass
 * walks the menus, panels, buttons, load overlay and signal browser, and prints what differs from
 * the value remembered under the same name. Rectangles not reported in a pass are forgotten at its
 * end, so something that reappears is printed again. The slowed read is switched on separately and
 * works without the probe.
 */
#include "app/e2eprobe.h"

#include "app/plot.h"
#include "chart/chart.h"
#include "loading/loader.h"
#include "loading/loadoverlay.h"
#include "panels/speedbutton.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class TE2EProbe : public QObject {
public:
    // The form is the QObject parent and so deletes the probe, which in turn owns the timer.
    explicit TE2EProbe(TForm1& form) : QObject(&form), m_form(form)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Dump(); });
        // A state that comes and goes between two passes, 100 ms apart, is not printed.
        timer->start(100);
    }

private:
    // local is in the widget's own coordinates. A hidden widget returns before it is marked as
    // seen, which makes Dump forget its last rectangle.
    void Report(QString name, const QWidget* widget, QRect local)
    {
        // Blanks would split the name into several fields; "item:Open runs…" goes out as
        // "item:Open_runs…".
        name.replace(QChar(u' '), QChar(u'_'));
        if (!widget->isVisible())
            return;
        // Marked before the comparison: a widget that has not moved must still count as seen, or
        // its entry would be erased and the same line printed again later.
        m_seen.insert(name);
        const QRect global(widget->mapToGlobal(local.topLeft()), local.size());
        QRect& last = m_last[name];
        if (last == global)
            return;
        last = global;
        std::printf("geom %s %d %d %d %d\n", name.toUtf8().constData(), global.x(), global.y(),
                    global.width(), global.height());
        // Standard output to a pipe is buffered in blocks, so without the flush a waiting script
        // would get the line late.
        std::fflush(stdout);
    }

    // Prints "WHAT TEXT" when TEXT differs from what was last printed for WHAT.
    void Say(const QString& what, const QString& text)
    {
        QString& last = m_said[what];
        // A new entry is a null string, which compares equal to an empty text. The null test tells
        // "never printed" from "printed as empty".
        if (last == text && !last.isNull())
            return;
        // Stored as empty instead of null, otherwise a null text would be printed on every pass.
        last = text.isNull() ? QStringLiteral("") : text;
        std::printf("%s %s\n", what.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    }

    // One pass. m_seen is filled by Report along the way and used at the end to prune m_last, so
    // whatever reports rectangles has to run before that loop. A menu opened from the bar is met
    // twice, as it is also a top-level widget; the second report finds its rectangles unchanged.
    void Dump()
    {
        m_seen.clear();
        for (QAction* a : m_form.MainMenu1->actions()) {
            Report(QStringLiteral("menu:") + a->text(), m_form.MainMenu1, m_form.MainMenu1->actionGeometry(a));
            if (QMenu* menu = a->menu(); menu && menu->isVisible())
                for (QAction* item : menu->actions())
                    Report(QStringLiteral("item:") + item->text(), menu, menu->actionGeometry(item));
        }
        // The panels' right-click menu and any submenu open, by their items too.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<QMenu*>(top); popup && popup->isVisible())
                for (QAction* item : popup->actions())
                    if (!item->isSeparator())
                        Report(QStringLiteral("item:") + item->text(), popup, popup->actionGeometry(item));
        Report(QStringLiteral("client"), m_form.ClientArea, m_form.ClientArea->rect());
        // The panels' titles in grid order, and each panel's X and Y ranges, as they change.
        QStringList titles;
        // A panel without title lines gives an empty entry, so the places in the list still match
        // the grid.
        for (const TChart* chart : m_form.Charts)
            titles.append(chart->Title().Text.value(0));
        Say(QStringLiteral("panels"), titles.join(QStringLiteral(" | ")));
        for (qsizetype i = 0; i < m_form.Charts.size(); ++i) {
            const TChart& c = *m_form.Charts[i];
            QStringList values;
            // Seventeen significant digits tell any two doubles apart, so even the smallest change
            // of a range is printed.
            for (const double v : {c.BottomAxis().Minimum(), c.BottomAxis().Maximum(), c.LeftAxis().Minimum(),
                                   c.LeftAxis().Maximum()})
                values.append(QString::number(v, 'g', 17));
            Say(QStringLiteral("range chart%1").arg(i), values.join(QLatin1Char(' ')));
        }
        for (qsizetype i = 0; i < m_form.Charts.size(); ++i) {
            // Names follow the place in the list, not the panel: when one of three panels closes,
            // chart2 is forgotten and the others are printed again if their rectangles changed.
            Report(QStringLiteral("chart%1").arg(i), m_form.Charts[i], m_form.Charts[i]->rect());
        }
        for (qsizetype i = 0; i < m_form.CloseButtons.size(); ++i)
            Report(QStringLiteral("close%1").arg(i), m_form.CloseButtons[i], m_form.CloseButtons[i]->rect());
        for (qsizetype i = 0; i < m_form.ReverseButtons.size(); ++i)
            Report(QStringLiteral("reverse%1").arg(i), m_form.ReverseButtons[i], m_form.ReverseButtons[i]->rect());
        if (const TLoadOverlay* overlay = m_form.Loader().Overlay()) {
            Report(QStringLiteral("overlay"), overlay, overlay->rect());
            Report(QStringLiteral("overlay-cancel"), overlay->CancelButton(), overlay->CancelButton()->rect());
        }
        ReportSignals();
        // m_loading starts as false, so the first line printed is "loading 1".
        if (const bool loading = m_form.LoadRunning(); loading != m_loading) {
            m_loading = loading;
            std::printf("loading %d\n", loading ? 1 : 0);
            std::fflush(stdout);
        }
        // A name that has gone is forgotten, so its next appearance is printed even in the
        // same place.
        for (auto it = m_last.begin(); it != m_last.end();)
            it = m_seen.contains(it.key()) ? std::next(it) : m_last.erase(it);
    }

    // The signal browser's filter field, its top rows as "signal:LABEL" and its match count.
    void ReportSignals()
    {
        const auto* dock = m_form.findChild<QDockWidget*>(QStringLiteral("SignalsDock"));
        // Leaving here reports none of the browser's rectangles, so they are forgotten while the
        // dock is hidden.
        if (dock == nullptr || !dock->isVisible())
            return;
        if (const auto* edit = dock->findChild<QLineEdit*>(QStringLiteral("SignalsFilter")))
            Report(QStringLiteral("signals-filter"), edit, edit->rect());
        if (const auto* view = dock->findChild<QTreeView*>(QStringLiteral("SignalsTree")); view && view->model()) {
            Report(QStringLiteral("signals-tree"), view->viewport(), view->viewport()->rect());
            // At most 30 top rows are looked at, which bounds the work of a pass on a long list.
            for (int r = 0; r < std::min(view->model()->rowCount(), 30); ++r) {
                const QModelIndex index = view->model()->index(r, 0);
                const QRect rect = view->visualRect(index);
                // A row scrolled out of view cannot be clicked; one cut off at the edge counts as
                // long as its centre shows.
                if (rect.isValid() && view->viewport()->rect().contains(rect.center()))
                    Report(QStringLiteral("signal:") + index.data().toString(), view->viewport(), rect);
            }
        }
        if (const auto* count = dock->findChild<QLabel*>(QStringLiteral("SignalsCount")); count && count->text() != m_count) {
            m_count = count->text();
            std::printf("signals-count %s\n", m_count.toUtf8().constData());
            std::fflush(stdout);
        }
    }

    TForm1& m_form;
    QString m_count;
    QHash<QString, QRect> m_last;
    QHash<QString, QString> m_said;
    QSet<QString> m_seen;
    bool m_loading = false;
};

}  // namespace

void InstallE2EProbe(TForm1& form)
{
    if (qEnvironmentVariableIsSet("ZINTRA_E2E_LOG"))
        new TE2EProbe(form);
    // A slow read on demand, to see a load's progress on a small file: every progress report of
    // the loads that follow waits that many milliseconds, and the file is read in small chunks.
    bool ok = false;
    // ok is false when the variable is unset or no number, and the read options then stay
    // untouched.
    if (const int ms = qEnvironmentVariableIntValue("ZINTRA_E2E_SLOW_READ", &ok); ok && ms > 0) {
        form.ReadOptions.ChunkBytes = 1024;
        form.ReadOptions.Threads = 1;
        form.Loader().SetReadHook([ms](const TLoadControl& control) {
            // Waits in steps of one millisecond, so a cancelled load stops waiting almost at once
            // instead of after the full delay.
            for (int waited = 0; waited < ms && !control.Cancelled; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
}
