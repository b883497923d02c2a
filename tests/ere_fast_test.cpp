// ere_fast_test.cpp: the fast engine on chosen cases: the patterns it declines, its
// required literal, a pattern whose DFA outgrows the cache, the backward scans (NUL
// bytes, start offsets, caches flushed mid-scan), and the block scan's skips
// (long lines cut into pieces, NUL bytes, newlines and folded letters inside skips, the
// cache flushed while states skip, states that rest and wake). (Known answers of the
// match operations, on the fast engines and on the walk alone, are ere_match_test's.)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_internal.h"
#include "ere_operations.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"
#include "fast.h"

namespace {

TEST(EreFast, BackReferencesAreLeftToTheWalk) {
    int error = 0;
    ERE *ere = ere_compile("(a)((b)\\1)", 0, &error);
    ASSERT_NE(ere, nullptr);
    EXPECT_EQ(ere->fast, nullptr);
    EXPECT_EQ(ere_match(ere, 0, "abb", 0, nullptr), 3);
    ere_discard(ere);
}

struct LITERAL_CASE {
    const char *pattern;
    int flags;
    const char *literal;   // the required literals joined by "|", "" for none
};

const LITERAL_CASE literal_cases[] = {
    {"abc*", 0, "ab"},
    {"x(abc)+y", 0, "abc"},
    {"(foo|bar)bazz", 0, "bazz"},
    {"a|b", 0, "a|b"},
    {"a|b*", 0, ""},
    {"x(foo|bar)y", 0, "foo|bar"},
    {"(Target|Transform|Info)z", 0, "Target|Transform|Info"},
    {"((ab|cd)e|fgh)", 0, "ab|cd|fgh"},
    {"TargetTransformInfo", ERE_NOCASE, "targettransforminfo"},
    {"[A-Z]+_MAX[^a-z]", 0, "_MAX"},
    {"\\<end\\>;", 0, "end;"},
    {"a?bc", 0, "bc"},
    {"(ab){2,3}", 0, "ab"},
    {"(ab){0,3}", 0, ""},
    // More than sixteen: one set, searched at once.
    {"ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH", 0,
     "ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH"},
    // Against a single literal a set counts by its shortest member, less a little for its
    // size: "x" wins over eighteen names with two-byte ones among them, four names of
    // four bytes or more win over "xy".
    {"x(alpha|beta|gamma|delta|epsilon|zeta|eta|theta|iota|kappa|lambda|mu|nu|xi|omicron|pi|"
     "rho|sigma)",
     0, "x"},
    {"xy(alpha|beta|gamma|delta)", 0, "alpha|beta|gamma|delta"},
};

TEST(EreFast, RequiredLiteral) {
    for (const LITERAL_CASE &row : literal_cases) {
        SCOPED_TRACE(row.pattern);
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.flags, &error);
        ASSERT_NE(ere, nullptr);
        ASSERT_NE(ere->fast, nullptr);
        std::string literals;
        for (int i = 0; i < ere->fast->n_literals; ++i) {
            if (i > 0) literals += "|";
            literals.append(reinterpret_cast<const char *>(ere->fast->literals[i].bytes),
                            ere->fast->literals[i].len);
        }
        EXPECT_EQ(literals, row.literal);
        ere_discard(ere);
    }
}

