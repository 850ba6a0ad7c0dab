#pragma once
// Loads off the window's thread. A load is a piece of work (reading a file into a table) run as a
// job of the task pool, and a step run on the window's thread once the work has finished (building
// the panels from the finished read). One load runs at a time: starting another cancels the one
// that runs. A cancelled load never reaches the window's thread, so the window stays exactly as
// it was before it began. A load that takes longer than ShowDelay shows its progress over the
// client area (loading/loadoverlay.h); Esc (while the load runs) and the overlay's Cancel button
// cancel it.
//
// Each load is a job on the task pool, whose reader shares its chunks over the pool's other
// workers; its owner waits for it (when its result arrives, or when the window goes), so no
// work outlives the window.

#include "data/readtable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWidget;
class TLoadOverlay;

// What the work of a load shares with the window's thread: the cancel request and the progress.
class TLoadControl {
public:
    std::atomic<bool> Cancelled{false};
    std::atomic<qint64> Done{0};
    std::atomic<qint64> Total{-1};  // -1 until the reader knows the size

    // base, with its Cancel and Progress reporting here (and calling the test hook, if any).
    TReadOptions Options(TReadOptions base);

private:
    friend class TLoader;
    std::function<void(const TLoadControl&)> m_hook;
};

class TLoader : public QObject {
    Q_OBJECT
public:
    // Work runs as the load's job, off the window's thread. Finished runs on the window's thread
    // once the work has ended, with what the work threw (null when nothing); never after a cancel.
    using TWork = std::function<void(TLoadControl&)>;
    using TFinished = std::function<void(std::exception_ptr)>;

    // window: whose keys cancel (Esc); clientArea: where the progress shows.
    TLoader(QWidget& window, QWidget& clientArea);
    ~TLoader() override;  // cancels what runs and waits for it

    // Starts a load of fileName (the name the overlay shows); a load that runs is cancelled
    // first. onCancel, when set, runs on the window's thread when this load is cancelled.
    void Start(const QString& fileName, TWork work, TFinished finished, std::function<void()> onCancel = {});
    // Cancels the load that runs (nothing when none does). Returns at once: the window is back
    // as it was, the load's job stops at its next check (a few milliseconds).
    void Cancel();
    bool Busy() const { return m_current != nullptr; }

    // How long a load runs before its progress shows.
    void SetShowDelay(std::chrono::milliseconds delay) { m_showDelay = delay; }
    // Called on the reading thread at every progress report of its reader: tests make a read
    // slow, deterministically, by holding it there (until Cancelled, for example).
    void SetReadHook(std::function<void(const TLoadControl&)> hook) { m_hook = std::move(hook); }
    // Waits for the jobs of cancelled loads to end (the window's destructor, benchmarks).
    void JoinRetired();

    TLoadOverlay* Overlay() const;  // null until a load first shows it

signals:
    void Started();
    void Idle();       // the load ended: finished (after its step) or cancelled
    void Cancelled();  // the load was cancelled

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TTask;
    void Finish(const std::shared_ptr<TTask>& task);
    void ShowOverlay();
    void UpdateOverlay();
    void HideOverlay();
    bool IsOurKey(QObject* watched) const;

    QWidget& m_window;
    QWidget& m_clientArea;
    QPointer<TLoadOverlay> m_overlay;
    QTimer* m_showTimer{};
    QTimer* m_progressTimer{};
    std::chrono::milliseconds m_showDelay{200};
    std::function<void(const TLoadControl&)> m_hook;
    std::shared_ptr<TTask> m_current;
    std::vector<std::shared_ptr<TTask>> m_retired;  // cancelled, their jobs not yet waited for
};
