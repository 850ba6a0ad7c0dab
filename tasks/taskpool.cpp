#include "tasks/taskpool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace Tasks {

struct TTask::TState {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done{false};
    std::exception_ptr Error;
    std::function<void()> Job;
    std::weak_ptr<void> Posted;  // its place in the pool's queue while no worker has it

    void Run()
    {
        std::exception_ptr error;
        try {
            Job();
        } catch (...) {
            error = std::current_exception();
        }
        Job = nullptr;  // what it holds goes now, not with the last handle
        {
            std::lock_guard lock(Mutex);
            Done = true;
            Error = error;
        }
        Ended.notify_all();
    }
};

namespace {

// One posted job: up to Tickets workers may join it, each calling Work once. A worker joins
// (Active + 1) before it takes a ticket, and the caller closes the tickets (-1) before it looks
// at Active, all sequentially consistent: so either the caller sees the worker and waits for
// it, or the worker sees the tickets gone and never touches Work. A job with no ticket left
// may still sit in its queue until a worker looking for work drops it.
struct TJob {
    const std::function<bool(bool)>* Work{nullptr};
    std::shared_ptr<TTask::TState> Task;  // a job of Start's
    TPriority Priority{TPriority::Background};
    bool InSlot{false};  // a paint's shared job, posted in the paint's slot
    std::atomic<int> Tickets{0};
    std::atomic<int> Active{0};
    std::mutex ErrorMutex;
    std::exception_ptr Error;

    // A worker that leaves with work left gives its ticket back, unless the job is closed.
    // True if the job had none left, so that it must go back in line.
    bool ReturnTicket()
    {
        int n = Tickets.load();
        while (n >= 0 && !Tickets.compare_exchange_weak(n, n + 1)) {
        }
        return n == 0;
    }
    void Leave()
    {
        if (Active.fetch_sub(1) == 1)
            Active.notify_all();
    }
    void WaitForHelpers() const
    {
        for (int n = Active.load(); n > 0; n = Active.load())
            Active.wait(n);
    }
};

// The pool's threads. A paint's job goes into one slot, which the workers look at first, and
// which they read without the background queue's mutex: a paint of a grid or of a drag posts
// many small jobs in a row, and the awake workers must find each of them at once. A newer
// paint's job takes the slot from an older one; that one's caller does what is left of it.
// Every post counts in m_epoch, on which idle workers sleep.
class TPool {
public:
    static TPool& Instance()
    {
        // Never destroyed: a job still running while the program's statics go keeps its pool.
        static TPool* pool = new TPool;
        return *pool;
    }

    int Count() const { return m_count; }

    bool PaintWaiting() const noexcept { return m_paintOpen.load(std::memory_order_relaxed) > 0; }

    void Post(const std::shared_ptr<TJob>& job)
    {
        job->InSlot = job->Priority == TPriority::Paint && !job->Task;
        if (job->InSlot) {
            m_paintOpen.fetch_add(1);
            std::lock_guard lock(m_paintMutex);
            m_paint = job;
            m_paintEpoch.fetch_add(1);
        } else {
            // A job of Start's at the paint's priority goes ahead of the background ones.
            std::lock_guard lock(m_mutex);
            if (job->Priority == TPriority::Paint)
                m_background.push_front(job);
            else
                m_background.push_back(job);
            m_backgroundQueued.store(m_background.size());
        }
        m_epoch.fetch_add(1);
        m_epoch.notify_all();
    }

