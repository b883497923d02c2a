// epsilon.cpp: derives the epsilon-free automaton that the walk follows from the
// construction automaton, keeping state numbers.
// Exported to the library: remove_epsilons (ere_internal.h); its steps are local.
// Invariants:
//  - STATE_ON_PATH marks, in nfa, the states of the epsilon path being followed; it is
//    clear everywhere before and after each search, and it is the only cycle guard.
//  - Only states marked STATE_REACHABLE in out receive edges.
//  - A reachable state's list in out holds first the edges found through epsilon
//    paths (the last stored foremost), then the state's own edges, oldest first.
// Tested by ere_epsilon_test.cpp.
#include "ere_internal.h"

namespace {

// 1 when epsilon steps from s reach a state marked STATE_FINISH.
int is_finish_reachable(FSM *nfa, STATE s) {
    if (nfa->state_flags[s] & STATE_ON_PATH) return 0;
    if (nfa->state_flags[s] & STATE_FINISH) return 1;
    for (int e = nfa->first_edge[s]; e >= 0; e = nfa->edges[e].next) {
        if (nfa->edges[e].kind != EDGE_EPSILON) continue;
        nfa->state_flags[s] |= STATE_ON_PATH;
        int found = is_finish_reachable(nfa, nfa->edges[e].to);
        nfa->state_flags[s] &= static_cast<unsigned char>(~STATE_ON_PATH);
        if (found) return 1;
    }
    return 0;
}

// Requests for state `index` of out every non-epsilon edge of the states that epsilon
// paths from pos reach; 0 when out is full.
int copy_edges_reachable(FSM *nfa, FSM *out, STATE index, STATE pos) {
    if (nfa->state_flags[pos] & STATE_ON_PATH) return 1;
    for (int e = nfa->first_edge[pos]; e >= 0; e = nfa->edges[e].next) {
        const EDGE &edge = nfa->edges[e];
        if (edge.kind == EDGE_EPSILON) {
            nfa->state_flags[pos] |= STATE_ON_PATH;
            int done = copy_edges_reachable(nfa, out, index, edge.to);
            nfa->state_flags[pos] &= static_cast<unsigned char>(~STATE_ON_PATH);
            if (!done) return 0;
        } else if (!malloc_edge(index, &edge, out)) {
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

// Refused requests left empty slots in nfa; only the lists are read.
void determine_reachable(STATE start, const FSM *nfa, FSM *out) {
    out->state_flags[start] |= STATE_REACHABLE;
    for (STATE i = 0; i < nfa->n_states; i++)
        for (int e = nfa->first_edge[i]; e >= 0; e = nfa->edges[e].next)
            if (nfa->edges[e].kind != EDGE_EPSILON) out->state_flags[nfa->edges[e].to] |= STATE_REACHABLE;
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
    for (STATE i = 0; i < nfa->n_states; i++)
        if ((out->state_flags[i] & STATE_REACHABLE) && !copy_edges_reachable(nfa, out, i, i)) return 0;
    return 1;
}

}  // namespace

int remove_epsilons(STATE start, STATE finish, FSM *nfa, FSM *out) {
    out->n_states = nfa->n_states;
    finish_states(finish, nfa, out);
    determine_reachable(start, nfa, out);
    copy_non_epsilons(nfa, out);
    return follow_epsilons(nfa, out);
}
