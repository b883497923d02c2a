// ere_diff_test.cpp: the fast engine gives the walk's answers. Random patterns over every
// construct of the language (both compile flags) are tried on every short text over a
// small alphabet taken from the pattern and on random texts with bytes from the whole
// range; ere_match, ere_match_fwd and ere_match_bwd are compared for every start (or
// length) and every flag combination, without a record and with one (then the record
// comes from the walk aimed at the fast engine's answer, and its count and pairs must be
// the walk's), ere_line_matches against ere_match_fwd, and ere_line_matches_all against
// ere_match_fwd called again after each match; once with the default DFA cache and once
// with the cache at its minimum, which forces the set simulation. The block scan
// (ere_block_first_match) is compared with the walk on every line piece of random
// blocks of lines, long ones (cut into pieces) and NUL bytes among them.
//
// Environment: ERE_DIFF_SEED (default 1) picks the patterns; ERE_DIFF_PATTERNS (default
// 300) says how many per run. A mismatch prints pattern, text, flags and both answers.
// Patterns the fast engine declines (back-references) count as skipped; too many fail.
// Patterns with back-references are compared apart: the walk behind the relaxed filter
// against the walk alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_internal.h"
#include "ere_operations.h"
#include "fast.h"

namespace {

unsigned long env_number(const char *name, unsigned long fallback) {
    const char *value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

// Atoms of the pattern language; each is a term on its own.
const char *const atoms[] = {
    "a",   "b",   "A",     "abab",  "aab_", ".",  "[ab]", "[^a ]", "[[:digit:]x]", "\\w",
    "\\W", "\\d", "\\D",   "\\s",   "\\S",  "~a", "^",    "$",     "\\<",          "\\>",
    "\\B", "\\y", "\\x41", "\\xe9", " ",    "1",  "()",   "_",     "(a)",          "\\.",
};

struct GENERATOR {
    std::mt19937 rng;
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::string term(int depth) {
        if (depth <= 0 || pick(10) < 3) return atoms[pick(sizeof atoms / sizeof atoms[0])];
        switch (pick(11)) {
        case 0:
        case 1:
        case 2: return term(depth - 1) + term(depth - 1);
        case 3: return "(" + term(depth - 1) + "|" + term(depth - 1) + ")";
        case 4: return term(depth - 1) + "|" + term(depth - 1);
        default: break;
        }
        std::string operand = "(" + term(depth - 1) + ")";
        if (pick(3) == 0) operand = atoms[pick(sizeof atoms / sizeof atoms[0])];
        switch (pick(7)) {
        case 0: return operand + "*";
        case 1: return operand + "+";
        case 2: return operand + "?";
        case 3: return operand + "{" + std::to_string(pick(3)) + "}";
        case 4: return operand + "{" + std::to_string(pick(3)) + ",}";
        case 5: {
            int m = pick(3);
            return operand + "{" + std::to_string(m) + "," + std::to_string(m + pick(3)) + "}";
        }
        default: return "(" + operand + ")*";
        }
    }
};

// The bytes a pattern's matches are likely to use, for the texts.
std::string alphabet_of(const std::string &pattern, GENERATOR &gen) {
    std::string letters;
    for (char c : pattern)
        if ((c >= 'a' && c <= 'b') || c == 'A' || c == ' ' || c == '1' || c == '_' || c == 'x')
            if (letters.find(c) == std::string::npos) letters += c;
    const char others[] = {'a', 'b', ' ', '1', '_', '\xe9', 'A', '.'};
    std::string alphabet;
    while (alphabet.size() < 3) {
        char c = !letters.empty() && gen.pick(3) != 0 ? letters[gen.pick(int(letters.size()))]
                                                      : others[gen.pick(sizeof others)];
        if (alphabet.find(c) == std::string::npos) alphabet += c;
    }
    return alphabet;
}

struct TALLY {
    long compared = 0, skipped = 0, mismatches = 0;
};

// Compares both engines on one text for every operation, offset and flag combination.
void compare_text(ERE *ere, const std::string &pattern, int cflags, const std::string &text,
                  TALLY &tally) {
    for (int flags = 0; flags < 4; ++flags)
        for (ERE_OPERATION_NAME op : all_operations)
            for (int offset = 0; offset <= int(text.size()); ++offset)
                for (bool with_record : {false, true}) {
                    OPERATION_ANSWER walk;
                    {
                        ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
                        walk = run_operation(ere, op, flags, text.c_str(), offset, with_record);
                    }
                    OPERATION_ANSWER fast =
                        run_operation(ere, op, flags, text.c_str(), offset, with_record);
                    ++tally.compared;
                    if (op == OP_FWD && !with_record) {
                        int exists =
                            ere_line_matches(ere, flags, text.c_str(), offset, int(text.size()));
                        if (exists != walk.found && ++tally.mismatches <= 20)
                            ADD_FAILURE()
                                << "pattern " << shown(pattern) << ", text " << shown(text)
                                << ", ere_line_matches at " << offset << " with flags " << flags
                                << ": " << exists << ", walk " << shown(walk);
                    }
                    if (walk == fast) continue;
                    if (++tally.mismatches <= 20)
                        ADD_FAILURE()
                            << "pattern " << shown(pattern) << " (compile flags " << cflags
                            << "), text " << shown(text) << ", " << operation_name(op) << " at "
                            << offset << " with flags " << flags << ": walk " << shown(walk)
                            << ", fast " << shown(fast);
                }
}

// ere_line_matches_all on the fast engines, and on the walk alone, against ere_match_fwd
// called again and again on the walk alone, for every flag combination; with room for
// all the matches and for only some of them.
void compare_every_match(ERE *ere, const std::string &pattern, const std::string &text,
                         TALLY &tally) {
    int all = int(text.size()) + 1;
    for (int flags = 0; flags < 4; ++flags) {
        std::vector<ERE_SPAN> expected, walk_all;
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            expected = successive_matches(ere, flags, text, all);
            walk_all = line_matches_all(ere, flags, text, all);
        }
        int some = int(expected.size()) / 2;
        std::vector<ERE_SPAN> first_ones(expected.begin(), expected.begin() + some);
        const struct {
            const char *how;
            std::vector<ERE_SPAN> got, wanted;
        } comparisons[] = {
            {"walk", walk_all, expected},
            {"fast", line_matches_all(ere, flags, text, all), expected},
            {"fast, room for half", line_matches_all(ere, flags, text, some), first_ones},
        };
        for (const auto &comparison : comparisons) {
            ++tally.compared;
            if (comparison.got == comparison.wanted) continue;
            if (++tally.mismatches <= 20)
                ADD_FAILURE() << "pattern " << shown(pattern) << ", text " << shown(text)
                              << ", ere_line_matches_all (" << comparison.how << ") with flags "
                              << flags << ": " << shown(comparison.got)
                              << ", ere_match_fwd again and again " << shown(comparison.wanted);
        }
    }
}

void all_texts(const std::string &alphabet, int max_len, std::vector<std::string> &texts) {
    std::vector<std::string> level{""};
    texts.push_back("");
    for (int len = 1; len <= max_len; ++len) {
        std::vector<std::string> next;
        for (const std::string &t : level)
            for (char c : alphabet) next.push_back(t + c);
        texts.insert(texts.end(), next.begin(), next.end());
        level.swap(next);
    }
}

std::string random_text(GENERATOR &gen, const std::string &alphabet, int max_len = 12) {
    std::string text;
    int len = gen.pick(max_len + 1);
    for (int i = 0; i < len; ++i) {
        if (gen.pick(8) == 0)
            text += static_cast<char>(1 + gen.pick(255));   // any byte but NUL
        else
            text += alphabet[gen.pick(int(alphabet.size()))];
    }
    return text;
}

void differential_run(unsigned long seed, unsigned long n_patterns) {
    GENERATOR gen{std::mt19937(static_cast<unsigned>(seed))};
    TALLY tally;
    long tried = 0;
    for (unsigned long i = 0; i < n_patterns && tally.mismatches < 20; ++i) {
        std::string pattern = gen.term(1 + gen.pick(4));
        int cflags = gen.pick(2) ? ERE_NOCASE : 0;
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), cflags, &error);
        if (!ere) continue;   // a generated pattern may be too complex
        ++tried;
        if (!ere->fast) {
            ++tally.skipped;
            ere_discard(ere);
            continue;
        }
        std::string alphabet = alphabet_of(pattern, gen);
        std::vector<std::string> texts;
        all_texts(alphabet, 4, texts);
        // The walk tries every path: with many repetitions (nested ones above all) it
        // takes exponential time in the text, so such patterns get shorter texts.
        int repetitions = 0;
        for (char c : pattern) repetitions += c == '*' || c == '+' || c == '{' || c == '?';
        int max_len = repetitions >= 3 ? 6 : 12;
        for (int k = 0; k < 12; ++k) texts.push_back(random_text(gen, alphabet, max_len));
        for (const std::string &text : texts) {
            compare_text(ere, pattern, cflags, text, tally);
            compare_every_match(ere, pattern, text, tally);
        }
        ere_discard(ere);
    }
    std::printf("%lu patterns: %ld compiled, %ld declined, %ld calls compared\n", n_patterns, tried,
                tally.skipped, tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(tally.compared, 0);
    EXPECT_LE(tally.skipped * 10, tried) << "too many patterns declined by the fast engine";
}

