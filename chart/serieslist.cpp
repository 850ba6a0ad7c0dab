/*
 * Keeps series pointers, which it never deletes, in slots beside a Fenwick tree of live counts, so
 * that a position among the live series can be turned into a slot despite holes. Each series'
 * m_slot must match its place here: Append sets it, Remove relies on it and resets it to -1, and
 * Compact renumbers it by appending the survivors again.
 */
#include "chart/serieslist.h"

#include "chart/fastlineseries.h"

TFastLineSeries* TSeriesList::At(int index) const
{
    if (index < 0 || index >= m_live)
        return nullptr;
    if (static_cast<int>(m_slots.size()) == m_live)
        return m_slots[static_cast<size_t>(index)];
    // Descend the tree to the slot holding the (index + 1)-th live entry.
    const int n = static_cast<int>(m_slots.size());
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    int position = 0;
    int remaining = index + 1;
    // With slots live, hole, live, live, nodes 1 to 4 hold 1, 1, 1, 3. For index 1, remaining is
    // 2: node 4 is not below it, node 2 is and leaves 1, node 3 is not, so slot 2 is returned.
    for (; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= n && m_tree[static_cast<size_t>(next)] < remaining) {
            position = next;
            remaining -= m_tree[static_cast<size_t>(next)];
        }
    }
    return m_slots[static_cast<size_t>(position)];
}

int TSeriesList::Prefix(int count) const
{
    int sum = 0;
    // k & -k is the lowest set bit, so a count of 6 sums nodes 6 and 4.
    for (int k = count; k > 0; k -= k & -k)
        sum += m_tree[static_cast<size_t>(k)];
    return sum;
}

void TSeriesList::Add(int slot, int delta)
{
    const int n = static_cast<int>(m_slots.size());
    for (int k = slot + 1; k <= n; k += k & -k)
        m_tree[static_cast<size_t>(k)] += delta;
}

void TSeriesList::Append(TFastLineSeries* series)
{
    if (m_tree.empty())
        m_tree.push_back(0);
    const int k = static_cast<int>(m_slots.size()) + 1;
    // Node k covers slots (k - lowbit(k), k]: the new one plus the live ones before it.
    const int covered = Prefix(k - 1) - Prefix(k - (k & -k));
    m_slots.push_back(series);
    m_tree.push_back(covered + 1);
    series->m_slot = k - 1;
    ++m_live;
}

void TSeriesList::Remove(TFastLineSeries* series)
{
    const int slot = series->m_slot;
    // A series that is not in this list, or was already removed, is ignored.
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || m_slots[static_cast<size_t>(slot)] != series)
        return;
    Add(slot, -1);
    m_slots[static_cast<size_t>(slot)] = nullptr;
    series->m_slot = -1;
    --m_live;
    // A node only covers slots at or before its own, so trailing holes pop off freely.
    while (!m_slots.empty() && m_slots.back() == nullptr) {
        m_slots.pop_back();
        m_tree.pop_back();
    }
    const int holes = static_cast<int>(m_slots.size()) - m_live;
    if (holes > 64 && holes > m_live)
        Compact();
}

void TSeriesList::Compact()
{
    std::vector<TFastLineSeries*> live;
    live.reserve(static_cast<size_t>(m_live));
    for (TFastLineSeries* s : m_slots) {
        if (s)
            live.push_back(s);
    }
    m_slots.clear();
    m_tree.assign(1, 0);
    m_live = 0;
    for (TFastLineSeries* s : live)
        Append(s);
}
