// What the test process does to the code it runs: every operator new counted, one of them failed or made the moment
// of an event, and a signal raised just as a temporary file has been made.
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

/// From now on, signal is raised on the thread that makes a file whose name begins with ".kalvero-", just after the
/// system has made it; 0 for none.
void RaiseWhenTemporaryFileIsMade(int signal);