TEST(EreDiff, FastEngineGivesTheWalksAnswers) {
    differential_run(env_number("ERE_DIFF_SEED", 1), env_number("ERE_DIFF_PATTERNS", 300));
}

TEST(EreDiff, SameAnswersWithTheSmallestCache) {
    DFA_CACHE_SWITCH smallest(1);
    differential_run(env_number("ERE_DIFF_SEED", 1) + 1000, env_number("ERE_DIFF_PATTERNS", 300));
}

// Patterns with back-references: the walk at the starts the relaxed filter allows gives
// the walk's answers and records at every start (the walk alone is the reference).
// Back-references to groups with anchors, word tests, repetitions, empty groups, nested
// groups and groups that never close, then random groups around random terms.
TEST(EreDiff, RelaxedFilterKeepsTheWalksAnswers) {
    static const char *const fixed[] = {
        "(\\w+) \\1",       "([a-z])\\1\\1",     "(a*)\\1b",        "(^a)\\1",
        "(\\<a)\\1\\>",     "(a|b)*\\1$",        "()\\1*x",         "(a)((b)\\1)",
        "((a)\\2)\\1",      "(a)\\1|b",          "x(a\\1)",         "(a)(b)\\3",
        "(\\B)\\1a",        "(a?)+\\1",          "\\1(a)",          "(a){2}\\1\\y",
        "(ab|a)\\1*$",      "([ab])\\1{2,}",     "(.)\\1",          "(a)\\1~a",
        "(a|ab)(c|bcd)\\1", "(a|ab)(c|bcd)\\2d", "(a*)+\\1b",       "((a)\\2|b)\\1",
        "(a)|(b)\\1",       "(^a|b)\\1",         "(\\<a|b\\>)\\1 ", "(a(b)\\1)\\1",
        "(a{2,3}|b)\\1\\1", "(a\\1)\\1",
    };
    TALLY tally;
    GENERATOR gen{std::mt19937(static_cast<unsigned>(env_number("ERE_DIFF_SEED", 1) + 77))};
    std::vector<std::string> patterns(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 120; ++i) {
        std::string group = "(" + gen.term(1 + gen.pick(2)) + ")";
        std::string after = gen.pick(2) ? gen.term(1) : "";
        std::string reference = gen.pick(3) ? "\\1" : "\\1*";
        patterns.push_back(group + after + reference + (gen.pick(2) ? gen.term(1) : ""));
    }
    long built = 0;
    for (const std::string &pattern : patterns) {
        int cflags = gen.pick(2) ? ERE_NOCASE : 0;
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), cflags, &error);
        if (!ere) continue;   // a generated pattern may be too complex
        EXPECT_EQ(ere->fast, nullptr) << pattern;
        built += ere->relaxed != nullptr;
        std::string alphabet = alphabet_of(pattern, gen);
        std::vector<std::string> texts;
        all_texts(alphabet, 4, texts);
        for (int k = 0; k < 12; ++k) texts.push_back(random_text(gen, alphabet, 8));
        for (const std::string &text : texts) compare_text(ere, pattern, cflags, text, tally);
        ere_discard(ere);
    }
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(built * 10, long(patterns.size()) * 9) << "too few relaxed filters built";
    EXPECT_GT(tally.compared, 0);
}

