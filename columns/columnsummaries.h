#pragma once
// The min/max pyramid a paint reads for a column: one per column buffer (held in its
// TColumnValues::Summaries), shared by every series that draws the column on any panel, and
// freed with the column.
//
// Where it is built:
// - A loaded file's columns: by the reader, on all cores, as the last step of the load
//   (BuildNow), so the first paint already has them.
// - Any other column that is only viewed: on the first ask, on the task pool, one column after the other, each on all cores (100 M points in about
//   0.1 s). Until it is done the ask answers null and the paint reduces by scanning the
//   visible points, which draws the very same vertices; so the window's thread never waits
//   for a build.
// - A column a series fills by appending (its list owns the buffer): on the calling thread,
//   since the list may append again at any time. Appended points extend the pyramid (their
//   blocks only); a first build of more than SyncBuildLimit points goes to the worker like a
//   viewed column, and the list copies its buffer before the next append while the worker
//   reads it.

#include "columns/valuebuffer.h"

#include <memory>

class TMinMaxPyramid;

namespace ColumnSummaries {

// Below this many points a column is reduced by scanning; its pyramid would save little.
inline constexpr int PyramidFrom = 1 << 15;
// Below this many points a first build on the calling thread costs under a few milliseconds.
inline constexpr int SyncBuildLimit = 1 << 21;

// Builds the pyramids of these columns now, on the calling thread and all cores (about 1 ms
// per 1 M points), skipping columns shorter than PyramidFrom and those already built.
void BuildNow(const TValueBuffer* columns, int count);

// The pyramid over at least the first count values of column, or null when none covers them
// yet (a worker is building it). owned: the caller's list owns the column and may append.
std::shared_ptr<const TMinMaxPyramid> Pyramid(const TValueBuffer& column, int count, bool owned);

// Returns once no build is queued or running (tests and benchmarks, to see the steady state).
void WaitForBuilds();

}  // namespace ColumnSummaries
