// ere_reference_epsilon.cpp: TEST ORACLE: epsilon removal as plain recursions; see
// ere_reference_epsilon.h.
// Invariant: STATE_ON_PATH is set on a state of nfa only while an epsilon edge out of
// it is being followed, so it is clear everywhere between two searches.
#include "ere_reference_epsilon.h"

namespace {

// Rebuilds nfa in out without its epsilon edges. A state of out becomes a finish when epsilon
// edges alone lead from it to the finish, and a reachable state gets the non-epsilon edges of the
// states its epsilon paths lead to. The two searches use the flag bytes of nfa as scratch, while
// the flags of out carry results from one step to the next, so the steps run in a fixed order.
int is_finish_reachable(FSM *nfa, STATE s) {
    if (nfa->state_flags[s] & STATE_ON_PATH) return 0;
    if (nfa->state_flags[s] & STATE_FINISH) return 1;
    for (int e = nfa->first_edge[s]; e != -1; e = nfa->edges[e].next) {
        if (nfa->edges[e].kind != EDGE_EPSILON) continue;
        nfa->state_flags[s] |= STATE_ON_PATH;
        int found = is_finish_reachable(nfa, nfa->edges[e].to);
        nfa->state_flags[s] &= static_cast<unsigned char>(~STATE_ON_PATH);
        if (found) return 1;
    }
    return 0;
}

// Meeting a state already on the path returns 1: a cycle adds nothing and is no failure. 0 means
// that malloc_edge failed, and it ends the pending calls.
int copy_edges_reachable(FSM *nfa, FSM *out, STATE index, STATE pos) {
    if (nfa->state_flags[pos] & STATE_ON_PATH) return 1;
    for (int e = nfa->first_edge[pos]; e != -1; e = nfa->edges[e].next) {
        EDGE *edge = &nfa->edges[e];
        if (edge->kind == EDGE_EPSILON) {
            nfa->state_flags[pos] |= STATE_ON_PATH;
            int done = copy_edges_reachable(nfa, out, index, edge->to);
            nfa->state_flags[pos] &= static_cast<unsigned char>(~STATE_ON_PATH);
            if (!done) return 0;
        } else if (!malloc_edge(index, edge, out)) {
            return 0;
        }
    }
    return 1;
}

void finish_states(STATE finish, FSM *nfa, FSM *out) {
    nfa->state_flags[finish] = STATE_FINISH;
    out->state_flags[finish] = STATE_FINISH;
    for (STATE i = 0; i < nfa->n_states; i++)
        if (is_finish_reachable(nfa, i)) out->state_flags[i] = STATE_FINISH;
}

// With 0 -epsilon-> 1 -a-> 2 and start 0, states 0 and 2 are marked and 1 is not: 1 gets no list,
// and follow_epsilons gives 0 the edge a to 2.
void determine_reachable(STATE start, FSM *nfa, FSM *out) {
    out->state_flags[start] |= STATE_REACHABLE;
    for (STATE i = 0; i < nfa->n_states; i++)
        for (int e = nfa->first_edge[i]; e != -1; e = nfa->edges[e].next)
            if (nfa->edges[e].kind != EDGE_EPSILON)
                out->state_flags[nfa->edges[e].to] |= STATE_REACHABLE;
}

void copy_non_epsilons(FSM *nfa, FSM *out) {
    for (STATE i = 0; i < nfa->n_states; i++) {
        if (!(out->state_flags[i] & STATE_REACHABLE)) continue;
        for (int e = nfa->first_edge[i]; e != -1; e = nfa->edges[e].next)
            if (nfa->edges[e].kind != EDGE_EPSILON) malloc_edge(i, &nfa->edges[e], out);
    }
}

int follow_epsilons(FSM *nfa, FSM *out) {
    for (STATE i = 0; i < nfa->n_states; i++)
        if ((out->state_flags[i] & STATE_REACHABLE) && !copy_edges_reachable(nfa, out, i, i))
            return 0;
    return 1;
}

}   // namespace

int ere_testing_reference_remove_epsilons(STATE start, STATE finish, FSM *nfa, FSM *out) {
    out->n_states = nfa->n_states;
    // Comes before determine_reachable because it assigns whole flag bytes, which would erase
    // STATE_REACHABLE.
    finish_states(finish, nfa, out);
    determine_reachable(start, nfa, out);
    copy_non_epsilons(nfa, out);
    return follow_epsilons(nfa, out);
}