    // The caller's end of a job: no worker joins from now on.
    void Close(TJob& job)
    {
        if (job.Tickets.exchange(-1) > 0 && job.InSlot)
            m_paintOpen.fetch_sub(1);
    }

private:
    TPool()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        unsigned wanted = std::max(1u, cores - 1);
        // A process that is one of several sharing the cores is given its share.
        if (const char* share = std::getenv(kThreadsVariable)) {
            const long n = std::strtol(share, nullptr, 10);
            if (n >= 1 && n <= 1024)
                wanted = static_cast<unsigned>(n - 1);
        }
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                // Detached: the pool lives as long as the process and is never destroyed, so no
                // exit (the batch command ends with _Exit) waits for a worker that is in a job.
                std::thread(&TPool::Loop, this).detach();
            } catch (const std::system_error&) {
                break;  // the pool runs with the threads it has
            }
            ++m_count;
        }
    }

    // Joins job and takes a ticket of it, or leaves it again if none is left.
    bool Join(TJob& job)
    {
        job.Active.fetch_add(1);
        int n = job.Tickets.load();
        while (n > 0 && !job.Tickets.compare_exchange_weak(n, n - 1)) {
        }
        if (n == 1 && job.InSlot)
            m_paintOpen.fetch_sub(1);
        if (n > 0)
            return true;
        job.Leave();
        return false;
    }

    std::shared_ptr<TJob> TakePaint()
    {
        std::shared_ptr<TJob> job;
        {
            std::lock_guard lock(m_paintMutex);
            job = m_paint;
        }
        return job && Join(*job) ? job : nullptr;
    }

    // The first background job with a ticket left; jobs found without one leave the queue.
    std::shared_ptr<TJob> TakeBackground()
    {
        std::lock_guard lock(m_mutex);
        while (!m_background.empty()) {
            std::shared_ptr<TJob> job = m_background.front();
            const bool taken = Join(*job);
            if (!taken || job->Tickets.load() <= 0)
                m_background.pop_front();
            m_backgroundQueued.store(m_background.size());
            if (taken)
                return job;
        }
        return nullptr;
    }

    void Loop()
    {
        using Clock = std::chrono::steady_clock;
        // How long a worker stays awake after a paint's job, waiting for the next one.
        constexpr auto AwakeFor = std::chrono::milliseconds(2);
        Clock::time_point awakeUntil{};
        std::uint64_t paintSeen = m_paintEpoch.load();
        bool paintFirst = false;  // the paint's slot may hold a job with tickets
        for (;;) {
            const std::uint64_t seen = m_epoch.load();
            std::shared_ptr<TJob> job;
            if (const std::uint64_t paintNow = m_paintEpoch.load(); paintNow != paintSeen) {
                paintSeen = paintNow;
                paintFirst = true;
                awakeUntil = Clock::now() + AwakeFor;  // the paints go on: stay for them
            }
            if (paintFirst) {
                job = TakePaint();
                paintFirst = job != nullptr;
            }
            if (!job && m_backgroundQueued.load() > 0)
                job = TakeBackground();
            if (job) {
                const bool left = !Run(*job);
                if (job->Priority == TPriority::Paint)
                    awakeUntil = Clock::now() + AwakeFor;
                if (left && job->ReturnTicket()) {
                    // Back in line for another worker, ahead of the jobs that came after it.
                    {
                        std::lock_guard lock(m_mutex);
                        m_background.push_front(job);
                        m_backgroundQueued.store(m_background.size());
                    }
                    m_epoch.fetch_add(1);
                    m_epoch.notify_all();
                }
                // The caller may return as soon as this reaches 0; nothing of its is read after.
                job->Leave();
                continue;
            }
            if (Clock::now() < awakeUntil) {
                // Yielding, not pausing: a waiting worker gives way at once to any other thread
                // that wants its core, such as the display server taking the painted picture.
                for (int spin = 1; m_epoch.load(std::memory_order_relaxed) == seen; ++spin) {
                    if (spin % 16 == 0 && Clock::now() >= awakeUntil)
                        break;
                    std::this_thread::yield();
                }
                continue;
            }
            m_epoch.wait(seen);
        }
    }

    // Runs a taken job; false if the worker left it with work left.
    static bool Run(TJob& job)
    {
        if (job.Task) {
            job.Task->Run();
            return true;
        }
        try {
            return (*job.Work)(false);
        } catch (...) {
            std::lock_guard errorLock(job.ErrorMutex);
            if (!job.Error)
                job.Error = std::current_exception();
        }
        return true;
    }

    int m_count{0};
    std::atomic<std::uint64_t> m_epoch{0};  // every post, for the workers that wait
    std::mutex m_paintMutex;
    std::shared_ptr<TJob> m_paint;
    std::atomic<std::uint64_t> m_paintEpoch{0};
    std::atomic<int> m_paintOpen{0};  // paint jobs that have tickets left
    std::mutex m_mutex;
    std::deque<std::shared_ptr<TJob>> m_background;
    std::atomic<std::size_t> m_backgroundQueued{0};
};

}  // namespace

