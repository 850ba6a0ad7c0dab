/*
 * Keeps block sums per pair of columns and answers window measurements from them, doing short work
 * at once and queuing the rest. The owner's thread alone works on m_entries; the builder sees
 * slots, which pass to it through m_queue and come back through m_done, both under m_mutex. A
 * query that finds nothing ready leaves a slot in the queue, StartBuilds lets Run work it off, and
 * TakeFinished moves the result into its entry. Sweep between passes renews the budgets and
 * forgets entries that went unasked.
 */
#include "measure/measurecache.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <exception>
#include <tuple>

bool TMeasureCache::TKey::operator<(const TKey& other) const
{
    return std::tie(X, Y, Count) < std::tie(other.X, other.Y, other.Count);
}

TMeasureCache::TKey TMeasureCache::KeyOf(const TMeasureSource& source)
{
    // The addresses are compared, not followed, so a key may outlive its columns. A new column at
    // an old address finds the old entry, which Of() then tells apart.
    return {source.X.Buffer().get(), source.Y.Buffer().get(), source.Count};
}

TMeasureCache::TMeasureCache(std::function<void()> finished) : m_finished(std::move(finished)) {}

TMeasureCache::~TMeasureCache()
{
    {
        std::lock_guard lock(m_mutex);
        // Ends Run after the batch it is on, since its loop tests this under the same lock.
        m_stop = true;
        for (const auto& slot : m_queue)
            slot->Cancelled = true;
        m_queue.clear();
    }
    for (auto& [key, entry] : m_entries)
        if (entry.Slot)
            entry.Slot->Cancelled = true;
    Tasks::TTask builder;
    {
        std::lock_guard lock(m_mutex);
        // The handle is copied under the lock but waited on outside it: Run needs m_mutex to
        // finish, so waiting with it held would deadlock.
        builder = m_builder;
    }
    builder.Wait();
}

TMeasureCache::TEntry* TMeasureCache::ReadyEntry(const TMeasureSource& source)
{
    TEntry& entry = m_entries[KeyOf(source)];
    if (!entry.Of(source)) {
        // The old slot may still be with the builder; flagged here, its result is passed over even
        // though the new entry has the same key.
        Drop(entry);
        entry = TEntry{};
    }
    entry.Used = true;
    if (entry.Ready)
        return &entry;
    if (entry.Slot)
        return nullptr;
    entry.X = TColumnKey(source.X.Buffer(), source.Count);
    entry.Y = TColumnKey(source.Y.Buffer(), source.Count);
    // A column that is not ascending has no sums to build.
    if (!source.XAscending) {
        // Ready with null Sums is a valid state: it stands for an X that is not ascending.
        entry.Ready = true;
        return &entry;
    }
    // Both limits must hold. With the defaults, ten vectors of 200,000 points are built here
    // (2,000,000 of 2,097,152); an eleventh would make 2,200,000 and is queued.
    if (source.Count < m_buildHereLimit && m_builtHere + source.Count <= kBuildHereBudget) {
        m_builtHere += source.Count;
        entry.Sums = TMeasureColumn::BuildSums(TColumnView(source.X.Buffer(), source.Count),
                                               TColumnView(source.Y.Buffer(), source.Count), 1, nullptr);
        entry.Ready = true;
        return &entry;
    }
    entry.Slot = std::make_shared<TSlot>();
    entry.Slot->Key = KeyOf(source);
    entry.Slot->Source = source;
    // Nothing starts here, though a run already going picks the slot up on its next turn.
    Queue(entry.Slot);
    return nullptr;
}

std::optional<TMeasureColumn> TMeasureCache::Column(const TMeasureSource& source)
{
    const TEntry* entry = ReadyEntry(source);
    if (!entry)
        return std::nullopt;
    return TMeasureColumn(TColumnView(source.X.Buffer(), source.Count), TColumnView(source.Y.Buffer(), source.Count),
                          source.XAscending, entry->Sums);
}

void TMeasureCache::Queue(std::shared_ptr<TSlot> slot)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(slot));
}

void TMeasureCache::StartBuilds()
{
    {
        std::lock_guard lock(m_mutex);
        // One run at a time is enough: a running one looks at the queue again under this lock
        // before it clears m_running.
        if (m_running || m_queue.empty())
            return;
        m_running = true;
    }
    // Outside the lock: with no worker to take it, the run happens right here.
    Tasks::TTask run = Tasks::Start([this] { Run(); });
    std::lock_guard lock(m_mutex);
    m_builder = std::move(run);
}

