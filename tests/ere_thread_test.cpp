// ere_thread_test.cpp: one compiled pattern matched from many threads at once, each with
// its own handle from ere_share (and the original in a thread of its own), must give
// every answer a single thread gives; compiling and discarding different patterns in
// many threads at once must work. Run under the tsan preset, this is also the proof
// that matching writes nothing that two handles share.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"

namespace {

constexpr int THREADS = 8;

// Patterns for each engine: the lazy DFA with and without required literals, the
// nearest-end scan (shortest ere_match_bwd), the aimed walk (records), the full walk
// (back-references), zero-width tests.
const char *const patterns[] = {
    "ab+c",   "(a|ab)(c|bcd)(d*)", "\\<[a-c]+\\>", "x*",      "(a)(b)?\\1",
    "^a.*b$", "(ab|a)(b?)",        "[^ ]+ b",      "\\Bb\\B", "(a*)*b",
};

// Texts over a small alphabet, some long enough to fill a small DFA cache.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    unsigned seed = 12345;
    const char alphabet[] = "abcd x";
    for (int i = 0; i < 60; i++) {
        std::string text;
        int length = i < 40 ? i % 13 : 200 + i;
        for (int k = 0; k < length; k++) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % 6];
        }
        out.push_back(text);
    }
    return out;
}

// Every answer of every match call on one handle, as one string per text.
std::vector<std::string> answers(ERE *ere, const std::vector<std::string> &all) {
    std::vector<std::string> out;
    for (const std::string &text : all) {
        const char *t = text.c_str();
        int length = int(text.size());
        std::string got;
        for (int flags = 0; flags < 4; flags++)
            for (bool with_record : {false, true}) {
                ERE_SUBS subs{};
                ERE_SUBS *record = with_record ? &subs : nullptr;
                int start = -1, match_length = -1;
                got += std::to_string(ere_match(ere, flags, t, 0, record)) + " ";
                got +=
                    std::to_string(ere_match_fwd(ere, flags, t, 0, &start, &match_length, record));
                got += "@" + std::to_string(start) + "+" + std::to_string(match_length) + " ";
                start = match_length = -1;
                got += std::to_string(
                    ere_match_bwd(ere, flags, t, length, &start, &match_length, record));
                got += "@" + std::to_string(start) + "+" + std::to_string(match_length) + " ";
                if (with_record) got += "[" + record_text(t, subs) + "] ";
            }
        got += std::to_string(ere_line_matches(ere, 0, t, 0, length));
        const char *candidate = ere_block_candidate(ere, t, text.size(), 0);
        got += candidate ? std::to_string(candidate - t) : "none";
        out.push_back(got);
    }
    return out;
}

// Each pattern's one-thread answers, then THREADS shares and the original matching the
// same texts at once, each from a different text onwards.
void check_shared_matching() {
    const std::vector<std::string> all = texts();
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        ERE_PTR ere = compile_pattern(pattern);
        ASSERT_NE(ere, nullptr);
        const std::vector<std::string> want = answers(ere.get(), all);
        std::vector<ERE_PTR> shares;
        for (int i = 0; i < THREADS; i++) {
            int error = -1;
            // Shares of shares share the same program.
            const ERE *from = i % 2 ? shares.back().get() : ere.get();
            shares.emplace_back(ere_share(from, &error), ere_discard);
            ASSERT_NE(shares.back(), nullptr);
            EXPECT_EQ(error, 0);
        }
        std::vector<std::vector<std::string>> got(THREADS + 1);
        std::vector<std::thread> threads;
        for (int i = 0; i <= THREADS; i++) {
            ERE *handle = i < THREADS ? shares[i].get() : ere.get();
            threads.emplace_back([&, i, handle] {
                std::vector<std::string> rotated(all.begin() + i, all.end());
                rotated.insert(rotated.end(), all.begin(), all.begin() + i);
                for (int pass = 0; pass < 3; pass++) got[i] = answers(handle, rotated);
            });
        }
        for (std::thread &thread : threads) thread.join();
        for (int i = 0; i <= THREADS; i++)
            for (size_t k = 0; k < all.size(); k++)
                EXPECT_EQ(got[i][k], want[(k + i) % all.size()])
                    << "thread " << i << " text '" << all[(k + i) % all.size()] << "'";
    }
}

TEST(EreThreads, SharesMatchOnePatternAtOnce) { check_shared_matching(); }

// At the smallest cache every scan flushes its cache and simulates sets: each share
// must do so in its own cache.
TEST(EreThreads, SharesMatchOnePatternAtOnceWithTheSmallestCache) {
    DFA_CACHE_SWITCH smallest(1);
    check_shared_matching();
}

// Compiles, shares, matches and discards of different patterns in many threads, each
// answer the one a single thread gets.
TEST(EreThreads, CompileAndDiscardInManyThreads) {
    const char *const text = "xaAbbcdd ab";
    constexpr int N = int(std::size(patterns));
    int want[N][2];
    for (int p = 0; p < N; p++)
        for (int nocase = 0; nocase < 2; nocase++) {
            ERE_PTR ere = compile_pattern(patterns[p], nocase ? ERE_NOCASE : 0);
            ASSERT_NE(ere, nullptr);
            int start = -1, length = -1;
            want[p][nocase] = ere_match_fwd(ere.get(), 0, text, 1, &start, &length, nullptr)
                                  ? start * 100 + length
                                  : -1;
        }
    std::vector<std::thread> threads;
    std::vector<int> failures(THREADS, 0);
    for (int i = 0; i < THREADS; i++)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; round++) {
                int p = (i + round) % N, nocase = round % 2;
                int error = -1;
                ERE *ere = ere_compile(patterns[p], nocase ? ERE_NOCASE : 0, &error);
                ERE *share = ere ? ere_share(ere, &error) : nullptr;
                int start = -1, length = -1;
                int got = share && ere_match_fwd(share, 0, text, 1, &start, &length, nullptr)
                              ? start * 100 + length
                              : -1;
                if (!share || got != want[p][nocase]) failures[i]++;
                ere_discard(share);
                ere_discard(ere);
            }
        });
    for (std::thread &thread : threads) thread.join();
    for (int i = 0; i < THREADS; i++) EXPECT_EQ(failures[i], 0) << "thread " << i;
}

}   // namespace
