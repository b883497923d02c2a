// strategy.cpp: which engine answers a match call, and why. Every match operation of the
// library comes through here: ere_match, ere_match_fwd, ere_match_bwd (ere.h),
// ere_line_matches, ere_line_matches_at_literal, ere_line_first_match,
// ere_line_matches_all, ere_block_candidate and ere_block_first_match (ere_block.h).
// Exported: those nine and ere_match_error; to tests, ere_testing_force_engine /
// ere_testing_engine (ere_internal.h).
//
// First, a search with fewer bytes to go than any match spans (ere->min_len) has no
// match. A first match with its record, or whether there is a match, for a pattern that
// is a sequence of byte tests with groups, is then found in one pass over the text
// (sequence_first.cpp) unless it would take more than a few passes. (Without groups, the
// lazy DFA's scan is as fast: where a match may start at every byte of a run, the pass
// tries each of them.)
// Then the engines, in the order they are asked (each answers or declines, ERE_ENGINE):
//  0. A pattern that is one string is answered by finding the string (whole_literal.cpp).
//  1. The prefilter (prefilter.cpp): a text without any required literal where a match
//     would lie has no match.
//  2. The lazy DFA (fast.cpp, dfa.cpp): start and length of every operation in time
//     linear in the text, except the shortest ere_match_bwd, which it declines ...
//  3. ... for the nearest-end scan (nearest.cpp).
//  These four, the fast engines, exist only for patterns without back-references (a
//  back-reference is not regular), and a test may switch them off.
//  4. The aimed walk (aimed_walk.cpp): when a record is wanted, the fast engines' match
//     is walked again, aimed at its end, for the record the full walk would give (for a
//     pattern that is a sequence of byte tests with groups, the record comes from the
//     counts each test takes instead, class_sequence.cpp). It declines when it cannot
//     have its memory.
//  5. For patterns with back-references, instead of the fast engines (and switched off
//     with them): the class-group engine (class_group.cpp) when the pattern is a
//     sequence of byte tests, alone or repeated, and tests of position, with groups
//     around runs of them and back-references to them; it tries the tests' counts at
//     each start directly, in the walk's order.
//  6. The relaxed filter (relaxed.cpp), for the other patterns with back-references:
//     the fast engine of a relaxed pattern that matches wherever the pattern does tells
//     where no match can start, and the full walk is tried at the other starts only.
//  7. The full walk (match.cpp, walk.cpp): the reference; it answers what the others did
//     not: every call while the fast engines are off, and the whole call again when the
//     aimed walk declined.
// Every engine gives the full walk's answer for the calls it takes (ere_diff_test proves
// it), so the order only decides how fast the answer comes.
// The block search (ere_block_first_match, ere_block_candidate) of a pattern that is a
// sequence of byte tests with a key finds the key and tests it where it lies
// (sequence_block.cpp); for the others it runs the lazy DFA through the pieces when there
// is no required literal; with literals it finds the next literal, unless the handle has
// measured them to be dense (literals_dense), when the block scan answers for a while.
// ere_line_matches_all is the successive ere_match_fwd calls it stands for: with the fast
// engines on (they need no record), the string's occurrences for a pattern that is one,
// else the prefilter and then one pass of the lazy DFA (dfa_every_match, fast.cpp) find
// them all; otherwise each call is answered as above.
// Invariants: out-parameters and the record are written only when a match is found;
// every call sets the handle's match_error: 0, or ERE_ERR_NOMEM when an engine that had
// to answer could not have the memory it needed (only the full walk's stacks grow on
// the heap; an aimed walk that cannot have its memory declines instead);
// the compiled program is only read, the handle's scratch written.
// Tested by ere_match_test.cpp, ere_fast_test.cpp, ere_diff_test.cpp and, through the
// command, trawlex_skip_test.cpp and the CLI suites in both builds.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "ere_block.h"
#include "fast.h"
#include "whole_literal.h"

