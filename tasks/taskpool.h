#pragma once
// The process's one pool of worker threads: every parallel job of the program runs on it.
//
// - Started on first use with one thread per core but the caller's (at least one), and never
//   stopped: a job still running at exit finds its pool there. The environment variable
//   kThreadsVariable, when it holds a count N from 1 to 1024, stands for the cores: N - 1
//   workers (none for 1), for a process started as one of several sharing the machine.
// - The calling thread takes part in its own job, so a job never waits for a thread that
//   something else holds: nested calls and a machine of one core cannot deadlock.
// - Two priorities. An idle worker takes a paint's job before any background one, and a worker
//   helping with a background job leaves it between two items as soon as a paint's job waits.
// - Idle workers block (an atomic wait on the count of posted jobs). After a paint's job they
//   stay awake for a couple of milliseconds, yielding their core, because the paints of a grid or of a drag
//   follow one another closely and waking a sleeping thread costs the waker tens of µs.
// - If a worker thread cannot be made, the pool runs with those it has; with none at all,
//   every job runs on its caller (Start included). That is the one failure policy.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace Tasks {

inline constexpr const char* kThreadsVariable = "ZINTRA_THREADS";

enum class TPriority {
    Paint,       // the window waits for it
    Background,  // builds, loads, exports: nobody is held up item by item
};

// A flag that whoever may stop a job sets, and the job reads between its items.
class TCancel {
public:
    void Cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    void Reset() noexcept { m_cancelled.store(false, std::memory_order_relaxed); }
    bool Cancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }
    const std::atomic<bool>* Flag() const noexcept { return &m_cancelled; }

private:
    std::atomic<bool> m_cancelled{false};
};

// What a job looks at to know it is cancelled: a TCancel, a plain flag of its owner, or none.
class TCancelToken {
public:
    TCancelToken() = default;
    TCancelToken(const TCancel& cancel) : m_flag(cancel.Flag()) {}  // NOLINT: a token of it
    TCancelToken(const TCancel* cancel) : m_flag(cancel ? cancel->Flag() : nullptr) {}  // NOLINT
    TCancelToken(const std::atomic<bool>* flag) : m_flag(flag) {}  // NOLINT
    bool Cancelled() const noexcept { return m_flag && m_flag->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* m_flag{nullptr};
};

// The pool's threads (0 when none could be made).
int Workers();

// The threads one job can use at most: the workers and the caller.
int Concurrency();

// Runs work(0) .. work(count - 1) on the calling thread and the pool, each once, and returns
// when every item started has ended. Items are taken one at a time, so a slow one holds up no
// other. Once the token is cancelled, or an item has thrown, no further item starts; the first
// exception thrown is then rethrown here. Returns false if items were left out for a cancel.
bool ParallelFor(int count, const std::function<void(int)>& work, TCancelToken cancel = {},
                 TPriority priority = TPriority::Background);

// The primitive under ParallelFor, for jobs that share their items out themselves: runs
// work(true) on the calling thread and work(false) on up to `helpers` workers that are free
// or become free while the caller's call runs, and returns when all of them have returned. A
// worker's call returns false when it leaves with work left (a paint waits), so another
// worker may come in its place. The first exception of any call is rethrown here.
void RunShared(int helpers, const std::function<bool(bool caller)>& work, TPriority priority);

// True while a paint's job waits for workers: a background helper's cue to leave its job.
bool PaintWaiting() noexcept;

// A job of its own on one worker (see Start), waited for by its handle.
class TTask {
public:
    TTask() = default;
    // Returns once the job has ended; rethrows what it threw. A default handle returns at once.
    void Wait() const;
    bool Done() const;
    // Waits up to timeout for the job to end (never runs it here); true if it has.
    bool WaitFor(std::chrono::milliseconds timeout) const;
    explicit operator bool() const { return m_state != nullptr; }

    struct TState;

private:
    friend TTask Start(std::function<void()> job, TPriority priority);
    std::shared_ptr<TState> m_state;
};

// Runs job on a worker, at the given priority, and returns at once. For the long builds that
// used to keep a thread of their own: they run on the pool now, and their own ParallelFor
// calls share it with every other job. With no worker at all it runs here before returning.
TTask Start(std::function<void()> job, TPriority priority = TPriority::Background);

}  // namespace Tasks
