#pragma once
// One loaded file as a table of columns: the first column once, then one column per vector.
// Columns are immutable once the read has finished and shared by reference.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

using TColumnBuffer = std::shared_ptr<const std::vector<double>>;

struct TDataTable {
    QString FileName;
    QStringList Names;                  // [0] first column, [1+k] vector k
    std::vector<TColumnBuffer> Columns; // [0] first column, [1+k] vector k
    std::vector<qsizetype> Counts;      // points of vector k
};
