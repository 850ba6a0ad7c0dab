#pragma once
// Work over a range of rows on every core.

#include <QtGlobal>

#include <functional>

// Runs work(begin, end) for the pieces [k·grain, (k+1)·grain) of [0, count) on up to all cores
// and returns when every piece is done. The pieces depend on grain alone, never on the number
// of cores, so a result that depends on the split (a sum) is the same on every machine. A small
// range runs on the calling thread. The first exception a piece throws is rethrown here once
// every started piece has ended.
void ParallelPieces(qsizetype count, qsizetype grain, const std::function<void(qsizetype begin, qsizetype end)>& work);

// The number of threads ParallelPieces uses at most.
int ParallelThreadCount();
