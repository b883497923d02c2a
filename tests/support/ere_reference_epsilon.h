// ere_reference_epsilon.h: TEST ORACLE, never linked into the library. Epsilon removal
// written literally from its definition: both searches are plain recursions that mark
// only the current path (no visited set, no visit budget), so a state that several
// epsilon paths reach is searched once per path. Against it, epsilon.cpp (whose finish
// search marks each state once and whose edge search has a budget) must build the same
// automaton: the same flags, the same lists in the same order and the same n_edges.
// Only for small automata: its cost grows with the number of epsilon paths.
// Exported: ere_testing_reference_remove_epsilons. Used by ere_walk_oracle_test.cpp.
#ifndef ERE_REFERENCE_EPSILON_H
#define ERE_REFERENCE_EPSILON_H

#include "ere_internal.h"

// Same contract as remove_epsilons (ere_internal.h).
int ere_testing_reference_remove_epsilons(STATE start, STATE finish, FSM *nfa, FSM *out);

#endif   // ERE_REFERENCE_EPSILON_H
