// ere_reference_walk.h: TEST ORACLE, never linked into the library. The automaton walk
// and the three match operations written as literally as possible from their
// definitions: one plain recursive call per edge taken, the context in a module-level
// pointer, sub-expression levels in the frames of the calls that open them, and the
// match operations as their defining loops (the search loops try every offset, with
// no min_len pruning, so a wrong min_len shows as a difference too).
// Written from those definitions, not from walk.cpp or match.cpp, so that the
// explicit-stack walk and the pruned search loops can be judged against it.
// Only for short texts and small automata: it recurses once per edge of a path.
// Exported: ere_testing_reference_match_fsm, ere_testing_reference_match,
// ere_testing_reference_match_fwd, ere_testing_reference_match_bwd.
// Used by ere_walk_oracle_test.cpp.
#ifndef ERE_REFERENCE_WALK_H
#define ERE_REFERENCE_WALK_H

#include "ere_internal.h"

// Same contract as match_fsm (ere_internal.h).
const char *ere_testing_reference_match_fsm(const FSM *fsm, int flags, const char *text, int start,
                                            int end, STATE start_state, ERE_SUBS *subs);

// Same contracts as ere_match, ere_match_fwd and ere_match_bwd (ere.h), on the walk above.
int ere_testing_reference_match(ERE *ere, int flags, const char *text, int start, ERE_SUBS *subs);
int ere_testing_reference_match_fwd(ERE *ere, int flags, const char *text, int start,
                                    int *match_start, int *match_length, ERE_SUBS *subs);
int ere_testing_reference_match_bwd(ERE *ere, int flags, const char *text, int length,
                                    int *match_start, int *match_length, ERE_SUBS *subs);

#endif   // ERE_REFERENCE_WALK_H
