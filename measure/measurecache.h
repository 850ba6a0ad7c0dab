#pragma once
// The per-block sums of the vectors a window measures, kept while their columns stay and built
// off the caller's thread, so showing the table never waits on a pass over millions of points.
//
// A vector of fewer than BuildHereLimit() points is built at once by the caller (a pass over it
// costs less than the hand-off), up to BuildHereBudget points between two Sweeps; every other one
// goes to one builder (a job on the task pool), which builds one column after the other with
// its blocks shared out over every core. The builder starts when the caller says so
// (StartBuilds), once it has asked for every column of its pass. Until a column is taken in
// (TakeFinished, on the caller's thread) Column() answers none and the caller shows the column
// as pending. A build or a walk holds its columns, so the builder never reads freed memory; an
// entry keeps only the sums (which point into no column) and keys of the columns, so the cache
// never keeps a file alive (a load frees the last file before it reads the next), and each
// query joins the sums to the views its source holds. An entry whose columns went is stale (the
// memory may come back holding other values) and is built
// again. A column no longer asked for (Sweep) or a changed file (Clear) cancels its build,
// within some 64k samples, and its result is dropped.
//
// Measure answers a window at once from the sums, and the crossing-based values too while their
// walks stay short (WalkCost, up to WalkHereBudget samples between two Sweeps: some 10 ms on a
// signal that crosses its levels in every block); a longer walk goes to the builder, only the
// last window asked of each vector is kept, and the answer says the values are pending.
//
// Pure: the standard library only. All members but the `finished` callback are called on one
// thread, the owner's.

#include "columns/columnview.h"
#include "measure/measure.h"
#include "tasks/taskpool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One vector's columns as the measurements read them (X the first column): their first Count
// values, held while the sums are built or a window is walked.
struct TMeasureSource {
    TColumnView X;
    TColumnView Y;
    std::size_t Count{};
    bool XAscending{};
};

// What Measure knows of a window now.
struct TMeasureAnswer {
    enum TState { SumsPending, CrossingsPending, Done };
    TState State{SumsPending};
    // Done: everything. CrossingsPending: all but rise, fall, period and frequency (NaN).
    TMeasurements Values;
};

class TMeasureCache {
public:
    static constexpr std::size_t kBuildHereLimit = std::size_t{1} << 18;  // some 0.3 ms a vector
    static constexpr std::size_t kBuildHereBudget = std::size_t{1} << 21;
    static constexpr std::size_t kWalkHereBudget = std::size_t{1} << 23;

    // finished: called on the builder's thread each time a column is ready to be taken in.
    explicit TMeasureCache(std::function<void()> finished = {});
    ~TMeasureCache();  // cancels what is being built and waits for the builder (some 50 µs)
    TMeasureCache(const TMeasureCache&) = delete;
    TMeasureCache& operator=(const TMeasureCache&) = delete;

    // Source's columns joined to their sums when these are ready, else none (they are then being
    // built). Marks the source as asked for. The column answered holds source's columns.
    std::optional<TMeasureColumn> Column(const TMeasureSource& source);
    // Column() for every source, the ones built here first.
    void Prepare(const std::vector<const TMeasureSource*>& sources);
    // The measurements of source over [a, b] (any order, clamped), as far as they are known;
    // source must be ascending. Marks the source as asked for.
    TMeasureAnswer Measure(const TMeasureSource& source, double a, double b, const TMeasureOptions& options = {});
    // Takes in the columns the builder finished; true when one still asked for came.
    bool TakeFinished();
    // Some source asked for has no sums yet.
    bool Pending() const;
    // Forgets every source not asked for since the last call.
    void Sweep();
    // Forgets everything (another file): builds under way are cancelled and dropped.
    void Clear();
    // Cancels every build and walk queued or under way, so that nothing holds a column any more
    // (a series went: its columns may be the last file's); finished sums stay, and what was
    // cancelled is queued again when next asked for.
    void CancelWork();
    // Lets the builder go on what was queued. A pass over a table queues its columns and starts
    // them once it is done: a build takes every core, and the pass's own thread would otherwise
    // compete with it for the rest of the pass.
    void StartBuilds();
    // Starts what was queued and waits until the builder has nothing left (tests, benchmarks).
    void WaitIdle();

    std::size_t BuildHereLimit() const { return m_buildHereLimit; }
    void SetBuildHereLimit(std::size_t points) { m_buildHereLimit = points; }
    void SetWalkHereBudget(std::size_t samples) { m_walkHereBudget = samples; }

private:
    // Where an entry is looked for; the entry's keys tell whether it is of those very columns.
    struct TKey {
        const TColumnValues* X;
        const TColumnValues* Y;
        std::size_t Count;
        bool operator<(const TKey& other) const;
    };
    struct TSlot {
        TKey Key{};             // of its entry
        TMeasureSource Source;  // let go once read
        std::atomic<bool> Cancelled{false};
        std::shared_ptr<const TMeasureBlockSums> Built;  // the builder's result, under m_mutex
        // A walk instead of a build: the column (holding its columns) and the window, and its result.
        std::optional<TMeasureColumn> Column;
        double A{}, B{};
        TMeasureOptions Options;
        TMeasurements Measured;
    };
    // An entry holds no column: the sums keep no pointer into one, and each query joins them to
    // the columns its source holds.
    struct TEntry {
        bool Ready{};                                  // the sums are built (none when X is not ascending)
        std::shared_ptr<const TMeasureBlockSums> Sums;
        std::shared_ptr<TSlot> Slot;                   // while being built
        std::shared_ptr<TSlot> Walk;                   // a window's crossings being walked
        std::optional<TMeasurements> Walked;           // the last window walked there
        TMeasureOptions WalkedOptions;                 // with these
        TColumnKey X, Y;
        bool Used{};
        bool Of(const TMeasureSource& source) const
        {
            return X.Of(source.X.Buffer(), source.Count) && Y.Of(source.Y.Buffer(), source.Count);
        }
    };
    static TKey KeyOf(const TMeasureSource& source);
    // The entry of source, its sums ready, else null; queues the build when none runs.
    TEntry* ReadyEntry(const TMeasureSource& source);
    void Drop(TEntry& entry);
    void Queue(std::shared_ptr<TSlot> slot);
    void Run();  // the builder: what is queued, then it ends

    std::function<void()> m_finished;
    std::map<TKey, TEntry> m_entries;
    std::size_t m_buildHereLimit{kBuildHereLimit};
    std::size_t m_builtHere{};  // points built here since the last Sweep
    std::size_t m_walkHereBudget{kWalkHereBudget};
    std::size_t m_walkedHere{};  // samples walked here since the last Sweep

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;  // the builder has nothing left
    std::deque<std::shared_ptr<TSlot>> m_queue;
    std::vector<std::shared_ptr<TSlot>> m_done;
    bool m_busy{false};
    bool m_stop{false};
    bool m_running{false};  // a run of the builder is on the pool
    Tasks::TTask m_builder;  // the latest run
};
