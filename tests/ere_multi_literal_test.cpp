// ere_multi_literal_test.cpp: the multi-literal searcher (multi_literal.h) against a plain
// model that tries every literal at every place: chosen cases with known answers, every
// literal of a set placed at every offset of a text, random sets and texts, each on
// every engine this machine runs, folded and not; the capacities and failing
// allocations of the build.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ere_internal.h"
#include "multi_literal.h"

namespace {

constexpr long NONE = -1;

struct HIT {
    long offset;   // NONE: no literal found
    int which;
};

std::vector<FAST_LITERAL> literals_of(const std::vector<std::string> &words) {
    std::vector<FAST_LITERAL> literals(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        literals[i].len = static_cast<int>(words[i].size());
        std::memcpy(literals[i].bytes, words[i].data(), words[i].size());
    }
    return literals;
}

// The model: the first place, and at it the first literal, that the text holds.
HIT model(const std::vector<std::string> &words, const std::string &text, bool folded) {
    for (size_t p = 0; p < text.size(); ++p)
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string &word = words[i];
            if (word.size() > text.size() - p) continue;
            size_t k = 0;
            while (k < word.size() &&
                   static_cast<unsigned char>(word[k]) ==
                       (folded ? ere_lower(static_cast<unsigned char>(text[p + k]))
                               : static_cast<unsigned char>(text[p + k])))
                ++k;
            if (k == word.size()) return {static_cast<long>(p), static_cast<int>(i)};
        }
    return {NONE, -1};
}

const MULTI_ENGINE all_engines[] = {MULTI_PACKED_PORTABLE, MULTI_PACKED_SSSE3, MULTI_PACKED_AVX2,
                                    MULTI_PACKED_AVX512,   MULTI_AHO_CORASICK, MULTI_AHO_AVX2,
                                    MULTI_AHO_AVX512,      MULTI_AUTO};

const char *engine_name(MULTI_ENGINE engine) {
    static const char *const names[] = {"auto",
                                        "portable",
                                        "ssse3",
                                        "avx2",
                                        "avx-512",
                                        "aho-corasick",
                                        "aho-corasick avx2",
                                        "aho-corasick avx-512"};
    return names[engine];
}

// The engines that run here and take a set of n literals.
std::vector<MULTI_ENGINE> engines_for(size_t n) {
    std::vector<MULTI_ENGINE> engines;
    for (MULTI_ENGINE engine : all_engines)
        if (multi_engine_available(engine) &&
            (engine >= MULTI_AHO_CORASICK || engine == MULTI_AUTO || n <= PACKED_MAX_LITERALS))
            engines.push_back(engine);
    return engines;
}

// A searcher for the set on every engine that takes it, discarded at the end.
struct SEARCHERS {
    std::vector<std::string> words;
    std::vector<MULTI_ENGINE> engines;
    std::vector<MULTI_SEARCHER> built;
    explicit SEARCHERS(const std::vector<std::string> &set) : words(set) {
        std::vector<FAST_LITERAL> literals = literals_of(words);
        for (MULTI_ENGINE engine : engines_for(words.size())) {
            MULTI_SEARCHER searcher;
            int error = -1;
            if (multi_build(&searcher, literals.data(), static_cast<int>(literals.size()), engine,
                            &error)) {
                engines.push_back(engine);
                built.push_back(searcher);
            }
            EXPECT_EQ(error, 0) << engine_name(engine);
        }
        EXPECT_EQ(engines.size(), engines_for(words.size()).size());
    }
    ~SEARCHERS() {
        for (MULTI_SEARCHER &searcher : built) multi_discard(&searcher);
    }
};

// Searches text (copied to a block of exactly its size, so that the sanitizers see any
// read past it) with every engine and compares with the model.
void expect_model(const SEARCHERS &searchers, const std::string &text, bool folded) {
    HIT want = model(searchers.words, text, folded);
    std::vector<unsigned char> block(text.begin(), text.end());
    for (size_t e = 0; e < searchers.built.size(); ++e) {
        SCOPED_TRACE(engine_name(searchers.engines[e]));
        int which = -1;
        const unsigned char *at =
            multi_find_first(&searchers.built[e], block.data(), block.size(), folded, &which);
        HIT got = {at ? static_cast<long>(at - block.data()) : NONE, at ? which : -1};
        EXPECT_EQ(got.offset, want.offset);
        EXPECT_EQ(got.which, want.which);
    }
}

struct SEARCH_CASE {
    const char *name;
    std::vector<std::string> words;
    std::string text;
    bool folded;
    long offset;
    int which;
};

