// sequence_block.cpp: the block search (ere_block_first_match, ere_block.h) of a pattern
// that is a sequence of byte tests with a key (sequence_first.cpp): the block is searched
// for the key's string, and each occurrence is tested where it lies, without finding its
// line first. Exported to the library: sequence_block_first_match (ere_internal.h).
//
// The block is taken as one text, with tests that take no newline (a match never runs
// across a line's end) and, folded, that test each byte through the fold. Every match of
// a piece's line is a match there too: the line is a stretch of the block without a
// newline, the tests hold no position test and no set holds the NUL. The block is
// searched as the line search searches a line (sequence_first_match: the keys in order,
// the starts before each, ruled out only when they fail in the block as a whole), so
// every match of a piece holds an occurrence of the key at or after the first key that
// is not ruled out, k, and the pieces before the one that holds k hold none. Only that
// piece is then found (the line start back from k, then the cuts of piece_size bytes),
// and the match found at k is one of its line when it lies between the piece's start
// and its cut and no NUL byte comes before it (the line ends there); otherwise the
// piece's line is searched alone, and when it has none, the search goes on after it.
// Most keys are ruled out by the bytes next to them (sequence_key_ruled_out), with AVX2
// 64 keys at a time; for the commonest sequences (a test, the key, a test) a key that
// they do not rule out is a match.
// Bytes looked at are counted against a budget that grows with the way made in the
// block; a search that runs out of it stops at the piece of the key it was testing
// (ERE_BLOCK_MAYBE): no match of a piece holds an earlier key.
// Invariants: the handle is only read; the block only read within [0, length).
// Tested by ere_sequence_block_test.cpp (against the walk, piece by piece) and
// ere_diff_test.cpp (random blocks).
#include <bit>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SEQUENCE_BLOCK_AVX2 1
#endif

#include "ere_block.h"
#include "ere_internal.h"
#include "multi_literal.h"

namespace {

// Bytes looked at per byte of the way made, per piece size, and a few more per call.
constexpr long BLOCK_PASSES = 8;
constexpr long BLOCK_MORE = 64;

// The occurrences of a key of one byte in a text, 64 positions at a time: while they
// come thick the next one is a bit of the window, and a window without any is followed
// by a search for the next one. With AVX2, the keys that their neighbours rule out
// (SEQUENCE_KEY::by_neighbours) are left out of the window's bits.
struct KEY_SCAN {
    const SEQUENCE_KEY *key;
    const SEQUENCE_TEXT *text;
    bool by_window;    // the key is one byte, compared as it is
    bool neighbours;   // ... and the windows leave out the keys ruled out
    int base;          // the window: positions [base, base + 64)
    uint64_t keys;     // bit i: the key byte at base + i (and not ruled out)
};

KEY_SCAN key_scan(const SEQUENCE_KEY &key, const SEQUENCE_TEXT &text) {
#if defined(__SSE2__)
    bool by_window = key.len == 1 && !key.folded;
#else
    bool by_window = false;
#endif
#if defined(SEQUENCE_BLOCK_AVX2)
    bool neighbours = by_window && key.by_neighbours && packed_engine_available(MULTI_PACKED_AVX2);
#else
    bool neighbours = false;
#endif
    return KEY_SCAN{&key, &text, by_window, neighbours, -64, 0};
}

#if defined(SEQUENCE_BLOCK_AVX2)
// Bit j: byte j of bytes is in the set of nibbles.
__attribute__((target("avx2"))) inline uint32_t members_32(__m256i bytes,
                                                           const SEQUENCE_NIBBLES &nibbles) {
    __m256i low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(nibbles.low)));
    __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(nibbles.high)));
    __m256i bit_of_high =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    // A shuffle gives 0 where the index has its top bit: each table answers for its half.
    __m256i row =
        _mm256_or_si256(_mm256_shuffle_epi8(low, bytes),
                        _mm256_shuffle_epi8(high, _mm256_xor_si256(bytes, _mm256_set1_epi8(-128))));
    __m256i bit = _mm256_shuffle_epi8(
        bit_of_high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0f)));
    __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
}

// Of the key bytes at p[0, 64), those with a byte of `before` before them and one of
// `next` after them; p[-1] and p[64] are read.
__attribute__((target("avx2"))) uint64_t neighbour_bits(const SEQUENCE_KEY &key,
                                                        const unsigned char *p) {
    __m256i byte = _mm256_set1_epi8(static_cast<char>(key.string[0]));
    uint64_t bits = 0;
    for (int half = 0; half < 2; half++) {
        const unsigned char *at = p + 32 * half;
        __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        auto keys = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, byte)));
        if (keys == 0) continue;
        keys &= members_32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at - 1)),
                           key.before_nibbles);
        keys &= members_32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1)),
                           key.next_nibbles);
        bits |= uint64_t(keys) << (32 * half);
    }
    return bits;
}
#endif

#if defined(__SSE2__)
uint64_t key_bits(const unsigned char *p, unsigned char byte) {
    __m128i key = _mm_set1_epi8(static_cast<char>(byte));
    uint64_t bits = 0;
    for (int i = 0; i < 4; i++) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        bits |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key)))) << (16 * i);
    }
    return bits;
}
#endif

