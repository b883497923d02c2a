// ere_walk_oracle_test.cpp: the library's walk (match_fsm, an explicit-stack loop) and
// its match operations against the test oracle of tests/support/ere_reference_walk.cpp
// (a plain recursion and the defining search loops). For every match flag 0..3, every
// start offset and every end limit from the start to the text's length, both must give
// the same end and leave byte-identical ERE_SUBS records (untouched when there is no
// match), and every gate of the automaton must be null afterwards; the walk aimed at the
// end found (match_fsm_record) must meet it and leave the same count and pairs; the walk
// allowed a bounded number of steps (match_fsm_bounded) must give up cleanly or give the
// same end and record; ere_match,
// ere_match_fwd and ere_match_bwd must agree with the oracle's loops at every offset and
// length, with and without a record (its count and that many pairs: the operations find
// records with a walk aimed at the fast engine's answer, which does not leave the stale
// pairs of paths it abandoned). Epsilon removal (whose finish search marks each
// state once and whose edge search has a budget) must build exactly the automaton of
// its literal form (tests/support/ere_reference_epsilon.cpp). Patterns: a table of
// constructs where the bookkeeping is easy to get wrong, and random patterns and texts
// from a fixed seed.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ere_dump.h"
#include "ere_internal.h"
#include "ere_reference_epsilon.h"
#include "ere_reference_walk.h"
#include "ere_test_support.h"

