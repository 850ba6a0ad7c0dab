#include "tasks/taskpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Tasks;

namespace {

class TThreadIds {
public:
    void Note()
    {
        std::lock_guard lock(m_mutex);
        m_ids.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> Ids() const
    {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::thread::id> m_ids;
};

}  // namespace

TEST(TaskPool, EveryItemRunsOnceAndNestedCallsStayOnThePool)
{
    for (const TPriority priority : {TPriority::Paint, TPriority::Background}) {
        constexpr int Outer = 64, Inner = 200;
        std::vector<std::atomic<int>> runs(Outer * Inner);
        TThreadIds threads;
        ParallelFor(
            Outer,
            [&](int i) {
                ParallelFor(
                    Inner,
                    [&](int j) {
                        threads.Note();
                        runs[static_cast<std::size_t>(i * Inner + j)].fetch_add(1);
                        std::this_thread::yield();
                    },
                    {}, priority);
            },
            {}, priority);
        for (const auto& r : runs)
            ASSERT_EQ(r.load(), 1);
        // The caller and the pool's threads, never one more: nested calls start no thread.
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        EXPECT_LE(static_cast<int>(threads.Ids().size()), std::max(cores, 2));
        EXPECT_LE(static_cast<int>(threads.Ids().size()), Concurrency());
    }
}

TEST(TaskPool, TheFirstExceptionReachesTheCallerAndStopsTheRest)
{
    std::atomic<int> after{0};
    try {
        ParallelFor(100000, [&](int i) {
            if (i == 10)
                throw std::runtime_error("item 10");
            if (i > 10 + 4 * Concurrency())
                after.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 10");
    }
    // Items already taken when it threw may still end; hardly any start after.
    EXPECT_LT(after.load(), 1000);
}

TEST(TaskPool, ACancelStopsTheItemsNotYetStarted)
{
    TCancel cancel;
    std::atomic<int> ran{0};
    const bool complete = ParallelFor(
        100000,
        [&](int i) {
            ran.fetch_add(1);
            if (i == 50)
                cancel.Cancel();
        },
        cancel);
    EXPECT_FALSE(complete);
    EXPECT_LT(ran.load(), 100000);
}

TEST(TaskPool, AnUncancelledJobReportsItselfComplete)
{
    std::atomic<bool> flag{false};
    std::atomic<long> sum{0};
    EXPECT_TRUE(ParallelFor(1000, [&](int i) { sum.fetch_add(i); }, &flag));
    EXPECT_EQ(sum.load(), 999L * 1000 / 2);
}

TEST(TaskPool, APaintIsNotQueuedBehindABackgroundJob)
{
    // The background job's own worker never leaves it, so a second worker must be there to help.
    if (Workers() < 2)
        GTEST_SKIP() << "fewer than two worker threads";
    // A background job long enough to hold every worker, until the paint is over.
    std::atomic<bool> painted{false};
    TThreadIds building;
    std::thread::id backgroundCaller;
    TTask background = Start([&] {
        backgroundCaller = std::this_thread::get_id();
        ParallelFor(
            1 << 30,
            [&](int) {
                building.Note();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            },
            &painted);
    });
    while (static_cast<int>(building.Ids().size()) < Workers())
        std::this_thread::yield();
    TThreadIds threads;
    ParallelFor(
        200,
        [&](int) {
            threads.Note();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        },
        {}, TPriority::Paint);
    painted.store(true);
    background.Wait();
    // Alone, this thread would have taken all 200 items: workers left the build to help.
    const std::set<std::thread::id> ids = threads.Ids();
    EXPECT_GE(ids.size(), 2u);
    EXPECT_EQ(ids.count(backgroundCaller), 0u);
}

TEST(TaskPool, StartRunsAJobAndItsHandleRethrows)
{
    std::atomic<int> value{0};
    TTask task = Start([&] { value.store(42); });
    task.Wait();
    EXPECT_TRUE(task.Done());
    EXPECT_EQ(value.load(), 42);
    TTask failing = Start([] { throw std::logic_error("from the job"); });
    EXPECT_THROW(failing.Wait(), std::logic_error);
    TTask none;
    none.Wait();
    EXPECT_TRUE(none.Done());
}

TEST(TaskPool, JobsWaitedForFromWorkersComplete)
{
    // Every worker waits for a job started after it: each waiter runs a job no worker has yet.
    std::atomic<int> done{0};
    const int n = 4 * Concurrency();
    ParallelFor(n, [&](int) {
        TTask inner = Start([&] { done.fetch_add(1); });
        inner.Wait();
    });
    EXPECT_EQ(done.load(), n);
}

// A process told its share of the cores by the environment makes that many threads less its
// caller; a count that is none leaves one per core. Each row is this program run again with the
// variable set, checking its own pool.
TEST(TaskPool, AShareOfTheCoresFromTheEnvironment)
{
    if (const char* expected = std::getenv("ZINTRA_TEST_WORKERS")) {
        EXPECT_EQ(Workers(), std::atoi(expected));
        EXPECT_EQ(Concurrency(), Workers() + 1);
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int perCore = std::max(1, cores - 1);
    const std::pair<const char*, int> rows[] = {{"1", 0}, {"3", 2}, {"0", perCore}, {"many", perCore}};
    for (const auto& [share, workers] : rows) {
        SCOPED_TRACE(share);
        const std::string command = std::string(kThreadsVariable) + "=" + share + " ZINTRA_TEST_WORKERS=" +
                                    std::to_string(workers) +
                                    " '" + self + "' --gtest_filter=TaskPool.AShareOfTheCoresFromTheEnvironment"
                                    " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}
