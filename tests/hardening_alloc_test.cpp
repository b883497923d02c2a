// hardening_alloc_test.cpp: every heap allocation that a match operation or a
// substitution makes is failed in turn, through the library's allocation door
// (ere_testing_fail_allocation). What must hold is: nothing crashes, nothing leaks
// (LeakSanitizer under the asan preset), a call either gives the true answer or says
// through ere_match_error that it was cut short, and the next call without injection
// gives the true answer again, so the walk put back every mark it made in its scratch.
// Substitution allocates nothing at all.
// Allocation failures of ere_compile are tested with the compile stage.
#include <gtest/gtest.h>

#include <string>

#include "ere.h"
#include "ere_internal.h"

namespace {

// A search whose paths outgrow the walk's first stack blocks (256 frames, 16
// sub-expression levels), so that it takes heap blocks as it goes.
struct ALLOC_CASE {
    const char *name;
    const char *pattern;
    std::string text;
    bool with_record;   // ask for ERE_SUBS (a walk answers, aimed or full); else any engine may
};

const ALLOC_CASE alloc_cases[] = {
    {"long path of one star", "a*", std::string(2000, 'a'), false},
    {"long path of one star, with record", "a*", std::string(2000, 'a'), true},
    {"a sub-expression level per pass", "(a)*", std::string(600, 'a'), true},
    {"nested levels per pass", "((a)b)*c", std::string(300, 'a') + "bc", true},
    {"back-references over a long text", "(a*)\\1b", std::string(1000, 'a') + "b", true},
    {"alternation at every byte", "(a|b|ab)*$", std::string(400, 'a') + "b", false},
};

struct ANSWER {
    int found = -1, start = -1, length = -1;
};

ANSWER search(ERE *ere, const ALLOC_CASE &row) {
    ANSWER answer;
    ERE_SUBS subs;
    answer.found = ere_match_fwd(ere, 0, row.text.c_str(), 0, &answer.start, &answer.length,
                                 row.with_record ? &subs : nullptr);
    return answer;
}

TEST(HardeningAlloc, EveryAllocationOfAMatchMayFail) {
    for (const ALLOC_CASE &row : alloc_cases) {
        SCOPED_TRACE(row.name);
        int error = -1;
        ERE *ere = ere_compile(row.pattern, 0, &error);
        ASSERT_NE(ere, nullptr) << error;
        ere_testing_fail_allocation(-1);   // counts from here, fails nothing
        ANSWER truth = search(ere, row);
        long allocations = ere_testing_allocation_count();
        ASSERT_EQ(truth.found, 1);
        for (long n = 0; n < allocations; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
            ere_testing_fail_allocation(n);
            ANSWER degraded = search(ere, row);
            int cut_short = ere_match_error(ere);
            ere_testing_fail_allocation(-1);
            if (cut_short == 0) {
                EXPECT_EQ(degraded.found, truth.found);
                EXPECT_EQ(degraded.start, truth.start);
                EXPECT_EQ(degraded.length, truth.length);
            }
            ANSWER again = search(ere, row);
            EXPECT_EQ(again.found, truth.found);
            EXPECT_EQ(again.start, truth.start);
            EXPECT_EQ(again.length, truth.length);
        }
        ere_discard(ere);
    }
}

TEST(HardeningAlloc, SubstitutionAllocatesNothing) {
    ERE_SUBS subs{};
    subs.count = 2;
    subs.sub[0] = {2, 1};
    subs.sub[1] = {3, 1};
    char dest[64];
    int error = 0;
    ere_testing_fail_allocation(-1);
    ASSERT_EQ(ere_subs_with("abcdef", 2, 2, &subs, "[\\2\\1]", dest, 63, &error), 1);
    EXPECT_STREQ(dest, "ab[dc]ef");
    EXPECT_EQ(ere_testing_allocation_count(), 0);
}

}   // namespace
