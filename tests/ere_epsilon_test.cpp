// Tests of epsilon removal (epsilon.cpp): finish and reachable states, the list
// order that the walk follows, the second copies of shorthand-class edges, epsilon
// cycles, empty slots of the construction automaton, and the edge capacity.
#include <gtest/gtest.h>

#include <string>

#include "ere_dump.h"
#include "ere_internal.h"

namespace {

struct EPSILON_CASE {
    const char *pattern;
    const char *compiled;   // "start <s> n_edges <n>: <states>"
};

TEST(EreEpsilon, EpsilonFreeAutomata) {
    static const EPSILON_CASE cases[] = {
        // No edges at all; the start state is a finish state.
        {"", "start 0 n_edges 0: 0FR{} 1F{}"},
        {"a", "start 0 n_edges 2: 0R{'a'>1} 1FR{}"},
        // The star state is the start and a finish state; the edge's target holds the
        // same edge, found back over the star state.
        {"a*", "start 2 n_edges 2: 0{} 1FR{'a'>1} 2FR{'a'>1}"},
        {"a+", "start 0 n_edges 3: 0R{'a'>1} 1FR{'a'>1}"},
        // Shorthand classes are never duplicates: the start state holds \w twice.
        {"\\w+", "start 0 n_edges 3: 0R{\\w>1,\\w>1} 1FR{\\w>1}"},
        {"\\d", "start 0 n_edges 2: 0R{\\d>1,\\d>1} 1FR{}"},
        // Alternation: the left alternative comes first.
        {"a|b", "start 4 n_edges 2: 0{} 1FR{} 2{} 3FR{} 4R{'a'>1,'b'>3} 5F{}"},
        {"abc|d|e",
         "start 10 n_edges 4: 0{} 1R{'c'>3} 2{} 3FR{} 4{} 5FR{} 6{} 7F{} 8{} 9FR{} "
         "10R{\"ab\">1,'d'>5,'e'>9} 11F{}"},
        // Option: skipping it comes first.
        {"a?b", "start 2 n_edges 3: 0{} 1R{'b'>5} 2R{'b'>5,'a'>1} 3{} 4{} 5FR{}"},
        // Star in a sequence: another pass through the body comes first.
        {"a*b", "start 2 n_edges 4: 0{} 1R{'a'>1,'b'>4} 2R{'a'>1,'b'>4} 3{} 4FR{}"},
        {"a+b", "start 0 n_edges 4: 0R{'a'>1} 1R{'a'>1,'b'>3} 2{} 3FR{}"},
        // Own edges are requested twice: once copied, once found as a duplicate.
        {"(a)", "start 2 n_edges 6: 0R{'a'>1} 1R{)>3} 2R{(>0} 3FR{}"},
        {"x{2,}", "start 0 n_edges 4: 0R{'x'>3} 1F{} 2{} 3R{'x'>5} 4{} 5FR{'x'>7} 6{} 7FR{'x'>7}"},
        // Epsilon cycles end at the on-path mark.
        {"(a*)*", "start 5 n_edges 7: 0{} 1R{'a'>1,)>4} 2R{'a'>1,)>4} 3{} 4FR{(>2} 5FR{(>2}"},
        {"()*", "start 4 n_edges 3: 0R{)>3} 1{} 2{} 3FR{(>0} 4FR{(>0}"},
        {"(|a*)*",
         "start 9 n_edges 7: 0{} 1{} 2{} 3R{'a'>3,)>8} 4{} 5R{'a'>3,)>8} 6{} 7{} 8FR{(>5} "
         "9FR{(>5}"},
    };
    for (const EPSILON_CASE &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(ere_dump_compiled(row.pattern), row.compiled);
    }
}

// The number of epsilon paths, not of distinct edges, decides when the table is full.
std::string empty_alternatives(int count, const char *head, const char *tail) {
    std::string pattern = head;
    for (int i = 0; i < count; i++) pattern += "(|)";
    pattern += tail;
    return pattern;
}

TEST(EreEpsilon, EdgeCapacity) {
    EXPECT_EQ(ere_dump_compiled("a?{54}").substr(0, 20), "start 0 n_edges 1485");
    EXPECT_EQ(ere_dump_compiled("a?{55}"), "error 18");
    EXPECT_EQ(ere_dump_nfa("a?{55}").substr(0, 5), "0,1 n");   // the construction fits
}

// Each empty alternative doubles the epsilon paths: 16 in a row give 2^16 requests
// of the group's closing edge, all refused as duplicates but each taking a slot. The
// search has a budget of visits, so 40 in a row are refused instead of compiling for
// days, whether the paths end in requests or run back into a loop.
TEST(EreEpsilon, ExponentiallyManyPathsAreRefused) {
    std::string sixteen = ere_dump_compiled(empty_alternatives(16, "(", ")").c_str());
    EXPECT_EQ(sixteen.substr(0, 22), "start 96 n_edges 65538");
    EXPECT_EQ(ere_dump_compiled(empty_alternatives(40, "(", ")").c_str()), "error 18");
    EXPECT_EQ(ere_dump_compiled(empty_alternatives(40, "((", ")*)").c_str()), "error 18");
}

// Runs remove_epsilons on the construction automaton of pattern, whose edge table is
// filled with a bogus edge to `decoy` wherever the builder stores nothing.
struct REMOVAL {
    MATCH *tree = nullptr;
    FSM *nfa = nullptr;
    FSM *out = nullptr;
    STATE start = -1, finish = -1;
    int result = -1;
    REMOVAL(const char *pattern, STATE decoy) {
        int error = 0;
        const char *end = nullptr;
        tree = compile_match(pattern, &end, 0, &error);
        nfa = create_fsm(&error);
        out = create_fsm(&error);
        EDGE bogus{};
        bogus.kind = EDGE_CHARACTER;
        bogus.ch = '#';
        bogus.to = decoy;
        for (EDGE &slot : nfa->edges) slot = bogus;
        if (make_fsm_from_match(tree, nfa, &start, &finish))
            result = remove_epsilons(start, finish, nfa, out);
    }
    ~REMOVAL() {
        ere_free(out);
        ere_free(nfa);
        delete_match(tree);
    }
};

TEST(EreEpsilon, EmptySlotsAreNotRead) {
    // 'a++b': slot 2 is the refused duplicate of eps 1->0; state 2 is the entry of 'b'
    // and is reached only by an epsilon edge.
    REMOVAL r("a++b", 2);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.nfa->n_edges, 5);
    EXPECT_EQ(ere_dump_fsm(r.out), "0R{'a'>1} 1R{'a'>1,'b'>3} 2{} 3FR{}");
}

