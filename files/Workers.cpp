/*
 * Counts the processors open to the process and runs queued tasks on threads started on demand.
 * Queue appends a task and wakes a thread, whose Work loop takes tasks from the front. One mutex
 * guards the list and the idle count that both sides use.
 */
#include "files/Workers.h"

#include <sched.h>

#include <cerrno>
#include <system_error>

unsigned UsableCpuCount()
{
    // The set is sized for machines with more processors than a plain cpu_set_t holds.
    for (int cpus = 1024; cpus <= 1 << 16; cpus *= 4) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool known = ::sched_getaffinity(0, size, set) == 0;
        const int count = known ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (known)
            return count > 0 ? static_cast<unsigned>(count) : 1;
        // EINVAL means the set is smaller than the kernel's mask, so 4096 is tried after 1024;
        // more room cures no other failure.
        if (errno != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned WorkerLimit(unsigned cpus)
{
    return cpus <= 1 ? 0 : cpus;
}

TWorkers::TWorkers(unsigned maxThreads) : FLimit(maxThreads)
{
}

TWorkers::~TWorkers()
{
    {
        // Setting the flag under the mutex keeps a thread about to sleep from missing the wake-up.
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

std::size_t TWorkers::Count() const
{
    std::lock_guard lock(FMutex);
    return FThreads.size();
}

std::size_t TWorkers::Limit() const
{
    std::lock_guard lock(FMutex);
    return FLimit;
}

bool TWorkers::Queue(std::function<void()> task)
{
    std::unique_lock lock(FMutex);
    if (FIdle == 0 && FThreads.size() < FLimit) {
        try {
            // The new thread blocks on FMutex until Queue unlocks it, after the task is pushed.
            FThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No more threads to be had (a process limit, or no memory for a stack): go on with those there are.
            FLimit = FThreads.size();
        }
    }
    if (FThreads.empty())
        return false;
    FTasks.push_back(std::move(task));
    lock.unlock();
    FWake.notify_one();
    return true;
}

void TWorkers::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        ++FIdle;
        FWake.wait(lock, [this] { return FStopping || !FTasks.empty(); });
        --FIdle;
        // An empty list here means stopping; tasks still queued are run first, so the destructor
        // waits for them.
        if (FTasks.empty())
            return;
        std::function<void()> task = std::move(FTasks.front());
        FTasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
