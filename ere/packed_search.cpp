// packed_search.cpp: the packed search for small sets of literals. The literals are
// dealt into eight buckets; for each of a literal's first n_masked bytes (1 to 4) two
// 16-entry masks say, by the low and by the high nibble of a text byte, which buckets
// hold a literal with a byte of that nibble there. A vector shuffle looks up 16, 32 or
// 64 text bytes in a mask at once; the AND of the lookups for bytes p to p + 3 leaves,
// for each place p, the buckets whose literals may start there, and only those
// literals are compared in full. The portable loop does the same place by place with
// exact byte tables; it also takes the places left at the end of a text, where a
// vector load would read past it.
// Exported to the library: packed_build, packed_find_first, packed_literal_at, and
// packed_cpu_answers with packed_engine_ask_cpu, behind packed_engine_available
// (multi_literal.h).
// Invariants: a vector loop loads text[p, p + width + n_masked - 1) only while that
// lies within the text, so nothing past the text is read; the vector code is compiled
// for its instruction set by function attributes and runs only where the CPU reports
// it (packed_engine_available), so the rest of the build stays portable. Buckets list
// their literals by ascending index, so the first that matches is the smallest there.
// Tested by ere_multi_literal_test.cpp and fuzz_multi_literal.cpp.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "multi_literal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define PACKED_X86 1
#endif

