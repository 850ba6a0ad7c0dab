/*
 * Builds sets of runs from raw files and text tables, and pairs their vectors. A file is read into
 * runs first, with any parameters its plot names or log supply; a finishing step then falls back
 * on the parameters CSV and sets the labels. Several files are loaded in parallel, each into a set
 * of its own, and joined in the order given. Read failures end up in the set's errors beside
 * whatever runs were read, and the first run is the reference that later ones are compared with
 * and paired to.
 */
#include "runs/runset.h"

#include "data/errors.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "tasks/taskpool.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>

// A run without a table still gives its names and header, with an empty column list in place of
// the data.
TRunColumns TRun::Columns() const
{
    if (!Table)
        return RunColumnsOf(QVector<TFastLineSeries*>{}, YNames, Header);
    return RunColumnsOf(*Table, YNames, Header);
}

// The set answers whether a name was met, the list keeps the order: runs with R, C and then C, L
// give R, C, L.
QStringList TRunSet::ParameterNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (const TRun& run : Runs)
        for (const TRunParameter& p : run.Parameters)
            if (!seen.contains(p.Name)) {
                seen.insert(p.Name);
                names << p.Name;
            }
    return names;
}

namespace {

TRun RunOf(const QString& fileName, TDataTable table)
{
    TRun run;
    run.File = fileName;
    // Names and header are copied out before the table is moved away below. The first name belongs
    // to the first column and is therefore no vector; value(0) gives an empty header when there
    // are no names.
    run.YNames = table.Names.mid(1);
    run.Header = table.Names.value(0);
    run.Table = std::make_shared<const TDataTable>(std::move(table));
    return run;
}

// Parameters listed elsewhere, given to the runs in order; a count that differs is noted.
void GiveParameters(std::vector<TRun>& runs, const std::vector<TRunParameters>& listed, const QString& source,
                    const QString& what, QStringList& notes)
{
    // Pairs by position and stops at the shorter side: 3 entries for 5 runs fill runs 1 to 3, and
    // the note names runs 4 to 5 as having none.
    const std::size_t n = std::min(runs.size(), listed.size());
    for (std::size_t r = 0; r < n; ++r)
        runs[r].Parameters = listed[r];
    if (listed.size() < runs.size())
        notes << QStringLiteral("%1 lists %2 %3 for %4 runs: runs %5 to %4 have no parameters")
                     .arg(source)
                     .arg(listed.size())
                     .arg(what)
                     .arg(runs.size())
                     .arg(listed.size() + 1);
    else if (listed.size() > runs.size())
        notes << QStringLiteral("%1 lists %2 %3 for %4 runs: the last %5 are ignored")
                     .arg(source)
                     .arg(listed.size())
                     .arg(what)
                     .arg(runs.size())
                     .arg(listed.size() - runs.size());
}

bool AnyParameters(const std::vector<TRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const TRun& run) { return !run.Parameters.empty(); });
}

// The runs of a raw file read into set; an error the read stopped at in set.Errors. besideOf
// names the runs' file and where its log is looked for.
void AddRawRuns(const QString& fileName, TSpiceRawRuns raw, const QString& besideOf, TRunSet& set)
{
    // A cancelled read adds no runs, only an error, so partial tables never pass for whole runs.
    if (raw.Cancelled) {
        set.Errors.push_back({besideOf, QStringLiteral("cancelled"), {besideOf, 0}});
        return;
    }
    bool stepped = false;
    for (std::size_t k = 0; k < raw.Tables.size(); ++k) {
        // Tables and PlotIndices run in parallel: table k holds the plot whose header is
        // Plots[PlotIndices[k]].
        const TRawPlotSummary& summary = raw.Plots[static_cast<std::size_t>(raw.PlotIndices[k])];
        TDataTable& table = raw.Tables[k];
        // The table a read stopped in is not a whole run: the error says so, and it is left out.
        const bool cut = !raw.Error.isEmpty() && k + 1 == raw.Tables.size() && !table.Columns.empty() &&
                         summary.Points > static_cast<qint64>(table.Columns[0]->size());
        if (table.Columns.empty())
            continue;
        if (summary.Stepped) {
            stepped = true;
            const std::vector<std::size_t> starts = SteppedRunStarts(table.Columns[0]->data(), table.Columns[0]->size());
            // Only the last stretch of a cut stepped plot is incomplete. With starts 0, 100, 200
            // and the read stopped at row 250, rows 0 to 99 and 100 to 199 stay as runs and the
            // rest is dropped.
            const std::size_t whole = cut && !starts.empty() ? starts.size() - 1 : starts.size();
            for (std::size_t s = 0; s < whole; ++s) {
                // A run ends where the next one starts; the last one ends with the table.
                const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : table.Columns[0]->size();
                set.Runs.push_back(RunOf(besideOf, TableRows(table, starts[s], end)));
            }
            continue;
        }
        if (cut)
            continue;
        const TStepPlotname step = ParseStepPlotname(summary.Plotname);
        set.Runs.push_back(RunOf(besideOf, std::move(table)));
        set.Runs.back().Parameters = step.Parameters;
    }
    // The error names the file actually read, while the runs carry besideOf; the two differ when a
    // copy is read under its original's name.
    if (!raw.Error.isEmpty())
        set.Errors.push_back({fileName, raw.Error, {fileName, raw.ErrorLine}});
    // The log is consulted only for stepped data, and only while no run has parameters, because
    // giving them by position would overwrite those taken from plot names.
    if (stepped && !AnyParameters(set.Runs)) {
        const QString log = LogFileOf(besideOf);
        const std::vector<TRunParameters> steps = ReadLogSteps(log);
        if (!steps.empty())
            GiveParameters(set.Runs, steps, QFileInfo(log).fileName(), QStringLiteral(".step lines"), set.Notes);
    }
}

