#pragma once
// A chart's series in attachment order. Append and Remove cost O(log n) amortised, At(i)
// O(1) while nothing was removed from the middle and O(log n) otherwise, so attaching or
// detaching 100,000 series one by one, in any order, stays O(n log n) overall.
// Removal leaves a hole counted in a Fenwick tree; holes at the end are dropped at once and
// the rest compacted (O(n)) when they outnumber the live entries. Each series remembers its
// slot, so finding it for removal costs nothing.

#include <vector>

class TFastLineSeries;

class TSeriesList {
public:
    int Count() const { return m_live; }
    TFastLineSeries* At(int index) const;
    void Append(TFastLineSeries* series);
    void Remove(TFastLineSeries* series);
    // Slots in order; null entries are holes. For loops over every series: O(slots) <= O(2n + 64).
    const std::vector<TFastLineSeries*>& Slots() const { return m_slots; }

private:
    int Prefix(int count) const;  // live entries among the first `count` slots
    void Add(int slot, int delta);
    void Compact();

    std::vector<TFastLineSeries*> m_slots;
    std::vector<int> m_tree;  // Fenwick tree over the slots, 1-based (m_tree[0] unused)
    int m_live{0};
};
