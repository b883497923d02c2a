// match.cpp: the three ways of applying a compiled pattern to a text. Each is a loop of
// single attempts of the walk (match_fsm) at chosen start offsets:
//   ere_match      one attempt, at the given offset;
//   ere_match_fwd  offsets from the given one upwards, the first that matches wins;
//   ere_match_bwd  every offset from 0, the match ending furthest right wins.
// Exported: ere_match, ere_match_fwd, ere_match_bwd (ere.h).
// Invariants: all offsets, EDGE_START and the record's offsets refer to `text` itself,
// not to the offset where a search began; the caller's out-parameters and ERE_SUBS are
// written only when the operation finds a match. Offsets closer to the end than
// ere->min_len are never tried (no match fits there).
// Every call goes to the fast engine first (fast.cpp), which gives the same answers in
// linear time; it declines patterns with back-references. When a record is wanted too,
// the walk aimed at the fast engine's answer (match_fsm_record) finds it.
// Tested by ere_match_test.cpp and ere_diff_test.cpp.
#include <cstring>

#include "ere_internal.h"
#include "fast.h"

namespace {

// The record, if one is wanted, of the match from start over length bytes that the fast
// engine found. False when the aimed walk could not run: the full walk answers then.
bool record_found_match(ERE *ere, int flags, const char *text, int start, int length,
                        ERE_SUBS *subs) {
    return subs == nullptr || match_fsm_record(ere->fsm, ere->gates, flags, text, start,
                                               start + length, ere->start, subs);
}

}   // namespace

int ere_match(ERE *ere, int flags, const char *text, int start, ERE_SUBS *subs) {
    int length;
    if (fast_match(ere, flags, text, start, &length) &&
        (length < 0 || record_found_match(ere, flags, text, start, length, subs)))
        return length;
    int end = start + int(std::strlen(text + start));
    const char *p = match_fsm(ere->fsm, ere->gates, flags, text, start, end, ere->start, subs);
    return p == nullptr ? -1 : int(p - (text + start));
}

int ere_match_fwd(ERE *ere, int flags, const char *text, int start, int *match_start,
                  int *match_length, ERE_SUBS *subs) {
    int found;
    if (fast_match_fwd(ere, flags, text, start, match_start, match_length, &found) &&
        (!found || record_found_match(ere, flags, text, *match_start, *match_length, subs)))
        return found;
    int end = start + int(std::strlen(text + start));
    for (int i = start; i <= end - ere->min_len; i++) {
        const char *p = match_fsm(ere->fsm, ere->gates, flags, text, i, end, ere->start, subs);
        if (p != nullptr) {
            *match_start = i;
            *match_length = int(p - (text + i));
            return 1;
        }
    }
    return 0;
}

int ere_match_bwd(ERE *ere, int flags, const char *text, int length, int *match_start,
                  int *match_length, ERE_SUBS *subs) {
    int found;
    if (fast_match_bwd(ere, flags, text, length, match_start, match_length, &found) &&
        (!found || record_found_match(ere, flags, text, *match_start, *match_length, subs)))
        return found;
    // Among matches ending at the same place, the longest (earliest start) stays; with
    // ERE_SHORTEST each later start replaces it, so the shortest is returned.
    int step = (flags & ERE_SHORTEST) ? 0 : 1;
    const char *best = nullptr;
    ERE_SUBS local;   // an attempt's record; it reaches subs only when it wins
    ERE_SUBS *record = subs == nullptr ? nullptr : &local;
    for (int pos = 0; pos <= length - ere->min_len; pos++) {
        const char *p =
            match_fsm(ere->fsm, ere->gates, flags, text, pos, length, ere->start, record);
        if (p != nullptr && (best == nullptr || p >= best + step)) {
            *match_start = pos;
            *match_length = int(p - (text + pos));
            best = p;
            if (subs != nullptr) {
                subs->count = local.count;
                for (int i = 0; i < local.count; i++) subs->sub[i] = local.sub[i];
            }
        }
    }
    return best != nullptr;
}
