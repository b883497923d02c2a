// whole_literal.h: the engine of patterns that are one string and nothing else ('const',
// 'Qx7mid', a word under ERE_NOCASE): no anchor, class, repetition or alternative, only
// literal bytes, perhaps in groups. Every match of such a pattern is an occurrence of
// the string, whatever the flags, so the engine finds the occurrences themselves, many
// places at once, instead of running an automaton over the text.
// Exported to the library: whole_literal_find (compile.cpp), whole_literal_answer,
// whole_literal_every_match, find_string and find_string_folded (strategy.cpp).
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

// Where the string lit[0, n) (n >= 1) first lies in [from, to), null when nowhere; for
// the block search of any pattern with one required literal too (strategy.cpp).
const unsigned char *find_string(const unsigned char *lit, int n, const unsigned char *from,
                                 const unsigned char *to);
// The same in text compared folded to lower case (only "A" to "Z" change), for a string
// without an upper case letter.
const unsigned char *find_string_folded(const unsigned char *lit, int n, const unsigned char *from,
                                        const unsigned char *to);

#endif   // ERE_WHOLE_LITERAL_H
