#include "loading/loader.h"

#include "loading/loadoverlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "tasks/taskpool.h"

namespace {

// Often enough for a bar that moves smoothly, rarely enough to cost nothing.
constexpr int kProgressIntervalMs = 50;

}  // namespace

TReadOptions TLoadControl::Options(TReadOptions base)
{
    base.Cancel = &Cancelled;
    base.Progress = [this](qint64 done, qint64 total) {
        Total.store(total, std::memory_order_relaxed);
        Done.store(done, std::memory_order_relaxed);
        if (m_hook)
            m_hook(*this);
    };
    return base;
}

// One load: its job, what it shares with that job, and its window-side steps.
struct TLoader::TTask {
    QString FileName;
    TLoadControl Control;
    TWork Work;
    TFinished Finished;
    std::function<void()> OnCancel;
    std::exception_ptr Failure;  // what the work threw, written by the job before it reports
    Tasks::TTask Job;

    ~TTask() { Job.Wait(); }
};

TLoader::TLoader(QWidget& window, QWidget& clientArea) : QObject(&window), m_window(window), m_clientArea(clientArea)
{
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &TLoader::ShowOverlay);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &TLoader::UpdateOverlay);
    // Esc reaches the window's shortcuts (the cursors' Esc among them) only when no load runs:
    // the application's filter sees the key before any shortcut does.
    qApp->installEventFilter(this);
}

TLoader::~TLoader()
{
    if (m_current) {
        m_current->Control.Cancelled = true;
        m_retired.push_back(std::exchange(m_current, nullptr));
    }
    JoinRetired();
}

void TLoader::Start(const QString& fileName, TWork work, TFinished finished, std::function<void()> onCancel)
{
    Cancel();
    auto task = std::make_shared<TTask>();
    task->FileName = fileName;
    task->Work = std::move(work);
    task->Finished = std::move(finished);
    task->OnCancel = std::move(onCancel);
    task->Control.m_hook = m_hook;
    m_current = task;
    // The job holds the task only through a raw pointer: the window's side owns it and waits for
    // the job before letting it go, and the report is queued to this object, so it is dropped
    // with it.
    TTask* raw = task.get();
    task->Job = Tasks::Start([this, raw, weak = std::weak_ptr<TTask>(task)] {
        try {
            raw->Work(raw->Control);
        } catch (...) {
            raw->Failure = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, weak] {
            if (auto done = weak.lock())
                Finish(done);
        }, Qt::QueuedConnection);
    });
    m_showTimer->start(static_cast<int>(m_showDelay.count()));
    emit Started();
}

void TLoader::Cancel()
{
    if (!m_current)
        return;
    std::shared_ptr<TTask> task = std::exchange(m_current, nullptr);
    task->Control.Cancelled = true;
    m_retired.push_back(task);
    HideOverlay();
    if (task->OnCancel)
        task->OnCancel();
    emit Cancelled();
    emit Idle();
}

void TLoader::Finish(const std::shared_ptr<TTask>& task)
{
    task->Job.Wait();  // it has only its return left
    if (task != m_current) {
        // A cancelled load: nothing of it reaches the window.
        std::erase(m_retired, task);
        return;
    }
    m_current = nullptr;
    HideOverlay();
    // The step may start another load (F5's computed vectors, a start-up error's exit).
    if (task->Finished)
        task->Finished(task->Failure);
    emit Idle();
}

void TLoader::JoinRetired()
{
    for (const std::shared_ptr<TTask>& task : m_retired)
        task->Job.Wait();
    m_retired.clear();
}

TLoadOverlay* TLoader::Overlay() const
{
    return m_overlay;
}

void TLoader::ShowOverlay()
{
    if (!m_current)
        return;
    if (!m_overlay) {
        m_overlay = new TLoadOverlay(m_clientArea);
        connect(m_overlay, &TLoadOverlay::CancelClicked, this, &TLoader::Cancel);
    }
    m_overlay->SetFileName(m_current->FileName);
    UpdateOverlay();
    m_overlay->raise();
    m_overlay->show();
    m_progressTimer->start();
}

void TLoader::UpdateOverlay()
{
    if (m_current && m_overlay)
        m_overlay->SetProgress(m_current->Control.Done.load(std::memory_order_relaxed),
                               m_current->Control.Total.load(std::memory_order_relaxed));
}

void TLoader::HideOverlay()
{
    m_showTimer->stop();
    m_progressTimer->stop();
    if (m_overlay)
        m_overlay->hide();
}

bool TLoader::IsOurKey(QObject* watched) const
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == &m_window;
}

bool TLoader::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_current || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !IsOurKey(watched))
        return QObject::eventFilter(watched, event);
    // Taking the override keeps Esc from the window's shortcuts; the key press that follows
    // cancels the load.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        Cancel();
    return true;
}
