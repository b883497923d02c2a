// multi_literal_bench.cpp: Google Benchmark cases for the multi-literal searcher
// (multi_literal.h): every occurrence of a set of 2 to 300 words found one after the
// other in about 100 MB of C headers, with each engine that runs here, with and without
// folding, beside the search of one literal after another with memmem (each literal's
// next occurrence kept until the search passes it). The words are identifiers taken
// from the text itself, so they do occur, some often; the rare/ cases search for the
// same words reversed.
// Run: build/release/bench/ere_bench --benchmark_filter=multi
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "multi_literal.h"

namespace {

constexpr size_t TEXT_BYTES = 100u << 20;

// The headers under /usr/include, concatenated and repeated up to TEXT_BYTES.
const std::string &header_text() {
    static const std::string text = [] {
        std::string all;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator("/usr/include", error);
             it != std::filesystem::recursive_directory_iterator() && all.size() < TEXT_BYTES;
             it.increment(error)) {
            if (error || !it->is_regular_file(error) || it->path().extension() != ".h") continue;
            std::ifstream in(it->path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (all.empty()) all = "no headers here\n";
        std::string text;
        while (text.size() < TEXT_BYTES) text += all;
        text.resize(TEXT_BYTES);
        return text;
    }();
    return text;
}

// n distinct identifiers of 5 to 12 bytes from the text, taken at even steps through it.
std::vector<FAST_LITERAL> words_of_text(int n) {
    const std::string &text = header_text();
    std::set<std::string> seen;
    std::vector<FAST_LITERAL> words;
    size_t step = text.size() / (static_cast<size_t>(n) * 4 + 1);
    for (size_t at = 0; at < text.size() && static_cast<int>(words.size()) < n; at += step) {
        size_t p = at;
        while (p < text.size() && !std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
        size_t end = p;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        std::string word = text.substr(p, end - p);
        if (word.size() < 5 || word.size() > 12 || !seen.insert(word).second) continue;
        FAST_LITERAL literal;
        literal.len = static_cast<int>(word.size());
        std::memcpy(literal.bytes, word.data(), word.size());
        words.push_back(literal);
    }
    return words;
}

// The words reversed: the same bytes, hardly ever found in the text, so that the
// search runs on instead of stopping at every occurrence.
std::vector<FAST_LITERAL> reversed(std::vector<FAST_LITERAL> words) {
    for (FAST_LITERAL &word : words) std::reverse(word.bytes, word.bytes + word.len);
    return words;
}

// Lower case copies, for the folded search.
std::vector<FAST_LITERAL> folded(std::vector<FAST_LITERAL> words) {
    for (FAST_LITERAL &word : words)
        for (int k = 0; k < word.len; ++k)
            word.bytes[k] = static_cast<unsigned char>(ere_lower(word.bytes[k]));
    return words;
}

// Times find(text, length) over the whole text, one occurrence after the other.
template <class FIND>
void time_occurrences(benchmark::State &state, FIND find) {
    const std::string &text = header_text();
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    long found = 0;
    for (auto _ : state) {
        found = 0;
        size_t p = 0;
        while (const unsigned char *at = find(bytes + p, text.size() - p)) {
            ++found;
            p = static_cast<size_t>(at - bytes) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void bm_searcher(benchmark::State &state, MULTI_ENGINE engine, bool fold, bool rare) {
    std::vector<FAST_LITERAL> words = words_of_text(static_cast<int>(state.range(0)));
    if (rare) words = reversed(words);
    if (fold) words = folded(words);
    MULTI_SEARCHER searcher;
    int error = 0;
    if (!multi_build(&searcher, words.data(), static_cast<int>(words.size()), engine, &error)) {
        state.SkipWithError("the engine does not take this set here");
        return;
    }
    time_occurrences(state, [&](const unsigned char *text, size_t length) {
        int which;
        return multi_find_first(&searcher, text, length, fold, &which);
    });
    multi_discard(&searcher);
}

// Each literal's next occurrence by memmem, kept until the search passes it, so that
// every literal scans the text once; the first of them is the answer.
void bm_memmem_each(benchmark::State &state, bool rare) {
    std::vector<FAST_LITERAL> words = words_of_text(static_cast<int>(state.range(0)));
    if (rare) words = reversed(words);
    std::vector<const unsigned char *> next(words.size());
    std::vector<bool> known(words.size());
    // Within a pass each search starts after the one before; one that does not begins a
    // new pass.
    const unsigned char *from = nullptr;
    time_occurrences(state, [&](const unsigned char *text, size_t length) {
        if (!from || text <= from) std::fill(known.begin(), known.end(), false);
        from = text;
        const unsigned char *first = nullptr;
        for (size_t i = 0; i < words.size(); ++i) {
            if (!known[i] || (next[i] && next[i] < text)) {
                next[i] = static_cast<const unsigned char *>(
                    memmem(text, length, words[i].bytes, static_cast<size_t>(words[i].len)));
                known[i] = true;
            }
            if (next[i] && (!first || next[i] < first)) first = next[i];
        }
        return first;
    });
}

bool register_all() {
    struct ENGINE_NAME {
        MULTI_ENGINE engine;
        const char *name;
    };
    static const ENGINE_NAME engines[] = {{MULTI_AUTO, "auto"},
                                          {MULTI_PACKED_PORTABLE, "portable"},
                                          {MULTI_PACKED_SSSE3, "ssse3"},
                                          {MULTI_PACKED_AVX2, "avx2"},
                                          {MULTI_PACKED_AVX512, "avx512"},
                                          {MULTI_AHO_CORASICK, "aho_corasick"},
                                          {MULTI_AHO_AVX2, "aho_corasick_avx2"},
                                          {MULTI_AHO_AVX512, "aho_corasick_avx512"}};
    const int sizes[] = {2, 8, 16, 20, 32, 48, 64, 80, 300};
    for (bool rare : {false, true}) {
        std::string words = rare ? "rare/" : "";
        for (const ENGINE_NAME &e : engines)
            for (bool fold : {false, true}) {
                if (!multi_engine_available(e.engine)) continue;
                std::string name = "multi/" + words + e.name + (fold ? "/folded" : "");
                auto *bench =
                    benchmark::RegisterBenchmark(name.c_str(), bm_searcher, e.engine, fold, rare);
                for (int n : sizes)
                    if (n <= PACKED_MAX_LITERALS || e.engine == MULTI_AUTO ||
                        e.engine >= MULTI_AHO_CORASICK)
                        bench->Arg(n);
                bench->Unit(benchmark::kMillisecond);
            }
        auto *each = benchmark::RegisterBenchmark(("multi/" + words + "memmem_each").c_str(),
                                                  bm_memmem_each, rare);
        for (int n : sizes) each->Arg(n);
        each->Unit(benchmark::kMillisecond);
    }
    return true;
}

const bool registered = register_all();

}   // namespace
