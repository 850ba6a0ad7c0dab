#include "chart/parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>

void ParallelFor(int count, const std::function<void(int)>& fn)
{
    if (count <= 1) {
        if (count == 1)
            fn(0);
        return;
    }
    struct TShared {
        explicit TShared(int helpers) : Done(helpers) {}
        std::atomic<int> Next{0};
        std::atomic<int> Started{0};
        std::latch Done;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = std::min(count - 1, pool->maxThreadCount());
    auto shared = std::make_shared<TShared>(wanted);
    auto work = [&fn, count](TShared& s) {
        for (int i = s.Next.fetch_add(1); i < count; i = s.Next.fetch_add(1))
            fn(i);
    };
    int started = 0;
    for (; started < wanted; ++started) {
        // A helper that starts late finds no piece left and only counts down.
        if (!pool->tryStart([shared, work] {
                work(*shared);
                shared->Done.count_down();
            }))
            break;
    }
    if (started < wanted)
        shared->Done.count_down(wanted - started);
    work(*shared);
    shared->Done.wait();
}
