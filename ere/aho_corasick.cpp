// aho_corasick.cpp: the Aho-Corasick automaton of a set of literals, for sets too large
// for the packed search, with a filter in front: a place whose first bytes hash to no
// literal's is passed over (one place at a time, eight with AVX2, 64 with AVX-512), one
// that passes
// is decided by the trie walk from it (or, when every literal has four bytes or more, by
// comparing it with the few literals whose first four bytes share its slot: independent
// loads, where the walk chains two per byte); when the walks read far more than the
// places they decide, the automaton takes the rest. A state is a node of the literals' trie (a
// prefix of some literal); after each text byte the automaton is in the state of the
// longest suffix of the text read that is such a prefix. The failure links are folded
// into a full table over byte classes, so a step is one load. The automaton's search
// stops at the first place where a literal ends, then reads on only while the state's
// prefix starts before the best start found so far, since only such a prefix can still
// end in a literal that starts further left; which literal starts there is read off the
// trie path from it.
// Exported to the library: aho_build, aho_find_first, aho_literal_at (multi_literal.h).
// Invariants: states are numbered from the root (0); each row holds stride cells (an
// even number, so that rows leave bit 0 to AHO_TRIE_EDGE): n_classes transitions, then
// the AHO_INFO and AHO_FIRST cells. The bytes of the literals have a class each, every
// other byte shares one; under folding an upper case letter takes the class of its
// lower case. Building takes two scratch blocks, which it frees; the automaton is one
// block; searching allocates nothing and reads no byte past the text.
// Tested by ere_multi_literal_test.cpp and fuzz_multi_literal.cpp.
#include <algorithm>
#include <cstring>

#include "multi_literal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The number of trie nodes of the literals, root included: sorted, each literal adds
// the bytes it does not share with the one before it.
long count_trie_nodes(const FAST_LITERAL *literals, int n, int *order) {
    for (int i = 0; i < n; ++i) order[i] = i;
    auto less = [&](int a, int b) {
        const FAST_LITERAL &x = literals[a], &y = literals[b];
        int common = std::min(x.len, y.len);
        int c = std::memcmp(x.bytes, y.bytes, static_cast<size_t>(common));
        return c != 0 ? c < 0 : x.len < y.len;
    };
    std::sort(order, order + n, less);
    long nodes = 1;
    const FAST_LITERAL *before = nullptr;
    for (int r = 0; r < n; ++r) {
        const FAST_LITERAL &literal = literals[order[r]];
        int shared = 0;
        if (before)
            while (shared < before->len && shared < literal.len &&
                   before->bytes[shared] == literal.bytes[shared])
                ++shared;
        nodes += literal.len - shared;
        before = &literal;
    }
    return nodes;
}

// Classes of the literals' bytes; returns how many there are.
int make_classes(AHO_AUTOMATON *aho, const FAST_LITERAL *literals, int n) {
    bool used[256] = {};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < literals[i].len; ++k) used[literals[i].bytes[k]] = true;
    int n_classes = 0;
    for (int c = 0; c < 256; ++c)
        if (used[c]) aho->byte_class[0][c] = static_cast<unsigned char>(n_classes++);
    int rest = n_classes < 256 ? n_classes++ : 0;   // with all 256 bytes used there is no rest
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) aho->byte_class[0][c] = static_cast<unsigned char>(rest);
    }
    for (int c = 0; c < 256; ++c) aho->byte_class[1][c] = aho->byte_class[0][ere_lower(c)];
    return n_classes;
}