namespace {

constexpr int HEAD = 8;   // bytes of a PACKED_HEAD

PACKED_HEAD head_of(const FAST_LITERAL &literal) {
    unsigned char bytes[HEAD] = {}, mask[HEAD] = {}, fold[HEAD] = {};
    for (int k = 0; k < literal.len && k < HEAD; ++k) {
        bytes[k] = literal.bytes[k];
        mask[k] = 0xff;
        // With 0x20 set a text byte is "a" to "z" exactly where it folds to one, and
        // never "A" to "Z", which folded text does not hold.
        fold[k] = ere_lower(literal.bytes[k]) != ere_upper(literal.bytes[k]) ? 0x20 : 0;
    }
    PACKED_HEAD head;
    std::memcpy(&head.bytes, bytes, HEAD);
    std::memcpy(&head.mask, mask, HEAD);
    std::memcpy(&head.fold, fold, HEAD);
    return head;
}

// Whether the literal lies at `at`, given that its head does.
bool tail_at(const FAST_LITERAL &literal, const unsigned char *at, bool folded) {
    if (literal.len <= HEAD) return true;
    size_t rest = static_cast<size_t>(literal.len - HEAD);
    if (!folded) return std::memcmp(at + HEAD, literal.bytes + HEAD, rest) == 0;
    for (size_t k = HEAD; k < HEAD + rest; ++k)
        if (ere_lower(at[k]) != literal.bytes[k]) return false;
    return true;
}

// The smallest index of a literal of the buckets in `buckets` (one bit each) that lies
// at text + p, or -1.
int literal_in_buckets(const PACKED_SEARCH *packed, const unsigned char *text, size_t length,
                       size_t p, unsigned buckets, bool folded) {
    size_t left = length - p;
    uint64_t word = 0;   // the text's next eight bytes; 0 for those past its end
    std::memcpy(&word, text + p, left < HEAD ? left : HEAD);
    int found = -1;
    while (buckets) {
        int b = __builtin_ctz(buckets);
        buckets &= buckets - 1;
        for (int m = packed->bucket_begin[b]; m < packed->bucket_begin[b + 1]; ++m) {
            int i = packed->members[m];
            if (found >= 0 && i > found) break;
            const PACKED_HEAD &head = packed->heads[i];
            if (((word | (folded ? head.fold : 0)) & head.mask) != head.bytes) continue;
            const FAST_LITERAL &literal = packed->literals[i];
            if (static_cast<size_t>(literal.len) <= left && tail_at(literal, text + p, folded)) {
                found = i;
                break;
            }
        }
    }
    return found;
}

// The places from p on, one at a time, with the byte tables.
template <int M>
const unsigned char *find_from(const PACKED_SEARCH *packed, const unsigned char *text,
                               size_t length, size_t p, bool folded, int *which) {
    const auto &table = packed->table[folded];
    size_t last = length - static_cast<size_t>(packed->min_len);   // reads end at last + M - 1
    for (; p <= last; ++p) {
        unsigned buckets = table[0][text[p]];
        if (M > 1) buckets &= table[1][text[p + 1]];
        if (M > 2) buckets &= table[2][text[p + 2]];
        if (!buckets) continue;
        int i = literal_in_buckets(packed, text, length, p, buckets, folded);
        if (i >= 0) {
            *which = i;
            return text + p;
        }
    }
    return nullptr;
}

template <int M>
const unsigned char *find_portable(const PACKED_SEARCH *packed, const unsigned char *text,
                                   size_t length, bool folded, int *which) {
    return find_from<M>(packed, text, length, 0, folded, which);
}

// The places p + j for the bits j of `places`, in order: the first that holds one of the
// literals of its buckets (bucket bits in buckets[j], with fat buckets the second eight
// in buckets[SECOND + j]; SECOND 0 without), or null.
template <int SECOND>
const unsigned char *first_of_places(const PACKED_SEARCH *packed, const unsigned char *text,
                                     size_t length, size_t p, uint64_t places,
                                     const unsigned char *buckets, bool folded, int *which) {
    while (places) {
        int j = __builtin_ctzll(places);
        places &= places - 1;
        unsigned bits = buckets[j] | (SECOND ? buckets[SECOND + j] << 8 : 0);
        int i = literal_in_buckets(packed, text, length, p + j, bits, folded);
        if (i >= 0) {
            *which = i;
            return text + p + j;
        }
    }
    return nullptr;
}

#ifdef PACKED_X86

template <int M>
__attribute__((target("ssse3"))) const unsigned char *find_ssse3(const PACKED_SEARCH *packed,
                                                                 const unsigned char *text,
                                                                 size_t length, bool folded,
                                                                 int *which) {
    __m128i low[M], high[M];
    for (int k = 0; k < M; ++k) {
        low[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(packed->low[folded][k]));
        high[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(packed->high[folded][k]));
    }
    const __m128i nibble = _mm_set1_epi8(0x0f);
    size_t p = 0;
    for (; p + 16 + M - 1 <= length; p += 16) {
        __m128i buckets = _mm_set1_epi8(-1);
        for (int k = 0; k < M; ++k) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + k));
            __m128i by_low = _mm_shuffle_epi8(low[k], _mm_and_si128(bytes, nibble));
            __m128i by_high =
                _mm_shuffle_epi8(high[k], _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
            buckets = _mm_and_si128(buckets, _mm_and_si128(by_low, by_high));
        }
        uint32_t places =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) ^
            0xffffu;
        if (!places) continue;
        alignas(16) unsigned char bucket_bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(bucket_bytes), buckets);
        const unsigned char *hit =
            first_of_places<0>(packed, text, length, p, places, bucket_bytes, folded, which);
        if (hit) return hit;
    }
    return find_from<M>(packed, text, length, p, folded, which);
}

