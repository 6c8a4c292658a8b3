#pragma once
// Counts the allocations made by the calling thread inside a scope (AllocationCounter.cpp replaces
// the global operator new of the test program).
namespace platform::testing {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    long count() const;
};

}  // namespace platform::testing
