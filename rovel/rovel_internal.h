// rovel_internal.h: what the rovel backends share: the one door for the handle's
// heap block (rovel_alloc.cpp) and the error codes of the one message table
// (rovel_error.cpp). Nothing here is part of the public interface (rovel.h).
// Invariant: every backend takes its handle from rovel_allocate_handle and gives it
// back through rovel_free_handle, so tests can make the allocation fail on any
// platform.
#ifndef ROVEL_INTERNAL_H
#define ROVEL_INTERNAL_H

#include <cstddef>

#include "rovel.h"

// The codes of rovel_open, indexes of the message table.
enum ROVEL_ERROR_CODE {
    ROVEL_OK = 0,              // no error; message is a null pointer
    ROVEL_ERR_GENERAL = 1,     // "general error": any failure not listed below
    ROVEL_ERR_NOMEM = 2,       // "out of memory"
    ROVEL_ERR_NOT_FOUND = 3,   // "not found"
    ROVEL_ERR_NOT_DIR = 4,     // "not a directory"
    ROVEL_ERR_ACCESS = 5,      // "access denied"
    ROVEL_ERR_RESOURCE = 6,    // "out of resource": no descriptor or handle left
    ROVEL_ERR_COUNT            // number of codes
};

// The handle's heap block: plain malloc/free unless a test asked for a failure.
void *rovel_allocate_handle(size_t size);
void rovel_free_handle(void *handle);

// Test-only: make the handle allocation with the given 0-based number, counted from
// this call, fail (a negative number switches failures off).
extern "C" void rovel_testing_fail_allocation(long number);

#endif /* ROVEL_INTERNAL_H */
