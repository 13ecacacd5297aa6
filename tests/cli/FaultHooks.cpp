// The replaceable operators new and delete of the test process, over malloc and free with a counter in front, and
// its openat, over the system call.
#include "tests/cli/FaultHooks.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Puts faults into the process at chosen moments: at one numbered allocation, or just after a file
// of a certain name is opened. The operators new pass through Counted, which numbers them while
// armed and fails one or runs an event there. The openat defined here stands in for the library's
// and raises the stored signal. The two mechanisms share no state, so arming or disarming
// allocations leaves the signal setting as it is.
std::atomic<bool> Armed{false};
std::atomic<long> Made{0};
std::atomic<bool> EventDone{false};
TAllocationPlan Plan;
std::atomic<int> SignalOnTemporaryFile{0};

/// Whether the allocation about to be made is to fail.
bool Counted()
{
    if (!Armed.load(std::memory_order_acquire))
        return false;
    const long number = Made.fetch_add(1) + 1;
    if (number != Plan.At)
        return false;
    // The event runs on the allocating thread, and the allocation then goes on as usual, since
    // only Fail makes the result true.
    if (Plan.Kind == TAllocationPlan::TKind::Event && !EventDone.exchange(true))
        Plan.Event();
    // Reached only by number At: with At 3, the third allocation fails and the fourth gets memory
    // again.
    return Plan.Kind == TAllocationPlan::TKind::Fail;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    if (Counted())
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* memory = nullptr;
    // posix_memalign returns an error number, not a pointer, so anything but 0 becomes null here.
    return ::posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    void* memory = Allocate(size, alignment);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void ArmAllocations(const TAllocationPlan& plan)
{
    Armed.store(false);
    Plan = plan;
    Made.store(0);
    EventDone.store(false);
    Armed.store(true);
}

long DisarmAllocations()
{
    Armed.store(false);
    // The count includes the allocation that was made to fail, and it stays readable until the
    // next ArmAllocations.
    return Made.load();
}

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Must not go through AllocateOrThrow: an exception leaving a noexcept function ends the
    // process.
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return AllocateOrThrow(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return AllocateOrThrow(size, std::size_t(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(a));
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void RaiseWhenTemporaryFileIsMade(int signal)
{
    // Stays in force for each matching openat until another value is stored.
    SignalOnTemporaryFile.store(signal);
}

extern "C" int openat(int folder, const char* name, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    // Goes straight to the system call, as calling openat here would call this function again. On
    // failure syscall returns -1 and sets errno, just as callers of openat expect.
    const int fd = static_cast<int>(::syscall(SYS_openat, folder, name, flags, mode));
    const int signal = SignalOnTemporaryFile.load();
    // Compares the first 9 characters of name as passed, so ".kalvero-a" matches and
    // "dir/.kalvero-a" does not. The file is already open, but the caller has not yet received fd:
    // unless the signal is blocked, it acts before this function returns.
    if (fd >= 0 && signal != 0 && std::strncmp(name, ".kalvero-", 9) == 0)
        ::raise(signal);
    return fd;
}