// 32 places per step with eight buckets, or 16 places with sixteen (FAT: the 16 text
// bytes in both halves, looked up in the first and the second eight buckets' masks).
template <int M, bool FAT>
__attribute__((target("avx2"))) const unsigned char *find_avx2(const PACKED_SEARCH *packed,
                                                               const unsigned char *text,
                                                               size_t length, bool folded,
                                                               int *which) {
    __m256i low[M], high[M];
    for (int k = 0; k < M; ++k) {
        low[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed->low[folded][k]));
        high[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed->high[folded][k]));
    }
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    constexpr size_t step = FAT ? 16 : 32;
    size_t p = 0;
    for (; p + step + M - 1 <= length; p += step) {
        __m256i buckets = _mm256_set1_epi8(-1);
        for (int k = 0; k < M; ++k) {
            __m256i bytes =
                FAT ? _mm256_broadcastsi128_si256(
                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + k)))
                    : _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + p + k));
            __m256i by_low = _mm256_shuffle_epi8(low[k], _mm256_and_si256(bytes, nibble));
            __m256i by_high =
                _mm256_shuffle_epi8(high[k], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
            buckets = _mm256_and_si256(buckets, _mm256_and_si256(by_low, by_high));
        }
        uint32_t places = ~static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
        if (FAT) places = (places | places >> 16) & 0xffffu;
        if (!places) continue;
        alignas(32) unsigned char bucket_bytes[32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(bucket_bytes), buckets);
        constexpr int second = FAT ? 16 : 0;   // where the fat buckets' second eight are
        const unsigned char *hit =
            first_of_places<second>(packed, text, length, p, places, bucket_bytes, folded, which);
        if (hit) return hit;
    }
    return find_from<M>(packed, text, length, p, folded, which);
}

// Every 8-byte word of a register: the masked forms of the broadcasts and shuffles that
// take it compile to the plain instructions, which GCC's own forms of them warn about.
constexpr __mmask8 ALL_WORDS = 0xff;

// A 32-byte mask for the AVX-512 loop: its first 16 bytes in lanes 0 and 1, its second
// 16 in lanes 2 and 3.
__attribute__((target("avx2,avx512f,avx512bw"))) inline __m512i mask_lanes(
    const unsigned char *mask) {
    __m512i both = _mm512_maskz_broadcast_i64x4(
        ALL_WORDS, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mask)));
    return _mm512_maskz_shuffle_i64x2(ALL_WORDS, both, both, 0x50);
}

// 64 places per step with eight buckets, or 32 with sixteen (FAT: the 32 text bytes in
// both halves, the lower looked up in the first eight buckets' masks, the upper in the
// second's).
template <int M, bool FAT>
__attribute__((target("avx2,avx512f,avx512bw"))) const unsigned char *find_avx512(
    const PACKED_SEARCH *packed, const unsigned char *text, size_t length, bool folded,
    int *which) {
    __m512i low[M], high[M];
    for (int k = 0; k < M; ++k) {
        low[k] = mask_lanes(packed->low[folded][k]);
        high[k] = mask_lanes(packed->high[folded][k]);
    }
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    constexpr size_t step = FAT ? 32 : 64;
    size_t p = 0;
    for (; p + step + M - 1 <= length; p += step) {
        __m512i buckets = _mm512_set1_epi8(-1);
        for (int k = 0; k < M; ++k) {
            __m512i bytes =
                FAT ? _mm512_maskz_broadcast_i64x4(
                          ALL_WORDS,
                          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + p + k)))
                    : _mm512_loadu_si512(text + p + k);
            __m512i by_low = _mm512_shuffle_epi8(low[k], _mm512_and_si512(bytes, nibble));
            __m512i by_high =
                _mm512_shuffle_epi8(high[k], _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble));
            buckets = _mm512_ternarylogic_epi64(buckets, by_low, by_high, 0x80);   // a & b & c
        }
        uint64_t places = _mm512_test_epi8_mask(buckets, buckets);
        if (FAT) places = (places | places >> 32) & 0xffffffffu;
        if (!places) continue;
        alignas(64) unsigned char bucket_bytes[64];
        _mm512_store_si512(bucket_bytes, buckets);
        constexpr int second = FAT ? 32 : 0;   // where the fat buckets' second eight are
        const unsigned char *hit =
            first_of_places<second>(packed, text, length, p, places, bucket_bytes, folded, which);
        if (hit) return hit;
    }
    return find_from<M>(packed, text, length, p, folded, which);
}

#endif   // PACKED_X86

