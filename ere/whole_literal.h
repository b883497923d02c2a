// whole_literal.h: the engine of patterns that are one string and nothing else ('const',
// 'Qx7mid', a word under ERE_NOCASE): no anchor, class, repetition or alternative, only
// literal bytes, perhaps in groups. Every match of such a pattern is an occurrence of
// the string, whatever the flags, so the engine finds the occurrences themselves, many
// places at once, instead of running an automaton over the text.
// Exported to the library: whole_literal_find (compile.cpp), whole_literal_answer,
// whole_literal_every_match and whole_literal_block_candidate (strategy.cpp).
// Invariants: ERE::whole_literal holds 1 to ERE_WHOLE_LITERAL_MAX bytes, or
// whole_literal_len is 0 and the engine declines every call; nothing is read outside
// [call.start, call.end), which holds no NUL, so a string is never found across the end
// of the text, as the walk never matches there. (The parser ends a pattern at a NUL,
// "\x00" included, so no string holds one.)
// Tested by ere_whole_literal_test.cpp and ere_diff_test.cpp.
#ifndef ERE_WHOLE_LITERAL_H
#define ERE_WHOLE_LITERAL_H

#include "ere_block.h"
#include "ere_internal.h"

// Sets ere->whole_literal and whole_literal_len from ere->tree: the string the tree
// stands for, or length 0 when it stands for anything else (or for a longer string).
void whole_literal_find(ERE *ere);

// Answers every call on a pattern that is one string, without a record (the strategy adds
// it); declines (false) for every other pattern.
bool whole_literal_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);

// ere_line_matches_all (ere_block.h) for a pattern that is one string
// (whole_literal_len > 0): its occurrences in text[0, length) from the left, each search
// beginning at the end of the one before, the first max of them into spans; returns how
// many it wrote.
int whole_literal_every_match(const ERE *ere, const char *text, int length, ERE_SPAN *spans,
                              int max);

// ere_block_candidate (ere_block.h) for a pattern that is one string, in text that is not
// folded: where the string first occurs in block[0, length), null when nowhere.
const char *whole_literal_block_candidate(const ERE *ere, const char *block, size_t length);

#endif   // ERE_WHOLE_LITERAL_H
