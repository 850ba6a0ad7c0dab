#pragma once
// Work over a range of rows on every core.

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <stdexcept>

// Runs work(begin, end) for the pieces [k·grain, (k+1)·grain) of [0, count) on up to all cores
// and returns when every piece is done. The pieces depend on grain alone, never on the number
// of cores, so a result that depends on the split (a sum) is the same on every machine. A small
// range runs on the calling thread. The first exception a piece throws is rethrown here once
// every started piece has ended.
void ParallelPieces(qsizetype count, qsizetype grain, const std::function<void(qsizetype begin, qsizetype end)>& work);

// Thrown by ParallelPieces when the stop flag in force on the calling thread was set.
class EComputeCancelled : public std::runtime_error {
public:
    EComputeCancelled() : std::runtime_error("the computation was cancelled") {}
};

// While it lives, ParallelPieces called on this thread starts no further piece once *stop is
// true, and then throws EComputeCancelled. Scopes nest.
class TStopScope {
public:
    explicit TStopScope(const std::atomic<bool>* stop);
    ~TStopScope();
    TStopScope(const TStopScope&) = delete;
    TStopScope& operator=(const TStopScope&) = delete;
private:
    const std::atomic<bool>* m_previous;
};

// The number of threads ParallelPieces uses at most.
int ParallelThreadCount();
