// ere_testing_switches.h: guards for the ere library's test-only global switches, each
// put back when the guard goes out of scope, whether the test passed or an assertion
// returned early.
// ENGINE_SWITCH: ere_testing_force_engine; DFA_CACHE_SWITCH: ere_testing_dfa_cache;
// ALLOCATION_SWITCH: ere_testing_fail_allocation (injection off again at the end).
#ifndef ERE_TESTING_SWITCHES_H
#define ERE_TESTING_SWITCHES_H

#include "ere_internal.h"
#include "fast.h"

struct ENGINE_SWITCH {
    int old_engine;
    explicit ENGINE_SWITCH(int engine) : old_engine(ere_testing_engine()) {
        ere_testing_force_engine(engine);
    }
    ~ENGINE_SWITCH() { ere_testing_force_engine(old_engine); }
    ENGINE_SWITCH(const ENGINE_SWITCH &) = delete;
    ENGINE_SWITCH &operator=(const ENGINE_SWITCH &) = delete;
};

// Patterns compiled while it lives get a DFA cache of max_states.
struct DFA_CACHE_SWITCH {
    explicit DFA_CACHE_SWITCH(int max_states) { ere_testing_dfa_cache(max_states); }
    ~DFA_CACHE_SWITCH() { ere_testing_dfa_cache(0); }
    DFA_CACHE_SWITCH(const DFA_CACHE_SWITCH &) = delete;
    DFA_CACHE_SWITCH &operator=(const DFA_CACHE_SWITCH &) = delete;
};

// Counts allocations from its construction (or the last fail call) on; fail(n) makes
// allocation n from then on fail.
struct ALLOCATION_SWITCH {
    ALLOCATION_SWITCH() { ere_testing_fail_allocation(-1); }
    ~ALLOCATION_SWITCH() { ere_testing_allocations_off(); }
    void fail(long number) { ere_testing_fail_allocation(number); }
    void count_only() { ere_testing_fail_allocation(-1); }
    long count() const { return ere_testing_allocation_count(); }
    ALLOCATION_SWITCH(const ALLOCATION_SWITCH &) = delete;
    ALLOCATION_SWITCH &operator=(const ALLOCATION_SWITCH &) = delete;
};

#endif   // ERE_TESTING_SWITCHES_H
