#pragma once
// The batch command zintra-export: the window's own load, layout, drawing and SVG writer,
// offscreen, for scripts.
//
//   zintra-export [-b] [-c] [--size WIDTHxHEIGHT] [--summary] [--log-x] [--log-y] [--engineering] [--units]
//                 [--png FILE.png [--scale S]] [--pdf FILE.pdf] [--measure A:B [--level L] [--band PCT] [--thresholds LOW:HIGH] [--delay REF]]
//                 [--expr NAME=EXPRESSION]... [--split-header] [--plot N]
//                 [--add OTHER]... [--differences [--abs A] [--rel R] [--tol NAME=A,R]...]
//                 [--envelope] [--bands P,...] INPUT [OUTPUT.svg]
//   zintra-export --spectrum A:B --vector NAME [--window W[,BETA]] [--points N] [--fundamental F]
//                 [--harmonics K] [--linear] INPUT
//   zintra-export --margins [--vector NAME] INPUT
//   zintra-export --meas FILE [--expr NAME=EXPRESSION]... [--plot N] INPUT
//   zintra-export --measure A:B --stats [--limits NAME.MEASURE=LO,HI]... [--percentiles P,...]
//                 INPUT [--run FILE]... [OUTPUT.svg]
//   zintra-export --compare OTHER [--abs A] [--rel R] [--tol NAME=A,R]... [--allow-partial] [--plot N] INPUT
//
// --split-header: names from a header without commas and quotes, as the File option does.
// --plot N: plot N (1 the first) of a raw file instead of its last (of both runs with
// --compare); a plot the file lacks fails the run (exit 1), naming the file's plot count.
//
// --measure prints the measurements of every vector over [A, B] (measure/measure.h), ordered
// and clamped to the data's X range, as one JSON object; with --summary it is the summary's
// "measure" member. Each --expr adds a computed vector after the load, in order, before the
// summary, the measurements and the output files (app/computed.h).
// Each --add OTHER draws OTHER's vectors with INPUT's, as File|Add file to compare… does (up to
// 8; a file that cannot be added fails the run, exit 1); --differences adds their difference
// panels with the verdicts under the tolerances, as Tools|Show differences does. --envelope and
// --bands 5,50,95 draw INPUT's and the added files' runs as View|Envelope over runs and
// View|Percentile bands do (comparison/comparebands.h), into every output file.
// --compare OTHER compares every vector of INPUT with the same-named vector of OTHER (loaded the
// same way) on the union of their X grids (compare/curvediff.h) and prints one JSON object: per
// pair {"name", "points", "overlap", "maxAbsDiff", "at", "maxRelDiff", "pass", ...}, the names in
// only one file under "missing", and "pass" for the whole. --abs A and --rel R set the tolerance
// |d| <= A + R * |first| (defaults 0 and 1e-3); --tol NAME=A,R sets it for one vector name.
// A pair whose runs do not cover the same X range (one stopped early) fails, with an "error",
// unless --allow-partial is given; a comparison of no pair (no vector in both files) fails too.
// --expr is refused with --compare.
// --stats measures every run of the set INPUT and each --run FILE hold (runs/runset.h) as
// --measure measures one file and prints {"from", "to", "runs": [{"run": 1, "label",
// "parameters": {NAME: TEXT}, "vectors": [the objects of --measure]}], "statistics": {VECTOR:
// {MEASURE: {"count", "missing", "mean", "sd", "min", "max", "percentiles": {"5": ...}, "yield"}}},
// "error"}: per vector and measurement over the runs (runs/runstats.h), the percentiles of
// --percentiles (default 5,50,95), the yield inside --limits VECTOR.MEASURE=LO,HI (either end
// may be left empty; null without limits). What a set leaves out (a parameter, a step) is noted
// on the error stream; a file of the set that cannot be read leaves the others measured, its
// message in "error", exit 1. --summary lists "runs": per file its run count and labels.
// Exit codes with --compare: 0 every pair passes, 3 a pair fails or none was compared, 1 a file
// cannot be loaded or the files cannot be compared, 2 wrong arguments.
// --spectrum prints {"spectrum": {...}, "error": null}: the spectrum metrics of vector NAME over
// [A, B] (spectrum/spectrum.h); --margins prints {"margins": {...}, "error": null} for the AC
// sweep's gain db(NAME) (or 20 log10 of mag(NAME)) and phase ph(NAME) in degrees; without
// --vector, the first db(...) vector with its ph(...). Values that do not exist are null; bad
// input gives "error" and exit 1.
// --meas FILE runs the measurement statements of FILE (.meas lines, meas/statements.h) on the
// loaded vectors and the --expr ones, and prints {"meas": [{"name", "line", "value", "error"
// and, for a statement with LO=/HI= limits, "lo", "hi", "pass"}...], "error": null}: a value
// that does not exist is null with its "error". Exit codes with --meas: 0 done, 3 a result
// fails its limits, 1 the load fails, FILE cannot be read or holds a statement that cannot be
// read (its line and column in "error"; the other statements still run) or none, 2 wrong
// arguments.
// --view VIEW.json applies a saved view (views/viewsfeature.h) after the load, the --expr vectors,
// the signal set and the added runs, as File|Apply view… does, and prints first one line
// {"view": VIEW, "missing": [names the file lacks], "notes": [what was passed over]}; the pictures
// and SVG files are then those Output writes for the same view in the window at the same size.
// A view that cannot be read fails the run (exit 1) with its reason.
// --out DIR [--formats svg,png,pdf] FILE... applies the view (--view is needed) to every FILE and
// writes DIR/BASE-INDEX-TITLE.svg (as OUTPUT does), DIR/BASE.png and DIR/BASE.pdf as --formats
// asks (default svg), BASE the file's name without its last suffix; each output file is complete
// or absent. The files run in parallel (--jobs N at once, default one per core; 1: one after the
// other in this process): this process runs one share of the files and processes of this
// program the others, each parsing its data lines on its share of the cores. Printed: one JSON line per FILE in the
// order given, {"file", "summary" (with --summary, else null), "measure" (with --measure, else
// null), "meas" (the results of --meas FILE, else of the view's statements, else null),
// "missing", "error"}, then {"files", "failed", "failedLimits"}. Exit 0 all passed, 3 a result
// of "meas" failed its limits, 1 a file failed, 2 wrong arguments or a DIR that is not a
// writable directory.
// Exit codes otherwise: 0 done; 1 the load, an expression or the measurement failed (the JSON
// then says why) or an output file could not be written; 2 wrong arguments (usage on the error
// stream).

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include "compare/curvediff.h"
#include "data/errors.h"
#include "runs/runstats.h"

