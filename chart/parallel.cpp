/*
 * Shares a paint's items between the calling thread and the pool's workers through one atomic
 * counter from which threads claim item numbers. ParallelPipeline also counts down each group's
 * unfinished items, so the calling thread can use one group while workers run ahead. The counters
 * live on the caller's stack, so Tasks::RunShared must not return before its last helper is done.
 */
#include "chart/parallel.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <atomic>

int ParallelHelpers()
{
    // The paint splits its work by this; past 31 more pieces only cost their overhead.
    return std::min(Tasks::Workers(), 31);
}

void ParallelFor(int count, const std::function<void(int)>& fn)
{
    if (count <= 1) {
        if (count == 1)
            fn(0);
        return;
    }
    std::atomic<int> next{0};
    Tasks::RunShared(
        count - 1,
        [&](bool) {
            for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                fn(i);
            return true;
        },
        Tasks::TPriority::Paint);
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
    // The ends must not decrease and must finish at count, or groupOf is filled wrongly. With ends
    // {3, 5}, groupOf becomes 0 0 0 1 1 and the counters start at 3 and 2.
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
    Tasks::RunShared(
        count - 1,
        [&](bool caller) {
            if (caller) {
                // The calling thread: each group in turn, helping with its items nobody has taken
                // (a claim never reaches past the group), then using it.
                for (int g = 0; g < groups; ++g) {
                    const int end = ends[static_cast<size_t>(g)];
                    for (int i = next.load(); i < end;) {
                        // A failed exchange reloads i from next, so i < end is tested again before
                        // another claim; fetch_add could take a later group's item.
                        if (next.compare_exchange_weak(i, i + 1)) {
                            finish(i);
                            i = next.load();
                        }
                    }
                    // Helpers may still be running items they claimed. An empty group starts at
                    // zero and passes straight through.
                    left[static_cast<size_t>(g)].Wait();
                    use(g);
                }
                return true;
            }
            for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                finish(i);
            return true;
        },
        Tasks::TPriority::Paint);
}
