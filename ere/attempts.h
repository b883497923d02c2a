// attempts.h: a match operation as a loop of attempts at single start offsets, shared by
// the full walk (match.cpp) and the engines whose attempt at one start stands for the
// walk's (class_group.cpp):
//   ERE_OP_AT     one attempt, at the given offset;
//   ERE_OP_FIRST  offsets from `first` upwards, the first that matches wins
//                 (ERE_OP_ANY likewise, without a record);
//   ERE_OP_LAST   every offset from `first`, the match ending furthest right wins.
// An attempt is bool attempt(int at, ERE_SUBS *subs, ERE_ANSWER *answer): true, with
// *answer (and *subs when not null) set, when a match begins at `at`. The starts are
// tried in increasing order, so an attempt may keep what it learnt of the text for the
// next one.
// Invariants: the caller's ERE_SUBS is written only when the operation finds a match;
// offsets closer to the end than ere->min_len are never tried by the searches (no match
// fits there).
#ifndef ERE_ATTEMPTS_H
#define ERE_ATTEMPTS_H

#include "ere_internal.h"

// The operation of call, trying the starts from `first` on (for ERE_OP_AT the call's
// start); first must not pass a start where a match begins.
template <class ATTEMPT>
bool attempts_answer(ERE *ere, const ERE_CALL &call, int first, ATTEMPT &&attempt,
                     ERE_ANSWER *answer) {
    answer->found = false;
    if (call.op == ERE_OP_AT) {
        attempt(call.start, call.subs, answer);
        return true;
    }
    if (call.op != ERE_OP_LAST) {
        for (int i = first; i <= call.end - ere->min_len; i++)
            if (attempt(i, call.subs, answer)) break;
        return true;
    }
    // Among matches ending at the same place, the longest (earliest start) stays; with
    // ERE_SHORTEST each later start replaces it, so the shortest is returned.
    int step = (call.flags & ERE_SHORTEST) ? 0 : 1;
    ERE_SUBS local;   // an attempt's record; it reaches subs only when it wins
    ERE_SUBS *record = call.subs == nullptr ? nullptr : &local;
    for (int pos = first; pos <= call.end - ere->min_len; pos++) {
        ERE_ANSWER at;
        if (!attempt(pos, record, &at)) continue;
        if (answer->found && at.start + at.length < answer->start + answer->length + step) continue;
        *answer = at;
        if (call.subs != nullptr) {
            call.subs->count = local.count;
            for (int i = 0; i < local.count; i++) call.subs->sub[i] = local.sub[i];
        }
    }
    return true;
}

#endif   // ERE_ATTEMPTS_H