// While building, a transition cell holds the next state's number, -1 for none yet.
void build_trie(AHO_AUTOMATON *aho, const FAST_LITERAL *literals, int n) {
    int32_t *trans = aho->trans;
    long stride = aho->stride;
    auto new_state = [&](int depth) {
        int s = aho->n_states++;
        int32_t *row = trans + s * stride;
        std::fill(row, row + aho->n_classes, -1);
        row[aho->n_classes + AHO_INFO] = depth;
        row[aho->n_classes + AHO_FIRST] = -1;
        return s;
    };
    new_state(0);
    for (int i = 0; i < n; ++i) {
        int s = 0;
        for (int k = 0; k < literals[i].len; ++k) {
            int32_t &next = trans[s * stride + aho->byte_class[0][literals[i].bytes[k]]];
            if (next < 0) next = new_state(k + 1);   // rows never move: next stays valid
            s = next;
        }
        int32_t &first = trans[s * stride + aho->n_classes + AHO_FIRST];
        if (first < 0) first = i;
    }
}

// Completes the table breadth first: a missing transition of a state is its failure
// state's, and the longest literal ending in a state is its own path or the failure
// state's. queue and fail have n_states entries.
void add_failures(AHO_AUTOMATON *aho, int *queue, int *fail) {
    int32_t *trans = aho->trans;
    long stride = aho->stride;
    int nc = aho->n_classes;
    int head = 0, tail = 0;
    for (int c = 0; c < nc; ++c) {
        int t = trans[c];
        if (t < 0) {
            trans[c] = 0;
        } else {
            fail[t] = 0;
            queue[tail++] = t;
        }
    }
    while (head < tail) {
        int u = queue[head++];
        int32_t *row = trans + u * stride;
        const int32_t *fail_row = trans + fail[u] * stride;
        int depth = row[nc + AHO_INFO] & 0xff;
        int longest = row[nc + AHO_FIRST] >= 0 ? depth : fail_row[nc + AHO_INFO] >> 8;
        row[nc + AHO_INFO] = depth | longest << 8;
        for (int c = 0; c < nc; ++c) {
            if (row[c] < 0) {
                row[c] = fail_row[c];
            } else {
                fail[row[c]] = fail_row[c];
                queue[tail++] = row[c];
            }
        }
    }
}

// Turns the state numbers of the transitions into rows, flagged as trie edges (the next
// state one deeper: a failure leads no deeper) and where a literal ends.
void encode_transitions(AHO_AUTOMATON *aho) {
    long stride = aho->stride;
    int nc = aho->n_classes;
    for (long s = 0; s < aho->n_states; ++s) {
        int depth = aho->trans[s * stride + nc + AHO_INFO] & 0xff;
        for (int c = 0; c < nc; ++c) {
            int32_t &cell = aho->trans[s * stride + c];
            int32_t info = aho->trans[cell * stride + nc + AHO_INFO];
            int32_t row = static_cast<int32_t>(cell * stride) |
                          ((info & 0xff) == depth + 1 ? AHO_TRIE_EDGE : 0);
            cell = (info >> 8) != 0 ? ~row : row;
        }
    }
}

// A hash of a place's first bytes for the filter: AHO_FILTER_BITS is 1 << 16.
inline uint32_t filter_hash(uint32_t prefix) { return (prefix * 0x9e3779b1u) >> 16; }

// The bits of the literals' first bytes, by folded.
void make_filter(AHO_AUTOMATON *aho, const FAST_LITERAL *literals, int n) {
    int m = std::min(aho->min_len, AHO_MAX_FILTERED);
    unsigned char mask[4] = {};
    std::memset(mask, 0xff, static_cast<size_t>(m));
    std::memcpy(&aho->prefix_mask, mask, sizeof mask);
    std::memset(aho->filter, 0, sizeof aho->filter);
    for (int i = 0; i < n; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, literals[i].bytes, static_cast<size_t>(m));
        for (int folded = 0; folded < 2; ++folded) {
            uint32_t h = filter_hash((word | (folded ? 0x20202020u : 0)) & aho->prefix_mask);
            aho->filter[folded][h >> 6] |= uint64_t{1} << (h & 63);
        }
    }
}

