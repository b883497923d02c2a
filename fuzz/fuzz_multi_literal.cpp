// fuzz_multi_literal.cpp: libFuzzer target that runs every engine of the multi-literal
// searcher (multi_literal.h) that takes the set on this machine, and aborts when one
// answers other than a plain model that tries every literal at every place: the
// leftmost place and the smallest index of a literal there.
// Input: byte 0 bit 0 asks for the folded search; then literals, each a length byte
// (taken modulo FAST_LITERAL_MAX + 1; 0 ends the list) and that many bytes; the rest
// is the text, searched in a block of exactly its size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "multi_literal.h"

namespace {

constexpr size_t MAX_TEXT = 4096;   // the model tries every literal at every place

bool occurs_at(const FAST_LITERAL &literal, const uint8_t *text, size_t left, bool folded) {
    if (static_cast<size_t>(literal.len) > left) return false;
    for (int k = 0; k < literal.len; ++k)
        if ((folded ? ere_lower(text[k]) : text[k]) != literal.bytes[k]) return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    bool folded = data[0] & 1;
    size_t at = 1;
    std::vector<FAST_LITERAL> literals;
    while (at < size) {
        int len = data[at++] % (FAST_LITERAL_MAX + 1);
        if (len == 0 || at + static_cast<size_t>(len) > size) break;
        FAST_LITERAL literal;
        literal.len = len;
        std::memcpy(literal.bytes, data + at, static_cast<size_t>(len));
        literals.push_back(literal);
        at += static_cast<size_t>(len);
    }
    if (literals.empty()) return 0;
    std::vector<uint8_t> text(data + at, data + at + std::min(size - at, MAX_TEXT));
    long want = -1;
    int want_which = -1;
    for (size_t p = 0; p < text.size() && want < 0; ++p)
        for (size_t i = 0; i < literals.size(); ++i)
            if (occurs_at(literals[i], text.data() + p, text.size() - p, folded)) {
                want = static_cast<long>(p);
                want_which = static_cast<int>(i);
                break;
            }
    int n = static_cast<int>(literals.size());
    long total_bytes = 0;   // the trie has at most one state more than this
    for (const FAST_LITERAL &literal : literals) total_bytes += literal.len;
    for (int e = MULTI_AUTO; e < MULTI_N_ENGINES; ++e) {
        MULTI_ENGINE engine = static_cast<MULTI_ENGINE>(e);
        MULTI_SEARCHER searcher;
        int error = -1;
        if (!multi_build(&searcher, literals.data(), n, engine, &error)) {
            // Refused only for a set beyond the engine's capacity, or a CPU without it.
            FUZZ_CHECK(error == 0);
            if (engine == MULTI_AUTO || engine == MULTI_AHO_CORASICK)
                FUZZ_CHECK((total_bytes + 1) * (256 + 2) > AHO_MAX_CELLS);
            else if (engine == MULTI_AHO_AVX2 || engine == MULTI_AHO_AVX512)
                FUZZ_CHECK(!multi_engine_available(engine) ||
                           (total_bytes + 1) * (256 + 2) > AHO_MAX_CELLS);
            else
                FUZZ_CHECK(!multi_engine_available(engine) || n > PACKED_MAX_LITERALS);
            continue;
        }
        int which = -1;
        const unsigned char *found =
            multi_find_first(&searcher, text.data(), text.size(), folded, &which);
        long got = found ? static_cast<long>(found - text.data()) : -1;
        FUZZ_CHECK(got == want);
        FUZZ_CHECK(!found || which == want_which);
        multi_discard(&searcher);
    }
    return 0;
}
