/* ere.h: extended regular expressions - compile a pattern, match it, substitute.
 *
 * Usable from C and C++. Errors come back as small integer codes through an
 * out-parameter (0 = no error); ere_error() turns a code into static text.
 *
 * Threads: a compiled pattern is matched by one caller at a time, because the
 * reference walk marks edges of the pattern's automaton while it runs (and
 * restores them before it returns). Different patterns may be used by
 * different threads at once; compiling never touches shared state.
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
const char *ere_error(int error);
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
