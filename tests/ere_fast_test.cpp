// ere_fast_test.cpp: the fast engine on chosen cases: the patterns it declines, its
// required literal, and a pattern whose DFA outgrows the cache. (Known answers of the
// match operations, on the fast engines and on the walk alone, are ere_match_test's.)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_internal.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"
#include "fast.h"

namespace {

TEST(EreFast, BackReferencesAreLeftToTheWalk) {
    int error = 0;
    ERE *ere = ere_compile("(a)((b)\\1)", 0, &error);
    ASSERT_NE(ere, nullptr);
    EXPECT_EQ(ere->fast, nullptr);
    EXPECT_EQ(ere_match(ere, 0, "abb", 0, nullptr), 3);
    ere_discard(ere);
}

struct LITERAL_CASE {
    const char *pattern;
    int flags;
    const char *literal;   // the required literals joined by "|", "" for none
};

const LITERAL_CASE literal_cases[] = {
    {"abc*", 0, "ab"},
    {"x(abc)+y", 0, "abc"},
    {"(foo|bar)bazz", 0, "bazz"},
    {"a|b", 0, "a|b"},
    {"a|b*", 0, ""},
    {"x(foo|bar)y", 0, "foo|bar"},
    {"(Target|Transform|Info)z", 0, "Target|Transform|Info"},
    {"((ab|cd)e|fgh)", 0, "ab|cd|fgh"},
    {"TargetTransformInfo", ERE_NOCASE, "targettransforminfo"},
    {"[A-Z]+_MAX[^a-z]", 0, "_MAX"},
    {"\\<end\\>;", 0, "end;"},
    {"a?bc", 0, "bc"},
    {"(ab){2,3}", 0, "ab"},
    {"(ab){0,3}", 0, ""},
    // More than sixteen: one set, searched at once.
    {"ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH", 0,
     "ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH"},
    // Against a single literal a set counts by its shortest member, less a little for its
    // size: "x" wins over eighteen names with two-byte ones among them, four names of
    // four bytes or more win over "xy".
    {"x(alpha|beta|gamma|delta|epsilon|zeta|eta|theta|iota|kappa|lambda|mu|nu|xi|omicron|pi|"
     "rho|sigma)",
     0, "x"},
    {"xy(alpha|beta|gamma|delta)", 0, "alpha|beta|gamma|delta"},
};

TEST(EreFast, RequiredLiteral) {
    for (const LITERAL_CASE &row : literal_cases) {
        SCOPED_TRACE(row.pattern);
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.flags, &error);
        ASSERT_NE(ere, nullptr);
        ASSERT_NE(ere->fast, nullptr);
        std::string literals;
        for (int i = 0; i < ere->fast->n_literals; ++i) {
            if (i > 0) literals += "|";
            literals.append(reinterpret_cast<const char *>(ere->fast->literals[i].bytes),
                            ere->fast->literals[i].len);
        }
        EXPECT_EQ(literals, row.literal);
        ere_discard(ere);
    }
}

