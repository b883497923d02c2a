// ere_engine_agreement_test.cpp: the engines that answer patterns of one shape each give
// the walk's answers on every call. Random patterns of each shape, and of shapes just
// outside it (an alternation, a repetition or a second group nearby, which the shape's
// detector must refuse): one string ('ab(c)', found by a string search), one group of a
// repeated byte test with back-references to it ('(\w+) \1'), sequences of byte tests
// with groups ('([a-z]+)_([a-z]+)', whose records are found from the counts), patterns
// with back-references of other kinds (behind the relaxed filter), and patterns without a
// required literal (the block scan and its skips). Each is compared with the walk alone on
// random texts over a small alphabet (upper case letters, bytes of 0x80 and above, NUL
// bytes in blocks, lines at and over 500 bytes) for ere_match, ere_match_fwd and
// ere_match_bwd at every start or length, with and without a record, under every match
// flag; for ere_line_matches and ere_line_matches_at_literal; for ere_line_matches_all,
// with room for every match and for half of them; and for the block calls of ere_block.h.
// A fixed seed: every run tries the same cases. Environment: ERE_AGREEMENT_SEED (default
// 0) is added to each test's seed, ERE_AGREEMENT_SCALE (default 1) multiplies its number
// of patterns, for longer runs by hand. A mismatch prints pattern, text and both answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_internal.h"
#include "ere_operations.h"
#include "fast.h"