// The loop of engine for m masked bytes and fat buckets or not.
PACKED_FIND finder(MULTI_ENGINE engine, int m, bool fat) {
    static constexpr PACKED_FIND portable[] = {find_portable<1>, find_portable<2>, find_portable<3>,
                                               find_portable<4>};
#ifdef PACKED_X86
    static constexpr PACKED_FIND ssse3[] = {find_ssse3<1>, find_ssse3<2>, find_ssse3<3>,
                                            find_ssse3<4>};
    // by fat
    static constexpr PACKED_FIND avx2[2][PACKED_MAX_MASKED] = {
        {find_avx2<1, false>, find_avx2<2, false>, find_avx2<3, false>, find_avx2<4, false>},
        {find_avx2<1, true>, find_avx2<2, true>, find_avx2<3, true>, find_avx2<4, true>}};
    static constexpr PACKED_FIND avx512[2][PACKED_MAX_MASKED] = {
        {find_avx512<1, false>, find_avx512<2, false>, find_avx512<3, false>,
         find_avx512<4, false>},
        {find_avx512<1, true>, find_avx512<2, true>, find_avx512<3, true>, find_avx512<4, true>}};
#endif
    switch (engine) {
#ifdef PACKED_X86
    case MULTI_PACKED_SSSE3: return ssse3[m - 1];
    case MULTI_PACKED_AVX2: return avx2[fat][m - 1];
    case MULTI_PACKED_AVX512: return avx512[fat][m - 1];
#endif
    default: return portable[m - 1];
    }
}

// Deals the literals into the buckets: up to one per bucket alone, more in runs of
// neighbours in the order of their first bytes, so that a bucket's masks stay narrow.
void fill_buckets(PACKED_SEARCH *packed, const FAST_LITERAL *literals, int n) {
    int order[PACKED_MAX_LITERALS], bucket_of[PACKED_MAX_LITERALS];
    for (int i = 0; i < n; ++i) order[i] = i;
    int m = packed->n_masked, n_buckets = packed->n_buckets;
    bool fat = n_buckets > PACKED_BUCKETS;
    auto after = [&](int a, int b) {
        return std::memcmp(literals[a].bytes, literals[b].bytes, static_cast<size_t>(m)) > 0;
    };
    // An insertion sort: stable, and without the heap (the library links no C++ runtime).
    for (int r = 1; r < n; ++r)
        for (int q = r; q > 0 && after(order[q - 1], order[q]); --q)
            std::swap(order[q - 1], order[q]);
    for (int r = 0; r < n; ++r) bucket_of[order[r]] = r * n_buckets / n;
    std::memset(packed->bucket_begin, 0, sizeof packed->bucket_begin);
    for (int i = 0; i < n; ++i) ++packed->bucket_begin[bucket_of[i] + 1];
    for (int b = 0; b < n_buckets; ++b) packed->bucket_begin[b + 1] += packed->bucket_begin[b];
    int next[PACKED_MAX_BUCKETS];
    std::memcpy(next, packed->bucket_begin, sizeof next);
    for (int i = 0; i < n; ++i) packed->members[next[bucket_of[i]]++] = i;
    for (int i = 0; i < n; ++i) {
        int b = bucket_of[i];
        unsigned char bit = static_cast<unsigned char>(1u << (b % PACKED_BUCKETS));
        // the mask halves that hold the bucket: both, or with fat buckets the one of b
        int first_half = fat && b >= PACKED_BUCKETS ? 16 : 0,
            last_half = fat && b < PACKED_BUCKETS ? 0 : 16;
        for (int k = 0; k < m; ++k) {
            unsigned char c = literals[i].bytes[k];
            // by folded: the bytes that match c
            unsigned char cases[2][2] = {{c, c}, {c, static_cast<unsigned char>(ere_upper(c))}};
            for (int folded = 0; folded < 2; ++folded)
                for (unsigned char v : cases[folded]) {
                    for (int half = first_half; half <= last_half; half += 16) {
                        packed->low[folded][k][half + (v & 15)] |= bit;
                        packed->high[folded][k][half + (v >> 4)] |= bit;
                    }
                    packed->table[folded][k][v] |= static_cast<uint16_t>(1u << b);
                }
        }
    }
}