const SEARCH_CASE search_cases[] = {
    {"empty text", {"abc", "x"}, "", false, NONE, -1},
    {"text shorter than every literal", {"abcd", "xyz"}, "ab", false, NONE, -1},
    {"one literal", {"abc"}, "xxabcab", false, 2, 0},
    {"one byte literals", {"q", "b"}, "xxbq", false, 2, 1},
    {"at the very end", {"xyz", "end"}, "....end", false, 4, 1},
    {"cut by the end", {"endx"}, "....end", false, NONE, -1},
    {"the leftmost start wins over the first end", {"cd", "abcdef"}, "zabcdef", false, 1, 1},
    {"a later literal starts further left", {"bc", "abc"}, "xabc", false, 1, 1},
    {"a prefix of another: the smaller index", {"abcd", "ab"}, "abcd", false, 0, 0},
    {"a prefix of another, only the prefix there", {"abcd", "ab"}, "xabc", false, 1, 1},
    {"overlapping occurrences", {"aab", "ab"}, "aaab", false, 1, 0},
    {"a repeated literal names its first copy", {"zz", "ab", "ab"}, "xab", false, 1, 1},
    {"bytes of 128 and more", {"\xff\x80", "\xc3\xa9"}, "ab\xc3\xa9\xff\x80", false, 2, 1},
    {"a NUL byte in the text", {"ab"}, std::string("\0ab", 3), false, 1, 0},
    {"folded text matches lower case literals", {"hello", "world"}, "say WORLD hello", true, 4, 1},
    {"unfolded text is matched as it is", {"hello", "world"}, "say WORLD hello", false, 10, 0},
    {"folded: a literal with upper case is never found", {"Abc"}, "abc ABC Abc", true, NONE, -1},
    {"unfolded: the literal with upper case", {"Abc"}, "abc ABC Abc", false, 8, 0},
    {"only A to Z fold", {"\xe9t\xe9"}, "\xc9T\xc9 \xe9T\xe9", true, 4, 0},
    {"folding keeps the neighbours of the letters", {"[", "@"}, "{`ZA[", true, 4, 0},
};

TEST(EreMultiLiteral, KnownAnswers) {
    for (const SEARCH_CASE &row : search_cases) {
        SCOPED_TRACE(row.name);
        HIT want = model(row.words, row.text, row.folded);
        ASSERT_EQ(want.offset, row.offset);   // the model agrees with the table
        ASSERT_EQ(want.which, row.which);
        SEARCHERS searchers(row.words);
        expect_model(searchers, row.text, row.folded);
        // The same far into a longer text, where the vector loops run.
        std::string filler(100, '.');
        expect_model(searchers, filler + row.text + filler, row.folded);
    }
}

// n words of 1 to 7 letters drawn from a few, so that they share prefixes and overlap.
std::vector<std::string> random_words(std::mt19937 &random, int n, const std::string &alphabet) {
    std::vector<std::string> words;
    for (int i = 0; i < n; ++i) {
        int len = 1 + static_cast<int>(random() % 7);
        std::string word;
        for (int k = 0; k < len; ++k) word += alphabet[random() % alphabet.size()];
        words.push_back(word);
    }
    return words;
}

// A text of at least length bytes of the alphabet's letters with words planted among
// them: each pick is one of the words with a chance of one in `spread`.
std::string planted_text(std::mt19937 &random, const std::vector<std::string> &words,
                         const std::string &alphabet, size_t length, size_t spread) {
    std::string text;
    while (text.size() < length) {
        size_t pick = random() % (words.size() * spread);
        if (pick < words.size()) {
            text += words[pick];
        } else {
            char c = alphabet[random() % alphabet.size()];
            text += c;
        }
    }
    return text;
}

TEST(EreMultiLiteral, EveryLiteralAtEveryOffset) {
    std::mt19937 random(20261224);
    for (int n : {1, 2, 8, 9, 20, 64, 65, 300}) {
        SCOPED_TRACE(n);
        std::vector<std::string> words = random_words(random, n, "abcdefgh\xe0");
        SEARCHERS searchers(words);
        for (size_t i = 0; i<words.size(); i += words.size()> 20 ? 7 : 1)
            for (size_t offset = 0; offset < 70; offset += offset < 36 ? 1 : 11) {
                SCOPED_TRACE(testing::Message() << "literal " << i << " at " << offset);
                std::string text = std::string(offset, '.') + words[i] + std::string(3, '.');
                ASSERT_EQ(model(words, text, false).offset, static_cast<long>(offset));
                expect_model(searchers, text, false);
                text.resize(offset + words[i].size());   // the literal ends the text
                expect_model(searchers, text, false);
            }
    }
}