// 66 required literals (more than the packed search takes) of 24 bytes over more than 200
// byte values need more cells than the searcher's automaton holds: they are cut to 12
// bytes (still required prefixes), and the search still finds each word, as the walk
// does.
TEST(EreFast, LiteralsTooLargeForTheAutomatonAreCut) {
    std::string alphabet = "!\"#%&',-/:;<=>@_`";
    for (int c = 0; c < 256; ++c)
        if ((c >= 128 || std::isalnum(c)) && c != 0) alphabet += static_cast<char>(c);
    std::mt19937 rng(66);
    std::vector<std::string> words(66);
    std::string pattern;
    for (std::string &word : words) {
        for (int k = 0; k < 24; ++k) word += alphabet[rng() % alphabet.size()];
        pattern += (pattern.empty() ? "(" : "|") + word;
    }
    pattern += ")";
    int error = 0;
    ERE *ere = ere_compile(pattern.c_str(), 0, &error);
    ASSERT_NE(ere, nullptr) << error;
    ASSERT_NE(ere->fast, nullptr);
    EXPECT_EQ(ere->fast->n_literals, 66);
    for (int i = 0; i < ere->fast->n_literals; ++i) EXPECT_EQ(ere->fast->literals[i].len, 12);
    for (const std::string &text :
         {"zz" + words[7] + "zz", "zz" + words[65].substr(0, 20), "zz" + words[0]}) {
        int fast_start = -1, fast_length = -1, walk_start = -1, walk_length = -1;
        int fast = ere_match_fwd(ere, 0, text.c_str(), 0, &fast_start, &fast_length, nullptr);
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            EXPECT_EQ(ere_match_fwd(ere, 0, text.c_str(), 0, &walk_start, &walk_length, nullptr),
                      fast);
        }
        EXPECT_EQ(fast_start, walk_start);
        EXPECT_EQ(fast_length, walk_length);
    }
    ere_discard(ere);
}

struct WHOLE_CASE {
    const char *pattern;
    int flags;
    bool whole;   // every occurrence of a required literal is a match
};

const WHOLE_CASE whole_cases[] = {
    {"a|b", 0, true},
    {"(foo|bar)", 0, true},
    {"((ab|cd)|(ef))", 0, true},
    {"(a()b|cd)|cd", 0, true},
    {"Foo|BAR", ERE_NOCASE, true},
    {"ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH", 0, true},
    {"x(foo|bar)y", 0, false},
    {"((ab|cd)e|fgh)", 0, false},
    {"(foo|bar)z", 0, false},
    {"^(foo|bar)", 0, false},
    {"foo|bar$", 0, false},
    {"\\<foo|bar", 0, false},
    {"foo|ba+r", 0, false},
    {"foo|b[a]r", 0, false},
    // An alternative longer than a literal holds: its literal is a prefix of it.
    {"x|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, false},
};

// Whether a line matches, asked with and without the place of its first literal, is the
// walk's answer, for patterns whose literals are their whole matches and for patterns
// that only require them.
TEST(EreFast, LiteralsThatAreTheWholeMatchesAnswerWhetherALineMatches) {
    std::mt19937 random(2512);
    // single bytes, and pieces of the patterns so that their literals occur often
    const std::vector<std::string> pieces = {
        "a",   "b",   "c",  "d",  "e",   "f",  "o",
        "x",   "y",   "z",  "r",  "F",   "O",  "foo",
        "bar", "BAR", "ab", "cd", "fgh", "GH", std::string(40, 'a')};
    for (const WHOLE_CASE &row : whole_cases) {
        SCOPED_TRACE(row.pattern);
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.flags, &error);
        ASSERT_NE(ere, nullptr);
        ASSERT_NE(ere->fast, nullptr);
        EXPECT_EQ(ere->fast->literals_whole, row.whole);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            size_t length = random() % 60;
            while (text.size() < length) text += pieces[random() % pieces.size()];
            if (row.flags & ERE_NOCASE)
                for (char &c : text)
                    c = static_cast<char>(ere_lower(static_cast<unsigned char>(c)));
            SCOPED_TRACE(text);
            const int n = static_cast<int>(text.size());
            int literal = fast_literal_first(
                ere->fast, reinterpret_cast<const unsigned char *>(text.c_str()), n);
            if (literal == FAST_SCAN_NONE) literal = -1;
            int walk = 0;
            {
                ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
                walk = ere_line_matches(ere, 0, text.c_str(), 0, n);
            }
            EXPECT_EQ(ere_line_matches(ere, 0, text.c_str(), 0, n), walk);
            EXPECT_EQ(ere_line_matches_at_literal(ere, 0, text.c_str(), n, literal), walk);
        }
        ere_discard(ere);
    }
}