// 66 required literals (more than the packed search takes) of 24 bytes over more than 200
// byte values need more cells than the searcher's automaton holds: they are cut to 12
// bytes (still required prefixes), and the search still finds each word, as the walk
// does.
TEST(EreFast, LiteralsTooLargeForTheAutomatonAreCut) {
    std::string alphabet = "!\"#%&',-/:;<=>@_`";
    for (int c = 0; c < 256; ++c)
        if ((c >= 128 || std::isalnum(c)) && c != 0) alphabet += static_cast<char>(c);
    std::mt19937 rng(66);
    std::vector<std::string> words(66);
    std::string pattern;
    for (std::string &word : words) {
        for (int k = 0; k < 24; ++k) word += alphabet[rng() % alphabet.size()];
        pattern += (pattern.empty() ? "(" : "|") + word;
    }
    pattern += ")";
    int error = 0;
    ERE *ere = ere_compile(pattern.c_str(), 0, &error);
    ASSERT_NE(ere, nullptr) << error;
    ASSERT_NE(ere->fast, nullptr);
    EXPECT_EQ(ere->fast->n_literals, 66);
    for (int i = 0; i < ere->fast->n_literals; ++i) EXPECT_EQ(ere->fast->literals[i].len, 12);
    for (const std::string &text :
         {"zz" + words[7] + "zz", "zz" + words[65].substr(0, 20), "zz" + words[0]}) {
        int fast_start = -1, fast_length = -1, walk_start = -1, walk_length = -1;
        int fast = ere_match_fwd(ere, 0, text.c_str(), 0, &fast_start, &fast_length, nullptr);
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            EXPECT_EQ(ere_match_fwd(ere, 0, text.c_str(), 0, &walk_start, &walk_length, nullptr),
                      fast);
        }
        EXPECT_EQ(fast_start, walk_start);
        EXPECT_EQ(fast_length, walk_length);
    }
    ere_discard(ere);
}

// Former bugs: looking for a later literal of a set only before the place of an earlier
// one read past the text when that place was close to its end (found by fuzz_diff).
TEST(EreFast, LiteralSearchStaysInTheText) {
    int error = 0;
    ERE *ere = ere_compile("(ab|stuvwxyz)", 0, &error);
    ASSERT_NE(ere, nullptr);
    const char source[] = "zzab";
    char *text = new char[sizeof source];   // exactly the text, so a read past it is caught
    std::memcpy(text, source, sizeof source);
    int start = -1, length = -1;
    EXPECT_EQ(ere_match_fwd(ere, 0, text, 0, &start, &length, nullptr), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 2);
    delete[] text;
    ere_discard(ere);
}

// '(a|b)*a(a|b){12}' needs a DFA state for each of the 2^13 last-13-byte windows, more
// than the cache holds: the scans flush the cache and go on as set simulations.
TEST(EreFast, DfaLargerThanTheCache) {
    int error = 0;
    ERE *ere = ere_compile("(a|b)*a(a|b){12}$", 0, &error);
    ASSERT_NE(ere, nullptr);
    std::string text;
    unsigned x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        text += (x >> 16) & 1 ? 'a' : 'b';
    }
    for (int start : {0, 1, 17, 2000}) {
        SCOPED_TRACE(start);
        int fast_start = -1, fast_length = -1, walk_start = -1, walk_length = -1;
        int fast_found =
            ere_match_fwd(ere, 0, text.c_str(), start, &fast_start, &fast_length, nullptr);
        int walk_found;
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            walk_found =
                ere_match_fwd(ere, 0, text.c_str(), start, &walk_start, &walk_length, nullptr);
        }
        EXPECT_EQ(fast_found, walk_found);
        EXPECT_EQ(fast_start, walk_start);
        EXPECT_EQ(fast_length, walk_length);
    }
    ere_discard(ere);
}

// The test switches' guards put the switch back when an assertion ends the test early.
void fail_with_switches_set() {
    ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
    DFA_CACHE_SWITCH smallest(1);
    ALLOCATION_SWITCH allocations;
    allocations.fail(0);
    ASSERT_EQ(ere_testing_engine(), ERE_TESTING_ENGINE_ANY) << "set while the guard lives";
}

TEST(EreFast, SwitchesComeBackWhenAnAssertionFails) {
    EXPECT_FATAL_FAILURE(fail_with_switches_set(), "set while the guard lives");
    EXPECT_EQ(ere_testing_engine(), ERE_TESTING_ENGINE_ANY);
    // Injection is off (a compile succeeds) and the cache has its default size again.
    ERE_PTR ere = compile_pattern("(a|b)*a(a|b){12}$");
    ASSERT_NE(ere, nullptr);
    EXPECT_GT(ere->fast->dfa_states, 1);
}

}   // namespace
