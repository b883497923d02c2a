// whole_literal.cpp: patterns that are one string: recognising them in the parse tree,
// and answering their match calls by finding the string itself.
// Exported to the library: whole_literal_find, whole_literal_answer,
// whole_literal_every_match, find_string, find_string_folded (whole_literal.h).
// Why it is exact: such a pattern has one path through its automaton, which consumes the
// string's bytes and tests nothing else, so a match starts exactly where the string
// occurs and spans its length; longest and shortest are the same match, and
// ERE_STOP_AT_FINISH stops where the path ends anyway.
// Invariants: a search reads only [from, to); the vector loops load 16 (32) bytes at p
// and at p + n - 1 only while p + n - 1 + 16 (+ 64) <= to. The AVX2 loop is compiled for
// it by function attributes and runs only where the CPU reports it, so the rest of the
// build stays portable.
// Tested by ere_whole_literal_test.cpp and ere_diff_test.cpp.
#include "whole_literal.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "multi_literal.h"

namespace {

// Appends the string that node stands for to ere->whole_literal; false when node stands
// for anything but a string, or the string grows too long.
bool append_string(const MATCH *node, ERE *ere) {
    auto append = [ere](unsigned char c) {
        if (ere->whole_literal_len == ERE_WHOLE_LITERAL_MAX) return false;
        ere->whole_literal[ere->whole_literal_len++] = c;
        return true;
    };
    switch (node->kind) {
    case MATCH_EMPTY: return true;
    case MATCH_CHARACTER: return append(static_cast<unsigned char>(node->ch));
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; ++i)
            if (!append(node->str[i])) return false;
        return true;
    case MATCH_CAT: return append_string(node->left, ere) && append_string(node->right, ere);
    case MATCH_SUB: return append_string(node->child, ere);   // a group marks, consumes nothing
    default: return false;
    }
}

// Whether the string lit[0, n) lies at `at`, given that its first byte does; folded: the
// text's bytes compared folded to lower case. (Most strings are short, and most places
// that fail, fail at once: a loop is faster here than a call of memcmp.)
template <bool FOLDED>
inline bool rest_at(const unsigned char *at, const unsigned char *lit, int n) {
    for (int k = 1; k < n; ++k)
        if ((FOLDED ? ere_lower(at[k]) : at[k]) != lit[k]) return false;
    return true;
}

#if defined(__SSE2__)
// One byte of the string as the vector test sees it: the byte sixteen times, and the
// bits set in the text's bytes before they are compared with it: 0x20 for a letter of
// a folded search, which turns exactly "A" to "Z" and "a" to "z" into the lower case
// letter, else none.
struct TEST_BYTE {
    __m128i want;
    __m128i fold;
};

TEST_BYTE test_byte(unsigned char c, bool folded) {
    bool letter = folded && ere_upper(c) != c;
    return {_mm_set1_epi8(static_cast<char>(c)), _mm_set1_epi8(letter ? 0x20 : 0)};
}

// Bit k set where the 16 places from p may start the string: its first byte at p + k and
// its last byte at p + k + n - 1.
template <bool FOLDED>
inline unsigned places_16(const unsigned char *p, int n, const TEST_BYTE &first,
                          const TEST_BYTE &last) {
    __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i at_last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 1));
    if (FOLDED) {
        at_first = _mm_or_si128(at_first, first.fold);
        at_last = _mm_or_si128(at_last, last.fold);
    }
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(at_first, first.want), _mm_cmpeq_epi8(at_last, last.want))));
}
#endif

// Where the machine has vectors, places are tested sixteen at once on the string's first
// and last bytes, and 64 at once are passed over when none of them may start it; the
// rest of the way, and everywhere without vectors, memchr steps through the first byte
// (a folded search, byte by byte).
template <bool FOLDED>
const unsigned char *search(const unsigned char *lit, int n, const unsigned char *from,
                            const unsigned char *to) {
    const unsigned char *p = from;
#if defined(__SSE2__)
    const TEST_BYTE first = test_byte(lit[0], FOLDED), last = test_byte(lit[n - 1], FOLDED);
    for (; to - p >= n - 1 + 16; p += 16) {
        if (to - p >= n - 1 + 64) {
            uint64_t mask = places_16<FOLDED>(p, n, first, last) |
                            places_16<FOLDED>(p + 16, n, first, last) << 16 |
                            uint64_t{places_16<FOLDED>(p + 32, n, first, last)} << 32 |
                            uint64_t{places_16<FOLDED>(p + 48, n, first, last)} << 48;
            for (; mask != 0; mask &= mask - 1) {
                const unsigned char *q = p + __builtin_ctzll(mask);
                if (rest_at<FOLDED>(q, lit, n)) return q;
            }
            p += 48;
            continue;
        }
        for (unsigned mask = places_16<FOLDED>(p, n, first, last); mask != 0; mask &= mask - 1) {
            const unsigned char *q = p + __builtin_ctz(mask);
            if (rest_at<FOLDED>(q, lit, n)) return q;
        }
    }
#endif
    for (; to - p >= n; ++p) {
        if (!FOLDED) {
            p = static_cast<const unsigned char *>(
                std::memchr(p, lit[0], static_cast<size_t>(to - p - n + 1)));
            if (p == nullptr) return nullptr;
        } else if (ere_lower(*p) != lit[0]) {
            continue;
        }
        if (rest_at<FOLDED>(p, lit, n)) return p;
    }
    return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
#define WHOLE_LITERAL_AVX2 1
// The same test 32 places at once, for the loop below.
template <bool FOLDED>
__attribute__((target("avx2"))) inline uint64_t places_32(const unsigned char *p, int n,
                                                          __m256i first, __m256i last,
                                                          __m256i fold_first, __m256i fold_last) {
    __m256i at_first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i at_last = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + n - 1));
    if (FOLDED) {
        at_first = _mm256_or_si256(at_first, fold_first);
        at_last = _mm256_or_si256(at_last, fold_last);
    }
    return static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(at_first, first), _mm256_cmpeq_epi8(at_last, last))));
}

