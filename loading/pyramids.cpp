/*
 * Builds min/max summaries for the long vectors of a table and later hands them to the series that
 * draw those vectors. The two steps meet through a list indexed by vector, where a null entry
 * means the series is given nothing. Cancellation is looked at between vectors, so a summary
 * already begun is completed.
 */
#include "loading/pyramids.h"

#include "chart/fastlineseries.h"
#include "chart/pyramid.h"

#include <climits>

namespace {

// The painter summarises series from this length on; shorter ones are drawn point by point.
constexpr qsizetype kPyramidFrom = qsizetype{1} << 15;

}  // namespace

TTablePyramids BuildTablePyramids(const TDataTable& table, const std::atomic<bool>& cancelled)
{
    TTablePyramids pyramids(static_cast<std::size_t>(table.VectorCount()));
    for (int k = 0; k < table.VectorCount(); ++k) {
        if (cancelled.load(std::memory_order_relaxed))
            break;
        const qsizetype count = table.Counts[static_cast<std::size_t>(k)];
        const TColumnBuffer& ys = table.Columns[static_cast<std::size_t>(k) + 1];
        // Vector k's values sit in column k + 1, after the first column. The upper limit keeps the
        // cast to int for Build from overflowing.
        if (count < kPyramidFrom || count > INT_MAX || !ys || !table.FirstColumnStats(k).Ascending)
            continue;
        auto pyramid = std::make_shared<TMinMaxPyramid>();
        pyramid->Build(ys->data(), static_cast<int>(count));
        pyramids[static_cast<std::size_t>(k)] = std::move(pyramid);
    }
    return pyramids;
}

void AdoptTablePyramids(const QVector<TFastLineSeries*>& series, const TDataTable& table,
                        const TTablePyramids& pyramids)
{
    for (TFastLineSeries* s : series) {
        const auto k = static_cast<std::size_t>(s->Tag);
        if (s->Tag < 0 || k >= pyramids.size() || !pyramids[k] || !table.Columns[0] || !table.Columns[k + 1])
            continue;
        // Only a series that still views the columns the pyramid was built on.
        if (s->XValues().Data() == table.Columns[0]->data() && s->YValues().Data() == table.Columns[k + 1]->data())
            s->AdoptPyramid(pyramids[k]);
    }
}
