#include "columns/columnsummaries.h"

#include "columns/pyramid.h"
#include "tasks/taskpool.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// One builder for all columns, a job on the task pool while anything is queued: each build
// already uses every core, and one at a time keeps the pool free for the paints' own
// parallel reductions.
class TBuilder {
public:
    ~TBuilder()
    {
        Tasks::TTask run;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_pending -= static_cast<int>(m_queue.size());
            m_queue.clear();
            run = m_run;
        }
        run.Wait();
    }

    // The slot of column is claimed; the job holds the column, so its values stay while read.
    void Enqueue(TValueBuffer column)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(column));
            ++m_pending;
            if (m_running)
                return;
            m_running = true;
        }
        // Outside the lock: with no worker to take it, the run happens right here.
        Tasks::TTask run = Tasks::Start([this] { Run(); });
        std::lock_guard lock(m_mutex);
        m_run = std::move(run);
    }

    void WaitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    // Builds what is queued, then ends: the next Enqueue starts another run.
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop && !m_queue.empty()) {
            TValueBuffer column = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            std::shared_ptr<TMinMaxPyramid> built;
            // Nobody else holds the column: it is gone for everyone but this queue.
            if (column.use_count() > 1) {
                built = std::make_shared<TMinMaxPyramid>();
                built->Build(column->data(), static_cast<int>(column->size()));
            }
            column->Summaries.MinMax.Settle(std::move(built));
            column.reset();
            lock.lock();
            if (--m_pending == 0)
                m_idle.notify_all();
        }
        m_running = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<TValueBuffer> m_queue;
    int m_pending{0};
    bool m_stop{false};
    bool m_running{false};
    Tasks::TTask m_run;  // the latest run
};

TBuilder& Builder()
{
    static TBuilder builder;
    return builder;
}

}  // namespace

namespace ColumnSummaries {

std::shared_ptr<const TMinMaxPyramid> Pyramid(const TValueBuffer& column, int count, bool owned)
{
    if (!column || count <= 0)
        return nullptr;
    TSummarySlot<TMinMaxPyramid>& slot = column->Summaries.MinMax;
    std::shared_ptr<const TMinMaxPyramid> held = slot.Held();
    if (held && held->Count() >= count)
        return held;
    const int size = static_cast<int>(column->size());
    if (owned && (held || size <= SyncBuildLimit)) {
        // Only this list appends to the column, on this thread: extend (or build) here. A
        // pyramid someone else still reads is copied first rather than changed under them.
        std::shared_ptr<const TMinMaxPyramid> result;
        slot.Update([&](std::shared_ptr<TMinMaxPyramid>& mine) {
            if (!mine) {
                mine = std::make_shared<TMinMaxPyramid>();
                mine->Build(column->data(), size);
            } else if (mine->Count() < size) {
                if (mine.use_count() > 1)
                    mine = std::make_shared<TMinMaxPyramid>(*mine);
                mine->Extend(column->data(), size);
            }
            result = mine;
        });
        return result && result->Count() >= count ? result : nullptr;
    }
    if (slot.Claim())
        Builder().Enqueue(column);
    return nullptr;
}

void BuildNow(const TValueBuffer* columns, int count)
{
    for (int c = 0; c < count; ++c) {
        const TValueBuffer& column = columns[c];
        if (!column || column->size() < static_cast<std::size_t>(PyramidFrom) || column->Summaries.MinMax.Held() ||
            !column->Summaries.MinMax.Claim())
            continue;
        auto built = std::make_shared<TMinMaxPyramid>();
        built->Build(column->data(), static_cast<int>(column->size()));
        column->Summaries.MinMax.Settle(std::move(built));
    }
}

void WaitForBuilds()
{
    Builder().WaitIdle();
}

}  // namespace ColumnSummaries
