/* ere_line_record.h: the first match of a line with its sub-expression record, for
 * callers that know the line's length and ask for nothing else of it. Tested by
 * ere_line_record_test.cpp (against the walk) and, through the command, the CLI suites.
 */
#ifndef ERE_LINE_RECORD_H
#define ERE_LINE_RECORD_H

#include "ere.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ere_match_fwd(ere, flags, text, 0, match_start, match_length, subs), where length is
 * the length of the NUL-terminated text and literal is where the first required literal
 * starts in it, as ere_line_matches_at_literal (ere_block.h) takes it, or -1 when that is
 * not known. A pattern that is a sequence of byte tests,
 * each alone or repeated, with groups around runs of them, is answered in one pass over
 * the line without the automaton; the others by ere_match_fwd. Implemented in
 * sequence_first.cpp. */
int ere_line_first_match(ERE *ere, int flags, const char *text, int length, int literal,
                         int *match_start, int *match_length, ERE_SUBS *subs);

#ifdef __cplusplus
}
#endif

#endif /* ERE_LINE_RECORD_H */
