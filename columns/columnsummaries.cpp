#include "columns/columnsummaries.h"

#include "columns/pyramid.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// One worker for all columns: each build already uses every core, and one at a time keeps the
// thread pool free for the paints' own parallel reductions.
class TBuilder {
public:
    ~TBuilder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The slot of column is claimed; the job holds the column, so its values stay while read.
    void Enqueue(TValueBuffer column)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_queue.push_back(std::move(column));
        ++m_pending;
        m_wake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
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
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<TValueBuffer> m_queue;
    int m_pending{0};
    bool m_stop{false};
    std::thread m_thread;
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
