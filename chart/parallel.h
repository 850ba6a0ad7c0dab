#pragma once
// Runs fn(0) .. fn(count - 1) on the calling thread and whatever workers of the task pool are
// idle, at the paint's priority, and returns when all have finished. For the independent pieces
// of one paint's work; fn must not throw. Never waits for a busy worker: pieces no worker takes,
// the calling thread does itself.

#include <atomic>
#include <functional>
#include <vector>

// Items still outstanding, which a thread can wait on reaching zero (one per group of work
// whose user must not start before all of it is done).
class TCountdown {
public:
    void Reset(int count) { m_left.store(count, std::memory_order_relaxed); }
    void Arrive()
    {
        if (m_left.fetch_sub(1, std::memory_order_acq_rel) == 1)
            m_left.notify_all();
    }
    void Wait() const
    {
        for (int n = m_left.load(std::memory_order_acquire); n > 0; n = m_left.load(std::memory_order_acquire))
            m_left.wait(n, std::memory_order_acquire);
    }

private:
    std::atomic<int> m_left{0};
};

void ParallelFor(int count, const std::function<void(int)>& fn);

// The number of worker threads that may help.
int ParallelHelpers();

// The same for items that come in consecutive groups (group g holds items [ends[g - 1],
// ends[g]), the first from 0), where the calling thread must then use each group in order:
// it calls use(g) as soon as every item of group g is done, while the pool goes on with the
// later groups. So a paint draws its first series while the others are still being reduced.
// Waiting for a group, the calling thread works on that group's items that no helper has
// taken yet, never on a later group's, so use(g) is not held up by other work. fn and use
// must not throw; use runs on the calling thread only.
void ParallelPipeline(int count, const std::function<void(int)>& fn, const std::vector<int>& ends,
                      const std::function<void(int)>& use);