TEST(EreEpsilon, MarksAreClearAfterwards) {
    REMOVAL r("(a|b*)*c?", 0);
    ASSERT_EQ(r.result, 1);
    for (STATE s = 0; s < r.nfa->n_states; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(r.nfa->state_flags[s], s == r.finish ? STATE_FINISH : 0);
        EXPECT_EQ(r.out->state_flags[s] & STATE_ON_PATH, 0);
    }
    EXPECT_EQ(r.out->n_states, r.nfa->n_states);
}

TEST(EreEpsilon, EveryCopiedEdgeIsConsumingOrZeroWidth) {
    REMOVAL r("(\\<a|b\\>)+\\1?[xy]*$|^\\y\\B.~q\\W", 0);
    ASSERT_EQ(r.result, 1);
    for (STATE s = 0; s < r.out->n_states; s++) {
        if (!(r.out->state_flags[s] & STATE_REACHABLE)) {
            EXPECT_EQ(r.out->first_edge[s], -1) << s;
            continue;
        }
        for (int e = r.out->first_edge[s]; e >= 0; e = r.out->edges[e].next) {
            EXPECT_NE(r.out->edges[e].kind, EDGE_EPSILON);
            EXPECT_TRUE(r.out->state_flags[r.out->edges[e].to] & STATE_REACHABLE);
        }
    }
}

}   // namespace
