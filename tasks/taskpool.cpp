#include "tasks/taskpool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// One posted job: up to Tickets workers may join it, each calling Work once. Tickets, Closed
// and Queued are the pool's, under its mutex; so a worker joins (Active + 1) and the caller
// closes the job in one order that both see, and the caller then waits for Active to be 0.
struct TJob {
    const std::function<bool(bool)>* Work{nullptr};
    std::shared_ptr<TTask::TState> Task;  // a job of Start's
    TPriority Priority{TPriority::Background};
    int Tickets{0};
    bool Closed{false};
    bool Queued{false};
    std::atomic<int> Active{0};
    std::mutex ErrorMutex;
    std::exception_ptr Error;
};

constexpr int Levels = 2;

class TPool {
public:
    static TPool& Instance()
    {
        // Never destroyed: a job still running while the program's statics go keeps its pool.
        static TPool* pool = new TPool;
        return *pool;
    }

    int Count() const { return m_count; }

    bool PaintWaiting() const noexcept { return m_paintWaiting.load(std::memory_order_relaxed); }

    void Post(const std::shared_ptr<TJob>& job)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            job->Queued = true;
            m_queues[Level(job->Priority)].push_back(job);
            NoteQueues();
            m_epoch.fetch_add(1, std::memory_order_relaxed);
            wake = m_sleeping > 0;
        }
        if (wake) {
            if (job->Tickets > 1)
                m_wake.notify_all();
            else
                m_wake.notify_one();
        }
    }

    // No worker joins job from now on.
    void Close(TJob& job)
    {
        std::lock_guard lock(m_mutex);
        job.Closed = true;
        if (job.Queued)
            Unqueue(job);
    }

    // Takes the ticket of a Start job nobody has taken yet, so that its waiter runs it itself.
    bool Steal(TJob& job)
    {
        std::lock_guard lock(m_mutex);
        if (!job.Queued || job.Tickets == 0)
            return false;
        job.Tickets = 0;
        Unqueue(job);
        return true;
    }

private:
    TPool()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned wanted = std::max(1u, cores - 1);
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                std::thread(&TPool::Loop, this).detach();
            } catch (const std::system_error&) {
                break;  // the pool runs with the threads it has
            }
            ++m_count;
        }
    }

    static int Level(TPriority priority) { return priority == TPriority::Paint ? 0 : 1; }

    void NoteQueues() { m_paintWaiting.store(!m_queues[0].empty(), std::memory_order_relaxed); }

    void Unqueue(TJob& job)
    {
        auto& queue = m_queues[Level(job.Priority)];
        queue.erase(std::find_if(queue.begin(), queue.end(), [&](const auto& j) { return j.get() == &job; }));
        job.Queued = false;
        NoteQueues();
    }

    // The first job of the highest priority that has a ticket left; the caller holds m_mutex.
    std::shared_ptr<TJob> Take()
    {
        for (auto& queue : m_queues) {
            if (queue.empty())
                continue;
            std::shared_ptr<TJob> job = queue.front();
            job->Active.fetch_add(1);
            if (--job->Tickets == 0) {
                queue.pop_front();
                job->Queued = false;
                NoteQueues();
            }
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
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (std::shared_ptr<TJob> job = Take()) {
                lock.unlock();
                bool left = false;
                if (job->Task) {
                    job->Task->Run();
                } else {
                    try {
                        left = !(*job->Work)(false);
                    } catch (...) {
                        std::lock_guard errorLock(job->ErrorMutex);
                        if (!job->Error)
                            job->Error = std::current_exception();
                    }
                }
                if (job->Priority == TPriority::Paint)
                    awakeUntil = Clock::now() + AwakeFor;
                lock.lock();
                if (left && !job->Closed && job->Tickets++ == 0) {
                    // Back in line for another worker, ahead of the jobs that came after it.
                    job->Queued = true;
                    m_queues[Level(job->Priority)].push_front(job);
                    NoteQueues();
                }
                // The caller may return as soon as this reaches 0; nothing of its is read after.
                if (job->Active.fetch_sub(1) == 1)
                    job->Active.notify_all();
                continue;
            }
            if (Clock::now() < awakeUntil) {
                const std::uint64_t seen = m_epoch.load(std::memory_order_relaxed);
                lock.unlock();
                // Yielding, not pausing: a waiting worker gives way at once to any other thread
                // that wants its core, such as the display server taking the painted picture.
                for (int spin = 1; m_epoch.load(std::memory_order_relaxed) == seen; ++spin) {
                    if (spin % 16 == 0 && Clock::now() >= awakeUntil) {
                        awakeUntil = {};
                        break;
                    }
                    std::this_thread::yield();
                }
                lock.lock();
                continue;
            }
            ++m_sleeping;
            m_wake.wait(lock);
            --m_sleeping;
        }
    }

    int m_count{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<TJob>> m_queues[Levels];
    int m_sleeping{0};
    std::atomic<std::uint64_t> m_epoch{0};  // counts the jobs posted, for the awake workers
    std::atomic<bool> m_paintWaiting{false};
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
    job->Tickets = helpers;
    pool.Post(job);
    std::exception_ptr error;
    try {
        work(true);
    } catch (...) {
        error = std::current_exception();
    }
    pool.Close(*job);
    for (int n = job->Active.load(); n > 0; n = job->Active.load())
        job->Active.wait(n);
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
    if (auto posted = std::static_pointer_cast<TJob>(m_state->Posted.lock()); posted && TPool::Instance().Steal(*posted))
        m_state->Run();
    std::unique_lock lock(m_state->Mutex);
    m_state->Ended.wait(lock, [&] { return m_state->Done; });
    if (m_state->Error)
        std::rethrow_exception(m_state->Error);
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
    posted->Tickets = 1;
    task.m_state->Posted = posted;
    pool.Post(posted);
    return task;
}

}  // namespace Tasks
