// Makes every allocation of a compile fail in turn (alloc.cpp's test-only injection):
// each such compile must return no handle with code 1 and leave nothing allocated
// (the asan preset's leak checker proves the last part).
#include <gtest/gtest.h>

#include "ere_internal.h"

namespace {

// Allocations of an undisturbed compile of pattern, and its code.
long allocations_of(const char *pattern, int *error) {
    ere_testing_fail_allocation(-1);
    ERE *ere = ere_compile(pattern, 0, error);
    long count = ere_testing_allocation_count();
    ere_discard(ere);
    return count;
}

TEST(EreAllocFailure, EveryAllocationOfTheCompileCanFail) {
    static const char *const patterns[] = {
        "",                              // handle and both automata only
        "abcd[x]",                       // nodes, a counted string, a class set
        "(ab|[^a-z]+)*\\w{2,3}~x\\1?",   // groups, repetitions, back-reference
        "((a)(b\\2))|[[:alpha:]]$",      // kept inner groups, named class
        "x(yz[abc]d)(ef",                // fails later with code 2
        "abcd[x",                        // fails later in the class, code 5
        "a{250}",                        // fails in the builder, code 18
        "a?{55}",                        // fails in epsilon removal, code 18
    };
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        int clean_error = -1;
        long total = allocations_of(pattern, &clean_error);
        ASSERT_GT(total, 0);
        for (long k = 0; k < total; k++) {
            SCOPED_TRACE(k);
            ere_testing_fail_allocation(k);
            int error = -1;
            ERE *ere = ere_compile(pattern, 0, &error);
            EXPECT_EQ(ere, nullptr);
            EXPECT_EQ(error, ERE_ERR_NOMEM);
            ere_discard(ere);
        }
        ere_testing_fail_allocation(total);   // one past the last: nothing fails
        int error = -1;
        ERE *ere = ere_compile(pattern, 0, &error);
        EXPECT_EQ(error, clean_error);
        EXPECT_EQ(ere != nullptr, clean_error == 0);
        ere_discard(ere);
    }
    ere_testing_fail_allocation(-1);
}

// The sites of one compile, in order: handle, the string node and its counted string,
// the character node, their sequence node, the class node and its set, the outer
// sequence node, the construction automaton, the epsilon-free automaton; then the fast
// engine's blocks: the engine, its build arrays (freed again), class sets, four graphs,
// scratch, DFA cache and, when the pattern requires one, the literals.
TEST(EreAllocFailure, SitesOfOneCompile) {
    int error = -1;
    EXPECT_EQ(allocations_of("abcd[x]", &error), 10 + 10);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(allocations_of("", &error), 3 + 9);
}

}   // namespace
