#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int counting = 0;
thread_local long allocations = 0;
}  // namespace

// Kept in a file of its own: where a replaced new and delete are both inlined the compiler
// complains about the malloc/free pair.
void* operator new(std::size_t size) {
    if (counting > 0) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace platform::testing {

CountAllocations::CountAllocations() {
    ++counting;
    allocations = 0;
}
CountAllocations::~CountAllocations() { --counting; }
long CountAllocations::count() const { return allocations; }

}  // namespace platform::testing
