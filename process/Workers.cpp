#include "process/Workers.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>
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
        if (errno != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned WorkerLimit(unsigned cpus)
{
    return cpus <= 1 ? 0 : cpus;
}

namespace {

// A worker's stack: its work goes a few calls deep, and a tight address space (ulimit -v) holds more workers of
// 1 MiB than of the system's 8 MiB.
constexpr std::size_t WorkerStack = std::size_t(1) << 20;

extern "C" void* RunWorker(void* pool)
{
    static_cast<TWorkers*>(pool)->Serve();
    return nullptr;
}

} // namespace

TWorkers::TThread::TThread(TWorkers& pool) : FSize(WorkerStack + static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
{
    // The lowest page is left inaccessible, so that a stack that overflows faults instead of writing elsewhere.
    FStack = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (FStack == MAP_FAILED)
        throw std::bad_alloc();
    ::mprotect(FStack, FSize - WorkerStack, PROT_NONE);
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        error = ::pthread_attr_setstack(&attributes, FStack, FSize);
        if (error == 0)
            error = ::pthread_create(&FId, &attributes, RunWorker, &pool);
        ::pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        ::munmap(FStack, FSize);
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
}

TWorkers::TThread::~TThread()
{
    ::pthread_join(FId, nullptr);
    ::munmap(FStack, FSize);
}

TWorkers::TWorkers(unsigned maxThreads) : FLimit(maxThreads)
{
    // Room for every thread, so that adding one never needs memory while it already runs.
    FThreads.reserve(maxThreads);
}

TWorkers::~TWorkers()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThreads.clear();
}

std::size_t TWorkers::Count() const
{
    std::lock_guard lock(FMutex);
    return FThreads.size();
}

void TWorkers::Shrink(std::size_t limit)
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThreads.clear();
    std::lock_guard lock(FMutex);
    FIdle = 0;
    FStopping = false;
    FLimit = std::min(FLimit, limit);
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
            FThreads.push_back(std::make_unique<TThread>(*this));
        } catch (const std::system_error&) {
            // No more threads to be had (a process limit, or no memory for a stack): go on with those there are.
            FLimit = FThreads.size();
        } catch (const std::bad_alloc&) {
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

void TWorkers::Serve()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        ++FIdle;
        FWake.wait(lock, [this] { return FStopping || !FTasks.empty(); });
        --FIdle;
        if (FTasks.empty())
            return;
        std::function<void()> task = std::move(FTasks.front());
        FTasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
