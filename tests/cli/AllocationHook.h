// Every operator new of the test process counted, and one of them failed or made the moment of an event.
#pragma once

#include <functional>

/// What happens at the allocation numbered At (from 1, counted from Arm on, on any thread).
struct TAllocationPlan {
    enum class TKind { Count, Fail, Event };
    TKind Kind = TKind::Count;
    long At = 0;
    /// For Event: run once, before that allocation is made; it must not allocate.
    void (*Event)() = nullptr;
};

/// Starts counting afresh with plan.
void ArmAllocations(const TAllocationPlan& plan);
/// Stops counting and gives the number of allocations made since ArmAllocations.
long DisarmAllocations();