#include <memory>
#include <vector>

class TForm1;

struct TBatchOptions {
    bool black = false;
    bool combine = false;
    bool summary = false;
    bool logX = false;         // every panel's X axis logarithmic
    bool logY = false;         // every panel's Y axis logarithmic
    bool engineering = false;  // tick labels with SI prefixes
    bool units = false;        // --units: Y axes by unit, as the View option does
    bool splitHeader = false;  // --split-header
    int plot = 0;              // --plot N; 0: the last
    QString signalSet;         // --signals FILE: draw only the vectors it names; empty: all
    int threads = 0;           // data lines parsed on this many threads, 0: one per core
    QSize size{672, 512};
    bool measure = false;
    double measureFrom = 0.0;
    double measureTo = 0.0;
    bool levelGiven = false;
    double level = 0.0;
    bool bandGiven = false;
    double band = 2.0;        // --band PCT: the settling band, % of the step
    bool thresholdsGiven = false;
    double thresholdLow = 10.0;   // --thresholds LOW:HIGH: rise and fall, % of peak to peak
    double thresholdHigh = 90.0;
    QString delayReference;   // --delay REF: the vector the delays are measured from; empty: none
    QStringList expressions;  // NAME=EXPRESSION, in order
    QString compareWith;  // --compare OTHER; empty: no comparison
    bool allowPartial = false;  // --allow-partial: a pair compared on part of its X ranges may pass
    QStringList addFiles;     // --add OTHER: files drawn with INPUT, as File|Add file to compare… does
    bool differences = false; // --differences: their difference panels, as Tools|Show differences
    bool envelope = false;       // --envelope: the runs' min/max band, as View|Envelope over runs
    std::vector<double> bands;   // --bands P,...: their percentile bands, as View|Percentile bands
    bool toleranceGiven = false;
    TCompareTolerances tolerances;
    QString input;
    QString output;  // empty: no SVG
    QString png;     // the whole window as PNG at pngScale x the size; empty: none
    int pngScale = 2;
    bool pngScaleGiven = false;  // --scale is only for --png
    QString pdf;     // the whole window as PDF; empty: none
    bool spectrum = false;     // --spectrum A:B
    double spectrumFrom = 0.0;
    double spectrumTo = 0.0;
    QString vector;            // --vector NAME
    QString window = QStringLiteral("hann");  // --window W[,BETA]
    int points = 0;            // --points N; 0: chosen from the samples in the window
    double fundamental = 0.0;  // --fundamental F; 0: the largest component
    int harmonics = 6;         // --harmonics K, counting the fundamental
    bool linear = false;       // --linear: linear interpolation instead of cubic Hermite
    bool spectrumOptionGiven = false;
    bool margins = false;      // --margins
    QString measFile;          // --meas FILE: measurement statements; empty: none
    bool stats = false;        // --stats: --measure over every run of the set, and statistics over the runs
    QStringList runFiles;      // --run FILE: more runs of the set, in order
    std::vector<double> percentiles{5.0, 50.0, 95.0};  // --percentiles P,...
    bool percentilesGiven = false;
    struct TLimit {
        QString Vector;
        QString Measure;
        TRunLimits Limits;
    };
    std::vector<TLimit> limits;  // --limits VECTOR.MEASURE=LO,HI
    QString view;              // --view VIEW.json: a saved view applied after the load; empty: none
    QString outDir;            // --out DIR: every file given is an INPUT, its outputs written in DIR
    QStringList inputs;        // the files of --out, in order
    QStringList formats{QStringLiteral("svg")};  // --formats: what --out writes of each file
    int jobs = 0;              // --jobs N: files of --out run at once; 0: one per core, 1: in this process
    QStringList optionArguments;  // the arguments that are not file names, in order
};

