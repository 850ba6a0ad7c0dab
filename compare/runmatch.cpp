/*
 * Reduces two runs to one shape, a list of names with X and Y column views, and pairs the vectors
 * of one with those of the other. Both RunColumnsOf overloads start from NamedRun and then append
 * an entry per vector, so MatchRuns need not know whether a run came from chart series or a table.
 * MatchRuns does not look at the first columns' names; that check is left to the caller, through
 * FirstColumnMismatch.
 */
#include "compare/runmatch.h"

#include "chart/fastlineseries.h"
#include "data/table.h"

#include <QHash>

namespace {

// The names part: whether the header named anything, and the first column's name.
TRunColumns NamedRun(const QStringList& names, const QString& header)
{
    TRunColumns run;
    // One name that is not blank makes the whole run count as named, even if the others are blank.
    for (const QString& name : names)
        run.Named = run.Named || !name.trimmed().isEmpty();
    // Without names, a header such as "  t   a  b" gives "t": simplified drops the leading blanks,
    // so the first section is not empty.
    run.FirstColumn = run.Named ? header.trimmed() : header.simplified().section(u' ', 0, 0);
    return run;
}

}  // namespace

TRunColumns RunColumnsOf(const QVector<TFastLineSeries*>& series, const QStringList& names, const QString& header)
{
    TRunColumns run = NamedRun(names, header);
    for (qsizetype k = 0; k < series.size(); ++k) {
        const TFastLineSeries* s = series[k];
        const auto n = static_cast<std::size_t>(s->Count());
        run.Vectors.push_back({k < names.size() ? names[k] : QString(), TColumnView(s->XValues().Buffer(), n),
                               TColumnView(s->YValues().Buffer(), n)});
    }
    return run;
}

TRunColumns RunColumnsOf(const TDataTable& table, const QStringList& yNames, const QString& header)
{
    TRunColumns run = NamedRun(yNames, header);
    if (table.Columns.empty())
        return run;
    for (int k = 0; k < table.VectorCount(); ++k) {
        const auto n = static_cast<std::size_t>(table.Counts[static_cast<std::size_t>(k)]);
        // Column 0 is the X the vectors share, so vector k has its values in column k + 1; both
        // views are cut to that vector's own count.
        run.Vectors.push_back(
            {yNames.value(k), TColumnView(table.Columns[0], n), TColumnView(table.Columns[static_cast<std::size_t>(k) + 1], n)});
    }
    return run;
}

TRunMatch MatchRuns(const TRunColumns& first, const TRunColumns& other)
{
    TRunMatch match;
    const int n1 = static_cast<int>(first.Vectors.size());
    const int n2 = static_cast<int>(other.Vectors.size());
    if (!first.Named || !other.Named) {
        for (int k = 0; k < std::min(n1, n2); ++k)
            match.Pairs.push_back({k, k, QStringLiteral("#%1").arg(k + 1)});
        for (int k = std::min(n1, n2); k < std::max(n1, n2); ++k) {
            const TRunColumns& longer = n1 > n2 ? first : other;
            const QString& name = longer.Vectors[static_cast<std::size_t>(k)].Name;
            match.Missing << (name.isEmpty() ? QStringLiteral("#%1").arg(k + 1) : name);
        }
        return match;
    }
    // name -> the other run's indices with that name, in order; the k-th occurrence pairs with
    // the k-th.
    QHash<QString, QVector<int>> others;
    for (int k = 0; k < n2; ++k)
        others[other.Vectors[static_cast<std::size_t>(k)].Name].append(k);
    QHash<QString, int> used;
    std::vector<bool> paired(static_cast<std::size_t>(n2), false);
    for (int k = 0; k < n1; ++k) {
        const QString& name = first.Vectors[static_cast<std::size_t>(k)].Name;
        const QVector<int> candidates = others.value(name);
        // How many of this name are paired so far, starting at 0. With A, B, A against A, A, C the
        // pairs are 0-0 and 2-1, and Missing becomes B, C.
        int& occurrence = used[name];
        if (occurrence < candidates.size()) {
            const int j = candidates[occurrence++];
            paired[static_cast<std::size_t>(j)] = true;
            match.Pairs.push_back({k, j, name});
        } else {
            match.Missing << name;
        }
    }
    for (int k = 0; k < n2; ++k)
        if (!paired[static_cast<std::size_t>(k)])
            match.Missing << other.Vectors[static_cast<std::size_t>(k)].Name;
    return match;
}

QString FirstColumnMismatch(const TRunColumns& first, const TRunColumns& other)
{
    if (first.FirstColumn.compare(other.FirstColumn, Qt::CaseInsensitive) == 0)
        return {};
    // Both names go in through one arg call, so a %2 inside the first name is not taken for a
    // place marker.
    return QStringLiteral("The files' first columns differ (\"%1\" and \"%2\"): they are not runs of the same "
                          "quantity, so they are not compared.")
        .arg(first.FirstColumn, other.FirstColumn);
}
