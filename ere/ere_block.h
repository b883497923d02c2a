/* ere_block.h: block-level rejection for callers that search many lines at once, a
 * match test that asks only whether a line matches, and every match of a line at once.
 *
 * A caller holding a block of several lines asks where the first line that can match
 * may lie; every line that ends before that point cannot match, and the caller may
 * skip it without a match call, and the line that holds the candidate is matched from
 * it. Tested by trawlex_skip_test.cpp (candidates, matching from them),
 * ere_diff_test.cpp (ere_line_matches and ere_line_matches_all against ere_match_fwd) and
 * ere_match_test.cpp (ere_line_matches_all on every engine path).
 */
#ifndef ERE_BLOCK_H
#define ERE_BLOCK_H

#include <stddef.h>

#include "ere.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first byte of block[0, length) at which a match of ere may touch the block, or
 * null when no text within the block can match. folded: the caller folds each line to
 * lower case before matching it (the pattern was compiled with ERE_NOCASE), so the
 * block is searched without regard to case. Returns block itself when nothing can be
 * ruled out (no required literal, or the fast engine is off). */
const char *ere_block_candidate(const ERE *ere, const char *block, size_t length, int folded);

/* Answers of ere_block_first_match. */
#define ERE_BLOCK_DECLINED 0 /* not answered: ask ere_block_candidate */
#define ERE_BLOCK_MATCH 1    /* *piece holds a match, the pieces before it none */
#define ERE_BLOCK_MAYBE 2    /* the pieces before *piece hold no match; it may */
#define ERE_BLOCK_NONE 3     /* no complete piece holds a match */

/* For a pattern without a required literal, where ere_block_candidate can rule nothing
 * out, and for one whose literal the handle has found dense in the text lately (the
 * string search would stop at nearly every line): the block is cut into line pieces as
 * a line reader cuts its input (a piece ends after a newline or after piece_size bytes;
 * the line is the piece up to its first NUL byte, without a trailing newline), and the
 * answer is where the first complete piece
 * lies whose line ere_line_matches(ere, 0, line, 0, its length) would find to match
 * (folded: the line is matched folded to lower case; the pattern was compiled with
 * ERE_NOCASE). Bytes after the last piece end, fewer than piece_size, are no complete
 * piece. *piece is set for ERE_BLOCK_MATCH and ERE_BLOCK_MAYBE. Writes the handle's
 * matching scratch, as the match calls do. Implemented in strategy.cpp. */
int ere_block_first_match(ERE *ere, const char *block, size_t length, size_t piece_size, int folded,
                          const char **piece);

/* Whether ere_match_fwd(ere, flags, text, start, ...) finds a match, for callers that need
 * no more than that: the fast engine stops at the first place where any match ends.
 * length is the length of the NUL-terminated text, which the caller knows. Implemented
 * in strategy.cpp. */
int ere_line_matches(ERE *ere, int flags, const char *text, int start, int length);

/* ere_line_matches(ere, flags, text, 0, length) for a line in which the first place
 * where a required literal starts is known: `literal`, the offset in the line of the
 * candidate that ere_block_candidate found in a block whose search began at or before
 * the line's start (with the folded flag, text is the folded copy of the line). The
 * scan starts from there instead of looking for it; a wrong offset other than 0 may hide
 * a match before it. -1, or an offset past the line, asks ere_line_matches. Implemented
 * in strategy.cpp. */
int ere_line_matches_at_literal(ERE *ere, int flags, const char *text, int length, int literal);

/* ere_match_fwd(ere, flags, text, 0, match_start, match_length, subs) for a line whose
 * length (of the NUL-terminated text) the caller knows, and where the first required
 * literal starts in it, as ere_line_matches_at_literal takes it (-1: not known).
 * Implemented in strategy.cpp. */
int ere_line_first_match(ERE *ere, int flags, const char *text, int length, int literal,
                         int *match_start, int *match_length, ERE_SUBS *subs);

/* A match in a text: bytes [start, end). */
typedef struct {
    int start;
    int end;
} ERE_SPAN;

/* The successive matches of a line, all found in one pass: what ere_match_fwd(ere, flags,
 * text, position, ...) finds when called from position 0 and then again from the end of
 * each match found (one byte further when the match was empty), until it finds nothing
 * or the position passes the end of the text. length is the length of the
 * NUL-terminated text, which the caller knows. Writes the first max of those matches
 * to spans, in order, and returns how many it wrote. A text of length bytes has at most
 * length + 1 of them. Sets what ere_match_error returns, as every match call does; when
 * that is not 0, the matches written are only the first ones. Implemented in
 * strategy.cpp. */
int ere_line_matches_all(ERE *ere, int flags, const char *text, int length, ERE_SPAN *spans,
                         int max);

#ifdef __cplusplus
}
#endif

#endif /* ERE_BLOCK_H */
