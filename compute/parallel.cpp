/*
 * Splits a row range into pieces for the task pool and lets a caller stop them through a flag.
 * TStopScope puts the flag in a thread-local and restores the previous one when it ends, so scopes
 * must end in reverse order on their own thread.
 */
#include "compute/parallel.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

thread_local const std::atomic<bool>* tStop = nullptr;

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

}  // namespace

TStopScope::TStopScope(const std::atomic<bool>* stop) : m_previous(tStop)
{
    tStop = stop;
}

TStopScope::~TStopScope()
{
    tStop = m_previous;
}

int ParallelThreadCount()
{
    return Tasks::Concurrency();
}

void ParallelPieces(qsizetype count, qsizetype grain, const std::function<void(qsizetype, qsizetype)>& work)
{
    if (count <= 0)
        return;
    const std::atomic<bool>* stop = tStop;  // the workers have their own thread-locals
    grain = std::max<qsizetype>(grain, 1);
    // Rounds up: 10 rows with a grain of 4 give [0, 4), [4, 8) and [8, 10).
    const qsizetype pieces = (count + grain - 1) / grain;
    if (pieces > std::numeric_limits<int>::max())
        throw std::length_error("too many pieces");
    // Pieces are taken one at a time, so a slow core holds up no others.
    if (!Tasks::ParallelFor(
            static_cast<int>(pieces),
            [&](int k) { work(k * grain, std::min(count, (k + 1) * grain)); }, stop))
        throw EComputeCancelled();
    // The flag may have been set while the last pieces ran; that counts as cancelled too.
    if (Stopped(stop))
        throw EComputeCancelled();
}