TMeasureAnswer TMeasureCache::Measure(const TMeasureSource& source, double a, double b, const TMeasureOptions& options)
{
    TMeasureAnswer answer;
    TEntry* found = ReadyEntry(source);
    if (!found)
        return answer;
    TEntry& entry = *found;
    const TMeasureColumn column(TColumnView(source.X.Buffer(), source.Count),
                                TColumnView(source.Y.Buffer(), source.Count), source.XAscending, entry.Sums);
    answer.Values = column.MeasureWithoutCrossings(a, b);
    TMeasurements& m = answer.Values;
    answer.State = TMeasureAnswer::Done;
    // The comparison uses the clamped window in m, not a and b: over an X range of 0 to 10, asking
    // for -5 to 20 matches a walk kept for 0 to 10.
    if (entry.Walked && entry.Walked->From == m.From && entry.Walked->To == m.To && entry.WalkedOptions == options) {
        m = *entry.Walked;
        return answer;
    }
    const std::size_t cost = column.WalkCost(m, options);
    // The budget is shared by the vectors of a pass: with 8,000,000 samples of the default
    // 8,388,608 spent, a walk costing 388,608 still runs here and one more sample sends it to the
    // builder.
    if (m_walkedHere + cost <= m_walkHereBudget) {
        m_walkedHere += cost;
        column.AddCrossings(m, options);
        return answer;
    }
    answer.State = TMeasureAnswer::CrossingsPending;
    if (entry.Walk && entry.Walk->A == m.From && entry.Walk->B == m.To && entry.Walk->Options == options)
        return answer;  // under way
    // Only the last window matters: one not started yet is skipped.
    if (entry.Walk)
        entry.Walk->Cancelled = true;
    entry.Walk = std::make_shared<TSlot>();
    entry.Walk->Key = KeyOf(source);
    entry.Walk->Column = column;  // holds the columns the walk reads
    entry.Walk->A = m.From;
    entry.Walk->B = m.To;
    entry.Walk->Options = options;
    Queue(entry.Walk);
    return answer;
}

void TMeasureCache::Prepare(const std::vector<const TMeasureSource*>& sources)
{
    // The small ones first, so the budget of what is built here goes to them.
    std::vector<const TMeasureSource*> ordered(sources);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TMeasureSource* a, const TMeasureSource* b) { return a->Count < b->Count; });
    for (const TMeasureSource* source : ordered)
        ReadyEntry(*source);
}

bool TMeasureCache::TakeFinished()
{
    std::vector<std::shared_ptr<TSlot>> done;
    {
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
    }
    bool any = false;
    for (const std::shared_ptr<TSlot>& slot : done) {
        if (slot->Cancelled)
            continue;
        const auto it = m_entries.find(slot->Key);
        if (it == m_entries.end())
            continue;
        TEntry& entry = it->second;
        // Matched by slot, not just by key: the entry may have been replaced or given a newer walk
        // since this one was queued.
        if (entry.Slot == slot) {
            entry.Sums = std::move(slot->Built);
            entry.Ready = true;
            entry.Slot.reset();
            any = true;
        } else if (entry.Walk == slot) {
            entry.Walked = slot->Measured;
            entry.WalkedOptions = slot->Options;
            entry.Walk.reset();
            any = true;
        }
    }
    return any;
}

bool TMeasureCache::Pending() const
{
    // Walks do not count here, since their entries already have sums.
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e.second.Slot != nullptr; });
}

void TMeasureCache::Drop(TEntry& entry)
{
    // Just raises the flags; the pointers stay, so each caller erases, overwrites or resets them
    // itself.
    if (entry.Slot)
        entry.Slot->Cancelled = true;
    if (entry.Walk)
        entry.Walk->Cancelled = true;
}

void TMeasureCache::Sweep()
{
    m_builtHere = 0;
    m_walkedHere = 0;
    bool dropped = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry survives the first Sweep after it was asked for, which clears Used, and goes at
        // the next one unless asked for in between.
        if (!it->second.Used) {
            dropped = dropped || it->second.Slot || it->second.Walk;
            Drop(it->second);
            it = m_entries.erase(it);
        } else {
            it->second.Used = false;
            ++it;
        }
    }
    if (dropped) {
        // Their buffers go with them now rather than when the builder reaches them.
        std::lock_guard lock(m_mutex);
        std::erase_if(m_queue, [](const std::shared_ptr<TSlot>& slot) { return slot->Cancelled.load(); });
    }
}

