// fast.cpp: the lazy DFA as an engine of the strategy (strategy.cpp): the match
// operations in the walk's terms, each answered by one or two scans of dfa.cpp.
// Exported to the library: dfa_answer, dfa_every_match (fast.h).
//
// How each answer is found (longest/shortest is the flag ERE_SHORTEST; the graphs that
// stop at finish states stand for ERE_STOP_AT_FINISH):
//  - ERE_OP_AT (ere_match): one anchored forward scan from the start; its last (or
//    first) accepting position is the walk's longest (shortest) end.
//  - ERE_OP_FIRST (ere_match_fwd): one unanchored backward scan finds the leftmost offset
//    at which any match starts (fast_scan_leftmost): from the text's end down to the
//    start offset, or, when no match holds a blank, over the run of bytes that a match
//    may hold around the first match end, which an unanchored forward scan finds. An
//    anchored forward scan from the start gives its end.
//  - ERE_OP_LAST (ere_match_bwd), longest: an unanchored forward scan finds the furthest
//    end of any match; an anchored backward scan from that end finds the earliest start
//    reaching it. Shortest: declined, for the nearest-end scan (nearest.cpp).
//  - ERE_OP_ANY (ere_line_matches): whether ere_match_fwd finds anything is whether an
//    unanchored forward scan reaches a finish state at all; it stops there. Flags do not
//    change it: a path that reaches a finish state passes a first one. Starts closer to
//    the end than min_len need not be kept out, since no match from them fits. The scan
//    itself looks for the required literals and jumps to them (fast_scan_forward), or
//    starts at the one the caller found.
//  - ere_line_matches_all (dfa_every_match): each of the successive ere_match_fwd calls
//    it stands for sees the whole text, and whether a match starts at a position depends
//    on the text alone (the anchors and word tests look at the bytes around it, never at
//    the offset the search began from). So the leftmost match at or after any offset
//    starts at the first position at or after it where some match starts, and one
//    unanchored backward scan from the text's end marks all of them (fast_scan_starts);
//    each match then costs the anchored forward scan from its start. The marks are kept
//    for FAST_STARTS_SPAN positions; a longer text is scanned again from its end for each
//    further window.
// Invariants: the engine is only read, the handle's cache written; a call is declined
// only as said above; *answer is complete when a call is answered.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
#include <algorithm>
#include <bit>

#include "fast.h"

namespace {

int forward_graph(int flags) { return flags & ERE_STOP_AT_FINISH ? FAST_FWD_STOP : FAST_FWD; }
int reverse_graph(int flags) { return flags & ERE_STOP_AT_FINISH ? FAST_REV_STOP : FAST_REV; }

// The answer `found` from start to end (end FAST_SCAN_NONE: nothing found).
bool answered(ERE_ANSWER *answer, int start, int end) {
    answer->found = end != FAST_SCAN_NONE;
    answer->start = start;
    answer->length = end - start;
    return true;
}

// The match starts of a text as far as one window of marks shows them.
struct STARTS {
    const FAST_ENGINE *fast;
    FAST_CACHE *cache;
    int graph;   // the reversed graph of the flags
    const unsigned char *text;
    int length;
    int last_start;   // no match that starts later fits
    int lo, hi;       // the cache's marks cover [lo, hi]; none yet while hi < lo
};

// The first match start at or after position (<= last_start), or FAST_SCAN_NONE; the
// positions asked for never decrease.
int first_start(STARTS &starts, int position) {
    for (;;) {
        if (position > starts.hi) {
            starts.lo = position;
            starts.hi = std::min(starts.last_start, position + FAST_STARTS_SPAN - 1);
            fast_scan_starts(starts.fast, starts.cache, starts.graph, starts.text, starts.length,
                             starts.lo, starts.hi, starts.cache->starts);
        }
        const uint64_t *marks = starts.cache->starts;
        int k = position - starts.lo;
        int w = k >> 6, last_word = (starts.hi - starts.lo) >> 6;
        for (uint64_t word = marks[w] & (~uint64_t{0} << (k & 63));; word = marks[w]) {
            if (word != 0) return starts.lo + w * 64 + std::countr_zero(word);
            if (++w > last_word) break;
        }
        if (starts.hi == starts.last_start) return FAST_SCAN_NONE;
        position = starts.hi + 1;
    }
}

}   // namespace

int dfa_every_match(ERE *ere, int flags, const char *text, int length, ERE_SPAN *spans, int max) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    STARTS starts{ere->fast, ere->cache, reverse_graph(flags), bytes, length, length - ere->min_len,
                  0,         -1};
    bool longest = !(flags & ERE_SHORTEST);
    int n = 0;
    for (int position = 0; n < max && position <= starts.last_start; ++n) {
        int start = first_start(starts, position);
        if (start == FAST_SCAN_NONE) break;
        int end = fast_scan_forward(ere->fast, ere->cache, forward_graph(flags), false, bytes,
                                    start, length, longest);
        spans[n] = ERE_SPAN{start, end};
        position = fast_next_search(start, end);
    }
    return n;
}

bool dfa_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const FAST_ENGINE *fast = ere->fast;
    FAST_CACHE *cache = ere->cache;
    const auto *text = reinterpret_cast<const unsigned char *>(call.text);
    bool longest = !(call.flags & ERE_SHORTEST);
    // No match that starts later fits; the strategy asks only when start <= last_start
    // (but for ERE_OP_AT).
    int last_start = call.end - ere->min_len;
    switch (call.op) {
    case ERE_OP_AT:
        return answered(answer, call.start,
                        fast_scan_forward(fast, cache, forward_graph(call.flags), false, text,
                                          call.start, call.end, longest));
    case ERE_OP_FIRST: {
        int first =
            fast_scan_leftmost(fast, cache, forward_graph(call.flags), reverse_graph(call.flags),
                               text, call.start, call.end, last_start);
        if (first == FAST_SCAN_NONE) return answered(answer, 0, FAST_SCAN_NONE);
        return answered(answer, first,
                        fast_scan_forward(fast, cache, forward_graph(call.flags), false, text,
                                          first, call.end, longest));
    }
    case ERE_OP_LAST: {
        if (!longest) return false;
        int end = fast_scan_forward(fast, cache, forward_graph(call.flags), true, text, 0, call.end,
                                    true);
        if (end == FAST_SCAN_NONE) return answered(answer, 0, FAST_SCAN_NONE);
        return answered(answer,
                        fast_scan_backward(fast, cache, reverse_graph(call.flags), false, text, end,
                                           0, last_start),
                        end);
    }
    case ERE_OP_ANY:
        if (call.literal >= call.start && call.literal < call.end)
            answer->found =
                fast_scan_from_literal(fast, cache, text, call.end, call.literal) != FAST_SCAN_NONE;
        else
            answer->found = fast_scan_forward(fast, cache, FAST_FWD, true, text, call.start,
                                              call.end, false) != FAST_SCAN_NONE;
        return true;
    }
    return false;
}