namespace {

// Written only by tests and test builds, before the matches it is meant for.
std::atomic<int> forced_engine{ERE_TESTING_ENGINE_ANY};

bool fast_engines_on(const ERE *ere) {
    return ere->fast != nullptr &&
           forced_engine.load(std::memory_order_relaxed) != ERE_TESTING_ENGINE_WALK;
}

bool relaxed_filter_on(const ERE *ere) {
    return ere->relaxed != nullptr &&
           forced_engine.load(std::memory_order_relaxed) != ERE_TESTING_ENGINE_WALK;
}

bool class_group_on(const ERE *ere) {
    return ere->class_group.found &&
           forced_engine.load(std::memory_order_relaxed) != ERE_TESTING_ENGINE_WALK;
}

bool sequence_first_on(const ERE *ere) {
    return ere->class_sequence.found &&
           forced_engine.load(std::memory_order_relaxed) != ERE_TESTING_ENGINE_WALK;
}

// (A pattern that is one string has a search of its own. Where the tests before the key
// take its byte too, every start of their run before a key runs on through the keys
// after it: the lazy DFA is faster there.)
bool sequence_block_on(const ERE *ere, bool folded) {
    const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
    const SEQUENCE_KEY &key = shape.block_key[folded];
    return shape.sequence && key.test >= 0 && key.ends_runs && ere->whole_literal_len == 0 &&
           forced_engine.load(std::memory_order_relaxed) != ERE_TESTING_ENGINE_WALK;
}

constexpr ERE_ENGINE *fast_engines[] = {whole_literal_answer, prefilter_answer, dfa_answer,
                                        nearest_answer};

ERE_ANSWER answer_call(ERE *ere, const ERE_CALL &call) {
    ERE_ANSWER answer{false, 0, 0};
    ere->match_error = ERE_OK;   // the engines set it when they could not finish
    // A search whose every start lies closer to the end than min_len has nothing to try.
    // (ere_match makes its one attempt whatever the length.)
    if (call.op != ERE_OP_AT && call.end - ere->min_len < call.start) return answer;
    if (sequence_first_on(ere) && sequence_first_answer(ere, call, &answer)) return answer;
    if (fast_engines_on(ere))
        for (ERE_ENGINE *engine : fast_engines) {
            if (!engine(ere, call, &answer)) continue;
            // The fast engines give no records: the aimed walk adds it, or, when it
            // declines, the full walk answers the whole call.
            if (!answer.found || call.subs == nullptr || aimed_walk_record(ere, call, &answer))
                return answer;
            break;
        }
    if (class_group_on(ere) && class_group_answer(ere, call, &answer)) return answer;
    if (relaxed_filter_on(ere)) {
        relaxed_walk_answer(ere, call, &answer);
        return answer;
    }
    full_walk_answer(ere, call, &answer);
    return answer;
}

int length_from(const char *text, int start) { return start + int(std::strlen(text + start)); }

// The answer into the caller's out-parameters, written only on a match.
int report(const ERE_ANSWER &answer, int *match_start, int *match_length) {
    if (!answer.found) return 0;
    *match_start = answer.start;
    *match_length = answer.length;
    return 1;
}

}   // namespace

int ere_match(ERE *ere, int flags, const char *text, int start, ERE_SUBS *subs) {
    ERE_CALL call{ERE_OP_AT, flags, text, start, length_from(text, start), subs, -1};
    ERE_ANSWER answer = answer_call(ere, call);
    return answer.found ? answer.length : -1;
}

int ere_match_fwd(ERE *ere, int flags, const char *text, int start, int *match_start,
                  int *match_length, ERE_SUBS *subs) {
    ERE_CALL call{ERE_OP_FIRST, flags, text, start, length_from(text, start), subs, -1};
    return report(answer_call(ere, call), match_start, match_length);
}

int ere_match_bwd(ERE *ere, int flags, const char *text, int length, int *match_start,
                  int *match_length, ERE_SUBS *subs) {
    ERE_CALL call{ERE_OP_LAST, flags, text, 0, length, subs, -1};
    return report(answer_call(ere, call), match_start, match_length);
}

int ere_line_matches(ERE *ere, int flags, const char *text, int start, int length) {
    return answer_call(ere, ERE_CALL{ERE_OP_ANY, flags, text, start, length, nullptr, -1}).found;
}