// A pattern of a shape's table, and whether the engine of that shape must take it.
struct SHAPE_ROW {
    const char *pattern;
    bool shaped;
};

// Each row compiled, with or without -i, its shape checked by has_shape, and compared
// with the walk alone on every text of up to 4 bytes over its alphabet and 12 longer ones.
void compare_shape_rows(const std::vector<SHAPE_ROW> &rows, GENERATOR &gen,
                        bool (*has_shape)(const ERE *)) {
    TALLY tally;
    for (const SHAPE_ROW &row : rows) {
        int cflags = gen.pick(2) ? ERE_NOCASE : 0;
        int error = 0;
        ERE *ere = ere_compile(row.pattern, cflags, &error);
        ASSERT_NE(ere, nullptr) << row.pattern;
        EXPECT_EQ(has_shape(ere), row.shaped) << row.pattern;
        std::string alphabet = alphabet_of(row.pattern, gen);
        std::vector<std::string> texts;
        all_texts(alphabet, 4, texts);
        for (int k = 0; k < 12; ++k) texts.push_back(random_text(gen, alphabet, 10));
        for (const std::string &text : texts) compare_text(ere, row.pattern, cflags, text, tally);
        ere_discard(ere);
    }
    EXPECT_EQ(tally.mismatches, 0);
}