// The slot of a place's (or a literal's) first bytes: the top bits of their hash with
// 0x20 set on every byte, the same for a literal and for text that equals it, folded or
// not.
inline uint32_t slot_of(const AHO_AUTOMATON *aho, uint32_t word) {
    return filter_hash((word | 0x20202020u) & aho->prefix_mask) >> (16 - 12);
}
static_assert(AHO_FILTER_BITS == 1 << 16 && AHO_SLOTS == 1 << 12, "slot_of's shifts");

// Copies the literals into the slots: counted, then placed by ascending index.
void fill_slots(AHO_AUTOMATON *aho, const FAST_LITERAL *literals, int n) {
    aho->offset[0] = 0;
    for (int i = 0; i < n; ++i) {
        std::memcpy(aho->bytes + aho->offset[i], literals[i].bytes,
                    static_cast<size_t>(literals[i].len));
        aho->offset[i + 1] = aho->offset[i] + literals[i].len;
    }
    auto slot = [&](int i) {
        uint32_t word;
        std::memcpy(&word, literals[i].bytes, sizeof word);
        return slot_of(aho, word);
    };
    std::memset(aho->slot_begin, 0, sizeof(int32_t) * (AHO_SLOTS + 1));
    for (int i = 0; i < n; ++i) ++aho->slot_begin[slot(i) + 1];
    for (int k = 0; k < AHO_SLOTS; ++k) aho->slot_begin[k + 1] += aho->slot_begin[k];
    for (int i = 0; i < n; ++i) {
        // slot_begin[k] counts up to the end of slot k - 1's members while they are placed
        aho->slot_members[aho->slot_begin[slot(i)]++] = i;
    }
    for (int k = AHO_SLOTS; k > 0; --k) aho->slot_begin[k] = aho->slot_begin[k - 1];
    aho->slot_begin[0] = 0;
}

}   // namespace

AHO_AUTOMATON *aho_build(const FAST_LITERAL *literals, int n, bool vector_filter, bool wide_filter,
                         bool *over_capacity) {
    *over_capacity = false;
    int *order = static_cast<int *>(ere_malloc(sizeof(int) * static_cast<size_t>(n)));
    if (!order) return nullptr;
    long nodes = count_trie_nodes(literals, n, order);
    ere_free(order);
    AHO_AUTOMATON probe;
    int n_classes = make_classes(&probe, literals, n);
    long stride = (n_classes + 2 + 1) & ~1;   // even, so that bit 0 of a row is free
    if (nodes * stride > AHO_MAX_CELLS) {
        *over_capacity = true;
        return nullptr;
    }
    int min_len = FAST_LITERAL_MAX;
    size_t total = 0;   // bytes of the literals
    for (int i = 0; i < n; ++i) {
        min_len = std::min(min_len, literals[i].len);
        total += static_cast<size_t>(literals[i].len);
    }
    bool slots = min_len >= AHO_MAX_FILTERED;
    AHO_AUTOMATON *aho = nullptr;
    auto lay_out = [&](FAST_LAYOUT &layout) {
        aho = layout.take<AHO_AUTOMATON>(1);
        int32_t *trans = layout.take<int32_t>(static_cast<size_t>(nodes * stride));
        int32_t *slot_begin = slots ? layout.take<int32_t>(AHO_SLOTS + 1) : nullptr;
        int32_t *slot_members = slots ? layout.take<int32_t>(static_cast<size_t>(n)) : nullptr;
        int32_t *offset = slots ? layout.take<int32_t>(static_cast<size_t>(n) + 1) : nullptr;
        unsigned char *bytes = slots ? layout.take<unsigned char>(total) : nullptr;
        if (!aho) return;
        aho->trans = trans;
        aho->slot_begin = slot_begin;
        aho->slot_members = slot_members;
        aho->offset = offset;
        aho->bytes = bytes;
    };
    if (!fast_lay_out_block(lay_out)) return nullptr;
    int *scratch = static_cast<int *>(ere_malloc(sizeof(int) * 2 * static_cast<size_t>(nodes)));
    if (!scratch) {
        ere_free(aho);
        return nullptr;
    }
    std::memcpy(aho->byte_class, probe.byte_class, sizeof aho->byte_class);
    aho->n_classes = n_classes;
    aho->stride = static_cast<int>(stride);
    aho->n_states = 0;
    aho->vector_filter = vector_filter;
    aho->wide_filter = wide_filter;
    aho->min_len = min_len;
    make_filter(aho, literals, n);
    if (slots) fill_slots(aho, literals, n);
    build_trie(aho, literals, n);
    add_failures(aho, scratch, scratch + nodes);
    encode_transitions(aho);
    ere_free(scratch);
    return aho;
}

