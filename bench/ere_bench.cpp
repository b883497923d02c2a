// ere_bench.cpp: Google Benchmark cases for the ere library: compile time per pattern
// family; ere_match_fwd throughput of the walk and of the fast engine over texts of
// several sizes that hold no match (every start must be ruled out: the worst case), and
// ere_match_bwd with ERE_SHORTEST over the same texts; and, for the families whose full
// walk is exponential, ere_match_fwd with a record over texts they match whole, and for the
// families with groups a record over a line that holds one match (the common -S case).
// Run: build/release/bench/ere_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "ere.h"
#include "fast.h"

namespace {

struct FAMILY {
    const char *name;
    const char *pattern;
    bool walk_is_exponential;   // the walk is timed on the smallest text only
    const char *record_match;   // with groups: a match put after the no-match text for the
                                // record cases; null for none
};

// Why each family is hard:
const FAMILY families[] = {
    // a long literal: a prefilter finds it, the automaton never runs on most texts
    {"literal", "TargetTransformInfo", false, nullptr},
    // a literal inside classes: the prefilter takes "_MAX", the DFA checks the rest
    {"literal_in_classes", "[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]", false, nullptr},
    // no literal of use: every byte goes through the DFA; the walk retries each start
    {"classes", "[a-z]+_[a-z]+", false, nullptr},
    // the same with groups: records of the first path, as -S prints them
    {"groups", "([a-z]+)_([a-z]+)", false, " snake_case"},
    // a back-reference: the relaxed filter, then the walk at the starts it allows
    {"back_reference", "(\\w+) \\1", false, " the the"},
    // an alternation of six words: no single required literal
    {"alternation", "Target|Transform|Info|Module|Function|Pass", false, nullptr},
    // word anchors: the DFA states carry the byte before each position
    {"word_anchors", "\\<[a-z]+ing\\>", false, nullptr},
    // the 13th byte from the end decides: 2^13 DFA states, more than the cache holds
    {"dfa_blowup", "(a|b)*a(a|b){12}x", false, nullptr},
    // nested stars over the same byte: the walk tries exponentially many paths
    {"nested_star", "(a*)*b", true, nullptr},
    // overlapping alternatives under a plus, anchored at the end
    {"overlapping_plus", "(a|aa)+$", true, nullptr},
};

std::string no_match_text(const FAMILY &family, int size) {
    std::string text;
    const char *words[] = {"lorem ", "ipsum ", "dolor-sit ", "amet ", "Consectetur ", "aaab "};
    bool pathological = family.walk_is_exponential;
    for (int i = 0; static_cast<int>(text.size()) < size; ++i)
        text += pathological ? "a" : words[i % 6];
    text.resize(size);
    if (pathological) text.back() = 'c';
    return text;
}

// A text the pattern matches as a whole (the families whose walk is exponential), or the
// no-match text ending in the family's match.
std::string matching_text(const FAMILY &family, int size) {
    if (family.record_match) {
        std::string match = family.record_match;
        int before = size > int(match.size()) ? size - int(match.size()) : 0;
        return no_match_text(family, before) + match;
    }
    std::string text(static_cast<size_t>(size), 'a');
    if (std::string(family.pattern) == "(a*)*b") text.back() = 'b';
    return text;
}

void bm_compile(benchmark::State &state, const FAMILY &family) {
    for (auto _ : state) {
        int error = 0;
        ERE *ere = ere_compile(family.pattern, 0, &error);
        benchmark::DoNotOptimize(ere);
        ere_discard(ere);
    }
}

// Times call(ere, text, size) on text, counting its bytes as processed.
template <class CALL>
void time_calls(benchmark::State &state, const FAMILY &family, const std::string &text, CALL call) {
    int size = static_cast<int>(text.size());
    int error = 0;
    ERE *ere = ere_compile(family.pattern, 0, &error);
    for (auto _ : state) benchmark::DoNotOptimize(call(ere, text.c_str(), size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    ere_discard(ere);
}

void bm_match(benchmark::State &state, const FAMILY &family, int engine) {
    ere_testing_force_engine(engine);
    time_calls(state, family, no_match_text(family, static_cast<int>(state.range(0))),
               [](ERE *ere, const char *text, int) {
                   int start = 0, length = 0;
                   return ere_match_fwd(ere, 0, text, 0, &start, &length, nullptr);
               });
    ere_testing_force_engine(ERE_TESTING_ENGINE_ANY);
}

void bm_bwd_shortest(benchmark::State &state, const FAMILY &family) {
    time_calls(state, family, no_match_text(family, static_cast<int>(state.range(0))),
               [](ERE *ere, const char *text, int size) {
                   int start = 0, length = 0;
                   return ere_match_bwd(ere, ERE_SHORTEST, text, size, &start, &length, nullptr);
               });
}

void bm_record(benchmark::State &state, const FAMILY &family) {
    time_calls(state, family, matching_text(family, static_cast<int>(state.range(0))),
               [](ERE *ere, const char *text, int) {
                   int start = 0, length = 0;
                   ERE_SUBS subs;
                   return ere_match_fwd(ere, 0, text, 0, &start, &length, &subs);
               });
}

bool register_all() {
    for (const FAMILY &family : families) {
        std::string name = family.name;
        benchmark::RegisterBenchmark(("compile/" + name).c_str(), bm_compile, family);
        auto *fast = benchmark::RegisterBenchmark(("fast/" + name).c_str(), bm_match, family,
                                                  int(ERE_TESTING_ENGINE_ANY));
        auto *walk = benchmark::RegisterBenchmark(("walk/" + name).c_str(), bm_match, family,
                                                  int(ERE_TESTING_ENGINE_WALK));
        auto *bwd =
            benchmark::RegisterBenchmark(("bwd_shortest/" + name).c_str(), bm_bwd_shortest, family);
        for (int size : {16, 500, 8192}) {
            fast->Arg(size);
            bwd->Arg(size);
        }
        walk->Arg(16);
        if (!family.walk_is_exponential) walk->Arg(500);
        if (family.walk_is_exponential || family.record_match) {
            auto *record =
                benchmark::RegisterBenchmark(("record/" + name).c_str(), bm_record, family);
            for (int size : {16, 500, 8192}) record->Arg(size);
        }
    }
    return true;
}

const bool registered = register_all();

}   // namespace

BENCHMARK_MAIN();
