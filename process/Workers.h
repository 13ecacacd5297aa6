// Threads for work in pieces: a pool that grows only as far as the work and the system allow, and results in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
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
    /// Ends every thread, which must all be idle, so that their stacks go too, and starts at most limit from now on.
    void Shrink(std::size_t limit);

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

public:
    /// What each thread of the pool does: runs queued tasks until the pool stops.
    void Serve();

private:

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FTasks;
    std::size_t FLimit;
    std::size_t FIdle = 0;
    bool FStopping = false;
    /// A thread of the pool on a stack of its own, which goes when the thread is joined: the system would keep it.
    class TThread {
    public:
        explicit TThread(TWorkers& pool);
        ~TThread();
        TThread(const TThread&) = delete;
        TThread& operator=(const TThread&) = delete;

    private:
        void* FStack;
        std::size_t FSize;
        pthread_t FId;
    };
    std::vector<std::unique_ptr<TThread>> FThreads;
};

/// Tasks for the workers, a bounded number ahead of the oldest, whose results are handed on in the order the tasks
/// were given; a task's failure is rethrown when its turn comes. The newest task is held back until another comes
/// or Finish is called, and Finish runs it on the caller, so a job of one task starts no thread at all.
/// Memory that runs out while tasks are at work (std::bad_alloc) lets the results not yet handed on go and makes the
/// tasks again from the one that failed, with half as many at work as before, down to one at a time on the caller;
/// only a task that fails so, alone, passes the failure on. Tasks are therefore pure: made again, they give the same.
template <class T>
class TInOrder {
public:
    TInOrder(TWorkers& workers, std::function<void(T&)> onResult) : FWorkers(workers), FOnResult(std::move(onResult)) {}
    // Whatever is still running finishes before the results it uses go away; a task never handed on is dropped.
    ~TInOrder() { WaitForAll(); }
    TInOrder(const TInOrder&) = delete;
    TInOrder& operator=(const TInOrder&) = delete;

    template <class F>
    void Start(F task)
    {
        FTasks.push_back({std::function<T()>(std::move(task)), {}});
        Settle(false);
    }
    void Finish()
    {
        while (!FTasks.empty()) {
            Settle(true);
            TakeOldest();
        }
    }

private:
    struct TTask {
        std::function<T()> Make;
        // Valid once the task is at work.
        std::future<T> Result;
    };

    /// Hands on every task not yet at work but the newest (the newest too when finishing), keeping at most the
    /// window at work beside the oldest.
    void Settle(bool finishing)
    {
        for (;;) {
            const auto next =
                std::find_if(FTasks.begin(), FTasks.end(), [](const TTask& t) { return !t.Result.valid(); });
            if (next == FTasks.end() || (!finishing && next + 1 == FTasks.end()))
                return;
            const std::size_t atWork = static_cast<std::size_t>(next - FTasks.begin());
            const std::size_t window = std::min(FWindow, 2 * std::max<std::size_t>(1, FWorkers.Limit()));
            if (atWork > 0 && atWork > window) {
                TakeOldest();
                continue;
            }
            std::packaged_task<T()> run(next->Make);
            next->Result = run.get_future();
            // One at a time, and the last of all, run on the caller.
            if (FWindow == 0 || next + 1 == FTasks.end()) {
                run();
                continue;
            }
            try {
                FWorkers.Run([run = std::move(run)]() mutable { run(); });
            } catch (const std::bad_alloc&) {
                // Memory ran out as the task was handed out, before it ran: it is made again with fewer at work.
                next->Result = {};
                Fewer();
            }
        }
    }

    void TakeOldest()
    {
        TTask oldest = std::move(FTasks.front());
        FTasks.pop_front();
        std::optional<T> result;
        try {
            result.emplace(oldest.Result.get());
        } catch (const std::bad_alloc&) {
            if (FWindow == 0)
                throw;
            FTasks.push_front({std::move(oldest.Make), {}});
            Fewer();
            return;
        }
        // Handing on may need memory too; it is tried again once the results at work are gone.
        for (;;) {
            try {
                FOnResult(*result);
                return;
            } catch (const std::bad_alloc&) {
                if (FWindow == 0)
                    throw;
                Fewer();
            }
        }
    }

    /// The results at work go, and so does their memory and that of the threads; the tasks are made again, half as
    /// many at work as before.
    void Fewer()
    {
        WaitForAll();
        for (TTask& task : FTasks)
            task.Result = {};
        FWindow = std::min(FWindow, 2 * std::max<std::size_t>(1, FWorkers.Limit())) / 2;
        FWorkers.Shrink(FWindow / 2);
    }

    void WaitForAll()
    {
        for (TTask& task : FTasks)
            if (task.Result.valid())
                task.Result.wait();
    }

    TWorkers& FWorkers;
    // Takes the result by reference, so that what it has not moved away yet is still there when it is tried again.
    std::function<void(T&)> FOnResult;
    // The tasks in order: those at work first, then those not yet handed on.
    std::deque<TTask> FTasks;
    // How many tasks may be at work beside the oldest; 0 once memory ran out with one at work beside it.
    std::size_t FWindow = SIZE_MAX;
};