// Former bugs: looking for a later literal of a set only before the place of an earlier
// one read past the text when that place was close to its end (found by fuzz_diff).
TEST(EreFast, LiteralSearchStaysInTheText) {
    int error = 0;
    ERE *ere = ere_compile("(ab|stuvwxyz)", 0, &error);
    ASSERT_NE(ere, nullptr);
    const char source[] = "zzab";
    char *text = new char[sizeof source];   // exactly the text, so a read past it is caught
    std::memcpy(text, source, sizeof source);
    int start = -1, length = -1;
    EXPECT_EQ(ere_match_fwd(ere, 0, text, 0, &start, &length, nullptr), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 2);
    delete[] text;
    ere_discard(ere);
}

// '(a|b)*a(a|b){12}' needs a DFA state for each of the 2^13 last-13-byte windows, more
// than the cache holds: the scans flush the cache and go on as set simulations.
TEST(EreFast, DfaLargerThanTheCache) {
    int error = 0;
    ERE *ere = ere_compile("(a|b)*a(a|b){12}$", 0, &error);
    ASSERT_NE(ere, nullptr);
    std::string text;
    unsigned x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        text += (x >> 16) & 1 ? 'a' : 'b';
    }
    for (int start : {0, 1, 17, 2000}) {
        SCOPED_TRACE(start);
        int fast_start = -1, fast_length = -1, walk_start = -1, walk_length = -1;
        int fast_found =
            ere_match_fwd(ere, 0, text.c_str(), start, &fast_start, &fast_length, nullptr);
        int walk_found;
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            walk_found =
                ere_match_fwd(ere, 0, text.c_str(), start, &walk_start, &walk_length, nullptr);
        }
        EXPECT_EQ(fast_found, walk_found);
        EXPECT_EQ(fast_start, walk_start);
        EXPECT_EQ(fast_length, walk_length);
    }
    ere_discard(ere);
}

std::string repeated(const std::string &text, int times) {
    std::string out;
    while (times-- > 0) out += text;
    return out;
}

// ---- The backward scans -----------------------------------------------------------------

struct BACKWARD_CASE {
    const char *pattern;
    std::string text;
};

// Texts whose starts the backward scans find: matches packed and spread, at the text's
// ends, across a NUL byte (which ends the text of ere_match_fwd and ere_match_bwd, and
// is a byte of it for ere_line_matches_all), an anchored scan that dies early, and a text
// longer than one window of marked starts.
std::vector<BACKWARD_CASE> backward_cases() {
    std::string words = repeated("snake_case words and more_of_them, x_y_z;", 20);
    return {
        {"([a-z]+)_([a-z]+)", words},
        {"([a-z]+)_([a-z]+)", std::string("ab_cd\0ef_gh ij_kl", 17)},
        {"(a|b)*a(a|b){3}", repeated("abbaabab", 40) + "bbbb"},
        {"\\<[a-z]+[0-9]\\>", repeated("word9 no9x a1 zz ", 30) + "end7"},
        {"^[a-z]+_|_[a-z]+$", "lead_middle_tail"},
        {"abcd|c", repeated("xx abcd ", 3)},   // the leftmost match ends after the first end
        {"x[^y]*y", repeated("x..", 1500) + "y" + repeated(".", 300) + "xy"},
    };
}

