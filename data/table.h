#pragma once
// A loaded file as one table of columns: the first column once, then one column per vector, each
// a contiguous array of doubles. Every series that draws a column views it through a shared
// reference, so a file's points are held once whatever the number of panels and series.

#include "columns/valuebuffer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

using TColumnBuffer = TValueBuffer;

struct TDataTable {
    QString FileName;
    QStringList Names;                  // [0] the first column's name, [1 + k] vector k's name
    // Of a raw file, as Names: each column's variable type as the file writes it ("voltage",
    // "current", ...; both columns of a complex variable have its type). Empty for a text table.
    QStringList Types;
    std::vector<TColumnBuffer> Columns; // [0] the first column, [1 + k] vector k; immutable once loaded
    // Counts[k]: the points of vector k. A data line that stops at a bad value of vector f gives
    // vectors 0 .. f-1 its point and the others not, so counts of one table differ by at most one
    // and Columns[0] holds the longest count.
    std::vector<qsizetype> Counts;
    // The file says its first column reads best on a logarithmic axis (a raw file's "log" flag,
    // an AC sweep by decades).
    bool FirstColumnLogarithmic{false};
    // ColumnStats[c]: of all of Columns[c]. FirstColumnShortStats: of Columns[0] without its last
    // value, for the vectors one point short of it.
    std::vector<TValueStats> ColumnStats;
    TValueStats FirstColumnShortStats;

    int VectorCount() const { return static_cast<int>(Counts.size()); }
    // The stats of the first Counts[k] values of Columns[0].
    const TValueStats& FirstColumnStats(int k) const
    {
        return Counts[static_cast<std::size_t>(k)] < static_cast<qsizetype>(Columns[0]->size()) ? FirstColumnShortStats
                                                                                            : ColumnStats[0];
    }
};
