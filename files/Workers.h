// Threads for work in pieces: a pool that grows only as far as the work and the system allow, and results in order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// The processors this process may run on, from its affinity set, which taskset and container limits narrow; at least 1.
unsigned UsableCpuCount();

/// The threads the batch tool should use at most beside the calling one: none on a single processor, else one per processor.
unsigned WorkerLimit(unsigned cpus);

/// Threads that run tasks in the order they are given. A thread is started only when a task finds none idle, up to
/// the limit; when the system refuses a thread, the pool stays as it is, and with no thread at all every task runs
/// at once on the caller.
class TWorkers {
public:
    explicit TWorkers(unsigned maxThreads);
    ~TWorkers();
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    /// The threads started so far.
    std::size_t Count() const;
    /// The most threads the pool may have; it shrinks to Count() when the system refuses one.
    std::size_t Limit() const;

    /// The task's result, or its failure, once a thread (or the caller) has run it.
    template <class F>
    auto Run(F task) -> std::future<decltype(task())>
    {
        auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
        auto result = packaged->get_future();
        if (!Queue([packaged] { (*packaged)(); }))
            (*packaged)();
        return result;
    }

private:
    /// Queues the task for a thread, starting one if none is idle; false when there is no thread to run it.
    bool Queue(std::function<void()> task);
    void Work();

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FTasks;
    std::size_t FLimit;
    std::size_t FIdle = 0;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

/// Tasks for the workers, a bounded number ahead of the oldest, whose results are handed on in the order the tasks
/// were given; a task's failure is rethrown when its turn comes. The newest task is held back until another comes
/// or Finish is called, and Finish runs it on the caller, so a job of one task starts no thread at all.
template <class T>
class TInOrder {
public:
    TInOrder(TWorkers& workers, std::function<void(T)> onResult)
        : FWorkers(workers), FOnResult(std::move(onResult))
    {
    }
    // Whatever is still running finishes before the results it uses go away; a task never handed on is dropped.
    ~TInOrder()
    {
        FHeld = {};
        for (std::future<T>& running : FRunning)
            running.wait();
    }
    TInOrder(const TInOrder&) = delete;
    TInOrder& operator=(const TInOrder&) = delete;

    template <class F>
    void Start(F task)
    {
        if (FHeld.valid()) {
            // The held task's future is the newest, so the oldest one is never the task about to be handed on.
            if (FRunning.size() > 2 * std::max<std::size_t>(1, FWorkers.Limit()))
                TakeOldest();
            FWorkers.Run([held = std::move(FHeld)]() mutable { held(); });
        }
        FHeld = std::packaged_task<T()>(std::move(task));
        FRunning.push_back(FHeld.get_future());
    }
    void Finish()
    {
        if (FHeld.valid()) {
            FHeld();
            FHeld = {};
        }
        while (!FRunning.empty())
            TakeOldest();
    }

private:
    void TakeOldest()
    {
        std::future<T> oldest = std::move(FRunning.front());
        FRunning.pop_front();
        FOnResult(oldest.get());
    }

    TWorkers& FWorkers;
    std::function<void(T)> FOnResult;
    // The newest task, not yet handed to the workers; empty when none is held.
    std::packaged_task<T()> FHeld;
    std::deque<std::future<T>> FRunning;
};