namespace {

// A record filled with a pattern that no walk writes, so that untouched fields show.
ERE_SUBS poisoned_record() {
    ERE_SUBS subs;
    std::memset(&subs, 0xa5, sizeof subs);
    return subs;
}

bool same_record(const ERE_SUBS &a, const ERE_SUBS &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a match operation's caller may read: the count and that many pairs. A record left
// untouched keeps the poisoned count, which no operation writes.
bool same_entries(const ERE_SUBS &a, const ERE_SUBS &b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count && i < ERE_MAX_SUBS; i++)
        if (a.sub[i].offset != b.sub[i].offset || a.sub[i].length != b.sub[i].length) return false;
    return true;
}

// The handle's gates, one per edge slot.
bool gates_all_null(const ERE *ere) {
    for (int e = 0; e < ere->fsm->n_edges; e++)
        if (ere->gates[e] != nullptr) return false;
    return true;
}

std::string where(const char *what, int flags, int a, int b) {
    return std::string(what) + " flags " + std::to_string(flags) + " at " + std::to_string(a) +
           " limit " + std::to_string(b);
}

// The first disagreement between the two walks on text, or "" when there is none.
std::string compare_walks(ERE *ere, const std::string &text) {
    const char *t = text.c_str();
    int length = int(text.size());
    for (int flags = 0; flags < 4; flags++)
        for (int start = 0; start <= length; start++)
            for (int end = start; end <= length; end++) {
                ERE_SUBS got = poisoned_record(), want = poisoned_record();
                bool incomplete = false;
                const char *p = match_fsm(ere->fsm, ere->gates, flags, t, start, end, ere->start,
                                          &got, &incomplete);
                if (incomplete) return where("walk reported a refused stack", flags, start, end);
                if (!gates_all_null(ere))
                    return where("gate left set by match_fsm", flags, start, end);
                const char *q = ere_testing_reference_match_fsm(ere->fsm, flags, t, start, end,
                                                                ere->start, &want);
                if (p != q) return where("end differs", flags, start, end);
                if (!same_record(got, want)) return where("record differs", flags, start, end);
                if (match_fsm(ere->fsm, ere->gates, flags, t, start, end, ere->start, nullptr,
                              &incomplete) != q)
                    return where("end without a record differs", flags, start, end);
                // Allowed few steps, the walk gives up, its gates null, or gives the whole
                // walk's answer.
                for (long steps : {0L, 3L * (end - start + 1), 1000000L}) {
                    ERE_SUBS bounded = poisoned_record();
                    bool over = false;
                    const char *b =
                        match_fsm_bounded(ere->fsm, ere->gates, flags, t, start, end, ere->start,
                                          &bounded, &incomplete, steps, &over);
                    if (!gates_all_null(ere))
                        return where("gate left set by the bounded walk", flags, start, end);
                    if (over ? b != nullptr : b != p || !same_record(bounded, got))
                        return where("bounded walk differs", flags, start, end);
                    if (steps == 1000000L && over)
                        return where("bounded walk gave up with steps to spare", flags, start, end);
                }
                if (p == nullptr || got_backrefs(ere->tree)) continue;
                ERE_SUBS aimed = poisoned_record();
                if (!match_fsm_record(ere->fsm, ere->gates, flags, t, start, int(p - t), ere->start,
                                      &aimed))
                    return where("aimed walk missed its end", flags, start, end);
                if (!gates_all_null(ere))
                    return where("gate left set by the aimed walk", flags, start, end);
                if (!same_entries(aimed, got))
                    return where("aimed record differs", flags, start, end);
            }
    return "";
}

// The first disagreement between the library's match operations and the oracle's.
std::string compare_operations(ERE *ere, const std::string &text) {
    const char *t = text.c_str();
    int length = int(text.size());
    for (int flags = 0; flags < 4; flags++)
        for (int offset = 0; offset <= length; offset++)
            for (bool with_record : {true, false}) {
                ERE_SUBS got = poisoned_record(), want = poisoned_record();
                ERE_SUBS *g = with_record ? &got : nullptr, *w = with_record ? &want : nullptr;
                if (ere_match(ere, flags, t, offset, g) !=
                        ere_testing_reference_match(ere, flags, t, offset, w) ||
                    !same_entries(got, want))
                    return where("ere_match differs", flags, offset, length);
                int gs = -7, gl = -7, ws = -7, wl = -7;
                int gr = ere_match_fwd(ere, flags, t, offset, &gs, &gl, g);
                int wr = ere_testing_reference_match_fwd(ere, flags, t, offset, &ws, &wl, w);
                if (gr != wr || gs != ws || gl != wl || !same_entries(got, want))
                    return where("ere_match_fwd differs", flags, offset, length);
                gs = gl = ws = wl = -7;
                gr = ere_match_bwd(ere, flags, t, offset, &gs, &gl, g);
                wr = ere_testing_reference_match_bwd(ere, flags, t, offset, &ws, &wl, w);
                if (gr != wr || gs != ws || gl != wl || !same_entries(got, want))
                    return where("ere_match_bwd differs", flags, 0, offset);
            }
    return "";
}

// The epsilon-free automaton that remove_epsilons (or the oracle's) derives from the
// tree's construction automaton, with its n_edges; "too complex" when it does not fit.
std::string epsilon_free(const MATCH *tree, int (*remove)(STATE, STATE, FSM *, FSM *)) {
    int error = 0;
    FSM *nfa = create_fsm(&error), *out = create_fsm(&error);
    STATE start = -1, finish = -1;
    std::string dump = "too complex";
    if (nfa != nullptr && out != nullptr && make_fsm_from_match(tree, nfa, &start, &finish) &&
        remove(start, finish, nfa, out))
        dump = "n_edges " + std::to_string(out->n_edges) + ": " + ere_dump_fsm(out);
    ere_free(nfa);
    ere_free(out);
    return dump;
}

void check_against_oracle(ERE *ere, const std::string &pattern,
                          const std::vector<std::string> &texts) {
    EXPECT_EQ(epsilon_free(ere->tree, remove_epsilons),
              epsilon_free(ere->tree, ere_testing_reference_remove_epsilons))
        << "pattern '" << pattern << "'";
    for (const std::string &text : texts) {
        SCOPED_TRACE("pattern '" + pattern + "' text '" + text + "'");
        EXPECT_EQ(compare_walks(ere, text), "");
        EXPECT_EQ(compare_operations(ere, text), "");
    }
}

// Constructs whose bookkeeping (gates, levels, counts, list order) is easy to get wrong.
const char *const tricky_patterns[] = {
    // Back-references inside groups, which see only their own level.
    "((a)\\1)*",
    "((a|b)\\1)+",
    "(a(b)\\1)*",
    "((a*)\\1)*b",
    "(((a))\\1)",
    "((a)(b)\\2\\1)",
    "((a)\\1|b)*c",
    "(a|b)(\\1|c)*",
    "(()\\1)*",
    "((a)\\1*)*",
    "((a)\\1){2}",
    "(a)((b)\\1)",
    "(a)(b\\1)",
    "\\1(a)",
    "(a)|\\1",
    "(a|b)*\\1",
    "(a*)\\1",
    "(\\w)*\\1",
    "(\\w+)\\W\\1",
    // Stars, pluses and counted repetitions of groups.
    "(a*)*",
    "(a*)+",
    "(a|)*",
    "(|a)+",
    "((a)|b)*",
    "(a{2,})*",
    "((ab|a)(b?))*",
    "(a){0}b",
    "(a){2}",
    "(a){1,3}",
    "(a){1,}",
    "(a?){2,3}",
    "x{0}",
    // Empty groups and cycles of edges that consume nothing.
    "()*",
    "(^)*a",
    "()\\1*x",
    "(()|a)*",
    "($)*",
    "(()*)*",
    "(()\\1*)*a",
    "(\\B|\\y)*b",
    // Anchors and word tests inside loops.
    "(\\<a|b\\>)*",
    "(\\ya)*",
    "(a\\B)*",
    "(^a|b$)*",
    "(\\<|\\>)*a",
    "(a\\y|\\Bb)+",
    // Ten groups: the record holds nine, the count goes on.
    "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)",
    "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\9",
    "((a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\9)",
    "(.)*",
    "((.)(.)(.)(.)(.)(.)(.)(.)(.)(.)\\9)*",
    // Ambiguous alternations and adjacent repetitions.
    "(a*)(a*)",
    "(a?)(a?)",
    "(a{0,2})(a{0,2})",
    "(a{1,})(a*)",
    "(a|ab)(b?)",
    "(ab|a)(b?)",
    "(a|ab)(c|bcd)(d*)",
    "(a|ab|abc)*(c|bc)?",
    "(a|a)*",
    "(\\w|a)(\\w|b)",
    "(\\w*)(\\w*)",
    "(a|b|ab|ba)*",
    "(~a|a)*b",
};

const std::vector<std::string> tricky_texts = {
    "",     "a",    "aa",   "aaa", "aaaa", "ab",         "aab",         "abab",
    "abba", "ba a", "abcd", "x",   "ab b", "abcdefghij", "abcdefghijj",
};

TEST(EreWalkOracle, TrickyPatternsAgree) {
    for (const char *pattern : tricky_patterns) {
        ERE_PTR ere = compile_pattern(pattern);
        ASSERT_NE(ere, nullptr) << "pattern '" << pattern << "'";
        check_against_oracle(ere.get(), pattern, tricky_texts);
    }
}

// Long texts grow the walk's stacks of frames and levels beyond their first blocks;
// a few starts and limits are enough, the growth is the point.
TEST(EreWalkOracle, LongPathsAgree) {
    const char *const patterns[] = {"(a)*",     "((a)\\1)*", "(.)*b",
                                    "((a)|b)*", "(\\B|a)*",  "(a|ab)*(b)"};
    std::string a100(100, 'a'), ab50;
    for (int i = 0; i < 50; i++) ab50 += "ab";
    for (const char *pattern : patterns) {
        ERE_PTR ere = compile_pattern(pattern);
        ASSERT_NE(ere, nullptr) << "pattern '" << pattern << "'";
        for (const std::string *text : {&a100, &ab50}) {
            const char *t = text->c_str();
            for (int flags = 0; flags < 4; flags++)
                for (int start : {0, 1, 50})
                    for (int end : {start, 75, 99, 100}) {
                        SCOPED_TRACE(std::string("pattern '") + pattern + "' " +
                                     where("text", flags, start, end));
                        ERE_SUBS got = poisoned_record(), want = poisoned_record();
                        bool incomplete = false;
                        const char *p = match_fsm(ere->fsm, ere->gates, flags, t, start, end,
                                                  ere->start, &got, &incomplete);
                        EXPECT_FALSE(incomplete);
                        EXPECT_TRUE(gates_all_null(ere.get()));
                        EXPECT_EQ(p, ere_testing_reference_match_fsm(ere->fsm, flags, t, start, end,
                                                                     ere->start, &want));
                        EXPECT_TRUE(same_record(got, want));
                    }
        }
    }
}

// Larger automata, many epsilon paths, a full edge table.
TEST(EreWalkOracle, EpsilonRemovalAgreesOnLargeAutomata) {
    const char *const patterns[] = {"a?{54}",
                                    "a?{55}",
                                    "((|)(|)(|)(|)(|)(|))*",
                                    "((a*)*|b?)*c",
                                    "x{2,}(y|z{1,3})*",
                                    "(\\w?\\s*|\\d+)*x",
                                    "((\\<|\\>)*(a|)+)*"};
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        int error = 0;
        const char *end = nullptr;
        MATCH *tree = compile_match(pattern, &end, 0, &error);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(epsilon_free(tree, remove_epsilons),
                  epsilon_free(tree, ere_testing_reference_remove_epsilons));
        delete_match(tree);
    }
}

