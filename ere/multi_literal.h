// multi_literal.h: one search for many literals at once: where, in a text, the leftmost
// occurrence of any literal of a set starts, and which literal it is. Two engines: a
// packed search for small sets (packed_search.cpp), which tests many places at once on
// the first bytes of the literals with vector shuffles and then compares the places that
// pass in full; and an Aho-Corasick automaton for larger sets (aho_corasick.cpp), behind
// a filter on a hash of each place's first bytes. The vector loops (SSSE3, AVX2) are
// picked at run time where the CPU has them (AVX-512 BW, on CPUs that have it, 64
// places at a step); multi_literal.cpp picks the engine.
// Exported to the library: multi_build, multi_discard, multi_find_first,
// multi_literal_at, multi_engine_available (multi_literal.cpp); the engines' own entry points below are
// for multi_literal.cpp only.
// Invariants: a searcher is built once, holds copies of what it needs in one heap block
// (from ere_malloc) per engine, and searching allocates nothing and reads no byte
// outside the text it is given. Every literal has 1 to FAST_LITERAL_MAX bytes. The
// folded search compares the text folded to lower case (only "A" to "Z" change) with
// the literals as they are: the caller gives lower case literals then, and a literal
// with an upper case letter is never found.
// Tested by ere_multi_literal_test.cpp and fuzz_multi_literal.cpp.
#ifndef ERE_MULTI_LITERAL_H
#define ERE_MULTI_LITERAL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fast.h"

enum MULTI_ENGINE : unsigned char {
    MULTI_AUTO = 0,              // multi_build picks one of the others for the set
    MULTI_PACKED_PORTABLE = 1,   // packed search, one place at a time through byte tables
    MULTI_PACKED_SSSE3 = 2,      // packed search, 16 places per step (x86 with SSSE3)
    MULTI_PACKED_AVX2 = 3,       // packed search, 32 places per step (x86 with AVX2)
    MULTI_PACKED_AVX512 = 4,     // packed search, 64 places per step (x86 with AVX-512 BW)
    MULTI_AHO_CORASICK = 5,      // the automaton, for sets of any size within its capacity
    MULTI_AHO_AVX2 = 6,          // the same with its filter 8 places per step (x86 with AVX2)
    MULTI_AHO_AVX512 = 7,        // the same with its filter 64 places per step (AVX-512 BW)
    MULTI_N_ENGINES
};

constexpr int PACKED_MAX_LITERALS = 64;   // more go to the automaton
constexpr int PACKED_BUCKETS = 8;         // one bit of a mask byte per bucket of literals
// With more literals than this the AVX2 and AVX-512 loops deal them into twice as many
// buckets: the second eight in the masks' upper 16 bytes, which then look at the same 16
// text bytes (AVX-512: the masks' 16 bytes of the first eight in the lower half of the
// register, of the second eight in the upper, both halves looking at the same 32).
constexpr int PACKED_FAT_MIN_LITERALS = 17;
constexpr int PACKED_MAX_BUCKETS = 2 * PACKED_BUCKETS;
constexpr int PACKED_MAX_MASKED = 4;   // the masks test a literal's first 1 to 4 bytes
// MULTI_AUTO takes the packed search for sets up to this size, with AVX2 (and its fat
// buckets) up to the second, with AVX-512 up to the third: beyond, the automaton with its
// AVX2 filter is as fast.
constexpr int PACKED_AUTO_MAX_LITERALS = 32;
constexpr int PACKED_AVX2_AUTO_MAX_LITERALS = 48;
constexpr int PACKED_AVX512_AUTO_MAX_LITERALS = 64;
// The automaton's table holds at most this many cells (4 bytes each): 1 MiB.
constexpr int AHO_MAX_CELLS = 1 << 18;
// The filter in front of the automaton: one bit per hash of a literal's first bytes.
constexpr int AHO_FILTER_BITS = 1 << 16;
constexpr int AHO_MAX_FILTERED = 4;   // the filter hashes a literal's first 1 to 4 bytes
// When every literal has AHO_MAX_FILTERED bytes or more, the places that pass the filter
// are decided by comparing them with the literals of their hash's slot, of these.
constexpr int AHO_SLOTS = 1 << 12;

// A literal's first eight bytes (fewer when it is shorter) as one word, so that a place
// is compared with it in one step: (text word | fold, when folded) & mask == bytes.
struct PACKED_HEAD {
    uint64_t bytes;   // the bytes, in memory order; 0 past the literal's end
    uint64_t mask;    // 0xff at each byte of the literal
    uint64_t fold;    // 0x20 at each letter: a text byte with it set compares as folded
};

struct PACKED_SEARCH;
// A packed engine's search loop for one number of masked bytes (packed_search.cpp).
typedef const unsigned char *(*PACKED_FIND)(const PACKED_SEARCH *packed, const unsigned char *text,
                                            size_t length, bool folded, int *which);

struct PACKED_SEARCH {   // one heap block, starting with this header
    PACKED_FIND find;    // the loop of the engine asked for, for n_masked bytes
    int n_literals;
    int min_len;     // of the shortest literal
    int n_masked;    // bytes the masks test: min(min_len, PACKED_MAX_MASKED)
    int n_buckets;   // PACKED_BUCKETS, or PACKED_MAX_BUCKETS for the fat AVX2 and AVX-512 loops
    // By folded (0, 1) and byte k of the literal: the buckets holding a literal whose byte
    // k has this low (high) nibble; 32 bytes, as the 32-byte shuffle wants them: the 16
    // of a nibble twice, or with fat buckets the first eight buckets, then the second.
    // Under folding, a lower case letter stands for both cases.
    unsigned char low[2][PACKED_MAX_MASKED][32];
    unsigned char high[2][PACKED_MAX_MASKED][32];
    // The same by whole byte: the buckets holding a literal with this byte k.
    uint16_t table[2][PACKED_MAX_MASKED][256];
    int bucket_begin[PACKED_MAX_BUCKETS + 1];   // offsets into members
    int *members;                               // each bucket's literals, by ascending index
    FAST_LITERAL *literals;
    PACKED_HEAD *heads;   // by literal
};

