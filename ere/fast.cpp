// fast.cpp: the lazy DFA as an engine of the strategy (strategy.cpp): the match
// operations in the walk's terms, each answered by one or two scans of dfa.cpp.
// Exported to the library: dfa_answer (fast.h).
//
// How each answer is found (longest/shortest is the flag ERE_SHORTEST; the graphs that
// stop at finish states stand for ERE_STOP_AT_FINISH):
//  - ERE_OP_AT (ere_match): one anchored forward scan from the start; its last (or
//    first) accepting position is the walk's longest (shortest) end.
//  - ERE_OP_FIRST (ere_match_fwd): one unanchored backward scan from the text's end down
//    to the start offset finds the leftmost offset at which any match starts; an
//    anchored forward scan from there gives its end.
//  - ERE_OP_LAST (ere_match_bwd), longest: an unanchored forward scan finds the furthest
//    end of any match; an anchored backward scan from that end finds the earliest start
//    reaching it. Shortest: declined, for the nearest-end scan (nearest.cpp).
//  - ERE_OP_ANY (ere_line_matches): whether ere_match_fwd finds anything is whether an
//    unanchored forward scan reaches a finish state at all; it stops there. Flags do not
//    change it: a path that reaches a finish state passes a first one. Starts closer to
//    the end than min_len need not be kept out, since no match from them fits. The scan
//    itself looks for the required literals and jumps to them (fast_scan_forward), or
//    starts at the one the caller found.
// Invariants: the engine is only read, the handle's cache written; a call is declined
// only as said above; *answer is complete when a call is answered.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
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

}   // namespace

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
        int first = fast_scan_backward(fast, cache, reverse_graph(call.flags), true, text, call.end,
                                       call.start, last_start);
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
