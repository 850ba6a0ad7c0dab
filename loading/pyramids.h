#pragma once
// The min/max pyramids of a loaded table's vectors, built on the load's thread. The first paint
// of a long series would otherwise build its pyramid on the window's thread (a pass over every
// point of every vector), the longest step between the end of a read and the first frame.

#include "data/table.h"

#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class TFastLineSeries;
class TMinMaxPyramid;

// Per vector; null where the painter would not use one (a short vector, a first column that is
// not ascending) or once cancelled is set (the rest are left out).
using TTablePyramids = std::vector<std::shared_ptr<TMinMaxPyramid>>;

TTablePyramids BuildTablePyramids(const TDataTable& table, const std::atomic<bool>& cancelled);

// Gives each series that shows vector Tag of table as loaded (the same columns, not reversed)
// that vector's pyramid.
void AdoptTablePyramids(const QVector<TFastLineSeries*>& series, const TDataTable& table,
                        const TTablePyramids& pyramids);