namespace {

// The smallest index of a literal that starts at text + p, or -1: the trie path from p,
// the transitions flagged as trie edges, whose states are prefixes of literals starting
// there, and those that are literals name it. *read: the bytes the walk read.
int literal_starting_at(const AHO_AUTOMATON *aho, const unsigned char *text, size_t length,
                        size_t p, const unsigned char *classes, size_t *read) {
    const int32_t *trans = aho->trans;
    int first = -1;
    int32_t row = 0;
    size_t k = p;
    while (k < length) {
        int32_t next = trans[row + classes[text[k]]];
        if (next < 0) next = ~next;
        if (!(next & AHO_TRIE_EDGE)) break;
        row = next & ~AHO_TRIE_EDGE;
        ++k;
        int literal = trans[row + aho->n_classes + AHO_FIRST];
        if (literal >= 0 && (first < 0 || literal < first)) first = literal;
    }
    *read = k - p;
    return first;
}

// literal_starting_at by the slots (aho->slot_begin non-null): the literals of the slot
// of the place's first bytes, compared in full. *read: the bytes compared.
int slot_literal_at(const AHO_AUTOMATON *aho, const unsigned char *text, size_t length, size_t p,
                    bool folded, size_t *read) {
    uint32_t word;   // p is at most length - min_len, so the four bytes lie in the text
    std::memcpy(&word, text + p, sizeof word);
    uint32_t slot = slot_of(aho, word);
    *read = 0;
    for (int m = aho->slot_begin[slot]; m < aho->slot_begin[slot + 1]; ++m) {
        int i = aho->slot_members[m];
        const unsigned char *lit = aho->bytes + aho->offset[i];
        size_t n = static_cast<size_t>(aho->offset[i + 1] - aho->offset[i]), k = 0;
        if (n > length - p) continue;
        if (folded)
            while (k < n && ere_lower(text[p + k]) == lit[k]) ++k;
        else
            while (k < n && text[p + k] == lit[k]) ++k;
        *read += k + 1;
        if (k == n) return i;
    }
    return -1;
}

// The automaton's scan from `from` (no literal starts before it): it stops where the
// first literal ends, then reads on while the state's prefix starts before the best
// start found so far, since only such a prefix can still end in a literal that starts
// further left.
const unsigned char *scan_automaton(const AHO_AUTOMATON *aho, const unsigned char *text,
                                    size_t length, size_t from, const unsigned char *classes,
                                    int *which) {
    const int32_t *trans = aho->trans;
    const int info = aho->n_classes + AHO_INFO;
    // The flag of a transition into a state where a literal ends is a test beside the
    // chain of loads, not a step in it.
    int32_t row = 0;
    size_t i = from;
    for (;;) {
        if (i == length) return nullptr;
        int32_t cell = trans[row + classes[text[i++]]];
        row = cell & ~AHO_TRIE_EDGE;
        if (cell < 0) {
            row = ~cell & ~AHO_TRIE_EDGE;
            break;
        }
    }
    size_t best = i - static_cast<size_t>(trans[row + info] >> 8);   // a literal ends at i - 1
    while (i < length && i - static_cast<size_t>(trans[row + info] & 0xff) < best) {
        int32_t cell = trans[row + classes[text[i++]]];
        row = (cell < 0 ? ~cell : cell) & ~AHO_TRIE_EDGE;
        if (cell < 0) best = std::min(best, i - static_cast<size_t>(trans[row + info] >> 8));
    }
    size_t read;
    *which = literal_starting_at(aho, text, length, best, classes, &read);
    return text + best;
}

// The first block of places p, p + 8, ... (up to last) in which a place's first bytes
// hash to a bit of the filter: returns the block's first place, or a place past last
// when there is none; *places gets a bit for each place of the block that passed, and
// *span the places the block covers (8; 64 for the AVX-512 loop's).
// set: 0x20202020 when folded, else 0.
size_t next_block(const AHO_AUTOMATON *aho, const uint64_t *filter, uint32_t set,
                  const unsigned char *text, size_t length, size_t p, size_t last, uint64_t *places,
                  size_t *span) {
    *span = 8;
    for (; p <= last; p += 8) {
        uint32_t passed = 0;
        for (size_t j = 0; j < 8 && p + j <= last; ++j) {
            uint32_t word = 0;   // the next four bytes, 0 past the text's end
            if (p + j + 4 <= length)
                std::memcpy(&word, text + p + j, 4);
            else
                std::memcpy(&word, text + p + j, length - p - j);
            uint32_t h = filter_hash((word | set) & aho->prefix_mask);
            passed |= static_cast<uint32_t>((filter[h >> 6] >> (h & 63)) & 1) << j;
        }
        if (passed) {
            *places = passed;
            return p;
        }
    }
    return p;
}

#if defined(__x86_64__) || defined(__i386__)
// The same with the 8 places of a block tested together while 16 bytes from the block
// lie within the text: the places' first four bytes are shuffled out of one load, hashed
// together, and their filter bits gathered (the filter as 32-bit words, little-endian as
// x86 is).
__attribute__((target("avx2"))) size_t next_block_avx2(const AHO_AUTOMATON *aho,
                                                       const uint64_t *filter, uint32_t set,
                                                       const unsigned char *text, size_t length,
                                                       size_t p, size_t last, uint64_t *places,
                                                       size_t *span) {
    *span = 8;
    const __m256i windows = _mm256_setr_epi8(0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6,   //
                                             4, 5, 6, 7, 5, 6, 7, 8, 6, 7, 8, 9, 7, 8, 9, 10);
    const __m256i set_bits = _mm256_set1_epi32(static_cast<int>(set));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(aho->prefix_mask));
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(0x9e3779b1u));
    const __m256i low5 = _mm256_set1_epi32(31);
    const int *words = reinterpret_cast<const int *>(filter);
    for (; p + 16 <= length && p + 7 <= last; p += 8) {
        __m256i bytes = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p)));
        __m256i prefix =
            _mm256_and_si256(_mm256_or_si256(_mm256_shuffle_epi8(bytes, windows), set_bits), mask);
        __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(prefix, multiplier), 16);
        __m256i word = _mm256_i32gather_epi32(words, _mm256_srli_epi32(h, 5), 4);
        __m256i bit = _mm256_slli_epi32(_mm256_srlv_epi32(word, _mm256_and_si256(h, low5)), 31);
        uint32_t passed = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(bit)));
        if (passed) {
            *places = passed;
            return p;
        }
    }
    return next_block(aho, filter, set, text, length, p, last, places, span);
}

