// ere_recursive_walk.h: test support: the automaton walk as a plain recursion (one call
// per edge taken, sub-expression levels in the frames of the calls), against which the
// library's explicit-stack walk (match_fsm) is checked: same end, same record, same
// gates restored. Only for short texts: its depth is the length of the longest path.
// Exported: ere_testing_recursive_match_fsm. Used by ere_walk_test.cpp.
#ifndef ERE_RECURSIVE_WALK_H
#define ERE_RECURSIVE_WALK_H

#include "ere_internal.h"

// Same contract as match_fsm (ere_internal.h).
const char *ere_testing_recursive_match_fsm(FSM *fsm, int flags, const char *text, int start,
                                            int end, STATE start_state, ERE_SUBS *subs);

#endif  // ERE_RECURSIVE_WALK_H
