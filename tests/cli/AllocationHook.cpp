// The replaceable operators new and delete of the test process, over malloc and free, with a counter in front.
#include "tests/cli/AllocationHook.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts the allocations of the process while armed and lets a plan act on one of them. Each
// operator new goes through Allocate, which asks Counted first and then takes memory from malloc
// or posix_memalign; each operator delete gives it back with free. ArmAllocations sets the plan
// and starts the count, DisarmAllocations ends it, and the state between them is shared by all
// threads.
std::atomic<bool> Armed{false};
std::atomic<long> Made{0};
std::atomic<bool> EventDone{false};
TAllocationPlan Plan;

/// Whether the allocation about to be made is to fail.
bool Counted()
{
    // The acquire pairs with the store that arms, so a thread that sees true also sees the Plan
    // written before it.
    if (!Armed.load(std::memory_order_acquire))
        return false;
    // fetch_add gives the value before, so the first allocation is number 1 and an At of 0 matches
    // none.
    const long number = Made.fetch_add(1) + 1;
    if (number != Plan.At)
        return false;
    if (Plan.Kind == TAllocationPlan::TKind::Event && !EventDone.exchange(true))
        Plan.Event();
    return Plan.Kind == TAllocationPlan::TKind::Fail;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    if (Counted())
        return nullptr;
    // malloc(0) may return null, which would pass for a failure.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* memory = nullptr;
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
    // Off before Plan changes and on only after the counters are reset, so that counting starts
    // with the whole new plan.
    Armed.store(false);
    Plan = plan;
    Made.store(0);
    EventDone.store(false);
    Armed.store(true);
}

long DisarmAllocations()
{
    Armed.store(false);
    return Made.load();
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// A nothrow form reports failure as null, so it skips the throwing wrapper.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(size, std::size_t(a)); }

// free takes memory from both malloc and posix_memalign, so the size and alignment given to the
// other forms are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