// Bit j of bits moved to bit 4 * j.
inline uint64_t every_fourth(uint64_t bits) {
    bits = (bits | bits << 24) & 0x000000ff000000ffull;
    bits = (bits | bits << 12) & 0x000f000f000f000full;
    bits = (bits | bits << 6) & 0x0303030303030303ull;
    return (bits | bits << 3) & 0x1111111111111111ull;
}

// The same 64 places a step, while 67 bytes from the block lie within the text: load k
// (k = 0 to 3) holds the first four bytes of the places k, k + 4, ... as its 32-bit
// words, whose filter bits are gathered 16 at once and dealt back to their places.
__attribute__((target("avx2,avx512f,avx512bw"))) size_t next_block_avx512(
    const AHO_AUTOMATON *aho, const uint64_t *filter, uint32_t set, const unsigned char *text,
    size_t length, size_t p, size_t last, uint64_t *places, size_t *span) {
    const __m512i set_bits = _mm512_set1_epi32(static_cast<int>(set));
    const __m512i mask = _mm512_set1_epi32(static_cast<int>(aho->prefix_mask));
    const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(0x9e3779b1u));
    const __m512i low5 = _mm512_set1_epi32(31), one = _mm512_set1_epi32(1);
    // The masked forms of the shifts and the gather, on every lane: GCC warns about its
    // own plain forms of them.
    const __mmask16 all = 0xffff;
    for (; p + 67 <= length && p + 63 <= last; p += 64) {
        uint64_t passed = 0;
        for (int k = 0; k < 4; ++k) {
            __m512i prefix =
                _mm512_and_si512(_mm512_or_si512(_mm512_loadu_si512(text + p + k), set_bits), mask);
            __m512i h = _mm512_maskz_srli_epi32(all, _mm512_mullo_epi32(prefix, multiplier), 16);
            __m512i word = _mm512_mask_i32gather_epi32(
                _mm512_setzero_si512(), all, _mm512_maskz_srli_epi32(all, h, 5), filter, 4);
            __mmask16 bits = _mm512_test_epi32_mask(
                _mm512_maskz_srlv_epi32(all, word, _mm512_and_si512(h, low5)), one);
            passed |= every_fourth(bits) << k;
        }
        if (passed) {
            *places = passed;
            *span = 64;
            return p;
        }
    }
    return next_block_avx2(aho, filter, set, text, length, p, last, places, span);
}
#endif

}   // namespace

