// epsilon.cpp: derives the epsilon-free automaton that the walk follows from the
// construction automaton, keeping state numbers.
// Exported to the library: remove_epsilons (ere_internal.h); its steps are local.
// Invariants:
//  - STATE_ON_PATH marks states of nfa during an edge search (the cycle guard); it is
//    clear everywhere before and after each search.
//  - Only states marked STATE_REACHABLE in out receive edges.
//  - A reachable state's list in out holds first the edges found through epsilon
//    paths (the last stored foremost), then the state's own edges, oldest first.
//  - The edge search follows every epsilon path, one request per edge at its end, so
//    its cost grows with the number of paths, which doubles with each empty
//    alternative in a row ('((|)(|)(|)...)'). It is given EPSILON_MAX_VISITS visits;
//    a pattern that needs more is refused as too complex instead of compiling for
//    hours. That also keeps n_edges far from overflowing.
// Tested by ere_epsilon_test.cpp and ere_walk_oracle_test.cpp (against the literal procedure).
#include "ere_internal.h"

namespace {

// States of nfa that the edge search of one removal may visit: ordinary patterns
// need a few thousand; 21 empty alternatives in a row fit, 22 do not, and reaching
// the limit takes about a tenth of a second.
constexpr long EPSILON_MAX_VISITS = 1L << 24;

// Requests for state `index` of out every non-epsilon edge of the states that epsilon
// paths from pos reach, once per path (only the current path is marked); 0 when out
// is full or the visits are used up.
int copy_edges_reachable(FSM *nfa, FSM *out, STATE index, STATE pos, long *visits_left) {
    if (nfa->state_flags[pos] & STATE_ON_PATH) return 1;
    if (--*visits_left < 0) return 0;
    for (int e = nfa->first_edge[pos]; e >= 0; e = nfa->edges[e].next) {
        const EDGE &edge = nfa->edges[e];
        if (edge.kind == EDGE_EPSILON) {
            nfa->state_flags[pos] |= STATE_ON_PATH;
            int done = copy_edges_reachable(nfa, out, index, edge.to, visits_left);
            nfa->state_flags[pos] &= static_cast<unsigned char>(~STATE_ON_PATH);
            if (!done) return 0;
        } else if (!malloc_edge(index, &edge, out)) {
            return 0;
        }
    }
    return 1;
}

// Marks in out every state from which epsilon steps reach finish (finish included).
// Whether they do does not depend on the path taken, so one search back from finish
// along the epsilon edges, reversed, visits each state once: a search forward from every
// state cost the square of the states (a fifth of a large pattern's compile).
void finish_states(STATE finish, FSM *nfa, FSM *out) {
    nfa->state_flags[finish] = STATE_FINISH;
    int into_first[FSM_MAX_STATES];   // epsilon slots by the state they lead to
    int into_next[FSM_MAX_EDGES];
    STATE edge_from[FSM_MAX_EDGES];   // the source of each epsilon slot
    for (STATE i = 0; i < nfa->n_states; i++) into_first[i] = -1;
    for (STATE i = 0; i < nfa->n_states; i++)
        for (int e = nfa->first_edge[i]; e >= 0; e = nfa->edges[e].next) {
            if (nfa->edges[e].kind != EDGE_EPSILON) continue;
            edge_from[e] = i;
            into_next[e] = into_first[nfa->edges[e].to];
            into_first[nfa->edges[e].to] = e;
        }
    STATE stack[FSM_MAX_STATES];
    int depth = 0;
    out->state_flags[finish] = STATE_FINISH;
    stack[depth++] = finish;
    while (depth > 0)
        for (int e = into_first[stack[--depth]]; e >= 0; e = into_next[e]) {
            STATE from = edge_from[e];
            if (out->state_flags[from] & STATE_FINISH) continue;
            out->state_flags[from] = STATE_FINISH;   // marked before it is pushed: once each
            stack[depth++] = from;
        }
}

// Refused requests left empty slots in nfa; only the lists are read.
void determine_reachable(STATE start, const FSM *nfa, FSM *out) {
    out->state_flags[start] |= STATE_REACHABLE;
    for (STATE i = 0; i < nfa->n_states; i++)
        for (int e = nfa->first_edge[i]; e >= 0; e = nfa->edges[e].next)
            if (nfa->edges[e].kind != EDGE_EPSILON)
                out->state_flags[nfa->edges[e].to] |= STATE_REACHABLE;
}

// A refusal for want of room shows again, and fails, in follow_epsilons.
void copy_non_epsilons(const FSM *nfa, FSM *out) {
    for (STATE i = 0; i < nfa->n_states; i++) {
        if (!(out->state_flags[i] & STATE_REACHABLE)) continue;
        for (int e = nfa->first_edge[i]; e >= 0; e = nfa->edges[e].next)
            if (nfa->edges[e].kind != EDGE_EPSILON) malloc_edge(i, &nfa->edges[e], out);
    }
}

int follow_epsilons(FSM *nfa, FSM *out) {
    long visits_left = EPSILON_MAX_VISITS;
    for (STATE i = 0; i < nfa->n_states; i++)
        if ((out->state_flags[i] & STATE_REACHABLE) &&
            !copy_edges_reachable(nfa, out, i, i, &visits_left))
            return 0;
    return 1;
}

}   // namespace

int remove_epsilons(STATE start, STATE finish, FSM *nfa, FSM *out) {
    out->n_states = nfa->n_states;
    finish_states(finish, nfa, out);
    determine_reachable(start, nfa, out);
    copy_non_epsilons(nfa, out);
    return follow_epsilons(nfa, out);
}