// Patterns that are sequences of byte tests, alone or repeated, and tests of position,
// with groups around runs of them and back-references to them (answered by trying the
// tests' counts), against the walk alone at every start, for every operation and flag,
// records included; and patterns just outside that shape (they must not take it), which
// the walk answers as before.
TEST(EreDiff, ClassGroupEngineGivesTheWalksAnswers) {
    static const SHAPE_ROW fixed[] = {
        {"(\\w+) \\1", true},
        {"([a-z])\\1\\1", true},
        {"(a*)\\1", true},
        {"(a*)\\1b", true},
        {"(a?)\\1\\1", true},
        {"x(\\d{2,3})-\\1", true},
        {"([ab]{0,2})\\1 \\1", true},
        {"(.)\\1", true},
        {"(a)\\1~a", true},
        {"ab(b+)\\1a", true},
        {"(\\w*)\\1", true},
        {"([^a ]{1,})_\\1", true},
        {"(a{0})\\1b", true},
        {"(a|b)\\1", false},
        {"(a)(b)\\1", true},
        {"(^a)\\1", true},
        {"(a)\\1$", true},
        {"(a*) \\1", true},
        {"(\\w*)_\\1\\>", true},
        {"\\<(\\w+) \\1\\>", true},
        {"^(a*)\\1$", true},
        {"(a+)\\B\\1", true},
        {"\\y(.)\\1\\y", true},
        {"a\\>(b?) \\1", true},
        {"(a\\>)\\1", true},
        {"\\1(a)", false},
        {"(a)\\2", false},
        {"(a+)\\1*", false},
        {"(ab)\\1", true},
        {"(a)\\1|b", false},
        {"(a)b*\\1", true},
        {"(a)", false},
        {"(\\w+) (\\w+) \\2", true},
        {"([a-z])([a-z])\\2\\1", true},
        {"(a*)(b*)\\2\\1", true},
        {"(x+)(y?)\\1\\2", true},
        {"()(a*)\\1\\2()\\3", true},
        {"^(a+)b?(\\w{1,2})\\2\\>\\1$", true},
        {"\\<(a?b*)\\y(\\W)\\1\\2\\B", true},
        {"(a{1,3})(a{0,2})\\1a*\\2", true},
        {"(a*)x(b+)\\1*", false},
        {"(a)(\\1)", false},
        {"(a)\\1(b)\\3", false},
        {"(a)(b)|\\2", false},
        {"(a(b))\\2", false},
    };
    static const char *const tests[] = {"a",  "b",   "[ab]", "\\w",   ".",
                                        "~a", "\\d", "\\s",  "[^a ]", "_"};
    static const char *const bounds[] = {"", "?", "*", "+", "{1,3}", "{2}", "{0,}", "{0,1}"};
    static const char *const positions[] = {"^", "$", "\\<", "\\>", "\\B", "\\y"};
    GENERATOR gen{std::mt19937(static_cast<unsigned>(env_number("ERE_DIFF_SEED", 1) + 91))};
    auto any_test = [&] { return std::string(tests[gen.pick(sizeof tests / sizeof tests[0])]); };
    // A step outside the group: mostly a byte test, at times a test of position.
    auto any_step = [&] {
        return gen.pick(5)
                   ? any_test()
                   : std::string(positions[gen.pick(sizeof positions / sizeof positions[0])]);
    };
    std::vector<SHAPE_ROW> rows(std::begin(fixed), std::end(fixed));
    std::vector<std::string> generated;
    auto any_repeated = [&] {
        std::string test = any_test();
        return test + bounds[gen.pick(sizeof bounds / sizeof bounds[0])];
    };
    // One group, or several of one to three tests (at times a test of position among
    // them), each followed by steps and back-references to any group before.
    for (int i = 0; i < 160; ++i) {
        std::string pattern;
        bool referred = false;
        int n_groups = i < 80 ? 1 : 2 + gen.pick(2);
        for (int k = gen.pick(3); k > 0; --k) pattern += gen.pick(4) ? any_step() : "ab";
        for (int g = 1; g <= n_groups; ++g) {
            pattern += "(" + any_repeated();
            for (int k = i < 80 ? 0 : gen.pick(3); k > 0; --k)
                pattern += gen.pick(4) ? any_repeated() : any_step();
            pattern += ")";
            for (int k = gen.pick(3); k > 0; --k) {
                bool back = gen.pick(2);
                referred |= back;
                pattern += back ? "\\" + std::to_string(1 + gen.pick(g)) : any_step();
            }
        }
        if (!referred || i % 2) pattern += "\\1";
        generated.push_back(pattern);
    }
    for (const std::string &pattern : generated) rows.push_back(SHAPE_ROW{pattern.c_str(), true});
    compare_shape_rows(rows, gen, [](const ERE *ere) { return ere->class_group.found; });
}