// search where the CPU has AVX2: 64 places a step, 32 at a time; the rest of the way as
// search goes. Loads only while p + n - 1 + 64 <= to.
template <bool FOLDED>
__attribute__((target("avx2"))) const unsigned char *search_avx2(const unsigned char *lit, int n,
                                                                 const unsigned char *from,
                                                                 const unsigned char *to) {
    auto fold = [](unsigned char c) { return ere_upper(c) != c ? 0x20 : 0; };
    const __m256i first = _mm256_set1_epi8(static_cast<char>(lit[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(lit[n - 1]));
    const __m256i fold_first = _mm256_set1_epi8(static_cast<char>(fold(lit[0])));
    const __m256i fold_last = _mm256_set1_epi8(static_cast<char>(fold(lit[n - 1])));
    const unsigned char *p = from;
    for (; to - p >= n - 1 + 64; p += 64) {
        uint64_t mask = places_32<FOLDED>(p, n, first, last, fold_first, fold_last) |
                        places_32<FOLDED>(p + 32, n, first, last, fold_first, fold_last) << 32;
        for (; mask != 0; mask &= mask - 1) {
            const unsigned char *q = p + __builtin_ctzll(mask);
            if (rest_at<FOLDED>(q, lit, n)) return q;
        }
    }
    return search<FOLDED>(lit, n, p, to);
}

#endif

// The search this machine runs best.
template <bool FOLDED>
const unsigned char *search_here(const unsigned char *lit, int n, const unsigned char *from,
                                 const unsigned char *to) {
#ifdef WHOLE_LITERAL_AVX2
    if (packed_engine_available(MULTI_PACKED_AVX2)) return search_avx2<FOLDED>(lit, n, from, to);
#endif
    return search<FOLDED>(lit, n, from, to);
}

}   // namespace

const unsigned char *find_string(const unsigned char *lit, int n, const unsigned char *from,
                                 const unsigned char *to) {
    return search_here<false>(lit, n, from, to);
}

const unsigned char *find_string_folded(const unsigned char *lit, int n, const unsigned char *from,
                                        const unsigned char *to) {
    return search_here<true>(lit, n, from, to);
}

namespace {
// The offset in text of the first occurrence of the pattern's string in text[from, to),
// or -1.
int first_in(const ERE *ere, const unsigned char *text, int from, int to) {
    const unsigned char *at =
        find_string(ere->whole_literal, ere->whole_literal_len, text + from, text + to);
    return at ? static_cast<int>(at - text) : -1;
}

}   // namespace

void whole_literal_find(ERE *ere) {
    ere->whole_literal_len = 0;
    if (!append_string(ere->tree, ere)) ere->whole_literal_len = 0;
}

bool whole_literal_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const int n = ere->whole_literal_len;
    if (n == 0) return false;
    const unsigned char *lit = ere->whole_literal;
    const auto *text = reinterpret_cast<const unsigned char *>(call.text);
    int at = -1;
    switch (call.op) {
    case ERE_OP_AT:
        if (call.start + n <= call.end && text[call.start] == lit[0] &&
            rest_at<false>(text + call.start, lit, n))
            at = call.start;
        break;
    case ERE_OP_ANY:
        // Where the block search saw the string start is taken when it is one; any other
        // hint is passed over and the line searched.
        if (call.literal >= call.start && call.literal + n <= call.end &&
            text[call.literal] == lit[0] && rest_at<false>(text + call.literal, lit, n)) {
            at = call.literal;
            break;
        }
        at = first_in(ere, text, call.start, call.end);
        break;
    case ERE_OP_FIRST: at = first_in(ere, text, call.start, call.end); break;
    case ERE_OP_LAST:   // the last occurrence: every match has the same length
        for (int p = first_in(ere, text, call.start, call.end); p >= 0;
             p = first_in(ere, text, p + 1, call.end))
            at = p;
        break;
    }
    answer->found = at >= 0;
    if (answer->found) {
        answer->start = at;
        answer->length = n;
    }
    return true;
}

int whole_literal_every_match(const ERE *ere, const char *text, int length, ERE_SPAN *spans,
                              int max) {
    const int n = ere->whole_literal_len;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    int count = 0;
    for (int from = 0; count < max;) {
        int at = first_in(ere, bytes, from, length);
        if (at < 0) break;
        spans[count++] = ERE_SPAN{at, at + n};
        from = at + n;
    }
    return count;
}