// What every file's runs get once read: the parameters of BASE.params.csv beside fileName when
// they carry none, and their labels.
void FinishRuns(const QString& fileName, TRunSet& set)
{
    // Runs after the log has been tried, so parameters from plot names or the log take precedence
    // over the CSV. One run with parameters is enough to skip it.
    if (!set.Runs.empty() && !AnyParameters(set.Runs)) {
        const QString csv = ParametersFileOf(fileName);
        if (QFileInfo(csv).isFile()) {
            const std::vector<TRunParameters> rows = ReadParametersCsv(csv, set.Notes);
            GiveParameters(set.Runs, rows, QFileInfo(csv).fileName(), QStringLiteral("parameter lines"), set.Notes);
        }
    }
    const QString shown = QFileInfo(fileName).fileName();
    for (std::size_t r = 0; r < set.Runs.size(); ++r)
        set.Runs[r].Label = set.Runs.size() == 1 ? shown : QStringLiteral("run %1").arg(r + 1);
}

}  // namespace

TRunSet LoadRunFile(const QString& fileName, const TReadOptions& options, int plot)
{
    TRunSet set;
    try {
        TTextFile file;
        file.Open(fileName);  // its message when the file cannot be opened
        if (IsSpiceRawFile(fileName)) {
            // The raw reader takes the file by name, so this handle, which served to prove that
            // the file opens, is closed first.
            file.Close();
            AddRawRuns(fileName, ReadSpiceRawRuns(fileName, plot, options), fileName, set);
        } else {
            TTableRead read = ReadDataTable(file, {}, options);
            file.Close();
            // The table reader hands its failure back as a stored exception; rethrowing it sends
            // it through the same handlers as a failed open.
            if (read.Error)
                std::rethrow_exception(read.Error);
            if (read.Table) {
                TRun run;
                run.File = fileName;
                run.YNames = read.YNames;
                run.Header = read.XNames.value(0);
                run.Table = std::move(read.Table);
                set.Runs.push_back(std::move(run));
            }
        }
    } catch (const EInOutError&) {
        set.Errors.push_back({fileName, QStringLiteral("Cannot open file ") + fileName, {fileName, 0}});
    } catch (const std::exception& e) {
        set.Errors.push_back({fileName, QString::fromUtf8(e.what()), ErrorPlaceOf(e).value_or(TErrorPlace{fileName, 0})});
    }
    // Also reached after a failure, so runs read before an error still get parameters and labels.
    FinishRuns(fileName, set);
    return set;
}

TRunSet RunSetOfRaw(const QString& fileName, TSpiceRawRuns raw, const QString& besideOf)
{
    // Parameters and labels follow this name, while read errors keep fileName.
    const QString original = besideOf.isEmpty() ? fileName : besideOf;
    TRunSet set;
    AddRawRuns(fileName, std::move(raw), original, set);
    FinishRuns(original, set);
    return set;
}

QStringList GiveRunParameters(TRunSet& set, const QString& csvFile)
{
    QStringList notes;
    const std::vector<TRunParameters> rows = ReadParametersCsv(csvFile, notes);
    // Cleared first because only as many runs as the CSV has lines are written below; the others
    // would otherwise keep their old parameters. A CSV that yields no lines therefore leaves every
    // run without any.
    for (TRun& run : set.Runs)
        run.Parameters.clear();
    GiveParameters(set.Runs, rows, QFileInfo(csvFile).fileName(), QStringLiteral("parameter lines"), notes);
    return notes;
}

