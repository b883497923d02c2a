// ere_line_record_test.cpp: ere_line_first_match (ere_block.h) gives what the walk's
// ere_match_fwd gives from offset 0: whether there is a match, its start and length, and
// its record, for the longest and the shortest match. Patterns that are sequences of byte
// tests with groups (answered in one pass over the line; keys of one byte and of several,
// told where the caller saw them or not) and a few of other shapes (handed on), on chosen
// lines with near misses (a key byte without a match around it, runs that
// fail late, matches too long for the record's tables) and on random lines over a small
// alphabet, with a fixed seed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_internal.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"
#include "fast.h"

namespace {

struct OUTCOME {
    int found = 0, start = -1, length = -1;
    ERE_SUBS subs{};
};

std::string shown_outcome(const std::string &text, const OUTCOME &outcome) {
    if (!outcome.found) return "no match";
    return std::to_string(outcome.start) + "+" + std::to_string(outcome.length) + " " +
           record_text(text.c_str(), outcome.subs);
}

// literal: -1, or where the block search would see the first required literal.
OUTCOME line_record(ERE *ere, int flags, const std::string &text, int literal) {
    OUTCOME outcome;
    outcome.found = ere_line_first_match(ere, flags, text.c_str(), int(text.size()), literal,
                                         &outcome.start, &outcome.length, &outcome.subs);
    EXPECT_EQ(ere_match_error(ere), 0);
    return outcome;
}

OUTCOME walk_record(ERE *ere, int flags, const std::string &text) {
    ENGINE_SWITCH walk(ERE_TESTING_ENGINE_WALK);
    OUTCOME outcome;
    outcome.found =
        ere_match_fwd(ere, flags, text.c_str(), 0, &outcome.start, &outcome.length, &outcome.subs);
    return outcome;
}

// Compares both answers on every text under both flags, with the first required literal
// told and not; returns the mismatches.
int compare(const char *pattern, const std::vector<std::string> &texts) {
    ERE_PTR ere = compile_pattern(pattern);
    EXPECT_NE(ere, nullptr) << pattern;
    if (ere == nullptr) return 1;
    int mismatches = 0;
    for (const std::string &text : texts)
        for (int flags : {0, ERE_SHORTEST})
            for (bool told : {false, true}) {
                int literal =
                    told && ere->fast != nullptr
                        ? fast_literal_first(ere->fast,
                                             reinterpret_cast<const unsigned char *>(text.c_str()),
                                             int(text.size()))
                        : -1;
                OUTCOME got = line_record(ere.get(), flags, text, literal);
                OUTCOME want = walk_record(ere.get(), flags, text);
                bool same = got.found == want.found &&
                            (!got.found || (got.start == want.start && got.length == want.length &&
                                            record_text(text.c_str(), got.subs) ==
                                                record_text(text.c_str(), want.subs)));
                if (!same && ++mismatches <= 10)
                    ADD_FAILURE() << "pattern " << shown(pattern) << " text " << shown(text)
                                  << " flags " << flags << " literal " << literal << ": "
                                  << shown_outcome(text, got) << ", the walk "
                                  << shown_outcome(text, want);
            }
    return mismatches;
}

const char *const sequence_patterns[] = {
    "([a-z]+)_([a-z]+)",
    "(\\d{4})-(\\d\\d)",
    "x([^ ]*) (\\w+)",
    "(a*)(a*)",
    "(a?)(a*)(a?)",
    "(a{1,2})(a+)b?",
    "()a(b*)()",
    "(a)(b)(a)(b)(a)(b)(a)(b)(a)(b)",
    "([^a ]*)( )(.+)",
    "(ab[ab]?a)b*",
    "a(~a*)\\W",
    "(_*)(a+)_(b?)",
    "([ab]*)(_)",
    "(a*)",
    "(_)",
    "(b*)_{2}(a{0,3})",
    "([a_]+)_(a)",
    "([a-z]+)_ab([0-9]*)",
    "([A-Z]*)x_b(a+)",
    "(a)_(b)",
    "([ab]+)_([_b]+)",
    "([a-z]{1,3})_([0-9]{1,2})",
    "(a{1,2})_(b+)",
};

// Patterns of other shapes: the record comes from elsewhere, and must still be the walk's.
const char *const other_patterns[] = {"(a|b)(a*)", "(a*)^", "(ab)*_", "((a)b)", "a*_b+"};

std::vector<std::string> chosen_lines() {
    std::vector<std::string> lines = {
        "",
        "_",
        "ab_",
        "_ab",
        "a_B",
        "aa__bb",
        "x_y_z",
        "  foo_bar baz_qux",
        "A_b a_b",
        "1234-56 2024-1",
        "123-45 12345-678",
        "xa b xab  c",
        "aaa",
        "ba ab",
        "a b_a_",
        "__a_b",
        "_a__a_",
        "ababab_ab",
        "abababababababababab",
        "b__aa b__aaaa",
        "a_a_a_a_",
        "aaab_123 ab_1",   // runs longer than the bounds of the tests around the key
        "aaa_bbb",
    };
    lines.push_back(std::string(300, 'a') + "_");          // runs that fail late
    lines.push_back(std::string(300, 'a') + "_b");         // a long match before its key byte
    lines.push_back(std::string(600, 'a') + "_b");         // longer than the record's tables
    lines.push_back(std::string(200, '_') + "a_b");        // many key bytes without a match
    lines.push_back(std::string(499, 'a') + "_" + "bb");   // a 500-byte piece
    std::string many;
    for (int i = 0; i < 80; i++) many += "a_ _b ";   // more key bytes than ranges
    lines.push_back(many + "a_b");
    return lines;
}

TEST(EreLineRecord, ChosenLinesGiveTheWalksRecord) {
    std::vector<std::string> lines = chosen_lines();
    for (const char *pattern : sequence_patterns) {
        ERE_PTR ere = compile_pattern(pattern);
        ASSERT_NE(ere, nullptr) << pattern;
        EXPECT_TRUE(ere->class_sequence.found) << pattern;
        EXPECT_EQ(compare(pattern, lines), 0) << pattern;
    }
    for (const char *pattern : other_patterns) EXPECT_EQ(compare(pattern, lines), 0) << pattern;
}

TEST(EreLineRecord, RandomLinesGiveTheWalksRecord) {
    std::mt19937 rng(20261225);
    static const char bytes[] = {'a', 'a', 'b', '_', '_', ' ', '1', 'x', '-', 'A'};
    std::vector<std::string> lines;
    for (int i = 0; i < 300; i++) {
        int length = int(rng() % 48);
        std::string line;
        for (int k = 0; k < length; k++) {
            unsigned pick = rng() % sizeof bytes;
            line += bytes[pick];
        }
        lines.push_back(line);
    }
    for (const char *pattern : sequence_patterns) EXPECT_EQ(compare(pattern, lines), 0) << pattern;
}

}   // namespace
