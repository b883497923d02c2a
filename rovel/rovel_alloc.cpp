// rovel_alloc.cpp: the one place where a rovel backend takes and returns the heap
// block of a handle.
// Exported to the library: rovel_allocate_handle, rovel_free_handle (rovel_internal.h),
// and the test-only failure injection rovel_testing_fail_allocation.
// Invariant: with injection off (the default) the allocation is plain malloc.
// Tested by rovel_posix_test.cpp.
#include <cstdlib>

#include "rovel_internal.h"

namespace {
// Counted from the last rovel_testing_fail_allocation call; only tests set them.
long allocations_made = 0;
long allocation_to_fail = -1;
}   // namespace

void *rovel_allocate_handle(size_t size) {
    long number = allocations_made++;
    if (number == allocation_to_fail) return nullptr;
    return std::malloc(size);
}

void rovel_free_handle(void *handle) { std::free(handle); }

void rovel_testing_fail_allocation(long number) {
    allocations_made = 0;
    allocation_to_fail = number;
}