// A line that the string search stopped at and that does not match counts for
// literals_dense.
int ere_line_matches_at_literal(ERE *ere, int flags, const char *text, int length, int literal) {
    bool found =
        answer_call(ere, ERE_CALL{ERE_OP_ANY, flags, text, 0, length, nullptr, literal}).found;
    if (!found && literal >= 0 && ere->cache != nullptr) ++ere->cache->dfa.density.failed;
    return found;
}

int ere_line_first_match(ERE *ere, int flags, const char *text, int length, int literal,
                         int *match_start, int *match_length, ERE_SUBS *subs) {
    ERE_CALL call{ERE_OP_FIRST, flags, text, 0, length, subs, literal};
    return report(answer_call(ere, call), match_start, match_length);
}

int ere_line_matches_all(ERE *ere, int flags, const char *text, int length, ERE_SPAN *spans,
                         int max) {
    ERE_CALL call{ERE_OP_FIRST, flags, text, 0, length, nullptr, -1};
    ere->match_error = ERE_OK;
    if (fast_engines_on(ere)) {
        // The first search's answer "no match" is the answer; the lazy DFA finds all the
        // others in one pass.
        ERE_ANSWER none;
        if (length < ere->min_len) return 0;
        if (ere->whole_literal_len > 0)
            return whole_literal_every_match(ere, text, length, spans, max);
        if (prefilter_answer(ere, call, &none)) return 0;
        return dfa_every_match(ere, flags, text, length, spans, max);
    }
    int n = 0;
    for (; n < max && call.start <= length; ++n) {
        ERE_ANSWER answer = answer_call(ere, call);
        if (!answer.found) break;
        spans[n] = ERE_SPAN{answer.start, answer.start + answer.length};
        call.start = fast_next_search(spans[n].start, spans[n].end);
    }
    return n;
}

int ere_match_error(const ERE *ere) { return ere->match_error; }

// A match of the pattern is one of the relaxed pattern too: it holds a literal that the
// relaxed pattern requires.
const char *ere_block_candidate(const ERE *ere, const char *block, size_t length, int folded) {
    // One required literal: the string search, which tests sixteen places at once
    // (whole_literal.cpp). (A literal with an upper case letter is never found in folded
    // text, and the prefilter rules nothing out then.)
    if (fast_engines_on(ere) && ere->fast->n_literals == 1 &&
        !(folded && ere->fast->literal_upper)) {
        const FAST_LITERAL &literal = ere->fast->literals[0];
        const auto *bytes = reinterpret_cast<const unsigned char *>(block);
        return reinterpret_cast<const char *>(
            folded ? find_string_folded(literal.bytes, literal.len, bytes, bytes + length)
                   : find_string(literal.bytes, literal.len, bytes, bytes + length));
    }
    if (fast_engines_on(ere))
        return prefilter_block_candidate(ere->fast, block, length, folded != 0);
    if (relaxed_filter_on(ere))
        return prefilter_block_candidate(ere->relaxed, block, length, folded != 0);
    return block;
}