// The first occurrence at or after s, or -1.
int next_key(KEY_SCAN &scan, int s) {
    const SEQUENCE_TEXT &text = *scan.text;
#if defined(__SSE2__)
    while (scan.by_window) {
        if (s >= scan.base && s < scan.base + 64) {
            uint64_t ahead = scan.keys & (~uint64_t(0) << (s - scan.base));
            if (ahead != 0) return scan.base + std::countr_zero(ahead);
            s = scan.base + 64;
        }
        // (A key at 0 has no byte before it, and those tests rule it out.)
        if (scan.neighbours && s == 0) s = 1;
        if (text.length - s < 64) break;
        scan.base = s;
        scan.keys = key_bits(text.bytes + s, scan.key->string[0]);
        if (scan.keys == 0) {
            s = sequence_find_key(*scan.key, text, s + 64);
            if (s < 0) return -1;
            continue;
        }
#if defined(SEQUENCE_BLOCK_AVX2)
        if (scan.neighbours && text.length - s > 64)
            scan.keys = neighbour_bits(*scan.key, text.bytes + s);
#endif
    }
#endif
    return sequence_find_key(*scan.key, text, s);
}

// Where the piece that holds position p starts, given a piece start `from` at or before
// it: at a cut of piece_size bytes from the line's start.
long piece_start(const unsigned char *block, long piece_size, long from, long p) {
    const void *newline = memrchr(block + from, '\n', size_t(p - from));
    long line = newline ? static_cast<const unsigned char *>(newline) - block + 1 : from;
    return line + (p - line) / piece_size * piece_size;
}

// Where the text of the piece [start, cut at the latest) ends: at its newline, or at
// the cut; -1 when the block ends before either (the piece is not complete).
long text_end_of(const unsigned char *block, long length, long start, long cut) {
    const void *newline =
        std::memchr(block + start, '\n', size_t((cut < length ? cut : length) - start));
    if (newline != nullptr) return static_cast<const unsigned char *>(newline) - block;
    return cut <= length ? cut : -1;
}

bool holds_nul(const unsigned char *block, long from, long to) {
    return from < to && std::memchr(block + from, 0, size_t(to - from)) != nullptr;
}

// Whether the line of the piece [start, text_end) holds a match: the piece up to its
// first NUL byte, searched alone.
SEQUENCE_SEARCH line_matches(const ERE *ere, const unsigned char *block, long start, long text_end,
                             bool folded) {
    const void *nul = std::memchr(block + start, 0, size_t(text_end - start));
    long end = nul ? static_cast<const unsigned char *>(nul) - block : text_end;
    const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
    int length = int(end - start);
    SEQUENCE_TEXT line{block + start, length, shape.block_tests[folded],
                       BLOCK_PASSES * length + BLOCK_MORE};
    int match_start = 0, match_end = 0;
    return sequence_first_match(shape, shape.block_key[folded], ere->min_len, true, line, -1,
                                &match_start, &match_end);
}

}   // namespace

int sequence_block_first_match(const ERE *ere, const char *block, size_t length, size_t piece_size,
                               bool folded, const char **piece) {
    const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
    const SEQUENCE_KEY &key = shape.block_key[folded];
    if (!shape.sequence || key.test < 0 || length > INT_MAX / 2 || piece_size == 0 ||
        piece_size > INT_MAX / 2)
        return ERE_BLOCK_DECLINED;
    const auto *bytes = reinterpret_cast<const unsigned char *>(block);
    long size = long(piece_size);
    SEQUENCE_TEXT text{bytes, int(length), shape.block_tests[folded],
                       BLOCK_PASSES * size + BLOCK_MORE};
    int from = 0;     // the first piece that may hold a match starts here
    int s = 0;        // no match starts before s
    int passed = 0;   // the budget has grown with the way up to here
    KEY_SCAN keys = key_scan(key, text);
    while (s <= text.length - ere->min_len) {
        int k = next_key(keys, s);
        if (k < 0) break;
        if (sequence_key_ruled_out(key, text, s, k)) {
            s = k + 1;
            continue;
        }
        int start = k - 1, end = k + key.len + 1;   // the match of its neighbours, if it is one
        SEQUENCE_SEARCH found = SEQUENCE_FOUND;
        if (!key.neighbours_match) {
            text.budget += BLOCK_PASSES * (k - passed);
            passed = k;
            found = sequence_key_starts(shape, key, ere->min_len, true, text, &s, k, &start, &end);
            if (found == SEQUENCE_NONE) continue;
        }
        // Every match from s on holds an occurrence of the key at k or later: the first
        // piece with a match is the one that holds k or a later one.
        long at = piece_start(bytes, size, from, k);
        long cut = at + size;
        // No newline lies between the piece's start and k, nor in the match: the match is
        // in the piece's text when it lies between the piece's start and its cut, and no
        // NUL byte ends the line before it.
        if (found == SEQUENCE_FOUND && start >= at && end <= cut && cut <= text.length &&
            !holds_nul(bytes, at, start)) {
            *piece = block + at;
            return ERE_BLOCK_MATCH;
        }
        long text_end = text_end_of(bytes, text.length, at, cut);
        if (text_end < 0) return ERE_BLOCK_NONE;
        SEQUENCE_SEARCH line = found == SEQUENCE_FOUND
                                   ? line_matches(ere, bytes, at, text_end, folded)
                                   : SEQUENCE_GAVE_UP;
        if (line != SEQUENCE_NONE) {
            *piece = block + at;
            return line == SEQUENCE_FOUND ? ERE_BLOCK_MATCH : ERE_BLOCK_MAYBE;
        }
        from = s = int(text_end < cut ? text_end + 1 : cut);
    }
    return ERE_BLOCK_NONE;
}
