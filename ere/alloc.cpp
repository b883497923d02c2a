// alloc.cpp: the one door through which the ere library takes and returns heap blocks.
// Exported to the library: ere_malloc, ere_free (ere_internal.h), and the test-only
// failure injection ere_testing_fail_allocation / ere_testing_allocation_count /
// ere_testing_allocations_off.
// Invariants: with injection off (the default) ere_malloc is plain malloc after one
// relaxed load: compiles and matches in different threads share no written state here.
// While a test has injection armed, allocations are counted atomically.
// Tested by ere_alloc_failure_test.cpp.
#include <atomic>
#include <cstdlib>

#include "ere_internal.h"

namespace {
// Written only by tests; the command never arms injection.
std::atomic<bool> counting{false};
std::atomic<long> allocations_made{0};   // since the last ere_testing_fail_allocation
std::atomic<long> allocation_to_fail{-1};
}   // namespace

void *ere_malloc(size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        long number = allocations_made.fetch_add(1, std::memory_order_relaxed);
        if (number == allocation_to_fail.load(std::memory_order_relaxed)) return nullptr;
    }
    return std::malloc(size);
}

void ere_free(void *block) { std::free(block); }

void ere_testing_fail_allocation(long number) {
    allocations_made.store(0, std::memory_order_relaxed);
    allocation_to_fail.store(number, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

long ere_testing_allocation_count(void) { return allocations_made.load(std::memory_order_relaxed); }

void ere_testing_allocations_off(void) {
    counting.store(false, std::memory_order_relaxed);
    allocation_to_fail.store(-1, std::memory_order_relaxed);
}