// Patterns of that shape whose counts have too many ways to try at a start for the
// engine's budget (it leaves those starts to the walk), on runs long enough to pass it.
TEST(EreDiff, ClassGroupEngineLeavesLongSearchesToTheWalk) {
    static const char *const patterns[] = {"(a*)(a*)(a*)\\3\\2\\1b", "(\\w*)(a*)\\1\\2x",
                                           "(a?a*)(a{0,9})\\2\\1$"};
    TALLY tally;
    for (const char *pattern : patterns) {
        int error = 0;
        ERE *ere = ere_compile(pattern, 0, &error);
        ASSERT_NE(ere, nullptr) << pattern;
        EXPECT_TRUE(ere->class_group.found) << pattern;
        for (const char *tail : {"", "b", "x", "ab"})
            compare_text(ere, pattern, 0, std::string(24, 'a') + tail, tally);
        ere_discard(ere);
    }
    EXPECT_EQ(tally.mismatches, 0);
}

// Records of patterns that are sequences of byte tests, alone or repeated, with groups
// around runs of them (found from the counts each test can take, not by walking), against
// the walk's records for every operation, start and flag: greedy and lazy repetitions
// side by side, empty groups, more groups than a record holds; and patterns just outside
// that shape, whose records the aimed walk gives.
TEST(EreDiff, ClassSequenceRecordsAreTheWalks) {
    static const SHAPE_ROW fixed[] = {
        {"([a-z]+)_([a-z]+)", true},
        {"(a*)(a*)", true},
        {"(a?)(a*)(a?)", true},
        {"(a{0,})(a?)", true},
        {"(a{1,2})(a+)b?", true},
        {"x(\\w*)(\\d{2,3}) ", true},
        {"()a(b*)()", true},
        {"(a)(b)(a)(b)(a)(b)(a)(b)(a)(b)", true},
        {"([^a ]*)( )(.+)", true},
        {"(ab[ab]?a)b*", true},
        {"a(~a*)\\W", true},
        {"a*b+", false},
        {"(a|b)(a*)", false},
        {"(a*)^", false},
        {"(ab)*", false},
        {"((a)b)", true},
    };
    static const char *const tests[] = {"a",  "b",   "[ab]", "\\w",   ".",
                                        "~a", "\\d", " ",    "[^a ]", "_"};
    static const char *const bounds[] = {"", "?", "*", "+", "{1,3}", "{2}", "{0,}", "{1,}"};
    GENERATOR gen{std::mt19937(static_cast<unsigned>(env_number("ERE_DIFF_SEED", 1) + 53))};
    auto any_test = [&] {
        return std::string(tests[gen.pick(sizeof tests / sizeof tests[0])]) +
               bounds[gen.pick(sizeof bounds / sizeof bounds[0])];
    };
    std::vector<SHAPE_ROW> rows(std::begin(fixed), std::end(fixed));
    std::vector<std::string> generated;
    for (int i = 0; i < 60; ++i) {
        std::string pattern;
        for (int k = 1 + gen.pick(3); k > 0; --k) {
            std::string run;
            for (int j = 1 + gen.pick(2); j > 0; --j) run += any_test();
            pattern += gen.pick(3) ? "(" + run + ")" : run;
        }
        if (pattern.find('(') == std::string::npos) pattern = "(" + pattern + ")";
        generated.push_back(pattern);
    }
    for (const std::string &pattern : generated) rows.push_back(SHAPE_ROW{pattern.c_str(), true});
    compare_shape_rows(rows, gen, [](const ERE *ere) { return ere->class_sequence.found; });
}

