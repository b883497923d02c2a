// fast.cpp: the three match operations of the fast engine, in the walk's terms.
// Exported to the library: fast_match, fast_match_fwd, fast_match_bwd and the test-only
// ere_testing_force_engine / ere_testing_engine (fast.h); to callers: ere_line_matches and
// ere_line_matches_at_literal (ere_block.h).
//
// How each answer is found (longest/shortest is the flag ERE_SHORTEST; the graphs that
// stop at finish states stand for ERE_STOP_AT_FINISH):
//  - ere_match: one anchored forward scan from the start; its last (or first) accepting
//    position is the walk's longest (shortest) end.
//  - ere_match_fwd: one unanchored backward scan from the text's end down to the start
//    offset finds the leftmost offset at which any match starts; an anchored forward
//    scan from there gives its end.
//  - ere_match_bwd, longest: an unanchored forward scan finds the furthest end of any
//    match; an anchored backward scan from that end finds the earliest start reaching it.
//    Shortest: one backward scan that carries each node's nearest end finds every start's
//    shortest end at once (fast_scan_nearest).
//  - ere_line_matches: whether ere_match_fwd finds anything is whether an unanchored
//    forward scan reaches a finish state at all; it stops there. Flags do not change it:
//    a path that reaches a finish state passes a first one. Starts closer to the end than
//    min_len need not be kept out, since no match from them fits. The scan itself looks
//    for the required literals and jumps to them (fast_scan_forward).
//    ere_line_matches_at_literal starts that scan at the literal the caller has found.
// Invariants: a call is declined (false) only when the engine is switched off for
// tests or the pattern has no engine; out-parameters are written only on a match.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
#include <atomic>
#include <cstring>

#include "ere_block.h"
#include "fast.h"

namespace {

// Written only by tests and test builds, before the matches it is meant for.
std::atomic<int> forced_engine{ERE_TESTING_ENGINE_ANY};

const FAST_ENGINE *engine_of(const ERE *ere) {
    return forced_engine.load(std::memory_order_relaxed) == ERE_TESTING_ENGINE_WALK ? nullptr
                                                                                    : ere->fast;
}

int forward_graph(int flags) { return flags & ERE_STOP_AT_FINISH ? FAST_FWD_STOP : FAST_FWD; }
int reverse_graph(int flags) { return flags & ERE_STOP_AT_FINISH ? FAST_REV_STOP : FAST_REV; }

const unsigned char *bytes(const char *text) {
    return reinterpret_cast<const unsigned char *>(text);
}

}   // namespace

bool fast_match(ERE *ere, int flags, const char *text, int start, int *length) {
    const FAST_ENGINE *fast = engine_of(ere);
    if (!fast) return false;
    int limit = start + static_cast<int>(std::strlen(text + start));
    *length = -1;
    if (fast_literal_absent(fast, bytes(text) + start, limit - start)) return true;
    int end = fast_scan_forward(fast, ere->cache, forward_graph(flags), false, bytes(text), start,
                                limit, !(flags & ERE_SHORTEST));
    if (end != FAST_SCAN_NONE) *length = end - start;
    return true;
}

bool fast_match_fwd(ERE *ere, int flags, const char *text, int start, int *match_start,
                    int *match_length, int *found) {
    const FAST_ENGINE *fast = engine_of(ere);
    if (!fast) return false;
    *found = 0;
    int limit = start + static_cast<int>(std::strlen(text + start));
    int last_start = limit - ere->min_len;
    if (last_start < start || fast_literal_absent(fast, bytes(text) + start, limit - start))
        return true;
    int first = fast_scan_backward(fast, ere->cache, reverse_graph(flags), true, bytes(text), limit,
                                   start, last_start);
    if (first == FAST_SCAN_NONE) return true;
    int end = fast_scan_forward(fast, ere->cache, forward_graph(flags), false, bytes(text), first,
                                limit, !(flags & ERE_SHORTEST));
    *match_start = first;
    *match_length = end - first;
    *found = 1;
    return true;
}

bool fast_match_bwd(ERE *ere, int flags, const char *text, int length, int *match_start,
                    int *match_length, int *found) {
    const FAST_ENGINE *fast = engine_of(ere);
    if (!fast) return false;
    *found = 0;
    int last_start = length - ere->min_len;
    if (last_start < 0 || fast_literal_absent(fast, bytes(text), length)) return true;
    if (!(flags & ERE_SHORTEST)) {
        int end = fast_scan_forward(fast, ere->cache, forward_graph(flags), true, bytes(text), 0,
                                    length, true);
        if (end == FAST_SCAN_NONE) return true;
        int first = fast_scan_backward(fast, ere->cache, reverse_graph(flags), false, bytes(text),
                                       end, 0, last_start);
        *match_start = first;
        *match_length = end - first;
        *found = 1;
        return true;
    }
    // Ties go to the later start, as the walk's replacement rule (end >= best) has it.
    int end;
    int first = fast_scan_nearest(fast, ere->cache, reverse_graph(flags), bytes(text), length,
                                  last_start, &end);
    if (first == FAST_SCAN_NONE) return true;
    *match_start = first;
    *match_length = end - first;
    *found = 1;
    return true;
}

int ere_line_matches(ERE *ere, int flags, const char *text, int start, int length) {
    const FAST_ENGINE *fast = engine_of(ere);
    if (!fast) {
        int match_start, match_length;
        return ere_match_fwd(ere, flags, text, start, &match_start, &match_length, nullptr);
    }
    // The scan looks for the required literals itself (fast_scan_forward).
    if (length - ere->min_len < start) return 0;
    return fast_scan_forward(fast, ere->cache, FAST_FWD, true, bytes(text), start, length, false) !=
           FAST_SCAN_NONE;
}

int ere_line_matches_at_literal(ERE *ere, int flags, const char *text, int length, int literal) {
    const FAST_ENGINE *fast = engine_of(ere);
    if (!fast || literal < 0 || literal >= length)
        return ere_line_matches(ere, flags, text, 0, length);
    return length >= ere->min_len &&
           fast_scan_from_literal(fast, ere->cache, bytes(text), length, literal) != FAST_SCAN_NONE;
}

void ere_testing_force_engine(int engine) {
    forced_engine.store(engine, std::memory_order_relaxed);
}

int ere_testing_engine(void) { return forced_engine.load(std::memory_order_relaxed); }