struct AHO_AUTOMATON {    // one heap block, starting with this header
    bool vector_filter;   // MULTI_AHO_AVX2 and AVX512: the filter tests 8 places per step
    bool wide_filter;     // MULTI_AHO_AVX512: and 64 per step where the text has room
    int n_classes;        // byte classes: each byte of a literal its own, and the rest
    int stride;           // per state: n_classes transitions, AHO_INFO, AHO_FIRST; even
    int n_states;
    int min_len;            // of the shortest literal
    uint32_t prefix_mask;   // 0xff at each of the first min(min_len, AHO_MAX_FILTERED) bytes
    unsigned char byte_class[2][256];   // by folded: the class of a text byte
    // By folded: the bits of the hashes of the literals' first bytes (with 0x20 set on
    // every byte when folded, which maps both cases of a letter to one).
    uint64_t filter[2][AHO_FILTER_BITS / 64];
    // n_states * stride cells. A transition is the next state's row (its number times
    // stride), | AHO_TRIE_EDGE when it is an edge of the trie, complemented (~, negative)
    // when a literal ends in the next state.
    int32_t *trans;
    // With min_len >= AHO_MAX_FILTERED, else null: by slot (the filter's hash of the first
    // bytes with 0x20 set on each, its top bits), slot_members[slot_begin[slot],
    // slot_begin[slot + 1]) are the literals of the slot by ascending index; literal i is
    // bytes[offset[i], offset[i + 1]).
    int32_t *slot_begin;
    int32_t *slot_members;
    int32_t *offset;
    unsigned char *bytes;
};

// The two cells after a state's transitions.
constexpr int AHO_INFO = 0;    // depth | (length of the longest literal ending here) << 8
constexpr int AHO_FIRST = 1;   // the smallest index of a literal equal to the state's path, or -1
constexpr int32_t AHO_TRIE_EDGE = 1;   // flag of a transition: the next state extends the path

// Whether the engine runs on this machine (the vector ones need the CPU's support).
bool multi_engine_available(MULTI_ENGINE engine);

// Builds a searcher for literals[0, n) (n >= 1) with the engine given, or the one
// MULTI_AUTO picks. Returns false with *error = ERE_ERR_NOMEM when the heap refuses,
// false with *error = 0 when the set exceeds the engine's capacity (more than
// PACKED_MAX_LITERALS for the packed engines, AHO_MAX_CELLS for the automaton) or the
// engine does not run here.
bool multi_build(MULTI_SEARCHER *searcher, const FAST_LITERAL *literals, int n, MULTI_ENGINE engine,
                 int *error);
void multi_discard(MULTI_SEARCHER *searcher);

// The leftmost place in text[0, length) where one of the literals starts (a literal
// must lie whole within the text), or null; *which receives the smallest index of a
// literal that starts there. folded: the text is compared folded to lower case.
const unsigned char *multi_find_first(const MULTI_SEARCHER *searcher, const unsigned char *text,
                                      size_t length, bool folded, int *which);

// The smallest index of a literal that starts at text[0] and lies whole within
// text[0, length), or -1; folded as for multi_find_first.
int multi_literal_at(const MULTI_SEARCHER *searcher, const unsigned char *text, size_t length,
                     bool folded);

// packed_search.cpp and aho_corasick.cpp; multi_build, multi_find_first and
// multi_literal_at call them.
PACKED_SEARCH *packed_build(const FAST_LITERAL *literals, int n, MULTI_ENGINE engine);
const unsigned char *packed_find_first(const PACKED_SEARCH *packed, const unsigned char *text,
                                       size_t length, bool folded, int *which);
int packed_literal_at(const PACKED_SEARCH *packed, const unsigned char *text, size_t length,
                      bool folded);
// Whether the CPU runs a packed engine: asked of it once per engine (CPUID traps under a
// hypervisor) and kept in packed_cpu_answers, 0 until then, 1 no, 2 yes; inline, as the
// string searches ask before each search. Threads that ask at once store the same answer.
extern std::atomic<unsigned char> packed_cpu_answers[MULTI_N_ENGINES];
bool packed_engine_ask_cpu(MULTI_ENGINE engine);
inline bool packed_engine_available(MULTI_ENGINE engine) {
    if (engine >= MULTI_N_ENGINES) return false;
    unsigned char answer = packed_cpu_answers[engine].load(std::memory_order_relaxed);
    return answer != 0 ? answer == 2 : packed_engine_ask_cpu(engine);
}
// Null with *over_capacity false when the heap refuses. vector_filter: MULTI_AHO_AVX2 or
// MULTI_AHO_AVX512, wide_filter: MULTI_AHO_AVX512, which the caller has found available.
AHO_AUTOMATON *aho_build(const FAST_LITERAL *literals, int n, bool vector_filter, bool wide_filter,
                         bool *over_capacity);
const unsigned char *aho_find_first(const AHO_AUTOMATON *aho, const unsigned char *text,
                                    size_t length, bool folded, int *which);
int aho_literal_at(const AHO_AUTOMATON *aho, const unsigned char *text, size_t length, bool folded);

#endif   // ERE_MULTI_LITERAL_H
