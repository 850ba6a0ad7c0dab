/*
 * Turns a window's series into plain X and Y pointers for measuring and keeps the sums computed
 * from them. ShownVectors lets the series vote on which column is the first one and swaps X and Y
 * where a series shows it the other way round; PanelsOnFirstColumn filters charts by that result.
 * The same vectors feed TMeasureCache: Prepare fills large gaps in parallel, Column returns an
 * entry and marks it used, and Sweep drops the unmarked ones. Prepare sets no mark, so Sweep
 * belongs after the Column calls.
 */
#include "measure/measuresources.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>
#include <tuple>

namespace {

constexpr int kSignatureSamples = 33;

// A column's count and a fixed sample of its values, evenly spaced, ends included.
struct TSignature {
    std::size_t Count{};
    double Values[kSignatureSamples]{};

    static TSignature Of(const TChartValueList& values)
    {
        TSignature s;
        s.Count = static_cast<std::size_t>(values.Count());
        // Sample k is row (Count - 1) * k / 32 in whole numbers: 101 values give rows 0, 3, 6 and
        // so on up to 100. Three values repeat rows 0, 1 and 2; an empty column reads nothing and
        // keeps its zeros.
        for (int k = 0; k < kSignatureSamples && s.Count > 0; ++k)
            s.Values[k] = values.Data()[(s.Count - 1) * static_cast<std::size_t>(k) / (kSignatureSamples - 1)];
        return s;
    }
    bool operator==(const TSignature& other) const
    {
        // Bitwise, so NaN samples compare equal to themselves.
        return Count == other.Count && std::memcmp(Values, other.Values, sizeof Values) == 0;
    }
};

}  // namespace

std::vector<TMeasureVector> ShownVectors(const QVector<TFastLineSeries*>& series)
{
    // The first column: the X signature most series share; on a tie the earliest.
    std::vector<TSignature> xs;
    // Runs parallel to xs: shared[i] counts the series whose X signature is xs[i].
    std::vector<int> shared;
    xs.reserve(static_cast<std::size_t>(series.size()));
    for (const TFastLineSeries* s : series) {
        const TSignature signature = s ? TSignature::Of(s->XValues()) : TSignature{};
        const auto same = std::find(xs.begin(), xs.end(), signature);
        if (same == xs.end()) {
            xs.push_back(signature);
            shared.push_back(1);
        } else {
            ++shared[static_cast<std::size_t>(same - xs.begin())];
        }
        if (xs.size() > 64)
            break;  // more distinct columns than that: the first column is among the first found
    }
    TSignature first;
    if (!xs.empty())
        first = xs[static_cast<std::size_t>(std::max_element(shared.begin(), shared.end()) - shared.begin())];

    std::vector<TMeasureVector> out;
    for (qsizetype i = 0; i < series.size(); ++i) {
        const TFastLineSeries* s = series[i];
        // A detached series has voted above but gets no row. Index is the place in series, so the
        // numbers in the result can have gaps.
        if (!s || !s->ParentChart())
            continue;
        TMeasureVector v;
        v.Index = static_cast<int>(i);
        v.Name = s->LegendTitle();
        v.Colour = s->SeriesColor();
        v.Panel = s->ParentChart();
        // False only when Y matches the first column and X does not. If neither matches, as with a
        // series that has an X column of its own, it is read as drawn.
        v.PanelOnFirstColumn = TSignature::Of(s->XValues()) == first || !(TSignature::Of(s->YValues()) == first);
        const bool reversed = !v.PanelOnFirstColumn;
        v.X = reversed ? s->YValues().Data() : s->XValues().Data();
        v.Y = reversed ? s->XValues().Data() : s->YValues().Data();
        v.Count = static_cast<std::size_t>(s->Count());
        v.XAscending = reversed ? s->YValues().Ascending() : s->XValues().Ascending();
        out.push_back(v);
    }
    return out;
}

QVector<TChart*> PanelsOnFirstColumn(const QVector<TChart*>& charts, const std::vector<TMeasureVector>& vectors)
{
    QVector<TChart*> out;
    for (TChart* chart : charts) {
        const bool any = std::any_of(vectors.begin(), vectors.end(), [&](const TMeasureVector& v) {
            return v.Panel == chart && v.PanelOnFirstColumn;
        });
        if (any)
            out.push_back(chart);
    }
    return out;
}

bool TMeasureCache::TKey::operator<(const TKey& other) const
{
    // Equal addresses and counts fall through to the sample, so reused memory with other sampled
    // values gets its own entry. Comparing bytes keeps the order strict even with NaN, which the
    // map relies on.
    if (std::tie(X, Y, Count) != std::tie(other.X, other.Y, other.Count))
        return std::tie(X, Y, Count) < std::tie(other.X, other.Y, other.Count);
    return std::memcmp(Sample, other.Sample, sizeof Sample) < 0;
}

TMeasureCache::TKey TMeasureCache::KeyOf(const TMeasureVector& v)
{
    TKey key{v.X, v.Y, v.Count, {}};
    if (v.Count > 0) {
        // Ten values give rows 0, 5 and 9; a single value gives row 0 three times.
        const std::size_t at[3] = {0, v.Count / 2, v.Count - 1};
        for (int k = 0; k < 3; ++k) {
            key.Sample[k] = v.X[at[k]];
            key.Sample[3 + k] = v.Y[at[k]];
        }
    }
    return key;
}

const TMeasureColumn& TMeasureCache::Column(const TMeasureVector& vector)
{
    // Adds an empty entry for a new key. The returned reference holds until Sweep or Clear removes
    // the entry.
    TEntry& entry = m_entries[KeyOf(vector)];
    if (!entry.Column)
        entry.Column = std::make_unique<TMeasureColumn>(vector.X, vector.Y, vector.Count);
    entry.Used = true;
    return *entry.Column;
}

void TMeasureCache::Prepare(const std::vector<TMeasureVector>& vectors)
{
    // Small vectors are cheaper built here than handed to a thread.
    constexpr std::size_t kWorthAThread = 1'000'000;
    std::vector<std::pair<TEntry*, const TMeasureVector*>> missing;
    for (const TMeasureVector& v : vectors) {
        // The address may be kept while later vectors add entries, because a std::map does not
        // move its nodes.
        TEntry& entry = m_entries[KeyOf(v)];
        if (!entry.Column && v.Count >= kWorthAThread)
            missing.emplace_back(&entry, &v);
    }
    if (missing.size() < 2)
        return;  // Column builds it when asked
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    // Works in batches of one task per hardware thread: 20 vectors on 8 threads run as 8, 8 and 4.
    for (std::size_t first = 0; first < missing.size(); first += threads) {
        std::vector<std::future<std::unique_ptr<TMeasureColumn>>> running;
        const std::size_t last = std::min(missing.size(), first + threads);
        for (std::size_t i = first; i < last; ++i) {
            const TMeasureVector* v = missing[i].second;
            // The task reads through a pointer into the caller's list, which stays valid because
            // the batch is waited for below. Tasks touch no map entry; the calling thread stores
            // the results.
            running.push_back(std::async(std::launch::async, [v] {
                return std::make_unique<TMeasureColumn>(v->X, v->Y, v->Count);
            }));
        }
        for (std::size_t i = first; i < last; ++i)
            missing[i].first->Column = running[i - first].get();
    }
}

void TMeasureCache::Sweep()
{
    // Clearing the mark on a kept entry means it must be asked for again before the next Sweep to
    // survive that one.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.Used) {
            it = m_entries.erase(it);
        } else {
            it->second.Used = false;
            ++it;
        }
    }
}