namespace {

constexpr int DENSITY_ROUND = 64;            // calls between two looks at what they cost
constexpr size_t DENSE_FAILED_BYTES = 96;    // bytes of block per line that did not match
constexpr size_t DENSE_MATCHED_BYTES = 96;   // and per line that did: the scan stops and
                                             // starts again at each, as dear as a failure
constexpr size_t KEY_DENSE_SPAN = 384;       // the key search's: bytes per line stopped at
constexpr long DENSE_SCAN_MIN = 16 << 10;    // how long the block scan answers after a round
constexpr long DENSE_SCAN_MAX = 1 << 20;     // that found dense literals, doubled each time

// Whether the block scan answers for a pattern with required literals. The string search
// costs a search and a line scan for each line it stops at, which the scan ends early
// when the line matches and takes to the line's end, from literal to literal, when it
// does not; the block scan reads every byte once and stops at each match. So the string
// search is measured over rounds of calls (each call comes after the line that the last
// one stopped at, and a line that did not match is counted by
// ere_line_matches_at_literal): when a round's calls moved on in their blocks fewer bytes
// than its lines cost (weights measured on source and documentation text), the block
// scan answers for a while, and then the string search is measured again, as the text
// may change.
// The search of a sequence's key (sequence_block.cpp) reads the bytes as the string
// search does, but tests each key where it lies, without taking its line: it answers
// while the lines stopped at come closer than KEY_DENSE_SPAN bytes, whether or not they
// match. (Where they lie far apart both cost the same scan, and the required literal
// may be rarer than the key.)
// Rounds found dense one after another double the while, from DENSE_SCAN_MIN up to
// DENSE_SCAN_MAX: a short stretch of dense literals in a sparse text (where the block
// scan costs more than the string search) costs little.
bool literals_dense(FAST_DFA &dfa, const char *block, size_t length, bool by_key) {
    FAST_DENSITY &density = dfa.density;
    if (density.scan_until > 0) {
        if (dfa.block_bytes < density.scan_until) return true;
        density.scan_until = 0;
        density.last_block = nullptr;
    }
    // Only a call in the same block as the last one tells how far it moved (a refill
    // moves the bytes); the pointers are compared as numbers, as they may lie apart.
    auto at = reinterpret_cast<uintptr_t>(block);
    auto last = reinterpret_cast<uintptr_t>(density.last_block);
    if (density.last_block != nullptr && at >= last && at - last <= density.last_length) {
        density.moved += at - last;
        if (++density.calls == DENSITY_ROUND) {
            size_t failed = std::min<size_t>(density.failed, DENSITY_ROUND);
            size_t cost = failed * DENSE_FAILED_BYTES;
            size_t matched = (DENSITY_ROUND - failed) * DENSE_MATCHED_BYTES;
            if (by_key ? density.moved < DENSITY_ROUND * KEY_DENSE_SPAN
                       : density.moved + matched < cost) {
                density.scan_bytes =
                    std::clamp(density.scan_bytes * 2, DENSE_SCAN_MIN, DENSE_SCAN_MAX);
                density.scan_until = dfa.block_bytes + density.scan_bytes;
            } else {
                density.scan_bytes = 0;
            }
            density.calls = 0;
            density.moved = 0;
            density.failed = 0;
        }
    }
    density.last_block = block;
    density.last_length = length;
    return density.scan_until > 0;
}

}   // namespace

// The patterns that ere_block_candidate cannot help, those without a required literal,
// and those whose literals are dense: the search of a sequence's key, and the block scan
// of the lazy DFA (dfa.cpp) for the others (and for blocks too long for the key search).
int ere_block_first_match(ERE *ere, const char *block, size_t length, size_t piece_size, int folded,
                          const char **piece) {
    ere->match_error = ERE_OK;
    if (!fast_engines_on(ere)) return ERE_BLOCK_DECLINED;
    FAST_DFA &dfa = ere->cache->dfa;
    bool by_key = sequence_block_on(ere, folded != 0);
    if (ere->fast->n_literals > 0 && !literals_dense(dfa, block, length, by_key))
        return ERE_BLOCK_DECLINED;
    if (by_key) {
        int answer = sequence_block_first_match(ere, block, length, piece_size, folded != 0, piece);
        if (answer != ERE_BLOCK_DECLINED) {
            dfa.block_bytes += answer == ERE_BLOCK_NONE ? long(length) : *piece - block;
            return answer;
        }
    }
    bool certain = false;
    long at = fast_scan_block(ere->fast, ere->cache, reinterpret_cast<const unsigned char *>(block),
                              static_cast<long>(length), static_cast<long>(piece_size), folded != 0,
                              &certain);
    if (at == FAST_SCAN_NONE) return ERE_BLOCK_NONE;
    *piece = block + at;
    return certain ? ERE_BLOCK_MATCH : ERE_BLOCK_MAYBE;
}

void ere_testing_force_engine(int engine) {
    forced_engine.store(engine, std::memory_order_relaxed);
}

int ere_testing_engine(void) { return forced_engine.load(std::memory_order_relaxed); }