#ifdef PACKED_X86
// What the CPU reports, asked here when an engine is chosen rather than through
// __builtin_cpu_supports, whose runtime asks the CPU at every start of the program (a
// fifth of a one-line run where a hypervisor traps CPUID). AVX2 needs the
// operating system to keep the upper halves of the registers too (XGETBV bits 1 and 2).
bool cpu_has_ssse3() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
}

bool cpu_has_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
}

// AVX-512 F and BW, with the operating system keeping the mask registers and the upper
// halves and upper sixteen of the vector registers too (XGETBV bits 5 to 7).
bool cpu_has_avx512bw() {
    if (!cpu_has_avx2()) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0xe0) != 0xe0) return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX512F) != 0 &&
           (b & bit_AVX512BW) != 0;
}
#endif

}   // namespace

namespace {

bool cpu_runs(MULTI_ENGINE engine) {
    switch (engine) {
    case MULTI_PACKED_PORTABLE: return true;
#ifdef PACKED_X86
    case MULTI_PACKED_SSSE3: return cpu_has_ssse3();
    case MULTI_PACKED_AVX2: return cpu_has_avx2();
    case MULTI_PACKED_AVX512: return cpu_has_avx512bw();
#endif
    default: return false;
    }
}

}   // namespace

// (Not a static initialised by a call: that needs the C++ runtime's guard, which a C
// program linking the library may not bring.)
std::atomic<unsigned char> packed_cpu_answers[MULTI_N_ENGINES];

bool packed_engine_ask_cpu(MULTI_ENGINE engine) {
    bool runs = cpu_runs(engine);
    packed_cpu_answers[engine].store(runs ? 2 : 1, std::memory_order_relaxed);
    return runs;
}

PACKED_SEARCH *packed_build(const FAST_LITERAL *literals, int n, MULTI_ENGINE engine) {
    PACKED_SEARCH *packed = nullptr;
    auto lay_out = [&](FAST_LAYOUT &layout) {
        packed = layout.take<PACKED_SEARCH>(1);
        int *members = layout.take<int>(static_cast<size_t>(n));
        FAST_LITERAL *copies = layout.take<FAST_LITERAL>(static_cast<size_t>(n));
        PACKED_HEAD *heads = layout.take<PACKED_HEAD>(static_cast<size_t>(n));
        if (!packed) return;
        std::memset(static_cast<void *>(packed), 0, sizeof *packed);
        packed->members = members;
        packed->literals = copies;
        packed->heads = heads;
    };
    if (!fast_lay_out_block(lay_out)) return nullptr;
    packed->n_literals = n;
    packed->min_len = FAST_LITERAL_MAX;
    for (int i = 0; i < n; ++i) {
        packed->literals[i] = literals[i];
        packed->heads[i] = head_of(literals[i]);
        packed->min_len = std::min(packed->min_len, literals[i].len);
    }
    packed->n_masked = std::min(packed->min_len, PACKED_MAX_MASKED);
    bool fat = (engine == MULTI_PACKED_AVX2 || engine == MULTI_PACKED_AVX512) &&
               n >= PACKED_FAT_MIN_LITERALS;
    packed->n_buckets = fat ? PACKED_MAX_BUCKETS : PACKED_BUCKETS;
    packed->find = finder(engine, packed->n_masked, fat);
    fill_buckets(packed, literals, n);
    return packed;
}

const unsigned char *packed_find_first(const PACKED_SEARCH *packed, const unsigned char *text,
                                       size_t length, bool folded, int *which) {
    if (length < static_cast<size_t>(packed->min_len)) return nullptr;
    return packed->find(packed, text, length, folded, which);
}

int packed_literal_at(const PACKED_SEARCH *packed, const unsigned char *text, size_t length,
                      bool folded) {
    if (length < static_cast<size_t>(packed->min_len)) return -1;
    unsigned buckets = 0xffffu;
    for (int k = 0; k < packed->n_masked; ++k) buckets &= packed->table[folded][k][text[k]];
    return buckets ? literal_in_buckets(packed, text, length, 0, buckets, folded) : -1;
}
