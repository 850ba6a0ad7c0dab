#pragma once
// A column of values shared between value lists: immutable while shared, so any number of
// series can draw one column without a copy, and summarised once for all of them. The chart
// layer only reads it; whoever fills a column (the loader, a computed vector) builds the
// vector and then hands it out as const (MakeValueBuffer).
// Header-only and free of Qt, so pure data routines can fill columns and their stats too.

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TMinMaxPyramid;

// One summary of a column (its min/max pyramid, and later per-block sums), built once and
// shared by every view of the column. A build may run on a worker while paints read what is
// held, so the slot hands out shared references under a lock and at most one build claims it
// at a time. The summary type T answers Count(): the values it covers.
template <class T>
class TSummarySlot {
public:
    std::shared_ptr<const T> Held() const
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    // Claims the slot's one build; false while another build of it runs.
    bool Claim()
    {
        std::lock_guard lock(m_mutex);
        if (m_building)
            return false;
        m_building = true;
        return true;
    }
    // Ends the claimed build: keeps `built` unless what is held covers more values.
    void Settle(std::shared_ptr<T> built)
    {
        std::lock_guard lock(m_mutex);
        if (built && (!m_held || built->Count() >= m_held->Count()))
            m_held = std::move(built);
        m_building = false;
    }
    bool Building() const
    {
        std::lock_guard lock(m_mutex);
        return m_building;
    }
    // Runs fn on the held summary (possibly null) under the lock, for the one owner of a
    // growing column to extend it in place; false (fn not run) while a build holds the slot.
    template <class Fn>
    bool Update(Fn&& fn)
    {
        std::lock_guard lock(m_mutex);
        if (m_building)
            return false;
        fn(m_held);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<T> m_held;
    bool m_building{false};
};

// What is built over a column's values, once per column, whatever the number of series that
// draw it, and dropped with the column. The min/max pyramid's block layout is fixed
// (TPyramidLayout), so further per-block summaries (the integrals of y and y^2 per block that
// measurements over a window want) can be added here as slots of their own and combined over
// the same decomposition of a range. A summary that also depends on another column (an
// integral over X) keeps the identity of that column with it.
struct TColumnSummaries {
    TSummarySlot<TMinMaxPyramid> MinMax;
};

// A column's values and its summaries. The values are a plain vector, so whatever reads a
// column reads doubles; the summaries are mutable because building them changes no value.
class TColumnValues : public std::vector<double> {
public:
    TColumnValues() = default;
    explicit TColumnValues(std::vector<double> values) : std::vector<double>(std::move(values)) {}
    // A copy holds the same values and no summaries yet: the copy is a column of its own.
    TColumnValues(const TColumnValues& other) : std::vector<double>(other) {}
    TColumnValues& operator=(const TColumnValues&) = delete;

    mutable TColumnSummaries Summaries;
};

using TValueBuffer = std::shared_ptr<const TColumnValues>;

inline TValueBuffer MakeValueBuffer(std::vector<double> values)
{
    return std::make_shared<const TColumnValues>(std::move(values));
}

// What drawing and the automatic ranges need to know of a run of values, found in one pass.
// Non-finite values are left out of the minimum and maximum; NaN also ends "ascending".
struct TValueStats {
    double Min{std::numeric_limits<double>::infinity()};  // no finite value: Min > Max
    double Max{-std::numeric_limits<double>::infinity()};
    bool Ascending{true};
    bool AllFinite{true};

    bool HasFinite() const { return Min <= Max; }
    // The stats of values[0 .. n).
    static TValueStats Of(const double* values, std::size_t n)
    {
        TValueStats stats;
        stats.Extend(values, n, nullptr);
        return stats;
    }
    // These stats widened by values[0 .. n) that follow `previous` (the last value counted, when
    // there was one): the same result as Of over the whole run. One branch-free pass.
    void Extend(const double* values, std::size_t n, const double* previous)
    {
        if (n == 0)
            return;
        double last = previous ? *previous : values[0];
        double lo = Min;
        double hi = Max;
        bool ascending = Ascending;
        bool allFinite = AllFinite;
        for (std::size_t i = 0; i < n; ++i) {
            const double value = values[i];
            // NaN fails the comparison, so it ends "ascending".
            ascending &= value >= last;
            last = value;
            if (std::isfinite(value)) {
                lo = value < lo ? value : lo;
                hi = value > hi ? value : hi;
            } else {
                allFinite = false;
            }
        }
        Min = lo;
        Max = hi;
        Ascending = ascending;
        AllFinite = allFinite;
    }
};
