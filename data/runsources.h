#pragma once
// Where the runs of one simulation come from, as text and columns: the step parameters a raw
// plot's name carries (Xyce writes one plot per step, "Step Analysis: Step 2 of 6 params: name =
// VGS value = 0.8 ..."), the restarts of a stepped plot's first column (LTspice writes every
// step into one plot), the ".step" lines of the simulator's log beside the file, and a CSV of
// parameters beside it (BASE.params.csv: a header of names, then one line per run).
//
// Cost: each is one pass over its text or column.

#include "data/table.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <utility>
#include <vector>

// One parameter of a run: its name and its value as written.
struct TRunParameter {
    QString Name;
    QString Value;
    bool operator==(const TRunParameter&) const = default;
};
using TRunParameters = std::vector<TRunParameter>;

// A plot name read for its step: Kind is the name without the step part (the whole name when
// it has none), so that the steps of one analysis are plots of one kind.
struct TStepPlotname {
    bool Step = false;   // "Step N of M" was found
    int Index = 0;       // N
    int Count = 0;       // M
    TRunParameters Parameters;
    QString Kind;
};
TStepPlotname ParseStepPlotname(const QString& plotname);
// Its Kind alone, without reading the parameters (which may be 200,000 characters long).
QString StepPlotKind(const QString& plotname);

// The first rows of the runs of a stepped plot's first column x[0 .. n): a run begins where the
// column turns back against the sweep's direction (down for a rising sweep, up for a falling
// one), so a repeated first point stays in its run. Always starts with 0 when n > 0.
std::vector<std::size_t> SteppedRunStarts(const double* x, std::size_t n);

// The rows [begin, end) of table as a table of their own (the vectors' counts cut to the range).
TDataTable TableRows(const TDataTable& table, std::size_t begin, std::size_t end);

// The parameters of each ".step" line of a simulator's log (".step r1=1k c1=10n"), in order;
// empty when the file cannot be read or has none. The log may be 8-bit text or UTF-16LE.
std::vector<TRunParameters> ReadLogSteps(const QString& logFile);

// The rows of a parameters CSV: a header of names, then one line of values per run. A value
// that is no number (a SPICE number such as 1k or 10n counts) is left out with a note; a line
// with fewer or more values than names gives what it has, with a note.
std::vector<TRunParameters> ReadParametersCsv(const QString& csvFile, QStringList& notes);

// Whether text is a number as a SPICE deck writes one: a decimal number and an optional scale
// suffix and unit letters (1k, 10n, 2.5meg, 1e-9F).
bool IsSpiceNumber(const QString& text);

// The files beside fileName that may hold its runs' parameters: BASE.log and BASE.params.csv,
// BASE being its name without its last suffix.
QString LogFileOf(const QString& fileName);
QString ParametersFileOf(const QString& fileName);
