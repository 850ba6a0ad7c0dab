/*
 * Cuts a row range into pieces of fixed size and runs them on the calling thread and its helpers,
 * which draw piece numbers from one shared counter. TStopScope puts a stop flag in force for its
 * thread; ParallelPieces reads that pointer once on entry and polls the flag before each piece.
 * The first exception is kept and rethrown after the join, ahead of any cancellation.
 */
#include "compute/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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
    // hardware_concurrency() may return 0 when the count is unknown; the calling thread still
    // counts as one.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelPieces(qsizetype count, qsizetype grain, const std::function<void(qsizetype, qsizetype)>& work)
{
    if (count <= 0)
        return;
    const std::atomic<bool>* stop = tStop;  // the workers have their own thread-locals
    grain = std::max<qsizetype>(grain, 1);
    // Rounds up, so 10 rows with grain 4 give 3 pieces: [0,4), [4,8) and the short [8,10).
    const qsizetype pieces = (count + grain - 1) / grain;
    const int threads = static_cast<int>(std::min<qsizetype>(pieces, ParallelThreadCount()));
    if (threads <= 1) {
        for (qsizetype k = 0; k < pieces; ++k) {
            if (Stopped(stop))
                throw EComputeCancelled();
            work(k * grain, std::min(count, (k + 1) * grain));
        }
        return;
    }
    // Pieces are taken one at a time from a shared counter, so a slow core holds up no others.
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto run = [&] {
        for (;;) {
            const qsizetype k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= pieces || failed.load(std::memory_order_relaxed) || Stopped(stop))
                return;
            try {
                work(k * grain, std::min(count, (k + 1) * grain));
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<std::size_t>(threads - 1));
        // Starts at 1 because the calling thread is itself a worker.
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(run);
        run();
    }  // joined here
    if (error)
        std::rethrow_exception(error);
    // Skipped pieces are not recorded, so a flag set even after the last piece counts as a
    // cancellation.
    if (Stopped(stop))
        throw EComputeCancelled();
}