int Workers()
{
    return TPool::Instance().Count();
}

int Concurrency()
{
    return Workers() + 1;
}

bool PaintWaiting() noexcept
{
    return TPool::Instance().PaintWaiting();
}

void RunShared(int helpers, const std::function<bool(bool)>& work, TPriority priority)
{
    TPool& pool = TPool::Instance();
    helpers = std::min(helpers, pool.Count());
    if (helpers <= 0) {
        work(true);
        return;
    }
    auto job = std::make_shared<TJob>();
    job->Work = &work;
    job->Priority = priority;
    job->Tickets.store(helpers, std::memory_order_relaxed);
    pool.Post(job);
    std::exception_ptr error;
    try {
        work(true);
    } catch (...) {
        error = std::current_exception();
    }
    // No worker joins from now on; wait for those that did.
    pool.Close(*job);
    job->WaitForHelpers();
    if (!error)
        error = job->Error;
    if (error)
        std::rethrow_exception(error);
}

bool ParallelFor(int count, const std::function<void(int)>& work, TCancelToken cancel, TPriority priority)
{
    if (count <= 0)
        return true;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;
    const bool yields = priority != TPriority::Paint;
    RunShared(
        count - 1,
        [&](bool caller) {
            for (;;) {
                if (yields && !caller && PaintWaiting())
                    return next.load(std::memory_order_relaxed) >= count;
                if (failed.load(std::memory_order_relaxed) || cancel.Cancelled())
                    return true;
                const int i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    return true;
                try {
                    work(i);
                } catch (...) {
                    std::lock_guard lock(errorMutex);
                    if (!error)
                        error = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                    return true;
                }
            }
        },
        priority);
    if (error)
        std::rethrow_exception(error);
    return next.load() >= count;
}

void TTask::Wait() const
{
    if (!m_state)
        return;
    // Not begun yet: run it here rather than wait for a worker (who may be this very thread).
    if (auto posted = std::static_pointer_cast<TJob>(m_state->Posted.lock())) {
        int one = 1;
        if (posted->Tickets.compare_exchange_strong(one, -1))
            m_state->Run();
    }
    std::unique_lock lock(m_state->Mutex);
    m_state->Ended.wait(lock, [&] { return m_state->Done; });
    if (m_state->Error)
        std::rethrow_exception(m_state->Error);
}

bool TTask::WaitFor(std::chrono::milliseconds timeout) const
{
    if (!m_state)
        return true;
    std::unique_lock lock(m_state->Mutex);
    return m_state->Ended.wait_for(lock, timeout, [&] { return m_state->Done; });
}

bool TTask::Done() const
{
    if (!m_state)
        return true;
    std::lock_guard lock(m_state->Mutex);
    return m_state->Done;
}

TTask Start(std::function<void()> job, TPriority priority)
{
    TTask task;
    task.m_state = std::make_shared<TTask::TState>();
    task.m_state->Job = std::move(job);
    TPool& pool = TPool::Instance();
    if (pool.Count() == 0) {
        task.m_state->Run();
        return task;
    }
    auto posted = std::make_shared<TJob>();
    posted->Task = task.m_state;
    posted->Priority = priority;
    posted->Tickets.store(1, std::memory_order_relaxed);
    task.m_state->Posted = posted;
    pool.Post(posted);
    return task;
}

}  // namespace Tasks