// Every backward scan (the leftmost start of ere_match_fwd, the earliest start of the
// longest ere_match_bwd, the starts of ere_line_matches_all) against the walk, from several
// offsets, with the default cache and with caches so small that the scans flush them and
// then go on as set simulations.
TEST(EreFast, BackwardScansFindTheWalksStarts) {
    for (const BACKWARD_CASE &row : backward_cases())
        for (int cache_states : {0, 2, 5}) {
            SCOPED_TRACE(std::string(row.pattern) + ", cache " + std::to_string(cache_states));
            DFA_CACHE_SWITCH cache(cache_states);
            ERE_PTR ere = compile_pattern(row.pattern);
            ASSERT_NE(ere, nullptr);
            ASSERT_NE(ere->fast, nullptr);
            const char *text = row.text.c_str();
            int n = static_cast<int>(std::strlen(text));
            for (int arg : {0, 1, n / 2, n}) {
                SCOPED_TRACE(arg);
                for (ERE_OPERATION_NAME op : {OP_FWD, OP_BWD}) {
                    OPERATION_ANSWER fast = run_operation(ere.get(), op, 0, text, arg, false);
                    ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
                    OPERATION_ANSWER walk = run_operation(ere.get(), op, 0, text, arg, false);
                    EXPECT_EQ(fast, walk) << operation_name(op) << ": " << shown(fast)
                                          << ", the walk " << shown(walk);
                }
            }
            std::vector<ERE_SPAN> all = line_matches_all(ere.get(), 0, row.text, 10000);
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            std::vector<ERE_SPAN> walk = line_matches_all(ere.get(), 0, row.text, 10000);
            EXPECT_EQ(all, walk) << shown(all) << ", the walk " << shown(walk);
        }
}

// ---- The block scan's skips -------------------------------------------------------------

// Where the piece that starts at `piece` ends: after its newline or at its cut.
size_t piece_end(const std::string &block, size_t piece, size_t piece_size) {
    size_t newline = block.find('\n', piece);
    return std::min(newline == std::string::npos ? block.size() : newline + 1, piece + piece_size);
}

// The block scan's answer for the pieces of block (ere_block_first_match's). A pattern
// with required literals is scanned directly: the library asks the block scan for it
// only while the literals come thick.
int block_scan_answer(ERE *ere, const std::string &block, size_t piece_size, bool folded,
                      const char **piece) {
    if (ere->fast->n_literals == 0)
        return ere_block_first_match(ere, block.data(), block.size(), piece_size, folded, piece);
    bool certain = false;
    long at = fast_scan_block(
        ere->fast, ere->cache, reinterpret_cast<const unsigned char *>(block.data()),
        static_cast<long>(block.size()), static_cast<long>(piece_size), folded, &certain);
    if (at == FAST_SCAN_NONE) return ERE_BLOCK_NONE;
    *piece = block.data() + at;
    return certain ? ERE_BLOCK_MATCH : ERE_BLOCK_MAYBE;
}

// The complete pieces of block whose lines match, found as the line search finds them
// with the block scan (again after each piece it answers; one it is not sure of is
// matched alone, here by the walk), or by the walk alone.
std::vector<size_t> matching_pieces(ERE *ere, const std::string &block, size_t piece_size,
                                    bool folded, bool by_block_scan) {
    std::vector<size_t> pieces;
    for (size_t at = 0; at < block.size();) {
        std::string rest = block.substr(at);
        size_t found = walk_first_piece(ere, rest, piece_size, folded);
        bool matches = found != std::string::npos;
        if (by_block_scan) {
            const char *piece = nullptr;
            int answer = block_scan_answer(ere, rest, piece_size, folded, &piece);
            EXPECT_NE(answer, ERE_BLOCK_DECLINED);
            if (answer == ERE_BLOCK_NONE || answer == ERE_BLOCK_DECLINED) break;
            found = static_cast<size_t>(piece - rest.data());
            matches = answer == ERE_BLOCK_MATCH ||
                      walk_first_piece(ere, rest.substr(found), piece_size, folded) == 0;
        } else if (!matches) {
            break;
        }
        if (matches) pieces.push_back(at + found);
        at += piece_end(rest, found, piece_size);
    }
    return pieces;
}

struct SKIP_CASE {
    const char *name;
    const char *pattern;
    int cflags;   // ERE_NOCASE: the lines are matched folded
    std::string block;
};

// A line of `length` bytes of filler (and its newline) with `byte` at `at`.
std::string line_with(size_t length, char filler, size_t at, char byte) {
    std::string line(length, filler);
    line[at] = byte;
    return line + "\n";
}

