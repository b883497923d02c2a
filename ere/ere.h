/* ere.h: extended regular expressions - compile a pattern, match it, substitute.
 *
 * Usable from C and C++. Errors come back as small integer codes through an
 * out-parameter (0 = no error); ere_error() turns a code into static text.
 *
 * Threads. A handle is a compiled program, which no call changes once ere_compile has
 * returned, and the scratch that the match calls on that handle write (the walk's
 * marks, the lazy DFA's cache). So:
 *  - One handle is used by one thread at a time: ere_match, ere_match_fwd and
 *    ere_match_bwd (and the calls of ere_block.h that take a non-const ERE) on one
 *    handle must not overlap.
 *  - To match one pattern from several threads at once, give each thread its own
 *    handle from ere_share: it shares the compiled program and has scratch of its own.
 *    Matches on different handles, shared or not, may run at the same time.
 *  - ere_share, ere_min_len and ere_block_candidate only read the program: they may
 *    run on a handle while another thread matches with it or shares it.
 *  - Compiling, sharing and discarding different patterns at once is safe: they
 *    write no state outside the handles they make or free. ere_subs_with and
 *    ere_error use no state at all.
 */
#ifndef ERE_H
#define ERE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ERE ERE;

#define ERE_NOCASE 1   /* flag of ere_compile: fold the pattern's literals to lower case */
#define ERE_SHORTEST 1 /* match flag: shortest match at each start, not longest */
#define ERE_STOP_AT_FINISH \
    2                  /* match flag: follow no path past a point where the pattern is complete */
#define ERE_MAX_SUBS 9 /* sub-expressions a match reports */

typedef struct {
    int count;
    struct {
        int offset, length;
    } sub[ERE_MAX_SUBS];
} ERE_SUBS;

ERE *ere_compile(const char *pattern, int flags, int *error);
/* A new handle on the compiled program of ere, with scratch of its own; every call
 * takes it as it takes the handle ere_compile made, and gives the same answers.
 * ere_discard on it frees only what ere_share allocated. ere (or the handle ere_compile
 * made, when ere is itself a share) must outlive every share made from it. Null with
 * code 1 when memory runs out. */
ERE *ere_share(const ERE *ere, int *error);
const char *ere_error(int error);
/* The outcome of the last match call on this handle (ere_match, ere_match_fwd,
 * ere_match_bwd, and the calls of ere_block.h that take a non-const ERE): 0 when its
 * answer is complete; 1 ("out of memory") when memory the match needed was refused, so
 * that its answer may miss a match or give another one than it should. Matching
 * allocates only for deep paths of the exhaustive walk (patterns with back-references,
 * or with a record asked for); a caller that never meets this may ignore it. */
int ere_match_error(const ERE *ere);
int ere_min_len(const ERE *ere);
void ere_discard(ERE *ere);
int ere_match(ERE *ere, int flags, const char *text, int start, ERE_SUBS *subs);
int ere_match_fwd(ERE *ere, int flags, const char *text, int start, int *match_start,
                  int *match_length, ERE_SUBS *subs);
int ere_match_bwd(ERE *ere, int flags, const char *text, int length, int *match_start,
                  int *match_length, ERE_SUBS *subs);
int ere_subs_with(const char *text, int match_start, int match_length, const ERE_SUBS *subs,
                  const char *replacement, char *dest, int dest_max, int *error);

#ifdef __cplusplus
}
#endif

#endif /* ERE_H */