// Each pattern compared on 40 random texts, each made of a piece over `first` and one over
// `second`.
void long_texts_run(std::initializer_list<const char *> patterns, const char *first,
                    const char *second) {
    TALLY tally;
    GENERATOR gen{std::mt19937(7)};
    for (const char *pattern : patterns) {
        int error = 0;
        ERE *ere = ere_compile(pattern, 0, &error);
        ASSERT_NE(ere, nullptr) << pattern;
        for (int k = 0; k < 40; ++k) {
            std::string text = random_text(gen, first);
            text += random_text(gen, second);
            compare_text(ere, pattern, 0, text, tally);
            compare_every_match(ere, pattern, text, tally);
        }
        ere_discard(ere);
    }
    EXPECT_EQ(tally.mismatches, 0);
}

// Patterns whose walk takes exponential time on long texts are compared on texts the
// walk can still finish, but long enough that the DFA cache and the backward scans see
// many positions.
TEST(EreDiff, LongerTextsOverTwoLetters) {
    long_texts_run({"(a|ab)(c|bcd)(d*)", "(a*)*b", "(a|aa)+$", "\\<a+\\>", "a\\B", "\\ya*b?\\y",
                    "((ab)*|b)+a", "[ab]{2,}$", "^(b|ab*)*", "a{2}b?", "(\\w\\W)+"},
                   "ab ", "ab");
}

// Patterns with a required literal, on texts with several of its copies and with bytes
// no match can run across (the space, x), where unanchored forward scans jump ahead.
TEST(EreDiff, ScansThatJumpToRequiredLiterals) {
    long_texts_run({"[a-z]+_[a-z]+", "[ab]*_b", "\\<a*_", "_a*\\>", "^[ab_]*_a", "b_[ab]*$",
                    "(a|_b)+_a", "[^ ]_[^x]", "ab|_a", "a?__", "(_a|b_)[ab]", "\\Ba_"},
                   "ab_ x", "a_b");
}

// Random patterns without required literals on blocks of a few lines over the pattern's
// bytes, with newlines, NUL bytes and upper case letters, cut into pieces of a few bytes
// (so that lines are cut) or of 500; the block scan must stop at the walk's first matching
// piece, or, having given up, at one no later.
void block_scan_run(unsigned long seed, unsigned long n_patterns) {
    GENERATOR gen{std::mt19937(static_cast<unsigned>(seed))};
    long compared = 0, mismatches = 0, gave_up = 0;
    for (unsigned long i = 0; i < n_patterns && mismatches < 20; ++i) {
        std::string pattern = gen.term(1 + gen.pick(3));
        int cflags = gen.pick(2) ? ERE_NOCASE : 0;
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), cflags, &error);
        if (!ere) continue;
        std::string alphabet = alphabet_of(pattern, gen) + "\nB";
        int repetitions = 0;
        for (char c : pattern) repetitions += c == '*' || c == '+' || c == '{' || c == '?';
        for (int k = 0; k < 8; ++k) {
            std::string block;
            for (int n = gen.pick(3) == 0 ? 12 : gen.pick(4) + 1; n > 0; --n) {
                block += random_text(gen, alphabet, repetitions >= 3 ? 6 : 14);
                if (gen.pick(6) == 0) block += '\0';
                if (gen.pick(5) != 0) block += '\n';
            }
            size_t piece_size = gen.pick(3) == 0 ? 500 : 2 + static_cast<size_t>(gen.pick(6));
            bool folded = (cflags & ERE_NOCASE) != 0;
            const char *piece = nullptr;
            int answer =
                ere_block_first_match(ere, block.data(), block.size(), piece_size, folded, &piece);
            if (answer == ERE_BLOCK_DECLINED) {
                if (ere->fast != nullptr && ere->fast->n_literals == 0 && ++mismatches <= 20)
                    ADD_FAILURE() << "pattern " << shown(pattern) << " declined";
                break;
            }
            ++compared;
            size_t expected = walk_first_piece(ere, block, piece_size, folded);
            size_t got = answer == ERE_BLOCK_NONE ? std::string::npos
                                                  : static_cast<size_t>(piece - block.data());
            gave_up += answer == ERE_BLOCK_MAYBE;
            bool agrees = answer == ERE_BLOCK_MAYBE ? got <= expected : got == expected;
            if (!agrees && ++mismatches <= 20)
                ADD_FAILURE() << "pattern " << shown(pattern) << " (compile flags " << cflags
                              << "), block " << shown(block) << ", pieces of " << piece_size
                              << ": answer " << answer << " at " << got << ", walk " << expected;
        }
        ere_discard(ere);
    }
    std::printf("%ld blocks compared, %ld scans gave up\n", compared, gave_up);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 100);
}