// Every offset through the first steps of the widest vector loops (64 places a step, 32
// with fat buckets), with the text ending at the literal, just after it or far after it,
// and in upper case for the folded search.
TEST(EreMultiLiteral, LiteralsAcrossTheVectorSteps) {
    std::mt19937 random(20261225);
    for (int n : {2, 9, PACKED_FAT_MIN_LITERALS, 40}) {
        SCOPED_TRACE(n);
        std::vector<std::string> words = random_words(random, n, "abcdefgh");
        SEARCHERS searchers(words);
        for (size_t i = 0; i < words.size(); i += words.size() / 3 + 1)
            for (size_t offset = 0; offset <= 150; ++offset)
                for (size_t tail : {0, 3, 80}) {
                    SCOPED_TRACE(testing::Message()
                                 << "literal " << i << " at " << offset << " tail " << tail);
                    std::string text = std::string(offset, '.') + words[i] + std::string(tail, '.');
                    ASSERT_EQ(model(words, text, false).offset, static_cast<long>(offset));
                    expect_model(searchers, text, false);
                    for (char &c : text)
                        c = static_cast<char>(ere_upper(static_cast<unsigned char>(c)));
                    expect_model(searchers, text, true);
                }
    }
}

// Large sets whose literals all have four bytes or more, so that the automaton's filter
// hashes whole four-byte heads: texts of the set's own letters with some of its literals
// planted, in either case.
TEST(EreMultiLiteral, LargeSetsOfLongLiteralsAgreeWithTheModel) {
    std::mt19937 random(251224);
    const std::string alphabet = "abcAB";
    for (int round = 0; round < 300; ++round) {
        int n = 50 + static_cast<int>(random() % 100);
        std::vector<std::string> words;
        for (int i = 0; i < n; ++i) {
            std::string word = "x";
            int len = 4 + static_cast<int>(random() % 6);
            while (static_cast<int>(word.size()) < len) word += alphabet[random() % 3];
            words.push_back(word);
        }
        SEARCHERS searchers(words);
        size_t length = 20 + random() % 300;
        std::string text = planted_text(random, words, alphabet, length, 4);
        for (bool folded : {false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (folded ? " folded" : ""));
            expect_model(searchers, text, folded);
            std::string upper = text;
            for (char &c : upper) c = static_cast<char>(ere_upper(static_cast<unsigned char>(c)));
            expect_model(searchers, upper, folded);
        }
    }
}

// multi_literal_at at every place of random texts against the model: the smallest index
// of a literal that lies there whole; sets of short literals and of literals of four
// bytes or more, small and large, folded and not.
TEST(EreMultiLiteral, LiteralAtEveryPlaceIsTheModels) {
    std::mt19937 random(2025);
    const std::string alphabet = "abAB\xff";
    for (int round = 0; round < 200; ++round) {
        int n = 1 + static_cast<int>(random() % (round % 2 == 0 ? 100 : 10));
        std::vector<std::string> words = random_words(random, n, alphabet);
        if (round % 4 < 2)
            for (std::string &word : words) word = "aab" + word;   // four bytes or more
        SEARCHERS searchers(words);
        size_t length = random() % 100;
        std::string text = planted_text(random, words, alphabet, length, 3);
        std::vector<unsigned char> block(text.begin(), text.end());
        for (bool folded : {false, true})
            for (size_t p = 0; p < text.size(); ++p) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << " place " << p << (folded ? " folded" : ""));
                HIT want = model(words, text.substr(p), folded);
                int want_which = want.offset == 0 ? want.which : -1;
                for (size_t e = 0; e < searchers.built.size(); ++e) {
                    SCOPED_TRACE(engine_name(searchers.engines[e]));
                    EXPECT_EQ(multi_literal_at(&searchers.built[e], block.data() + p,
                                               block.size() - p, folded),
                              want_which);
                }
            }
    }
}

