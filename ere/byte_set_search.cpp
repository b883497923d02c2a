// byte_set_search.cpp: the search for the first byte of a set (byte_set_search.h): the
// tables, a portable loop over the set's bits, and the SSSE3 and AVX2 loops, by nibble
// tables or, for a few bytes, by comparison.
// Exported to the library: byte_set_tables, byte_set_fastest_engine.
// Invariants: a vector loop loads [p, p + width) only while p + width <= readable, and
// masks off the places at or after `to`; the bytes it cannot load whole are left to the
// portable loop. The vector code is compiled for its instruction set by function
// attributes and runs only where the CPU reports it, so the rest of the build stays
// portable.
// Tested by ere_byte_set_search_test.cpp.
#include "byte_set_search.h"

#include "multi_literal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BYTE_SET_X86 1
#endif

namespace {

bool in_set(const BYTE_SET_TABLES *set, unsigned b) { return (set->bits[b >> 6] >> (b & 63)) & 1u; }

const unsigned char *find_portable(const BYTE_SET_TABLES *set, const unsigned char *from,
                                   const unsigned char *to, const unsigned char *) {
    while (from < to && !in_set(set, *from)) ++from;
    return from;
}

#ifdef BYTE_SET_X86

// Bit j of the result: byte j of bytes is in the set.
__attribute__((target("ssse3"))) inline uint32_t members_16(__m128i bytes, __m128i low,
                                                            __m128i high, __m128i bit_of_high) {
    const __m128i nibble = _mm_set1_epi8(0x0f);
    // A shuffle gives 0 where the index byte has bit 7 set: the low table answers for the
    // bytes below 0x80, the high table (indexed by the byte with bit 7 flipped) for the rest.
    __m128i row = _mm_or_si128(_mm_shuffle_epi8(low, bytes),
                               _mm_shuffle_epi8(high, _mm_xor_si128(bytes, _mm_set1_epi8(-128))));
    __m128i bit = _mm_shuffle_epi8(bit_of_high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    __m128i out = _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
    return ~static_cast<uint32_t>(_mm_movemask_epi8(out)) & 0xffffu;
}

__attribute__((target("ssse3"))) const unsigned char *find_ssse3(const BYTE_SET_TABLES *set,
                                                                 const unsigned char *from,
                                                                 const unsigned char *to,
                                                                 const unsigned char *readable) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(set->low));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(set->high));
    __m128i bit_of_high = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (; from < to && readable - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        uint32_t places = members_16(bytes, low, high, bit_of_high);
        if (to - from < 16) places &= (uint32_t{1} << (to - from)) - 1;
        if (places) return from + __builtin_ctz(places);
        if (to - from <= 16) return to;
    }
    return find_portable(set, from, to, readable);
}

__attribute__((target("avx2"))) const unsigned char *find_avx2(const BYTE_SET_TABLES *set,
                                                               const unsigned char *from,
                                                               const unsigned char *to,
                                                               const unsigned char *readable) {
    __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(set->low)));
    __m256i high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(set->high)));
    __m256i bit_of_high =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i flip = _mm256_set1_epi8(-128);
    for (; from < to && readable - from >= 32; from += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        __m256i row = _mm256_or_si256(_mm256_shuffle_epi8(low, bytes),
                                      _mm256_shuffle_epi8(high, _mm256_xor_si256(bytes, flip)));
        __m256i bit =
            _mm256_shuffle_epi8(bit_of_high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
        __m256i out = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
        uint32_t places = ~static_cast<uint32_t>(_mm256_movemask_epi8(out));
        if (to - from < 32) places &= (uint32_t{1} << (to - from)) - 1;
        if (places) return from + __builtin_ctz(places);
        if (to - from <= 32) return to;
    }
    return find_ssse3(set, from, to, readable);
}

// Bit j of the result: byte j of bytes is one of the set's few.
__attribute__((target("ssse3"))) inline uint32_t few_16(__m128i bytes, const __m128i *few) {
    __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, few[0]), _mm_cmpeq_epi8(bytes, few[1])),
                     _mm_cmpeq_epi8(bytes, few[2]));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
}

__attribute__((target("ssse3"))) const unsigned char *find_few_ssse3(
    const BYTE_SET_TABLES *set, const unsigned char *from, const unsigned char *to,
    const unsigned char *readable) {
    __m128i few[BYTE_SET_FEW];
    for (int k = 0; k < BYTE_SET_FEW; ++k) few[k] = _mm_set1_epi8(static_cast<char>(set->few[k]));
    for (; from < to && readable - from >= 16; from += 16) {
        uint32_t places = few_16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), few);
        if (to - from < 16) places &= (uint32_t{1} << (to - from)) - 1;
        if (places) return from + __builtin_ctz(places);
        if (to - from <= 16) return to;
    }
    return find_portable(set, from, to, readable);
}

__attribute__((target("avx2"))) const unsigned char *find_few_avx2(const BYTE_SET_TABLES *set,
                                                                   const unsigned char *from,
                                                                   const unsigned char *to,
                                                                   const unsigned char *readable) {
    __m256i few[BYTE_SET_FEW];
    for (int k = 0; k < BYTE_SET_FEW; ++k)
        few[k] = _mm256_set1_epi8(static_cast<char>(set->few[k]));
    for (; from < to && readable - from >= 32; from += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        __m256i hit = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, few[0]), _mm256_cmpeq_epi8(bytes, few[1])),
            _mm256_cmpeq_epi8(bytes, few[2]));
        uint32_t places = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
        if (to - from < 32) places &= (uint32_t{1} << (to - from)) - 1;
        if (places) return from + __builtin_ctz(places);
        if (to - from <= 32) return to;
    }
    return find_few_ssse3(set, from, to, readable);
}

#endif   // BYTE_SET_X86

}   // namespace

void byte_set_tables(BYTE_SET_TABLES *tables, const uint64_t bits[4], MULTI_ENGINE engine) {
    for (int k = 0; k < 4; ++k) tables->bits[k] = bits[k];
    tables->n_members = 0;
    for (unsigned b = 0; b < 256; ++b)
        if (in_set(tables, b)) {
            if (tables->n_members < BYTE_SET_FEW)
                tables->few[tables->n_members] = static_cast<unsigned char>(b);
            ++tables->n_members;
        }
    for (int k = tables->n_members; k < BYTE_SET_FEW; ++k) tables->few[k] = tables->few[0];
    for (unsigned low = 0; low < 16; ++low) {
        unsigned char below = 0, above = 0;
        for (unsigned high = 0; high < 8; ++high) {
            if (in_set(tables, high << 4 | low)) below |= static_cast<unsigned char>(1u << high);
            if (in_set(tables, (high + 8) << 4 | low))
                above |= static_cast<unsigned char>(1u << high);
        }
        tables->low[low] = below;
        tables->high[low] = above;
    }
    bool few = tables->n_members > 0 && tables->n_members <= BYTE_SET_FEW;
    switch (engine) {
#ifdef BYTE_SET_X86
    case MULTI_PACKED_SSSE3: tables->find = few ? find_few_ssse3 : find_ssse3; break;
    case MULTI_PACKED_AVX2: tables->find = few ? find_few_avx2 : find_avx2; break;
#endif
    default: tables->find = find_portable; break;
    }
}

MULTI_ENGINE byte_set_fastest_engine() {
    if (multi_engine_available(MULTI_PACKED_AVX2)) return MULTI_PACKED_AVX2;
    if (multi_engine_available(MULTI_PACKED_SSSE3)) return MULTI_PACKED_SSSE3;
    return MULTI_PACKED_PORTABLE;
}