QString BatchUsage();
// False (and a reason) for arguments that do not fit the usage.
bool ParseBatchArguments(const QStringList& arguments, TBatchOptions& options, QString& reason);

// The summary of what the window holds, as one JSON object on one line. error: the load's error
// message, or empty for none (written as null). Every double reads back to the same value.
// measure: the measurement object (BatchMeasure) to hold as the member "measure", or empty.
// Computed vectors, when there are any, are also listed under "computed" with their NaN counts.
// errorPlace: the file the error is about and its line there ("errorFile", "errorLine").
// runs: the "runs" member (per file its run count and labels), or empty for none.
// complete: false for a raw file whose header's point count says it is still being written.
QByteArray BatchSummary(const TForm1& form, const QString& error, const QByteArray& measure = {},
                        const TErrorPlace& errorPlace = {}, const QByteArray& runs = {}, bool complete = true);
// The measurements of every vector of the window over [from, to] as one JSON object. error: the
// load's error, or empty; a measurement error is found here and set in measureError.
QByteArray BatchMeasure(const TForm1& form, const TBatchOptions& options, const QString& error, QString& measureError,
                        const TErrorPlace& errorPlace = {});

// The comparison of INPUT with options.compareWith as one JSON object; returns the exit code.
int BatchCompare(const TBatchOptions& options, QByteArray& out, QByteArray& err);

// Runs the command on arguments (without the program name). What goes to standard output and to
// the error stream is appended to out and err. Needs a QApplication. Every file it writes is
// complete and closed when it returns. keep, when given, receives the hidden window the command
// drove instead of its destruction: a process about to end need not take it apart.
// started: the processes StartBatchFiles started for the same arguments, or null.
struct TBatchChildren;
int RunBatch(const QStringList& arguments, QByteArray& out, QByteArray& err, std::unique_ptr<TForm1>* keep = nullptr,
             TBatchChildren* started = nullptr);

// The command of --out over options.inputs. program: the zintra-export that runs shares of the
// files when there are several (in parallel, this process running one share itself); empty:
// each runs in this process, one after the other. started: as for RunBatch.
int RunBatchFiles(const TBatchOptions& options, const QString& program, QByteArray& out, QByteArray& err,
                  TBatchChildren* started = nullptr);

// For arguments of --out over several files in parallel: the processes of program that run
// all shares but this process's own, started at once. Needs no QApplication, so a process can
// call it first thing and have its own start-up overlap theirs. Null when there are none.
struct TBatchChildrenDeleter {
    void operator()(TBatchChildren* children) const;
};
using TBatchChildrenPtr = std::unique_ptr<TBatchChildren, TBatchChildrenDeleter>;
TBatchChildrenPtr StartBatchFiles(const QStringList& arguments, const QString& program);