// Eight places at a time, the filter lets through the places whose first bytes hash to a
// bit of a literal, and the trie walk decides there, in order. When the walks have read far more than
// the places passed (first bytes shared by many places, long common prefixes), the
// automaton, which reads each byte once or twice, takes the rest.
const unsigned char *aho_find_first(const AHO_AUTOMATON *aho, const unsigned char *text,
                                    size_t length, bool folded, int *which) {
    if (length < static_cast<size_t>(aho->min_len)) return nullptr;
    const unsigned char *classes = aho->byte_class[folded];
    const uint64_t *filter = aho->filter[folded];
    uint32_t set = folded ? 0x20202020u : 0;
    size_t last = length - static_cast<size_t>(aho->min_len);
    size_t walked = 0;
    for (size_t block = 0, span = 0;; block += span) {
        uint64_t places = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (aho->wide_filter)
            block = next_block_avx512(aho, filter, set, text, length, block, last, &places, &span);
        else if (aho->vector_filter)
            block = next_block_avx2(aho, filter, set, text, length, block, last, &places, &span);
        else
#endif
            block = next_block(aho, filter, set, text, length, block, last, &places, &span);
        if (block > last) return nullptr;
        while (places) {
            size_t p = block + static_cast<size_t>(__builtin_ctzll(places));
            places &= places - 1;
            size_t read;
            int first = aho->slot_begin ? slot_literal_at(aho, text, length, p, folded, &read)
                                        : literal_starting_at(aho, text, length, p, classes, &read);
            if (first >= 0) {
                *which = first;
                return text + p;
            }
            walked += read;
            if (walked > 2 * p + 1024) return scan_automaton(aho, text, length, p, classes, which);
        }
    }
}

int aho_literal_at(const AHO_AUTOMATON *aho, const unsigned char *text, size_t length,
                   bool folded) {
    if (length < static_cast<size_t>(aho->min_len)) return -1;
    size_t read;
    return aho->slot_begin
               ? slot_literal_at(aho, text, length, 0, folded, &read)
               : literal_starting_at(aho, text, length, 0, aho->byte_class[folded], &read);
}
