// testing_malloc.h: test-only allocation failure for code linked into a test
// executable with -Wl,--wrap=malloc (the rovel backend tests): every malloc call of
// the linked objects goes through __wrap_malloc, which fails once when armed.
#ifndef TESTING_MALLOC_H
#define TESTING_MALLOC_H

// The next malloc call returns a null pointer; every later one succeeds.
void testing_fail_next_malloc(void);

#endif // TESTING_MALLOC_H
