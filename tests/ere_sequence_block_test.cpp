// ere_sequence_block_test.cpp: the block search of patterns that are sequences of byte
// tests with a key (sequence_block_first_match, ere_internal.h) against the walk, piece
// by piece, asked again after each piece it answers as the line loop asks it: each
// answer must be the walk's first matching piece from there (or, unsure, no later).
// Chosen blocks: NUL bytes before and after matches, lines longer than the piece size
// with matches across a cut and just inside it, a match in the incomplete last piece,
// sets that hold the newline, folded text, keys at the first, a middle and the last test,
// keys of several bytes, keys whose test repeats, near misses, a search that gives up;
// and random blocks over small alphabets with a fixed seed. Then the line loop through
// ere_block_first_match, where the key's lines come thick, finds the walk's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_internal.h"
#include "ere_operations.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"

namespace {

// Where the piece that starts at `piece` ends: after its newline or at its cut.
size_t piece_end(const std::vector<char> &block, size_t piece, size_t piece_size) {
    auto limit = block.begin() + static_cast<long>(std::min(block.size(), piece + piece_size));
    auto newline = std::find(block.begin() + static_cast<long>(piece), limit, '\n');
    return newline == limit ? static_cast<size_t>(limit - block.begin())
                            : static_cast<size_t>(newline - block.begin()) + 1;
}

struct TALLY {
    int answers = 0;    // answers compared with the walk
    int matches = 0;    // of them ERE_BLOCK_MATCH
    int unsure = 0;     // ERE_BLOCK_MAYBE
    int failures = 0;   // that disagreed
};

// The answers of the key search from each piece start it stops at (the bytes from there
// on in a buffer of their own, so that a read past them is caught under ASan) against
// the walk's first matching piece from there.
void compare_pieces(ERE *ere, const std::string &text, size_t piece_size, bool folded,
                    TALLY &tally) {
    for (size_t at = 0; at < text.size();) {
        std::vector<char> rest(text.begin() + static_cast<long>(at), text.end());
        size_t want =
            walk_first_piece(ere, std::string(rest.begin(), rest.end()), piece_size, folded);
        const char *piece = nullptr;
        int answer =
            sequence_block_first_match(ere, rest.data(), rest.size(), piece_size, folded, &piece);
        size_t got = answer == ERE_BLOCK_MATCH || answer == ERE_BLOCK_MAYBE
                         ? static_cast<size_t>(piece - rest.data())
                         : std::string::npos;
        bool agrees =
            answer == ERE_BLOCK_MAYBE ? got <= want : answer != ERE_BLOCK_DECLINED && got == want;
        ++tally.answers;
        tally.matches += answer == ERE_BLOCK_MATCH;
        tally.unsure += answer == ERE_BLOCK_MAYBE;
        if (!agrees && ++tally.failures <= 10)
            ADD_FAILURE() << "block " << shown(text) << " from " << at << ", pieces of "
                          << piece_size << (folded ? ", folded" : "") << ": answer " << answer
                          << " at " << got << ", the walk's piece " << want;
        if (!agrees || got == std::string::npos) break;
        at += piece_end(rest, got, piece_size);
    }
}

struct BLOCK_CASE {
    const char *name;
    const char *pattern;
    int cflags;   // ERE_NOCASE: the lines are matched folded
    std::string block;
};

std::string repeated(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// A line of `length` bytes of filler (and its newline) with `word` at `at`.
std::string line_with(size_t length, char filler, size_t at, const std::string &word) {
    std::string line(length, filler);
    line.replace(at, word.size(), word);
    return line + "\n";
}

std::vector<BLOCK_CASE> block_cases() {
    using namespace std::string_literals;
    std::vector<BLOCK_CASE> cases = {
        {"near misses, then matches", "([a-z]+)_([a-z]+)", 0,
         "foo_ _bar FOO_BAR foo__ _\n__\nx_1 Ab_Cd\nfoo_bar\n_ a_b_\nab_Cd_e\n"},
        {"without groups", "[a-z]+_[a-z]+", 0, repeated("A_b c_D __ x_\n", 20) + "a__b x_y\n"},
        {"a NUL byte ends the line before the match", "[a-z]+_[a-z]+", 0,
         "ab\0 x_y\n"s + "cd_\0ef\n"s + "a\0b_c x_yz\n"s + "last_one\0\n"s +
             repeated("none\n", 120) + "ab\0 x_y\n"s + repeated("none\n", 120)},
        {"the key at the first test", "_[a-z]+", 0, "a_ _9 __ A_B\n_ \nx _y\n_\n"},
        {"the key at the last test", "[a-z]+_", 0, "_a _ A_ 9_\n__x\nab_\n"},
        {"a key test that repeats", "(_*)(a+)_(b?)", 0, "aa_ ab a\n_a_b\n___aaa\n"},
        {"a key test with bounds", "(b{1,3})([0-9])", 0, "bb1 b b2\nbbbb3\nxb\n"},
        {"a key of four bytes", "[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]", 0,
         "X_MAX A_MAXB AB_MAX\nSIZE_MAX_MAX \n_MAX \nINT_MAX;\n"},
        {"dotted numbers", "[0-9]+\\.[0-9]+\\.[0-9]+", 0,
         "v1.2 and 3. or .4\n1..2.3 1.2.\n" + repeated("a.b\n", 10) + "1.22.333\n"},
        {"sets that hold the newline", "[^ ]+=[^ ]+", 0, "a\n=b\nc=\n=d\n x =\ne=f\n"},
        {"a set with the newline before the key", "x[^y]*_", 0, "x\n_\nxy_\nx\n\nab x__\n"},
        {"a key between two sets, in a long block", "[a-z]+_[0-9]+", 0,
         repeated("ab_x 1_2 _3 c_ 4_d\n", 8) + "foo_42\n" + repeated("ab_x\n", 20) + "b_5\n" +
             repeated("yz_ q\n", 20)},
        {"folded: a key that is no letter", "[a-z]+_[0-9]+", ERE_NOCASE,
         repeated("AB_X C_ _9 D_E\n", 10) + "FOO_42\n"},
        {"folded: a key that is a letter", "x[0-9]+", ERE_NOCASE, "X x yx\nX7\nax1\n"},
        {"folded: a key of letters in the middle", "[0-9]+ab[0-9]", ERE_NOCASE,
         "1AB 1aB\nab2 12Ab3\n"},
        {"a match in the last piece, which is not complete", "[a-z]+_[a-z]+", 0,
         "no match\nfoo_bar"},
        {"nothing after the last newline", "[a-z]+_[a-z]+", 0, "a_b\n"},
    };
    // Lines longer than the piece size: the match across a cut belongs to no piece.
    for (size_t at : {0, 496, 497, 498, 499, 500, 996, 998, 1195})
        cases.push_back({"a match near a cut", "([a-z]+)_([a-z]+)", 0,
                         line_with(1200, '.', at, "ab_cd") + "tail x_y\n"});
    for (size_t at : {0, 497, 498, 499, 500})
        cases.push_back({"a key of four bytes near a cut", "[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]", 0,
                         line_with(1100, '-', at, "A_MAX;") + "B_MAX.\n"});
    cases.push_back({"a long run before the key, across cuts", "[a-z]+_[a-z]+", 0,
                     std::string(1300, 'a') + "_b\n" + std::string(499, 'c') + "_d\n"});
    // Each key's starts run to the line's end: the search gives up, unsure of a piece.
    cases.push_back({"a search that gives up", "a[a_]*_c", 0,
                     repeated("a_", 1500) + "\n" + repeated("a_b\n", 20) + "a_c\n"});
    cases.push_back({"a NUL byte in a long line", "[a-z]+_[a-z]+", 0,
                     line_with(900, 'k', 10, std::string(1, '\0')).replace(600, 3, "m_n")});
    return cases;
}

TEST(EreSequenceBlock, ChosenBlocksGiveTheWalksPieces) {
    TALLY tally;
    for (const BLOCK_CASE &row : block_cases()) {
        SCOPED_TRACE(std::string(row.name) + " (" + row.pattern + ")");
        ERE_PTR ere = compile_pattern(row.pattern, row.cflags);
        ASSERT_NE(ere, nullptr);
        bool folded = (row.cflags & ERE_NOCASE) != 0;
        ASSERT_TRUE(ere->class_sequence.sequence);
        ASSERT_GE(ere->class_sequence.block_key[folded].test, 0) << "no key";
        for (size_t piece_size : {500, 37, 4})
            compare_pieces(ere.get(), row.block, piece_size, folded, tally);
    }
    EXPECT_EQ(tally.failures, 0);
    EXPECT_GT(tally.matches, 40);
    EXPECT_GT(tally.unsure, 0);
}

// Random blocks over a pattern's bytes and the bytes next to them, with newlines, NUL
// bytes and upper case letters, in pieces of a few bytes (so that lines are cut) or more.
TEST(EreSequenceBlock, RandomBlocksGiveTheWalksPieces) {
    static const char *const patterns[] = {
        "([a-z]+)_([a-z]+)", "[a-z]+_[a-z]+", "a*_b+",
        "(_*)(a+)_(b?)",     "_[ab]*",        "[ab_]+_a",
        "(a{1,2})(a+)_b",    "x[^y]*_",       "ab?_?b[^a]",
        "[0-9]+\\.[0-9]+",   "b_a",           "a{2,3}_{2}",
        "[^_]+_a_b",         "(a|b)?",
    };
    std::mt19937 rng(20261225);
    static const char alphabet[] = "aab__bxyAB_1.\n\n\0";
    TALLY tally;
    int keyed = 0;
    for (const char *pattern : patterns)
        for (int cflags : {0, ERE_NOCASE}) {
            ERE_PTR ere = compile_pattern(pattern, cflags);
            ASSERT_NE(ere, nullptr) << pattern;
            bool folded = cflags != 0;
            const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
            if (!shape.sequence || shape.block_key[folded].test < 0) continue;
            ++keyed;
            for (int k = 0; k < 40; ++k) {
                size_t length = rng() % 120;
                std::string block;
                for (size_t i = 0; i < length; ++i) {
                    size_t pick = rng() % (sizeof alphabet - 1);
                    block += alphabet[pick];
                }
                size_t piece_size = rng() % 3 == 0 ? 500 : 2 + rng() % 9;
                SCOPED_TRACE(pattern);
                compare_pieces(ere.get(), block, piece_size, folded, tally);
            }
        }
    EXPECT_EQ(tally.failures, 0);
    EXPECT_GE(keyed, 20);
    EXPECT_GT(tally.matches, 200);
}

// The line loop over a block where nearly every line holds the key and few match, through
// ere_block_first_match, and, when it declines, the required literal's search and a match
// call on the line: the lines it finds are the walk's, and after a round of the string
// search the key search has answered.
TEST(EreSequenceBlock, TheLineLoopTakesTheKeySearchWhereKeysComeThick) {
    for (int cflags : {0, ERE_NOCASE}) {
        ERE_PTR ere = compile_pattern("([a-z]+)_([0-9]+)", cflags);
        ASSERT_NE(ere, nullptr);
        bool folded = cflags != 0;
        std::string text;
        for (int i = 0; i < 6000; ++i)
            text += i % 17 == 0 ? "see ab_12\n" : i % 5 == 0 ? "AB_1 X_y\n" : "a_ _1 x_y\n";
        std::vector<char> block(text.begin(), text.end());
        std::vector<size_t> found, walk;
        int by_key = 0;
        for (size_t at = 0; at < block.size();) {
            const char *piece = nullptr;
            int answer = ere_block_first_match(ere.get(), block.data() + at, block.size() - at, 500,
                                               folded, &piece);
            if (answer == ERE_BLOCK_NONE) break;
            if (answer == ERE_BLOCK_DECLINED) {
                piece =
                    ere_block_candidate(ere.get(), block.data() + at, block.size() - at, folded);
                if (piece == nullptr) break;
            }
            size_t start = static_cast<size_t>(piece - block.data());
            while (answer == ERE_BLOCK_DECLINED && start > at && block[start - 1] != '\n') --start;
            size_t end = piece_end(block, start, 500);
            std::string line(block.data() + start, block.data() + end - 1);
            if (folded) std::transform(line.begin(), line.end(), line.begin(), ::tolower);
            bool matches = answer == ERE_BLOCK_MATCH;
            by_key += matches;
            if (!matches)
                matches = ere_line_matches(ere.get(), 0, line.c_str(), 0, int(line.size())) != 0;
            if (matches) found.push_back(start);
            at = end;
        }
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            std::string line = text.substr(at, text.find('\n', at) - at);
            if (folded) std::transform(line.begin(), line.end(), line.begin(), ::tolower);
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            int start = 0, length = 0;
            if (ere_match_fwd(ere.get(), 0, line.c_str(), 0, &start, &length, nullptr))
                walk.push_back(at);
        }
        EXPECT_EQ(found, walk);
        EXPECT_GT(by_key, 200) << "the key search did not answer";
    }
}

}   // namespace
