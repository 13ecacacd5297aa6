// The batch tool's threads: how many it may use, and a pool that runs its tasks in order on what it can get.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process/Workers.h"

namespace {

TEST(Workers, UsableCpusFollowTheAffinitySet)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    int firstCpu = 0;
    while (!CPU_ISSET(firstCpu, &all))
        ++firstCpu;
    // As with taskset -c N: the thread count of the machine no longer matters.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(firstCpu, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = UsableCpuCount();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1u);
    EXPECT_EQ(UsableCpuCount(), static_cast<unsigned>(CPU_COUNT(&all)));
}

TEST(Workers, OneProcessorStartsNoWorker)
{
    EXPECT_EQ(WorkerLimit(1), 0u);
    EXPECT_EQ(WorkerLimit(4), 4u);
}

/// Runs count tasks through a pool of the given limit; each gives its number and the thread it ran on.
struct TJob {
    std::vector<int> Order;
    std::set<std::thread::id> Threads;
    std::size_t Started = 0;
};

TJob RunTasks(unsigned limit, int count)
{
    TJob job;
    TWorkers workers(limit);
    {
        TInOrder<std::pair<int, std::thread::id>> inOrder(workers, [&job](std::pair<int, std::thread::id> result) {
            job.Order.push_back(result.first);
            job.Threads.insert(result.second);
        });
        for (int i = 0; i < count; ++i)
            inOrder.Start([i] { return std::pair(i, std::this_thread::get_id()); });
        inOrder.Finish();
    }
    job.Started = workers.Count();
    return job;
}

TEST(Workers, ResultsComeInOrderOnNoMoreThreadsThanTasks)
{
    const TJob job = RunTasks(8, 50);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[i] = i;
    EXPECT_EQ(job.Order, expected);
    EXPECT_GE(job.Started, 1u);
    EXPECT_LE(job.Started, 8u);

    // Three tasks: the last runs on the caller, so at most two threads are started.
    EXPECT_LE(RunTasks(8, 3).Started, 2u);
}

TEST(Workers, SingleTaskOrNoWorkersRunOnTheCaller)
{
    for (const auto& [limit, count] : {std::pair(8u, 1), std::pair(0u, 20)}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + ", tasks " + std::to_string(count));
        const TJob job = RunTasks(limit, count);
        EXPECT_EQ(job.Started, 0u);
        EXPECT_EQ(job.Threads, std::set{std::this_thread::get_id()});
        EXPECT_EQ(job.Order.size(), static_cast<std::size_t>(count));
    }
}

TEST(Workers, FailureComesInItsTurnAndStopsTheRest)
{
    TWorkers workers(4);
    std::vector<int> seen;
    TInOrder<int> inOrder(workers, [&seen](int i) { seen.push_back(i); });
    try {
        for (int i = 0; i < 10; ++i)
            inOrder.Start([i] {
                if (i == 3)
                    throw std::runtime_error("task 3");
                return i;
            });
        inOrder.Finish();
        FAIL() << "the failure of task 3 was not passed on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 3");
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

// Memory that runs out while several tasks are at work makes the job go on with fewer, down to one at a time, with
// every result handed on once and in order; a task that cannot be done even alone passes the failure on.
TEST(Workers, MemoryThatRunsOutMeansFewerTasksAtWork)
{
    for (const int most : {3, 1}) {
        SCOPED_TRACE("memory for " + std::to_string(most) + " tasks at once");
        TWorkers workers(8);
        std::atomic<int> atWork{0};
        std::atomic<int> failures{0};
        std::vector<int> seen;
        TInOrder<int> inOrder(workers, [&seen](int i) { seen.push_back(i); });
        for (int i = 0; i < 40; ++i) {
            inOrder.Start([&, i] {
                const int now = ++atWork;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --atWork;
                if (now > most) {
                    ++failures;
                    throw std::bad_alloc();
                }
                return i;
            });
        }
        inOrder.Finish();
        std::vector<int> expected(40);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(seen, expected);
    }

    TWorkers workers(4);
    std::vector<int> seen;
    TInOrder<int> inOrder(workers, [&seen](int i) { seen.push_back(i); });
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i)
                inOrder.Start([i]() -> int {
                    if (i == 5)
                        throw std::bad_alloc();
                    return i;
                });
            inOrder.Finish();
        },
        std::bad_alloc);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

} // namespace
