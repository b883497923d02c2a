// alloc.cpp: the one door through which the ere library takes and returns heap blocks.
// Exported to the library: ere_malloc, ere_free (ere_internal.h), and the test-only
// failure injection ere_testing_fail_allocation / ere_testing_allocation_count.
// Invariant: with injection off (the default) ere_malloc is plain malloc.
// Tested by ere_alloc_failure_test.cpp.
#include <cstdlib>

#include "ere_internal.h"

namespace {
// Counted from the last ere_testing_fail_allocation call. Only tests write these, and
// tests run one compile at a time; the command never sets them.
long allocations_made = 0;
long allocation_to_fail = -1;
}   // namespace

void *ere_malloc(size_t size) {
    long number = allocations_made++;
    if (number == allocation_to_fail) return nullptr;
    return std::malloc(size);
}

void ere_free(void *block) { std::free(block); }

void ere_testing_fail_allocation(long number) {
    allocations_made = 0;
    allocation_to_fail = number;
}

long ere_testing_allocation_count(void) { return allocations_made; }
