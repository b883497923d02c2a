// match.cpp: the full walk as an engine of the strategy (strategy.cpp): each match
// operation as a loop of single attempts of the exhaustive walk (match_fsm) at chosen
// start offsets (attempts.h): for ERE_OP_AT the given one, for ERE_OP_FIRST and
// ERE_OP_ANY those from it upwards, for ERE_OP_LAST every offset from 0.
// walk_attempt is one attempt, for the engines that try the walk at chosen starts only
// (relaxed.cpp).
// Exported to the library: full_walk_answer, walk_attempt (ere_internal.h).
// Invariants: it answers every call, for every pattern, and sets ere->match_error when
// an attempt was cut short for want of memory (its answer may then be another); all offsets, EDGE_START and the
// record's offsets refer to `text` itself, not to the offset where a search began; the
// caller's ERE_SUBS is written only when the operation finds a match. Offsets closer to
// the end than ere->min_len are never tried by the searches (no match fits there).
// Tested by ere_match_test.cpp, ere_walk_oracle_test.cpp and ere_diff_test.cpp.
#include "attempts.h"

bool walk_attempt(ERE *ere, const ERE_CALL &call, int at, ERE_SUBS *subs, ERE_ANSWER *answer) {
    bool incomplete = false;
    const char *p = match_fsm(ere->fsm, ere->gates, call.flags, call.text, at, call.end, ere->start,
                              subs, &incomplete);
    if (incomplete) ere->match_error = ERE_ERR_NOMEM;
    if (p == nullptr) return false;
    *answer = ERE_ANSWER{true, at, int(p - (call.text + at))};
    return true;
}

bool full_walk_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    return attempts_answer(
        ere, call, call.op == ERE_OP_LAST ? 0 : call.start,
        [ere, &call](int at, ERE_SUBS *subs, ERE_ANSWER *found) {
            return walk_attempt(ere, call, at, subs, found);
        },
        answer);
}