void TMeasureCache::Clear()
{
    for (auto& [key, entry] : m_entries)
        Drop(entry);
    m_entries.clear();
    m_builtHere = 0;
    m_walkedHere = 0;
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_done.clear();
}

void TMeasureCache::CancelWork()
{
    bool any = false;
    for (auto& [key, entry] : m_entries) {
        any = any || entry.Slot || entry.Walk;
        Drop(entry);
        // Without the reset, ReadyEntry would take the cancelled build for one under way and never
        // queue it again.
        entry.Slot.reset();
        entry.Walk.reset();
    }
    if (!any)
        return;
    std::lock_guard lock(m_mutex);
    // m_done may still hold slots cancelled above; TakeFinished skips them.
    m_queue.clear();
}

void TMeasureCache::WaitIdle()
{
    StartBuilds();
    std::unique_lock lock(m_mutex);
    // An empty queue alone is not idle: Run takes its batch out before working on it, and m_busy
    // covers that time.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void TMeasureCache::Run()
{
    const unsigned threads = static_cast<unsigned>(Tasks::Concurrency());
    std::unique_lock lock(m_mutex);
    // Until the queue is empty: the next Queue starts another run.
    while (!m_stop && !m_queue.empty()) {
        // A build by itself (it shares its blocks over the cores), or every walk queued at once,
        // one per core: a walk runs on one thread.
        std::vector<std::shared_ptr<TSlot>> batch{std::move(m_queue.front())};
        m_queue.pop_front();
        if (batch.front()->Column) {
            // Walks may overtake builds: from walk, build, walk, walk on four threads, the three
            // walks form this batch and the build comes next.
            for (auto it = m_queue.begin(); it != m_queue.end() && batch.size() < threads;) {
                if ((*it)->Column) {
                    batch.push_back(std::move(*it));
                    it = m_queue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Set before the lock is released, or WaitIdle could see an empty queue while this batch
        // has yet to run.
        m_busy = true;
        lock.unlock();
        // char rather than bool, because vector<bool> packs its elements into shared bits and
        // threads writing neighbouring ones would race.
        std::vector<char> ran(batch.size(), 0);
        std::vector<std::shared_ptr<const TMeasureBlockSums>> built(batch.size());
        std::vector<TMeasurements> measured(batch.size());
        const auto run = [&](std::size_t i) {
            TSlot& slot = *batch[i];
            if (slot.Cancelled)
                return;
            if (slot.Column) {
                try {  // a walk is asked for only of columns that measure, but never end a thread on a throw
                    measured[i] = slot.Column->MeasureWithoutCrossings(slot.A, slot.B);
                    // The walk is given no cancel flag, so once begun it runs to its end; a
                    // cancelled one is dropped afterwards.
                    slot.Column->AddCrossings(measured[i], slot.Options);
                    ran[i] = 1;
                } catch (const std::exception&) {
                }
            } else {
                const TMeasureSource& s = slot.Source;
                built[i] = TMeasureColumn::BuildSums(TColumnView(s.X.Buffer(), s.Count), TColumnView(s.Y.Buffer(), s.Count),
                                                     threads, &slot.Cancelled);
                ran[i] = built[i] != nullptr;
            }
        };
        Tasks::ParallelFor(static_cast<int>(batch.size()), [&](int i) { run(static_cast<std::size_t>(i)); });
        lock.lock();
        bool finished = false;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            TSlot& slot = *batch[i];
            // Cancelled is tested again under the lock, as it may have been set during the work.
            // The results are stored here too, so TakeFinished, which takes m_done under the same
            // lock, sees them complete.
            if (ran[i] && !slot.Cancelled) {
                slot.Built = std::move(built[i]);
                slot.Measured = measured[i];
                m_done.push_back(batch[i]);
                finished = true;
            }
            // The columns are not read any more: the buffers may go.
            slot.Column.reset();
            slot.Source.X = {};
            slot.Source.Y = {};
        }
        batch.clear();
        if (finished && m_finished) {
            // m_mutex is not recursive, so a callback leading back into StartBuilds or
            // TakeFinished on this thread would deadlock if it were still held. Slots queued
            // meanwhile are found by the loop's next test.
            lock.unlock();
            m_finished();
            lock.lock();
        }
        // Idle only after the call, so whoever waited sees it made.
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_busy = false;
    // Cleared under the same hold of the lock as the loop's last look at the queue, so a slot
    // queued later finds m_running false and StartBuilds starts a new run for it.
    m_running = false;
    m_idle.notify_all();
}
