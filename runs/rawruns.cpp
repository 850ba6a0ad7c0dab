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
    TRawRunsRead out;
    // A plot chosen by its number (Shift+File|Load, --plot) is shown alone, as it always was.
    if (plot >= 0) {
        out.Read = SpiceRawAsRead(ReadSpiceRaw(fileName, plot, options), tableName);
        return out;
    }
    // Every plot of the last one's kind, read once: one of them is the plot File|Load shows.
    TSpiceRawRuns raw = ReadSpiceRawRuns(fileName, -1, options);
    if (raw.Cancelled) {
        TSpiceRawResult cancelled;
        cancelled.Cancelled = true;
        out.Read = SpiceRawAsRead(std::move(cancelled));
        return out;
    }
    TSpiceRawResult last;
    last.Table.FileName = fileName;
    last.Plots = raw.Plots;
    const bool stepped = !raw.PlotIndices.empty() && raw.Plots[static_cast<std::size_t>(raw.PlotIndices.back())].Stepped;
    if (raw.Tables.size() <= 1 && !stepped) {
        // The last plot alone (or none): its read, error included, is the plot's read.
        last.Error = raw.Error;
        last.ErrorLine = raw.ErrorLine;
        if (!raw.Tables.empty()) {
            last.Table = std::move(raw.Tables.front());
            last.Table.FileName = fileName;
            last.Plot = raw.PlotIndices.front();
        }
        out.Read = SpiceRawAsRead(std::move(last), tableName);
        return out;
    }
    last.Plot = raw.PlotIndices.back();
    auto set = std::make_shared<TRunSet>(RunSetOfRaw(fileName, std::move(raw), tableName));
    // A run that could not be read leaves the plot shown alone, with nothing left out unsaid:
    // read again as a plot of its own, which it then is.
    if (set->Runs.size() < 2 || !set->Errors.empty() || !set->Runs[0].Table) {
        out.Read = SpiceRawAsRead(ReadSpiceRaw(fileName, plot, options), tableName);
        return out;
    }
    last.Table = *set->Runs[0].Table;
    last.Table.FileName = fileName;
    out.Read = SpiceRawAsRead(std::move(last), tableName);
    out.Runs = std::move(set);
    return out;
}
