// class_steps.h: the steps of a pattern that is a sequence of byte tests, each alone or
// repeated, and tests of position, with groups around runs of them and back-references to
// groups closed before them, read from the parse tree; shared by the engines that test
// such sequences against the text directly, without the walk: class_group.cpp (which
// reads them) and class_sequence.cpp.
// Invariants: the groups are at the top level, none inside another, numbered in the
// order they open (and close); a back-reference refers to one of them closed before it.
// Tested through those engines by ere_diff_test.cpp.
#ifndef ERE_CLASS_STEPS_H
#define ERE_CLASS_STEPS_H

#include "ere_internal.h"

// The steps of tree into shape->steps, n_steps and n_groups (shape zeroed before); false
// when tree is not such a sequence (shape then holds a part of them).
bool class_steps_read(const MATCH *tree, CLASS_GROUP_SHAPE *shape);

#endif   // ERE_CLASS_STEPS_H