TEST(EreMultiLiteral, RandomSetsAndTextsAgreeWithTheModel) {
    std::mt19937 random(1224);
    const std::string alphabet = "abAB\x80\xff\n";
    for (int round = 0; round < 2000; ++round) {
        int n = 1 + static_cast<int>(random() % (round % 4 == 0 ? 120 : 12));
        SEARCHERS searchers(random_words(random, n, alphabet));
        std::string text;
        size_t length = random() % 160;
        for (size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        for (bool folded : {false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (folded ? " folded" : ""));
            expect_model(searchers, text, folded);
        }
    }
}

TEST(EreMultiLiteral, AutoPicksByTheSize) {
    for (int n : {2, PACKED_AUTO_MAX_LITERALS, PACKED_AUTO_MAX_LITERALS + 1,
                  PACKED_AVX2_AUTO_MAX_LITERALS, PACKED_AVX2_AUTO_MAX_LITERALS + 1,
                  PACKED_AVX512_AUTO_MAX_LITERALS, PACKED_AVX512_AUTO_MAX_LITERALS + 1, 300}) {
        SCOPED_TRACE(n);
        std::vector<FAST_LITERAL> literals(static_cast<size_t>(n), FAST_LITERAL{{'a', 'b'}, 2});
        MULTI_SEARCHER searcher;
        int error = -1;
        ASSERT_TRUE(multi_build(&searcher, literals.data(), n, MULTI_AUTO, &error));
        bool packed =
            (multi_engine_available(MULTI_PACKED_AVX512) && n <= PACKED_AVX512_AUTO_MAX_LITERALS) ||
            (multi_engine_available(MULTI_PACKED_AVX2) && n <= PACKED_AVX2_AUTO_MAX_LITERALS) ||
            (multi_engine_available(MULTI_PACKED_SSSE3) && n <= PACKED_AUTO_MAX_LITERALS);
        EXPECT_EQ(searcher.packed != nullptr, packed);
        EXPECT_EQ(searcher.aho != nullptr, searcher.packed == nullptr);
        if (searcher.aho) {
            EXPECT_EQ(searcher.aho->vector_filter, multi_engine_available(MULTI_AHO_AVX2));
            EXPECT_EQ(searcher.aho->wide_filter, multi_engine_available(MULTI_AHO_AVX512));
        }
        multi_discard(&searcher);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The library asks the CPU itself; the compiler's runtime must agree with it.
TEST(EreMultiLiteral, VectorEnginesAreThoseTheCpuHas) {
    __builtin_cpu_init();
    EXPECT_EQ(multi_engine_available(MULTI_PACKED_SSSE3), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(multi_engine_available(MULTI_PACKED_AVX2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(multi_engine_available(MULTI_PACKED_AVX512), __builtin_cpu_supports("avx2") &&
                                                               __builtin_cpu_supports("avx512f") &&
                                                               __builtin_cpu_supports("avx512bw"));
    EXPECT_EQ(multi_engine_available(MULTI_AHO_AVX512),
              multi_engine_available(MULTI_PACKED_AVX512));
    EXPECT_EQ(multi_engine_available(MULTI_AHO_AVX2), __builtin_cpu_supports("avx2") != 0);
}
#endif

TEST(EreMultiLiteral, SetsBeyondCapacityAreRefusedWithoutError) {
    std::vector<FAST_LITERAL> many(PACKED_MAX_LITERALS + 1, FAST_LITERAL{{'a'}, 1});
    MULTI_SEARCHER searcher;
    int error = -1;
    EXPECT_FALSE(multi_build(&searcher, many.data(), static_cast<int>(many.size()),
                             MULTI_PACKED_PORTABLE, &error));
    EXPECT_EQ(error, 0);
    // 4096 literals of 64 distinct bytes with all 256 byte values: far more cells than
    // AHO_MAX_CELLS, while the same count of one-byte literals fits.
    std::vector<FAST_LITERAL> long_ones(4096);
    for (size_t i = 0; i < long_ones.size(); ++i) {
        long_ones[i].len = FAST_LITERAL_MAX;
        for (int k = 0; k < FAST_LITERAL_MAX; ++k)
            long_ones[i].bytes[k] = static_cast<unsigned char>(i * 7 + k * 13 + (i >> 8));
    }
    error = -1;
    EXPECT_FALSE(multi_build(&searcher, long_ones.data(), static_cast<int>(long_ones.size()),
                             MULTI_AHO_CORASICK, &error));
    EXPECT_EQ(error, 0);
    for (FAST_LITERAL &literal : long_ones) literal.len = 1;
    ASSERT_TRUE(multi_build(&searcher, long_ones.data(), static_cast<int>(long_ones.size()),
                            MULTI_AHO_CORASICK, &error));
    multi_discard(&searcher);
}

// Puts the allocation counter back to "never fail" however the test ends.
struct ALLOCATION_GUARD {
    ~ALLOCATION_GUARD() { ere_testing_fail_allocation(-1); }
};

TEST(EreMultiLiteral, EveryAllocationOfTheBuildCanFail) {
    ALLOCATION_GUARD guard;
    std::vector<FAST_LITERAL> literals = literals_of({"alpha", "beta", "gamma"});
    for (MULTI_ENGINE engine : {MULTI_PACKED_PORTABLE, MULTI_AHO_CORASICK}) {
        SCOPED_TRACE(engine_name(engine));
        ere_testing_fail_allocation(-1);
        MULTI_SEARCHER searcher;
        int error = -1;
        ASSERT_TRUE(multi_build(&searcher, literals.data(), 3, engine, &error));
        long total = ere_testing_allocation_count();
        multi_discard(&searcher);
        for (long k = 0; k < total; ++k) {
            ere_testing_fail_allocation(k);
            EXPECT_FALSE(multi_build(&searcher, literals.data(), 3, engine, &error));
            EXPECT_EQ(error, ERE_ERR_NOMEM);
        }
    }
}

}   // namespace