TEST(EreDiff, BlockScanStopsAtTheFirstMatchingPiece) {
    block_scan_run(env_number("ERE_DIFF_SEED", 1) + 2000, env_number("ERE_DIFF_PATTERNS", 300));
}

TEST(EreDiff, BlockScanWithTheSmallestCache) {
    DFA_CACHE_SWITCH smallest(1);
    block_scan_run(env_number("ERE_DIFF_SEED", 1) + 3000, env_number("ERE_DIFF_PATTERNS", 300));
}

// Alternations of many short words, alone and among other pieces, so that the required
// literals are searched for at once (packed up to 64 words, the automaton beyond, cut
// shorter when it cannot hold them), with and without folding.
TEST(EreDiff, AlternationsOfManyWords) {
    static const char *const frames[] = {"(%s)", "x?(%s)b*", "\\<(%s)\\>", "(%s)$", "a(%s)+"};
    TALLY tally;
    GENERATOR gen{std::mt19937(29)};
    for (int n : {17, 40, 70})
        for (const char *frame : frames)
            for (int cflags : {0, ERE_NOCASE}) {
                std::string words;
                for (int i = 0; i < n; ++i) {
                    if (i > 0) words += "|";
                    for (int k = 1 + gen.pick(4); k > 0; --k) words += "abcAB"[gen.pick(5)];
                }
                std::string pattern = frame;
                pattern.replace(pattern.find("%s"), 2, words);
                int error = 0;
                ERE *ere = ere_compile(pattern.c_str(), cflags, &error);
                ASSERT_NE(ere, nullptr) << pattern;
                for (int k = 0; k < 6; ++k) {
                    std::string text = random_text(gen, cflags ? "abcx " : "abcABx ", 16);
                    compare_text(ere, pattern, cflags, text, tally);
                    compare_every_match(ere, pattern, text, tally);
                }
                ere_discard(ere);
            }
    EXPECT_EQ(tally.mismatches, 0);
}

// Texts longer than the window of match starts that one backward scan marks: the scan is
// made again from the text's end for each later window. Compared with ere_match_fwd of
// the fast engines (the walk would take too long), itself compared with the walk above.
TEST(EreDiff, EveryMatchOfTextsLongerThanTheWindow) {
    GENERATOR gen{std::mt19937(11)};
    // Matches at every byte, empty ones, none until the end; anchors and word tests.
    const char *const patterns[] = {"a", "b?", "x*$", "\\<a", "(ab|a)b*", "a\\>|b+", "\\Bb"};
    // One window and a start just past it; three windows.
    int lengths[] = {FAST_STARTS_SPAN, 2 * FAST_STARTS_SPAN + 300};
    for (const char *pattern : patterns) {
        int error = 0;
        ERE *ere = ere_compile(pattern, 0, &error);
        ASSERT_NE(ere, nullptr) << pattern;
        for (int length : lengths) {
            std::string text;
            for (int i = 0; i < length; ++i) text += "ab  b"[gen.pick(5)];
            for (int flags : {0, ERE_SHORTEST}) {
                std::vector<ERE_SPAN> expected = successive_matches(ere, flags, text, length + 1);
                EXPECT_TRUE(line_matches_all(ere, flags, text, length + 1) == expected)
                    << "pattern " << pattern << ", " << length << " bytes, flags " << flags << ": "
                    << expected.size() << " matches expected";
            }
        }
        ere_discard(ere);
    }
}

}   // namespace
