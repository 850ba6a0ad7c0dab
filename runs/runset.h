#pragma once
// A set of runs of one circuit: corners, a parameter sweep, Monte Carlo. Each run is a table of
// its own with a label and its parameters (name -> text as written), so the window and the
// batch command read them alike, and one run is measured or drawn as one loaded file is.
//
// A set comes from
//   - a raw file of several plots of one kind (an appended ngspice run, Xyce's one plot per
//     .STEP with its parameters in the plot name);
//   - a raw plot flagged "stepped" whose first column restarts (LTspice): each restart a run,
//     the parameters from the ".step" lines of BASE.log beside it;
//   - several files, each its own runs, labelled by its file name; the files' vectors pair by
//     name as compared files do (compare/runmatch.h).
// Runs that carry no parameters take them from BASE.params.csv beside their file when there is one.
// What does not fit (fewer steps in the log than runs, a bad value in the parameters file) is
// left out with a note in Notes; a file that cannot be read leaves the others loaded, its
// message in Errors.

#include "compare/runmatch.h"
#include "data/errors.h"
#include "data/readtable.h"
#include "data/runsources.h"
#include "data/table.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TRun {
    QString Label;
    QString File;  // the file it was read from
    TRunParameters Parameters;
    std::shared_ptr<const TDataTable> Table;
    QStringList YNames;  // the vectors' names (the first column's name is Table->Names[0])
    QString Header;      // the first column's header field, as the loader gives it (XNames[0])

    // The run's columns for pairing and measuring.
    TRunColumns Columns() const;
};

struct TRunFileError {
    QString File;
    QString Message;
    TErrorPlace Place;
};

struct TRunSet {
    std::vector<TRun> Runs;
    QStringList Notes;
    std::vector<TRunFileError> Errors;

    // The parameter names of every run, in the order they are first met.
    QStringList ParameterNames() const;
};

// The runs of one file: a raw file's plots of the kind of plot (0 the first, -1 the last; a
// stepped plot split at its restarts), or a text table as one run. Labels: "run N" for a file of
// several runs, the file's name for a file of one.
TRunSet LoadRunFile(const QString& fileName, const TReadOptions& options = {}, int plot = -1);

// The labels LoadRunFile gives the runs of fileName, from the plots' headers alone where they
// suffice (a stepped plot is read, its restarts being in its data).
QStringList RunLabelsOf(const QString& fileName, int plot = -1);

// The runs of a raw file fileName already read by ReadSpiceRawRuns, as LoadRunFile gives them.
// The parameter files are looked for beside besideOf, which also names the runs' file (fileName
// when empty): a copy of a file, as the live reload reads, keeps the original's parameters.
struct TSpiceRawRuns;
TRunSet RunSetOfRaw(const QString& fileName, TSpiceRawRuns raw, const QString& besideOf = {});

// The parameters of a CSV (a header of names, one line per run in run order) given to the set's
// runs in its place, as BASE.params.csv beside a file gives them: runs without a line are left
// without parameters. Returns what was ignored or missing (a wrong count, a value that is no
// number), one note a line.
QStringList GiveRunParameters(TRunSet& set, const QString& csvFile);

// The runs of every file, in order; with more than one file each label names its file.
TRunSet LoadRunFiles(const QStringList& fileNames, const TReadOptions& options = {}, int plot = -1);

// For the set's vectors as its first run names them: pairs[v][r] is the index of run 0's vector
// v among run r's vectors, or -1 where run r lacks it (matched as compared files are). Names[v]
// the vector's name ("#k" when matched by position).
struct TRunVectorPairs {
    QStringList Names;
    std::vector<std::vector<int>> Pairs;
};
TRunVectorPairs PairRunVectors(const TRunSet& set);
