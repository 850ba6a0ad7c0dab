#include "runs/rawruns.h"

#include <algorithm>
#include <utility>

bool HoldsRuns(const TSpiceRawResult& raw)
{
    if (raw.Plot < 0 || static_cast<std::size_t>(raw.Plot) >= raw.Plots.size())
        return false;
    const TRawPlotSummary& read = raw.Plots[static_cast<std::size_t>(raw.Plot)];
    if (read.Stepped)
        return true;
    return std::count_if(raw.Plots.begin(), raw.Plots.end(),
                         [&](const TRawPlotSummary& p) { return SamePlotKind(p, read); }) > 1;
}

TRawRunsRead ReadSpiceRawWithRuns(const QString& fileName, int plot, const TReadOptions& options,
                                  const QString& tableName)
{
    TSpiceRawResult raw = ReadSpiceRaw(fileName, plot, options);
    TRawRunsRead out;
    // A plot chosen by its number (Shift+File|Load, --plot) is shown alone, as it always was.
    if (plot >= 0 || raw.Cancelled || !raw.Error.isEmpty() || !HoldsRuns(raw)) {
        out.Read = SpiceRawAsRead(std::move(raw), tableName);
        return out;
    }
    auto set = std::make_shared<TRunSet>(LoadRunFile(fileName, options, raw.Plot));
    if (options.Cancel && options.Cancel->load()) {
        TSpiceRawResult cancelled;
        cancelled.Cancelled = true;
        out.Read = SpiceRawAsRead(std::move(cancelled));
        return out;
    }
    // A run that could not be read leaves the plot shown alone, with nothing left out unsaid.
    if (set->Runs.size() < 2 || !set->Errors.empty() || !set->Runs[0].Table) {
        out.Read = SpiceRawAsRead(std::move(raw), tableName);
        return out;
    }
    TSpiceRawResult first;
    first.Table = *set->Runs[0].Table;
    first.Table.FileName = raw.Table.FileName;
    first.Plots = std::move(raw.Plots);
    first.Plot = raw.Plot;
    out.Read = SpiceRawAsRead(std::move(first), tableName);
    out.Runs = std::move(set);
    return out;
}
