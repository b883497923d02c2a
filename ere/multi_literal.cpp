// multi_literal.cpp: picks the engine of a multi-literal searcher and hands its calls to
// the engine's file (packed_search.cpp, aho_corasick.cpp).
// Exported to the library: multi_engine_available, multi_build, multi_discard,
// multi_find_first, multi_literal_at (multi_literal.h).
// Invariant: a searcher has exactly one engine while built, none after multi_discard.
// Tested by ere_multi_literal_test.cpp and fuzz_multi_literal.cpp.
#include "multi_literal.h"

bool multi_engine_available(MULTI_ENGINE engine) {
    switch (engine) {
    case MULTI_AUTO:
    case MULTI_AHO_CORASICK: return true;
    case MULTI_AHO_AVX2: return packed_engine_available(MULTI_PACKED_AVX2);
    case MULTI_AHO_AVX512: return packed_engine_available(MULTI_PACKED_AVX512);
    default: return packed_engine_available(engine);
    }
}

namespace {

// The packed search where vectors serve it and the set is small enough for its masks to
// stay narrow, else the automaton (the limits come from ere_bench's multi/ cases).
MULTI_ENGINE auto_engine(int n) {
    if (n <= PACKED_AVX512_AUTO_MAX_LITERALS && packed_engine_available(MULTI_PACKED_AVX512))
        return MULTI_PACKED_AVX512;
    if (n <= PACKED_AVX2_AUTO_MAX_LITERALS && packed_engine_available(MULTI_PACKED_AVX2))
        return MULTI_PACKED_AVX2;
    if (n <= PACKED_AUTO_MAX_LITERALS && packed_engine_available(MULTI_PACKED_SSSE3))
        return MULTI_PACKED_SSSE3;
    if (packed_engine_available(MULTI_PACKED_AVX512)) return MULTI_AHO_AVX512;
    return packed_engine_available(MULTI_PACKED_AVX2) ? MULTI_AHO_AVX2 : MULTI_AHO_CORASICK;
}

}   // namespace

bool multi_build(MULTI_SEARCHER *searcher, const FAST_LITERAL *literals, int n, MULTI_ENGINE engine,
                 int *error) {
    *error = 0;
    searcher->packed = nullptr;
    searcher->aho = nullptr;
    if (engine == MULTI_AUTO) engine = auto_engine(n);
    if (engine >= MULTI_N_ENGINES || !multi_engine_available(engine)) return false;
    if (engine >= MULTI_AHO_CORASICK) {
        bool over_capacity;
        searcher->aho = aho_build(literals, n, engine != MULTI_AHO_CORASICK,
                                  engine == MULTI_AHO_AVX512, &over_capacity);
        if (!searcher->aho && !over_capacity) *error = ERE_ERR_NOMEM;
        return searcher->aho != nullptr;
    }
    if (n > PACKED_MAX_LITERALS) return false;
    searcher->packed = packed_build(literals, n, engine);
    if (!searcher->packed) *error = ERE_ERR_NOMEM;
    return searcher->packed != nullptr;
}

void multi_discard(MULTI_SEARCHER *searcher) {
    ere_free(searcher->packed);
    ere_free(searcher->aho);
    searcher->packed = nullptr;
    searcher->aho = nullptr;
}

const unsigned char *multi_find_first(const MULTI_SEARCHER *searcher, const unsigned char *text,
                                      size_t length, bool folded, int *which) {
    if (searcher->packed) return packed_find_first(searcher->packed, text, length, folded, which);
    return aho_find_first(searcher->aho, text, length, folded, which);
}

int multi_literal_at(const MULTI_SEARCHER *searcher, const unsigned char *text, size_t length,
                     bool folded) {
    if (searcher->packed) return packed_literal_at(searcher->packed, text, length, folded);
    return aho_literal_at(searcher->aho, text, length, folded);
}