QStringList RunLabelsOf(const QString& fileName, int plot)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return {};
    if (!IsSpiceRawFile(fileName))
        return {info.fileName()};
    const std::vector<TRawPlotSummary> plots = ListSpiceRawPlots(fileName);
    if (plots.empty())
        return {};
    const int last = static_cast<int>(plots.size()) - 1;
    // A plot number outside the list, -1 included, selects the last plot.
    const TRawPlotSummary& kind = plots[static_cast<std::size_t>(plot >= 0 && plot <= last ? plot : last)];
    if (kind.Stepped) {
        QStringList labels;
        for (const TRun& run : LoadRunFile(fileName, {}, plot).Runs)
            labels << run.Label;
        return labels;
    }
    // The labels below repeat the wording and the one-run case of FinishRuns, so a change there
    // must be made here too.
    const auto count = std::count_if(plots.begin(), plots.end(), [&](const TRawPlotSummary& p) { return SamePlotKind(p, kind); });
    if (count == 1)
        return {info.fileName()};
    QStringList labels;
    for (qsizetype r = 0; r < count; ++r)
        labels << QStringLiteral("run %1").arg(r + 1);
    return labels;
}

TRunSet LoadRunFiles(const QStringList& fileNames, const TReadOptions& options, int plot)
{
    TRunSet set;
    // The files read at once (each read may use the pool further), then joined in order.
    std::vector<TRunSet> sets(static_cast<std::size_t>(fileNames.size()));
    // The result vector has its full size beforehand, so each task writes only its own slot and
    // the order in which tasks finish does not matter.
    Tasks::ParallelFor(static_cast<int>(fileNames.size()), [&](int f) {
        sets[static_cast<std::size_t>(f)] = LoadRunFile(fileNames[f], options, plot);
    });
    for (qsizetype f = 0; f < fileNames.size(); ++f) {
        const QString& fileName = fileNames[f];
        TRunSet& one = sets[static_cast<std::size_t>(f)];
        // The reference is the first run already in the set, so a first file without runs leaves
        // that role to the next file that has some.
        if (!set.Runs.empty() && !one.Runs.empty()) {
            // Runs of another quantity are no runs of this set.
            const QString mismatch = FirstColumnMismatch(set.Runs.front().Columns(), one.Runs.front().Columns());
            if (!mismatch.isEmpty()) {
                set.Errors.push_back({fileName, QStringLiteral("%1: %2").arg(fileName, mismatch), {fileName, 0}});
                // Only the runs are dropped; the file's notes and errors are still joined below.
                one.Runs.clear();
            }
        }
        const QString shown = QFileInfo(fileName).fileName();
        // A file of one run already bears its file name. Others get it in front, as in "a.raw run
        // 2", since "run 2" alone could occur once per file.
        if (fileNames.size() > 1 && one.Runs.size() > 1)
            for (TRun& run : one.Runs)
                run.Label = shown + u' ' + run.Label;
        for (TRun& run : one.Runs)
            set.Runs.push_back(std::move(run));
        set.Notes << one.Notes;
        for (TRunFileError& error : one.Errors)
            set.Errors.push_back(std::move(error));
    }
    // Vectors that not every run has are noted: their statistics count those runs as missing.
    if (set.Runs.size() > 1) {
        // The same reference and matching as in PairRunVectors, so the notes describe the pairing
        // that callers get.
        const TRunColumns first = set.Runs.front().Columns();
        for (std::size_t r = 1; r < set.Runs.size(); ++r) {
            const TRunMatch match = MatchRuns(first, set.Runs[r].Columns());
            if (!match.Missing.isEmpty())
                set.Notes << QStringLiteral("%1 and %2 differ in their vectors (%3): only the vectors of %1 are paired")
                                 .arg(set.Runs.front().Label, set.Runs[r].Label, match.Missing.join(QStringLiteral(", ")));
        }
    }
    return set;
}

TRunVectorPairs PairRunVectors(const TRunSet& set)
{
    TRunVectorPairs pairs;
    if (set.Runs.empty())
        return pairs;
    const TRunColumns first = set.Runs.front().Columns();
    const std::size_t vectors = first.Vectors.size();
    for (std::size_t v = 0; v < vectors; ++v)
        pairs.Names << (first.Named ? first.Vectors[v].Name : QStringLiteral("#%1").arg(v + 1));
    // Starting from -1 leaves vectors without a partner marked. If run 0 has a, b and run 1 only
    // b, matched by name, the rows become {0, -1} and {1, 0}.
    pairs.Pairs.assign(vectors, std::vector<int>(set.Runs.size(), -1));
    for (std::size_t v = 0; v < vectors; ++v)
        pairs.Pairs[v][0] = static_cast<int>(v);
    for (std::size_t r = 1; r < set.Runs.size(); ++r)
        for (const TRunPair& pair : MatchRuns(first, set.Runs[r].Columns()).Pairs)
            pairs.Pairs[static_cast<std::size_t>(pair.First)][r] = pair.Other;
    return pairs;
}
