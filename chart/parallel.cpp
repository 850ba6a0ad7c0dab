#include "chart/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>


namespace {

// One posted piece of work: up to Tickets helpers may join it, each running Work once.
struct TJob {
    std::function<void()> Work;
    std::atomic<int> Tickets{0};
    std::atomic<int> Active{0};  // helpers that have joined and not yet left
};

// The paint's helper threads, one per core but the caller's. Waking a sleeping thread costs
// the waker tens of microseconds, each; these wake together on one notification, and after a
// job they stay awake a little while, so the paints of a grid or of a drag, which follow one
// another closely, find them running.
class TWorkers {
public:
    static TWorkers& Instance()
    {
        static TWorkers workers;
        return workers;
    }

    int Count() const { return static_cast<int>(m_threads.size()); }

    // Offers job to the idle helpers; those busy with another job finish that first.
    void Post(const std::shared_ptr<TJob>& job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = job;
        }
        m_epoch.fetch_add(1, std::memory_order_release);
        m_epoch.notify_all();
    }

    ~TWorkers()
    {
        m_stop.store(true);
        m_epoch.fetch_add(1);
        m_epoch.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    TWorkers()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned helpers = std::min(cores - 1, 31u);
        m_threads.reserve(helpers);
        for (unsigned i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { Loop(); });
    }

    void Loop()
    {
        // How long a helper stays awake after a job, waiting for the next one.
        constexpr auto AwakeFor = std::chrono::milliseconds(2);
        std::uint64_t seen = m_epoch.load(std::memory_order_acquire);
        while (!m_stop.load()) {
            const auto until = std::chrono::steady_clock::now() + AwakeFor;
            std::uint64_t now = m_epoch.load(std::memory_order_acquire);
            for (int spin = 0; now == seen; ++spin) {
                if ((spin & 15) == 15 && std::chrono::steady_clock::now() > until) {
                    m_epoch.wait(seen, std::memory_order_acquire);
                    now = m_epoch.load(std::memory_order_acquire);
                    break;
                }
                // Yielding, not pausing: a waiting helper gives way at once to any other thread
                // that wants its core, such as the display server taking the painted picture.
                std::this_thread::yield();
                now = m_epoch.load(std::memory_order_acquire);
            }
            seen = now;
            std::shared_ptr<TJob> job;
            {
                std::lock_guard lock(m_mutex);
                job = m_job;
            }
            if (!job)
                continue;
            // Joining before taking a ticket: the poster, once it has closed the tickets, waits
            // for every helper that has joined, so none runs Work after the poster has gone.
            job->Active.fetch_add(1, std::memory_order_acq_rel);
            int n = job->Tickets.load();
            while (n > 0 && !job->Tickets.compare_exchange_weak(n, n - 1)) {
            }
            if (n > 0)
                job->Work();
            if (job->Active.fetch_sub(1, std::memory_order_acq_rel) == 1)
                job->Active.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::shared_ptr<TJob> m_job;
    std::atomic<std::uint64_t> m_epoch{0};
    std::atomic<bool> m_stop{false};
};

// Runs work() on the calling thread and on up to `helpers` idle helpers, and returns when all
// of them have finished it. Helpers that come when the work is all taken find nothing to do.
void RunShared(int helpers, const std::function<void()>& work)
{
    TWorkers& workers = TWorkers::Instance();
    helpers = std::min(helpers, workers.Count());
    if (helpers <= 0) {
        work();
        return;
    }
    auto job = std::make_shared<TJob>();
    job->Work = work;
    job->Tickets.store(helpers);
    workers.Post(job);
    work();
    // No helper joins from now on; wait for those that did.
    job->Tickets.store(0);
    for (int n = job->Active.load(std::memory_order_acquire); n > 0; n = job->Active.load(std::memory_order_acquire))
        job->Active.wait(n, std::memory_order_acquire);
}

}  // namespace

int ParallelHelpers()
{
    return TWorkers::Instance().Count();
}

void ParallelFor(int count, const std::function<void(int)>& fn)
{
    if (count <= 1) {
        if (count == 1)
            fn(0);
        return;
    }
    std::atomic<int> next{0};
    RunShared(count - 1, [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            fn(i);
    });
}

void ParallelPipeline(int count, const std::function<void(int)>& fn, const std::vector<int>& ends,
                      const std::function<void(int)>& use)
{
    const int groups = static_cast<int>(ends.size());
    if (count <= 1) {
        if (count == 1)
            fn(0);
        for (int g = 0; g < groups; ++g)
            use(g);
        return;
    }
    std::atomic<int> next{0};
    std::vector<TCountdown> left(static_cast<size_t>(groups));  // items of each group not yet done
    std::vector<int> groupOf(static_cast<size_t>(count));
    for (int g = 0, from = 0; g < groups; ++g) {
        left[static_cast<size_t>(g)].Reset(ends[static_cast<size_t>(g)] - from);
        for (int i = from; i < ends[static_cast<size_t>(g)]; ++i)
            groupOf[static_cast<size_t>(i)] = g;
        from = ends[static_cast<size_t>(g)];
    }
    auto finish = [&](int i) {
        fn(i);
        left[static_cast<size_t>(groupOf[static_cast<size_t>(i)])].Arrive();
    };
    const std::thread::id caller = std::this_thread::get_id();
    RunShared(count - 1, [&] {
        if (std::this_thread::get_id() == caller) {
            // The calling thread: each group in turn, helping with its items nobody has taken
            // (a claim never reaches past the group), then using it.
            for (int g = 0; g < groups; ++g) {
                const int end = ends[static_cast<size_t>(g)];
                for (int i = next.load(); i < end;) {
                    if (next.compare_exchange_weak(i, i + 1)) {
                        finish(i);
                        i = next.load();
                    }
                }
                left[static_cast<size_t>(g)].Wait();
                use(g);
            }
            return;
        }
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            finish(i);
    });
}
