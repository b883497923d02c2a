// ere_fast_test.cpp: the fast engine on chosen cases: known answers of the three match
// operations (checked with the fast engine and with the walk alone), the patterns it
// declines, its required literal, and a pattern whose DFA outgrows the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere.h"
#include "ere_internal.h"
#include "fast.h"

namespace {

enum OPERATION { OP_MATCH, OP_FWD, OP_BWD };

struct ANSWER_CASE {
    const char *pattern;
    const char *text;
    OPERATION op;
    int flags;
    int offset;   // start for OP_MATCH and OP_FWD, length for OP_BWD
    int found, start, length;
};

const ANSWER_CASE answer_cases[] = {
    {"abc", "abcd", OP_MATCH, 0, 0, 1, 0, 3},
    {"abc", "xabc", OP_MATCH, 0, 0, 0, 0, 0},
    {"a|ab", "xab", OP_FWD, 0, 0, 1, 1, 2},
    {"a|ab", "xab", OP_FWD, ERE_SHORTEST, 0, 1, 1, 1},
    {"x*", "abc", OP_FWD, 0, 0, 1, 0, 0},
    {"abc", "ab", OP_FWD, 0, 0, 0, 0, 0},
    {"b", "ab", OP_FWD, 0, 1, 1, 1, 1},
    {"^b", "ab", OP_FWD, 0, 1, 0, 0, 0},
    {"ab|a", "ab ab", OP_BWD, 0, 5, 1, 3, 2},
    {"ab|a", "ab ab", OP_BWD, ERE_SHORTEST, 5, 1, 3, 1},
    {"a+", "aaa", OP_BWD, 0, 3, 1, 0, 3},
    {"a+", "aaa", OP_BWD, ERE_SHORTEST, 3, 1, 2, 1},
    {"b*", "abb", OP_BWD, 0, 3, 1, 1, 2},
    {"b*", "abb", OP_BWD, ERE_SHORTEST, 3, 1, 3, 0},
    {"a*", "aaa", OP_MATCH, 0, 0, 1, 0, 3},
    {"a*", "aaa", OP_MATCH, ERE_STOP_AT_FINISH, 0, 1, 0, 0},
    {"a+", "aaa", OP_MATCH, ERE_STOP_AT_FINISH, 0, 1, 0, 1},
    {"(a|ab)(c|bcd)(d*)", "abcd", OP_MATCH, 0, 0, 1, 0, 4},
    {"(a|ab)(c|bcd)(d*)", "abcd", OP_MATCH, ERE_SHORTEST, 0, 1, 0, 3},
    {"\\B", "  ", OP_FWD, 0, 0, 0, 0, 0},
    {"\\B", "ab", OP_FWD, 0, 0, 1, 1, 0},
    {"^a", "ba", OP_FWD, 0, 0, 0, 0, 0},
    {"()*", "x", OP_FWD, 0, 0, 1, 0, 0},
    {"(^)*a", "a", OP_FWD, 0, 0, 1, 0, 1},
    // The end anchor holds only at the NUL, not at a shorter length.
    {"a$", "aab", OP_BWD, 0, 2, 0, 0, 0},
    {"a$", "aa", OP_BWD, 0, 2, 1, 1, 1},
    // The word tests look at the byte at the limit, not past the text.
    {"a\\>", "aab", OP_BWD, 0, 2, 0, 0, 0},
    {"a\\>", "aa b", OP_BWD, 0, 2, 1, 1, 1},
    // A word start after the offset is judged with the byte before it.
    {"\\<b", "ab b", OP_FWD, 0, 1, 1, 3, 1},
    // With a prefilter literal the text without it is rejected, with it matched.
    {"[0-9]+TargetInfo", "x12TargetInf", OP_FWD, 0, 0, 0, 0, 0},
    {"[0-9]+TargetInfo", "x12TargetInfo", OP_FWD, 0, 0, 1, 1, 12},
};

int run(ERE *ere, const ANSWER_CASE &row, int *start, int *length) {
    switch (row.op) {
    case OP_MATCH:
        *length = ere_match(ere, row.flags, row.text, row.offset, nullptr);
        *start = row.offset;
        return *length >= 0;
    case OP_FWD: return ere_match_fwd(ere, row.flags, row.text, row.offset, start, length, nullptr);
    case OP_BWD: return ere_match_bwd(ere, row.flags, row.text, row.offset, start, length, nullptr);
    }
    return 0;
}

TEST(EreFast, KnownAnswersFromBothEngines) {
    for (int engine : {ERE_TESTING_ENGINE_ANY, ERE_TESTING_ENGINE_WALK}) {
        ere_testing_force_engine(engine);
        for (const ANSWER_CASE &row : answer_cases) {
            SCOPED_TRACE(std::string(row.pattern) + " on '" + row.text + "', engine " +
                         std::to_string(engine));
            int error = 0;
            ERE *ere = ere_compile(row.pattern, 0, &error);
            ASSERT_NE(ere, nullptr);
            EXPECT_NE(ere->fast, nullptr);
            int start = -7, length = -7;
            int found = run(ere, row, &start, &length);
            EXPECT_EQ(found, row.found);
            if (row.found) {
                EXPECT_EQ(start, row.start);
                EXPECT_EQ(length, row.length);
            } else if (row.op != OP_MATCH) {
                EXPECT_EQ(start, -7);   // out-parameters untouched without a match
                EXPECT_EQ(length, -7);
            }
            ere_discard(ere);
        }
    }
    ere_testing_force_engine(ERE_TESTING_ENGINE_ANY);
}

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
        ere_testing_force_engine(ERE_TESTING_ENGINE_WALK);
        int walk_found =
            ere_match_fwd(ere, 0, text.c_str(), start, &walk_start, &walk_length, nullptr);
        ere_testing_force_engine(ERE_TESTING_ENGINE_ANY);
        EXPECT_EQ(fast_found, walk_found);
        EXPECT_EQ(fast_start, walk_start);
        EXPECT_EQ(fast_length, walk_length);
    }
    ere_discard(ere);
}

}   // namespace