namespace {

unsigned long env_number(const char *name, unsigned long fallback) {
    const char *value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

const int scale = int(env_number("ERE_AGREEMENT_SCALE", 1));

std::mt19937 seeded(unsigned seed) {
    return std::mt19937(seed + static_cast<unsigned>(env_number("ERE_AGREEMENT_SEED", 0)));
}

struct RANDOM {
    std::mt19937 rng;
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    template <size_t N>
    const char *one_of(const char *const (&table)[N]) {
        return table[pick(int(N))];
    }
};

// The bytes of the texts: letters of both cases, a space, an underscore, a digit, a byte
// of 0x80 and above; long runs of one of them now and then.
std::string random_text(RANDOM &r, int max_len) {
    static const char bytes[] = {'a', 'a', 'b', 'b', 'A', 'B', ' ', '_', '1', '\xe9', 'x'};
    std::string text;
    int len = r.pick(max_len + 1);
    while (int(text.size()) < len) {
        char c = bytes[r.pick(sizeof bytes)];
        int run = r.pick(6) == 0 ? 1 + r.pick(6) : 1;
        text.append(size_t(std::min(run, len - int(text.size()))), c);
    }
    return text;
}

std::string folded(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct TALLY {
    long compared = 0, mismatches = 0;
    void fail(const std::string &what) {
        if (++mismatches <= 20) ADD_FAILURE() << what;
    }
};

constexpr int all_flags[] = {0, ERE_SHORTEST, ERE_STOP_AT_FINISH,
                             ERE_SHORTEST | ERE_STOP_AT_FINISH};

// Every operation at every start (or length), with and without a record, under every
// flag; ere_line_matches at every start; ere_line_matches_all.
void compare_calls(ERE *ere, const std::string &pattern, int cflags, const std::string &text,
                   TALLY &tally) {
    std::string where = "pattern " + shown(pattern) + " (compile flags " + std::to_string(cflags) +
                        "), text " + shown(text);
    for (int flags : all_flags) {
        for (ERE_OPERATION_NAME op : all_operations)
            for (int arg = 0; arg <= int(text.size()); ++arg)
                for (bool with_record : {false, true}) {
                    OPERATION_ANSWER walk;
                    {
                        ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
                        walk = run_operation(ere, op, flags, text.c_str(), arg, with_record);
                    }
                    OPERATION_ANSWER engines =
                        run_operation(ere, op, flags, text.c_str(), arg, with_record);
                    ++tally.compared;
                    if (!(walk == engines))
                        tally.fail(where + ", " + operation_name(op) + " at " +
                                   std::to_string(arg) + " flags " + std::to_string(flags) +
                                   ": walk " + shown(walk) + ", engines " + shown(engines));
                    if (op != OP_FWD || with_record) continue;
                    int any = ere_line_matches(ere, flags, text.c_str(), arg, int(text.size()));
                    ++tally.compared;
                    if (any != walk.found)
                        tally.fail(where + ", ere_line_matches at " + std::to_string(arg) +
                                   " flags " + std::to_string(flags) + ": " + std::to_string(any) +
                                   ", walk " + shown(walk));
                }
        std::vector<ERE_SPAN> expected;
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            expected = successive_matches(ere, flags, text, int(text.size()) + 1);
        }
        int half = int(expected.size()) / 2;
        std::vector<ERE_SPAN> first_half(expected.begin(), expected.begin() + half);
        std::vector<ERE_SPAN> all = line_matches_all(ere, flags, text, int(text.size()) + 1);
        std::vector<ERE_SPAN> some = line_matches_all(ere, flags, text, half);
        tally.compared += 2;
        if (!(all == expected) || !(some == first_half))
            tally.fail(where + ", ere_line_matches_all flags " + std::to_string(flags) + ": " +
                       shown(all) + " and with room for " + std::to_string(half) + " " +
                       shown(some) + ", walk " + shown(expected));
    }
}

// For texts too long to try every start: ere_match_fwd at a few starts, with and without
// a record, longest and shortest, and the first match that ere_line_matches finds.
void compare_long(ERE *ere, const std::string &pattern, const std::string &text, TALLY &tally) {
    int n = int(text.size());
    for (int start : {0, 1, n / 2, n - 12, n - 1})
        for (int flags : {0, ERE_SHORTEST})
            for (bool with_record : {false, true}) {
                if (start < 0 || start > n) continue;
                OPERATION_ANSWER walk;
                {
                    ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
                    walk = run_operation(ere, OP_FWD, flags, text.c_str(), start, with_record);
                }
                OPERATION_ANSWER engines =
                    run_operation(ere, OP_FWD, flags, text.c_str(), start, with_record);
                int any = ere_line_matches(ere, flags, text.c_str(), start, n);
                tally.compared += 2;
                if (!(walk == engines) || any != walk.found)
                    tally.fail("pattern " + shown(pattern) + ", text of " + std::to_string(n) +
                               " bytes " + shown(text) + ", ere_match_fwd at " +
                               std::to_string(start) + " flags " + std::to_string(flags) +
                               ": walk " + shown(walk) + ", engines " + shown(engines) +
                               ", ere_line_matches " + std::to_string(any));
            }
}

// The block calls on a block of lines of text: ere_block_candidate lies at or before the
// first line that the walk finds to match, ere_line_matches_at_literal at the candidate
// agrees with the walk on that line, and ere_block_first_match stops at the walk's first
// matching piece (or, having given up, at one no later).
void compare_block(ERE *ere, const std::string &pattern, int cflags, const std::string &block,
                   size_t piece_size, TALLY &tally) {
    bool fold = (cflags & ERE_NOCASE) != 0;
    std::string where = "pattern " + shown(pattern) + " (compile flags " + std::to_string(cflags) +
                        "), block " + shown(block) + ", pieces of " + std::to_string(piece_size);
    size_t first = walk_first_piece(ere, block, piece_size, fold);
    const char *candidate = ere_block_candidate(ere, block.data(), block.size(), fold);
    size_t at = candidate ? size_t(candidate - block.data()) : std::string::npos;
    ++tally.compared;
    if (first != std::string::npos) {
        size_t line_end = block.find('\n', first);
        if (line_end == std::string::npos) line_end = block.size();
        if (line_end > first + piece_size) line_end = first + piece_size;
        if (at == std::string::npos || at > line_end)
            tally.fail(where + ": candidate " + std::to_string(long(at)) +
                       ", the walk's first match in the piece at " + std::to_string(first));
    }
    // Each line, matched from the candidate found in it.
    for (size_t line = 0; line < block.size();) {
        size_t newline = block.find('\n', line);
        size_t end = newline == std::string::npos ? block.size() : newline;
        std::string text = block.substr(line, end - line);
        text = text.substr(0, text.find('\0'));
        if (fold) text = folded(text);
        const char *found = ere_block_candidate(ere, text.data(), text.size(), fold);
        int literal = found ? int(found - text.data()) : int(text.size()) + 1;
        bool walk;
        {
            ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
            walk = ere_line_matches(ere, 0, text.c_str(), 0, int(text.size())) != 0;
        }
        bool engines = ere_line_matches_at_literal(ere, 0, text.c_str(), int(text.size()),
                                                   found ? literal : -1) != 0;
        ++tally.compared;
        if (engines != walk || (walk && !found))
            tally.fail(where + ", line " + shown(text) + ": candidate " + std::to_string(literal) +
                       ", ere_line_matches_at_literal " + std::to_string(engines) + ", walk " +
                       std::to_string(walk));
        line = end + 1;
    }
    const char *piece = nullptr;
    int answer = ere_block_first_match(ere, block.data(), block.size(), piece_size, fold, &piece);
    if (answer == ERE_BLOCK_DECLINED) return;
    size_t got = answer == ERE_BLOCK_NONE ? std::string::npos : size_t(piece - block.data());
    bool agrees = answer == ERE_BLOCK_MAYBE ? got <= first : got == first;
    ++tally.compared;
    if (!agrees)
        tally.fail(where + ": ere_block_first_match " + std::to_string(answer) + " at " +
                   std::to_string(long(got)) + ", walk " + std::to_string(long(first)));
}

// A pattern on short texts (every call) and, when long_texts, on a few texts of 500
// bytes and more (a few calls each).
void compare_pattern(const std::string &pattern, int cflags, RANDOM &r, int n_texts,
                     bool long_texts, TALLY &tally) {
    ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
    if (!ere) return;   // a generated pattern may be too complex
    for (int k = 0; k < n_texts; ++k) {
        std::string text = random_text(r, 10);
        compare_calls(ere.get(), pattern, cflags, text, tally);
        if (cflags & ERE_NOCASE) compare_calls(ere.get(), pattern, cflags, folded(text), tally);
    }
    // The walk tries every way of sharing a long run among repetitions: more than two of
    // them take it too long.
    int repetitions = 0;
    for (char c : pattern) repetitions += c == '*' || c == '+' || c == '{';
    if (!long_texts || repetitions > 2) return;
    for (int k = 0; k < 2; ++k) {
        std::string text = random_text(r, 30);
        size_t run = size_t(480 + r.pick(60));
        text.insert(0, run, "ab_"[r.pick(3)]);
        text += random_text(r, 30);
        compare_long(ere.get(), pattern, text, tally);
    }
}

// Patterns that are one string, groups around parts of it, and near them.
TEST(EreEngineAgreement, WholeLiteralPatterns) {
    static const char *const pieces[] = {"a",    "b", "A", "ab",  "ba",  "\\xe9", "()",
                                         "(ab)", " ", "_", "aab", "(a)", "1",     "x"};
    static const char *const outside[] = {"", "", "", "?", "*", "|b", "+", "{2}", "$", "\\>"};
    RANDOM r{seeded(4101)};
    TALLY tally;
    int shaped = 0;
    for (int i = 0; i < 70 * scale; ++i) {
        std::string pattern;
        for (int k = 1 + r.pick(4); k > 0; --k) pattern += r.one_of(pieces);
        pattern += r.one_of(outside);
        int cflags = r.pick(3) == 0 ? ERE_NOCASE : 0;
        ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
        ASSERT_NE(ere, nullptr) << pattern;
        shaped += ere->whole_literal_len > 0;
        compare_pattern(pattern, cflags, r, 10, true, tally);
        // Long texts with copies of the string at every distance from the vector loops'
        // ends, every call compared (the walk of a string is quick).
        std::string text;
        for (int k = 0; k < 12; ++k) text += random_text(r, 14) + (r.pick(2) ? "ab" : "aab");
        compare_calls(ere.get(), pattern, cflags, text, tally);
    }
    std::printf("%d of %d patterns were one string; %ld calls compared\n", shaped, 70 * scale,
                tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(shaped, 15 * scale);
}

// Patterns that begin with their required literal ('ab.*_', where the forward scan
// starts at the literal instead of the start of the run before it), after tests of
// position or groups, and near them: something that may come before the literal
// ('x?ab', '(x|ab)_', '[ab]*ab'), or a literal further on. The texts hold the literal
// after bytes that such a beginning takes.
TEST(EreEngineAgreement, PatternsThatBeginWithTheirLiteral) {
    static const char *const before[] = {"",   "^",     "\\<", "\\B", "(", "((",
                                         "x?", "[ab]*", "(x|", ".",   "b*"};
    static const char *const literals[] = {"ab", "aab", "b_", "a b", "A1", "ba"};
    static const char *const after[] = {".*_", "[ab]*x", "b?", ".*", "\\>", "+", " *1", "", "|b"};
    RANDOM r{seeded(4303)};
    TALLY tally;
    int leading = 0, n = 0;
    for (const char *first : before)
        for (int i = 0; i < 4 * scale; ++i, ++n) {
            std::string start = first;
            std::string literal = r.one_of(literals);
            std::string pattern =
                start + literal +
                std::string(size_t(std::count(start.begin(), start.end(), '(')), ')') +
                r.one_of(after);
            int cflags = r.pick(3) == 0 ? ERE_NOCASE : 0;
            ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
            if (!ere) continue;
            leading += ere->fast != nullptr && ere->fast->literal_leads;
            for (int k = 0; k < 8; ++k) {
                std::string text =
                    random_text(r, 4) + "xab"[r.pick(3)] + literal + random_text(r, 6);
                compare_calls(ere.get(), pattern, cflags, text, tally);
            }
            compare_pattern(pattern, cflags, r, 4, i == 0, tally);
        }
    std::printf("%d of %d patterns began with their literal; %ld calls compared\n", leading, n,
                tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(leading, n / 4);
}

// Patterns of one group of a repeated byte test with byte tests, strings and tests of
// position around it and back-references to it after it; and near misses.
TEST(EreEngineAgreement, ClassGroupPatterns) {
    static const char *const tests[] = {"a",   "b",     "[ab]", "\\w", ".",     "~a",       "\\d",
                                        "\\s", "[^a ]", "_",    "A",   "\\xe9", "[a\\xe9]", "\\W"};
    static const char *const bounds[] = {"",      "?",   "*",    "+",     "{0}",   "{0,0}",
                                         "{1,3}", "{2}", "{2,}", "{0,1}", "{3,4}", "{1}"};
    static const char *const steps[] = {"^", "$", "\\<", "\\>", "\\B", "\\y", "ab", "b_"};
    // Changes that take a pattern out of the shape, or keep it in.
    static const char *const near[] = {"",    "",    "",     "",     "|b",    "\\1*",
                                       "(a)", "\\2", "\\1+", "\\1?", "(\\1)", "b*"};
    RANDOM r{seeded(4202)};
    TALLY tally;
    int shaped = 0, n = 0;
    for (int i = 0; i < 110 * scale; ++i, ++n) {
        std::string pattern;
        for (int k = r.pick(3); k > 0; --k)
            pattern += r.pick(3) ? r.one_of(tests) : r.one_of(steps);
        const char *group_test = r.one_of(tests);
        pattern += std::string("(") + group_test + r.one_of(bounds) + ")";
        for (int k = 1 + r.pick(4); k > 0; --k)
            pattern += r.pick(2) ? "\\1" : r.pick(3) ? r.one_of(tests) : r.one_of(steps);
        if (pattern.find("\\1") == std::string::npos) pattern += "\\1";
        if (r.pick(3) == 0) pattern += r.one_of(near);
        int cflags = r.pick(3) == 0 ? ERE_NOCASE : 0;
        ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
        if (!ere) continue;
        shaped += ere->class_group.found;
        compare_pattern(pattern, cflags, r, 12, i % 4 == 0, tally);
    }
    std::printf("%d of %d patterns had the shape; %ld calls compared\n", shaped, n, tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(shaped, 50 * scale);
}

// Sequences of byte tests under every bound, with groups around runs of them (empty
// ones, more than a record holds); and near misses.
TEST(EreEngineAgreement, ClassSequenceRecords) {
    static const char *const tests[] = {"a", "b",     "[ab]", "\\w", ".",     "~a", "\\d",
                                        " ", "[^a ]", "_",    "A",   "\\xe9", "ab", "\\S"};
    static const char *const bounds[] = {"",    "",     "?",    "*",     "+",  "{1,3}",
                                         "{2}", "{0,}", "{1,}", "{0,2}", "{0}"};
    static const char *const near[] = {"", "", "", "", "", "|b", "^", "$", "(a|b)", "\\<", "*"};
    RANDOM r{seeded(4303)};
    TALLY tally;
    int shaped = 0, n = 0;
    for (int i = 0; i < 110 * scale; ++i, ++n) {
        std::string pattern;
        for (int k = 1 + r.pick(4); k > 0; --k) {
            std::string run;
            for (int j = r.pick(3); j > 0; --j) {
                run += r.one_of(tests);
                run += r.one_of(bounds);
            }
            pattern += r.pick(3) ? "(" + run + ")" : run;
        }
        if (r.pick(8) == 0) pattern = "(a)(b)(a)(b)(a)(b)(a)(b)" + pattern;
        if (pattern.find('(') == std::string::npos) pattern = "(" + pattern + ")";
        std::string change = r.one_of(near);
        if (change == "*")
            pattern = "(" + pattern + ")*";
        else
            pattern = r.pick(2) ? pattern + change : change + pattern;
        int cflags = r.pick(3) == 0 ? ERE_NOCASE : 0;
        ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
        if (!ere) continue;
        shaped += ere->class_sequence.found;
        compare_pattern(pattern, cflags, r, 12, i % 3 == 0, tally);
    }
    std::printf("%d of %d patterns had the shape; %ld calls compared\n", shaped, n, tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    // About two patterns in five take the shape (47 of the first 110); the rest are the
    // near misses and patterns whose steps do not fit its table.
    EXPECT_GT(shaped, 40 * scale);
}

// Back-references of every other kind: to groups of alternations, nested groups, groups
// under repetitions, groups that close later or never, numbers past the groups.
TEST(EreEngineAgreement, BackReferencesBehindTheRelaxedFilter) {
    static const char *const contents[] = {"a",   "ab|b", "a*", "(a)\\1", "b?",  "[ab]+",   "",
                                           "\\w", "a|",   "^a", "a\\>",   "(b)", "(a|b)\\1"};
    static const char *const around[] = {"",  "",  "a", "b*", "\\1", "\\2", "|b",
                                         "$", "_", "(", ")",  "*",   "+"};
    RANDOM r{seeded(4404)};
    TALLY tally;
    int relaxed = 0, n = 0;
    for (int i = 0; i < 90 * scale; ++i) {
        std::string pattern;
        for (int k = 1 + r.pick(3); k > 0; --k) {
            pattern += std::string("(") + r.one_of(contents) + ")";
            pattern += r.one_of(around);
            if (r.pick(2)) pattern += r.pick(3) ? "\\1" : "\\2";
        }
        if (pattern.find('\\') == std::string::npos) pattern += "\\1";
        int cflags = r.pick(3) == 0 ? ERE_NOCASE : 0;
        ERE_PTR ere = compile_pattern(pattern.c_str(), cflags);
        if (!ere) continue;   // unbalanced parentheses, too many groups
        ++n;
        relaxed += ere->relaxed != nullptr;
        compare_pattern(pattern, cflags, r, 8, false, tally);
    }
    std::printf("%d of %d patterns had a relaxed filter; %ld calls compared\n", relaxed, n,
                tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(relaxed, n / 2);
}

// Patterns without a required literal (the block scan and its skips, up to the end of
// each piece) and with one, on blocks of short lines, lines near and past the piece size
// (long runs of bytes that a skipping state passes over), NUL bytes, a last line without
// its newline.
TEST(EreEngineAgreement, BlockCalls) {
    static const char *const patterns[] = {
        "a.*b",      "^.*x$",        "[ab]+_",     "\\w+\\d", "x|b_",     "(a|b)1",
        "\\<b",      "a\\>",         "~a*x",       "\\xe9",   "[^ ]{3}x", "^$",
        "b{2,}$",    "\\d",          "_[ab]*1",    ".x",      "\\s\\S",   "(ab|_)+x",
        "a[^\\n]*1", "[[:upper:]]",  "\\Bx",       "x",       "ab_",      "^ab",
        "(x)\\1",    "[a-z]+_[0-9]", "(\\w+) \\1", ".{3}$",   "\\W\\w",   "[^ab_]",
    };
    RANDOM r{seeded(4505)};
    TALLY tally;
    for (const char *pattern : patterns)
        for (int cflags : {0, ERE_NOCASE}) {
            ERE_PTR ere = compile_pattern(pattern, cflags);
            ASSERT_NE(ere, nullptr) << pattern;
            for (int k = 0; k < 8 * scale; ++k) {
                std::string block;
                for (int lines = 1 + r.pick(5); lines > 0; --lines) {
                    std::string line;
                    if (r.pick(3) == 0) {
                        // A long run of one byte, a few others at its end.
                        size_t run = size_t(440 + r.pick(140));
                        line.assign(run, "a _b\xe9"[r.pick(5)]);
                        line += random_text(r, 8);
                    } else {
                        line = random_text(r, 14);
                    }
                    if (r.pick(8) == 0) line.insert(size_t(r.pick(int(line.size()) + 1)), 1, '\0');
                    if (r.pick(4) == 0) line += 'x';
                    block += line;
                    if (lines > 1 || r.pick(3)) block += '\n';
                }
                size_t piece_size = r.pick(3) ? 500 : 3 + size_t(r.pick(9));
                compare_block(ere.get(), pattern, cflags, block, piece_size, tally);
            }
        }
    std::printf("%ld block calls compared\n", tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
}

}   // namespace

// Lines of a run of one byte up to a few bytes before or after a piece's cut, one or two
// pieces long, ending in other bytes: the block scan's skips stop at each cut, where the
// next piece starts as a line of its own (anchors and word tests hold there again).
TEST(EreEngineAgreement, BlockScanAtPieceCuts) {
    static const char *const patterns[] = {"^a",    "^b", "a$",   "\\<b",   "b\\>", "^.?$",
                                           "^[ab]", "_$", "\\Bb", "^\\xe9", "a.*b", "\\yb"};
    static const char *const runs[] = {"a", "b", " ", "\xe9"};
    static const char *const ends[] = {"", "b", "ab", "\n", "_\n", "b\nb"};
    TALLY tally;
    for (const char *pattern : patterns)
        for (int cflags : {0, ERE_NOCASE}) {
            ERE_PTR ere = compile_pattern(pattern, cflags);
            ASSERT_NE(ere, nullptr) << pattern;
            for (const char *run : runs)
                for (int length : {497, 499, 500, 501, 503, 999, 1000, 1001})
                    for (const char *end : ends) {
                        std::string block = std::string(size_t(length), run[0]) + end;
                        block += "\nx\n";
                        compare_block(ere.get(), pattern, cflags, block, 500, tally);
                    }
        }
    std::printf("%ld block calls compared\n", tally.compared);
    EXPECT_EQ(tally.mismatches, 0);
}