// Random patterns from small pieces; a small alphabet keeps texts ambiguous, and the
// size limits keep the exponential walk fast.
std::string random_pattern(std::mt19937 &rng, int depth) {
    static const char *const atoms[] = {
        "a", "b",   "ab",  "abc", ".",   "[ab]", "[^a]", "~a",  "\\w", "\\W", "\\s", "\\d", "^",
        "$", "\\<", "\\>", "\\B", "\\y", "()",   "\\1",  "\\2", "\\3", " ",   "a",   "b",
    };
    static const char *const repeats[] = {"*", "+", "?", "{0,1}", "{1,2}", "{2}", "{0}", "{1,}"};
    auto pick = [&rng](size_t n) { return size_t(rng() % n); };
    if (depth == 0 || pick(5) == 0) return atoms[pick(std::size(atoms))];
    // One draw per statement: the order of the draws must not depend on the compiler.
    size_t form = pick(8);
    std::string x = random_pattern(rng, depth - 1);
    switch (form) {
    case 0: return x + repeats[pick(std::size(repeats))];
    case 1: return x + "|" + random_pattern(rng, depth - 1);
    case 2: return pick(2) ? x + "|" : "|" + x;
    case 3:
    case 4: return "(" + x + ")";
    case 5: return "(" + x + ")" + repeats[pick(std::size(repeats))];
    default: return x + random_pattern(rng, depth - 1);
    }
}

std::string random_text(std::mt19937 &rng) {
    static const char alphabet[] = "aaabbb _1";
    std::string text;
    for (size_t i = 0, size = rng() % 9; i < size; i++)
        text += alphabet[rng() % (sizeof alphabet - 1)];
    return text;
}

TEST(EreWalkOracle, RandomPatternsAgree) {
    std::mt19937 rng(1222);   // fixed, so that a failure repeats
    for (int n = 0; n < 3000; n++) {
        std::string pattern = random_pattern(rng, 4);
        std::vector<std::string> texts = {random_text(rng), random_text(rng), random_text(rng)};
        ERE_PTR ere = compile_pattern(pattern.c_str());
        // Too long a pattern makes the exponential walk slow; some do not compile
        // ("a|{2}").
        if (pattern.size() > 24 || ere == nullptr) continue;
        check_against_oracle(ere.get(), pattern, texts);
    }
}

}   // namespace