std::vector<SKIP_CASE> skip_cases() {
    std::vector<SKIP_CASE> cases;
    for (size_t at : {0, 1, 499, 500, 501, 999, 1000, 1199})
        cases.push_back({"a digit in a line of 1200 bytes", "[0-9]", 0,
                         line_with(1200, 'x', at, '7') + "no digit\nx2\n"});
    cases.push_back({"a NUL byte ends the text of its piece", "[0-9]", 0,
                     std::string("abc\0"
                                 "5 after the NUL\n",
                                 20) +
                         "no digit\n" + line_with(900, 'y', 10, '\0').replace(600, 1, "4") +
                         "x9\n"});
    cases.push_back({"newlines inside a skip", "[0-9]", 0,
                     repeated("no digits on this line\n", 50) + "one 1\n" + repeated("none\n", 60) +
                         "2\n" + repeated("\n", 30) + "tail 3\n"});
    cases.push_back({"whole lines after failing ones", "^[a-z]+$", 0,
                     repeated("Not a (lower case) line!\n", 40) + "lowercase\n" +
                         line_with(700, 'z', 0, 'A') + repeated("x y\n", 30) + "last\n"});
    cases.push_back({"camel case", "[A-Z][a-z]+[A-Z][a-z]+", 0,
                     repeated("plain words, One Two, and A few more\n", 30) + "a HelloWorld\n" +
                         line_with(800, 'q', 510, 'C') + "BigBang\n"});
    cases.push_back({"five digits among shorter runs", "[0-9][0-9][0-9][0-9][0-9]", 0,
                     repeated("1234 12 123 zz 1234\n", 25) + "at 12345\n" +
                         line_with(1100, '.', 600, '9').replace(601, 4, "8765")});
    cases.push_back({"folded: an upper case letter skips as its lower case", "[xq][0-9]",
                     ERE_NOCASE,
                     repeated("lower x, upper X, no digit after\n", 30) + "UPPER X7 here\n" +
                         repeated("Q q\n", 20) + "q5\n"});
    cases.push_back({"folded: word tests", "\\<[a-z]\\w+[0-9]\\>", ERE_NOCASE,
                     repeated("Nothing ends so! 1234 THING_9x ringo\n", 20) + "A Word9 here\n"});
    return cases;
}

// Each block is searched with the default cache (where some state must skip) and with
// one of 3 states, which the scans flush while states skip; pieces of 500 bytes and of
// 37, which cut lines in the middle of skips. with_literals: the patterns have required
// literals (and each block a match), or none.
void expect_block_scan_gives_walks_pieces(const std::vector<SKIP_CASE> &cases, bool with_literals) {
    for (const SKIP_CASE &row : cases)
        for (int cache_states : {0, 3})
            for (size_t piece_size : {500, 37}) {
                SCOPED_TRACE(std::string(row.name) + " (" + row.pattern + "), cache " +
                             std::to_string(cache_states) + ", pieces of " +
                             std::to_string(piece_size));
                DFA_CACHE_SWITCH cache(cache_states);
                ERE_PTR ere = compile_pattern(row.pattern, row.cflags);
                ASSERT_NE(ere, nullptr);
                if (with_literals) {
                    ASSERT_GT(ere->fast->n_literals, 0);
                } else {
                    ASSERT_EQ(ere->fast->n_literals, 0);
                }
                bool folded = row.cflags & ERE_NOCASE;
                std::vector<size_t> expected =
                    matching_pieces(ere.get(), row.block, piece_size, folded, false);
                if (with_literals) {
                    EXPECT_FALSE(expected.empty());
                }
                EXPECT_EQ(matching_pieces(ere.get(), row.block, piece_size, folded, true),
                          expected);
                if (cache_states == 0) {
                    EXPECT_GT(ere->cache->dfa.n_accels, 0) << "nothing skipped";
                }
            }
}

TEST(EreFast, BlockScanSkipsGiveTheWalksPieces) {
    expect_block_scan_gives_walks_pieces(skip_cases(), false);
}

