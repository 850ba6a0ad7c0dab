#pragma once
// A raw file as the window loads it: the plot asked for, and when no plot is chosen (plot -1)
// and the last is one run of several (other plots of its kind, or a stepped plot) the file's run
// set, whose first run is the table shown. A file of one run, or a plot chosen by its number,
// shows what it always has.
//
// Cost: one read of every plot of the last plot's kind, whose first run is the table shown; a
// second only where a run could not be read whole (then the last plot is shown alone, as before).

#include "data/readtable.h"
#include "data/spiceraw.h"
#include "runs/runset.h"

#include <QString>

#include <memory>

// Whether the plot raw holds is one of several runs: it is stepped, or another plot whose
// header was read is of its kind.
bool HoldsRuns(const TSpiceRawResult& raw);

struct TRawRunsRead {
    TTableRead Read;
    // Two runs or more, the first being Read's table; null for a file of one run, or when the
    // runs could not all be read (then Read is the plot's read as before).
    std::shared_ptr<const TRunSet> Runs;
};
// The read's table is named tableName, or keeps the file's name when that is empty; the runs'
// parameter files (BASE.log, BASE.params.csv) are looked for beside tableName too, so that a
// copy read under the original's name keeps them.
TRawRunsRead ReadSpiceRawWithRuns(const QString& fileName, int plot, const TReadOptions& options,
                                  const QString& tableName = {});