// The block scan of patterns with required literals, whose states are not those of the
// line scans (which jump from a state with nothing in flight to the next literal): the
// state with nothing in flight skips to the bytes that may start a match.
std::vector<SKIP_CASE> literal_skip_cases() {
    std::vector<SKIP_CASE> cases;
    for (size_t at : {0, 499, 500, 1199})
        cases.push_back(
            {"dotted numbers, one in a line of 1200 bytes", "[0-9]+\\.[0-9]+\\.[0-9]+", 0,
             repeated("v1.2 and 3. or .4 of 5.6\n", 40) +
                 line_with(1200, 'x', at, '7').replace(at, 1, "1.2.3") + "no dots\n9.8.7\n"});
    cases.push_back({"a NUL byte ends the text of its piece", "[a-z]+_[0-9]+", 0,
                     std::string("ab_\0"
                                 "1 after the NUL\n",
                                 16) +
                         repeated("x_y _1 b_\n", 30) + "tail a_1\n"});
    cases.push_back(
        {"folded: the literal among upper case", "[a-z]+_[0-9]+", ERE_NOCASE,
         repeated("AB_X C_ _9 D_E\n", 40) + "FOO_42\n" + repeated("q_q\n", 20) + "z_0\n"});
    cases.push_back(
        {"at the line start", "^ab_[0-9]", 0,
         repeated("ab_x ab_1\n", 30) + "ab_7 here\n" + line_with(600, '_', 0, 'a') + "ab_0\n"});
    return cases;
}

TEST(EreFast, BlockScanOfPatternsWithLiteralsGivesTheWalksPieces) {
    expect_block_scan_gives_walks_pieces(literal_skip_cases(), true);
}

// Skips of a byte or two make a state rest; after 16 KiB more its skips are back.
TEST(EreFast, BlockScanStatesRestAfterShortSkipsAndWakeLater) {
    ERE_PTR ere = compile_pattern("[0-9][0-9][0-9][0-9][0-9]");
    ASSERT_NE(ere, nullptr);
    const FAST_DFA &dfa = ere->cache->dfa;
    auto resting = [&] {
        for (int k = 0; k < dfa.n_accels; ++k)
            if (dfa.accels[k].resting) return true;
        return false;
    };
    std::string dense = repeated("1ab2cd3ef4gh56ij\n", 100);
    std::string sparse = repeated("no digits in these words at all\n", 5000);
    std::string late = repeated("still none\n", 50) + "then 12345\n" + repeated("none\n", 9);
    for (const std::string *block : {&dense, &sparse, &late}) {
        EXPECT_EQ(matching_pieces(ere.get(), *block, 500, false, true),
                  matching_pieces(ere.get(), *block, 500, false, false));
        if (block == &dense) {
            EXPECT_TRUE(resting());
        }
    }
    EXPECT_FALSE(resting());
    int skips = 0;
    for (int k = 0; k < dfa.n_accels; ++k) skips += dfa.accels[k].skips;
    EXPECT_GT(skips, 0);
}

// The test switches' guards put the switch back when an assertion ends the test early.
void fail_with_switches_set() {
    ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
    DFA_CACHE_SWITCH smallest(1);
    ALLOCATION_SWITCH allocations;
    allocations.fail(0);
    ASSERT_EQ(ere_testing_engine(), ERE_TESTING_ENGINE_ANY) << "set while the guard lives";
}

TEST(EreFast, SwitchesComeBackWhenAnAssertionFails) {
    EXPECT_FATAL_FAILURE(fail_with_switches_set(), "set while the guard lives");
    EXPECT_EQ(ere_testing_engine(), ERE_TESTING_ENGINE_ANY);
    // Injection is off (a compile succeeds) and the cache has its default size again.
    ERE_PTR ere = compile_pattern("(a|b)*a(a|b){12}$");
    ASSERT_NE(ere, nullptr);
    EXPECT_GT(ere->fast->dfa_states, 1);
}

}   // namespace
