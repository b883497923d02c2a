// trawlex_skip_test.cpp: skipping pieces without searching them. reader_skip_before must
// skip exactly the complete pieces that end before its limit, so that the pieces still
// handed out, and the count of those skipped, are those of the plain reader;
// reader_jump_before must land on piece starts; ere_block_candidate must find the first
// place where a required literal occurs, and matching a line from it must answer as
// matching the whole line; skip_to_candidate's offset must hold across a refill; for a
// pattern without a literal, the pieces that skip_to_candidate passes over and those it
// says match must be those of a plain search, across read blocks, cuts and NUL bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "reader.h"
#include "search.h"
#include "skip.h"

namespace {

using PIECES = std::vector<std::string>;

FILE *file_with(const std::string &data) {
    FILE *file = tmpfile();
    fwrite(data.data(), 1, data.size(), file);
    fflush(file);
    rewind(file);
    return file;
}

PIECES all_pieces(const std::string &data) {
    FILE *file = file_with(data);
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), fileno(file), nullptr);
    PIECES pieces;
    const char *piece = nullptr;
    size_t length = 0;
    while (reader_next_piece(reader.get(), &piece, &length)) pieces.emplace_back(piece, length);
    fclose(file);
    return pieces;
}

// Reads the data, skipping before a limit `offset` bytes into the buffered bytes after
// every piece; each skipped piece is recorded as "(skipped)".
PIECES pieces_with_skips(const std::string &data, std::mt19937 &rng) {
    FILE *file = file_with(data);
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), fileno(file), nullptr);
    PIECES pieces;
    const char *piece = nullptr;
    size_t length = 0;
    for (;;) {
        const char *first = nullptr;
        size_t buffered = reader_buffered(reader.get(), &first);
        size_t offset = buffered == 0 ? 0 : rng() % (buffered + 1);
        if (rng() % 3 == 0) offset = buffered;
        unsigned long skipped = reader_skip_before(reader.get(), first + offset);
        for (unsigned long i = 0; i < skipped; ++i) pieces.emplace_back("(skipped)");
        if (!reader_next_piece(reader.get(), &piece, &length)) break;
        pieces.emplace_back(piece, length);
    }
    fclose(file);
    return pieces;
}

std::string random_data(std::mt19937 &rng) {
    static const int line_lengths[] = {0,   1,   40,  247,  248,  249,  498, 499,
                                       500, 501, 999, 1000, 1001, 1200, 5000};
    std::string data;
    int lines = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < lines; ++i) {
        int len = line_lengths[rng() % (sizeof line_lengths / sizeof line_lengths[0])];
        data += std::string(static_cast<size_t>(len), static_cast<char>('a' + i % 26));
        if (rng() % 10 != 0 || i + 1 < lines) data += '\n';
    }
    return data;
}

TEST(TrawlexSkip, SkippedPiecesAreThoseOfThePlainReader) {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string data = random_data(rng);
        PIECES plain = all_pieces(data);
        PIECES skipping = pieces_with_skips(data, rng);
        ASSERT_EQ(plain.size(), skipping.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            if (skipping[i] != "(skipped)") {
                ASSERT_EQ(plain[i], skipping[i]) << "piece " << i;
            }
        }
    }
}

// With jumps instead of counted skips the reader lands on the start of the piece that the
// limit lies in (after a newline, or past whole pieces of a long line), and the pieces
// handed out from there are the plain reader's, in their order.
TEST(TrawlexSkip, JumpsLandOnPieceStarts) {
    std::mt19937 rng(9);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string data = random_data(rng);
        PIECES plain = all_pieces(data);
        std::vector<size_t> starts{0};   // where each plain piece starts in the data
        for (const std::string &piece : plain) starts.push_back(starts.back() + piece.size());
        FILE *file = file_with(data);
        auto reader = std::make_unique<LINE_READER>();
        reader_open(reader.get(), fileno(file), nullptr);
        const char *piece = nullptr;
        size_t length = 0;
        size_t at = 0;   // the reader's place in the data
        for (;;) {
            const char *before = nullptr;
            size_t buffered = reader_buffered(reader.get(), &before);
            size_t offset = buffered == 0 ? 0 : rng() % (buffered + 1);
            const char *limit = before + offset;
            reader_jump_before(reader.get(), limit);
            const char *after = nullptr;
            reader_buffered(reader.get(), &after);
            ASSERT_LE(after, limit);
            at += static_cast<size_t>(after - before);
            auto next = std::lower_bound(starts.begin(), starts.end(), at);
            ASSERT_TRUE(next != starts.end() && *next == at) << "not a piece start: " << at;
            // (The end of the data starts no piece the reader knows of after a last piece
            // that a newline or its full size did not end.)
            size_t limit_at = at + static_cast<size_t>(limit - after);
            bool last_ended = plain.empty() || plain.back().back() == '\n' ||
                              plain.back().size() == PLATFORM_PIECE_SIZE;
            auto known_end = starts.end() - (last_ended ? 0 : 1);
            if (limit > before) {
                ASSERT_EQ(*(std::upper_bound(starts.begin(), known_end, limit_at) - 1), at)
                    << "not the start of the piece at " << limit_at;
            }
            if (!reader_next_piece(reader.get(), &piece, &length)) break;
            size_t index = static_cast<size_t>(next - starts.begin());
            ASSERT_LT(index, plain.size());
            ASSERT_EQ(std::string(piece, length), plain[index]) << "piece " << index;
            at += length;
        }
        EXPECT_EQ(at, data.size());
        fclose(file);
    }
}

struct CANDIDATE_CASE {
    const char *pattern;
    int compile_flags;
    const char *block;
    int folded;
    int expected;   // offset of the candidate, -1 for none
};

const CANDIDATE_CASE candidate_cases[] = {
    {"abc", 0, "xx\nyyabc\n", 0, 5},
    {"abc", 0, "xx\nyyab\nc\n", 0, -1},
    {"[0-9]+_MAX", 0, "A_MA\nB_MAX\n", 0, 6},
    {"TargetTransformInfo", ERE_NOCASE, "x targetTRANSFORMinfo", 1, 2},
    {"TargetTransformInfo", ERE_NOCASE, "x target transform info", 1, -1},
    {"ab", ERE_NOCASE, "xAxaB", 1, 3},
    {"a|b*", 0, "zzz", 0, 0},   // no required literal: nothing is ruled out
    {"a|b", 0, "zzz", 0, -1},
    {"x(Target|Info)", 0, "zInfZzTarge\nInfo", 0, 12},
    {"x(target|info)", ERE_NOCASE, "zInfZzTargET", 1, 6},
    // Back-references: the relaxed pattern x.* requires the x.
    {"(x)\\1", 0, "zzz", 0, -1},
    {"(x)\\1", 0, "zzz\nzxx", 0, 5},
    // More than sixteen literals, and more than the packed search takes.
    {"ab|cd|ef|gh|ij|kl|mn|op|qr|st|uv|wx|yz|AB|CD|EF|GH", 0, "zz\nzGHzEFzyz", 0, 4},
    {"x(one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|"
     "fifteen|sixteen|seventeen)",
     ERE_NOCASE, "zz\n SevenTEEN zero", 1, 4},
};

TEST(TrawlexSkip, BlockCandidates) {
    for (const CANDIDATE_CASE &row : candidate_cases) {
        SCOPED_TRACE(std::string(row.pattern) + " in '" + row.block + "'");
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.compile_flags, &error);
        ASSERT_NE(ere, nullptr);
        std::string block = row.block;
        const char *at = ere_block_candidate(ere, block.c_str(), block.size(), row.folded);
        EXPECT_EQ(at == nullptr ? -1 : static_cast<int>(at - block.c_str()), row.expected);
        ere_discard(ere);
    }
}

std::string folded_copy(std::string text) {
    tolower_str(text.data());
    return text;
}

// Folded search against a plain search of the folded block, on bytes next to the letters
// ("@" and "`", "[" and "{" differ from "A", "a", "Z" and "z" in one bit) and on literals
// long enough for the eight-at-a-time test, planted in random case near both ends.
TEST(TrawlexSkip, FoldedCandidatesAreThoseOfTheFoldedText) {
    static const char pattern_bytes[] = "azAZ@`_";
    static const char text_bytes[] = "azAZ@`_[{\n";
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        size_t pattern_length = 1 + rng() % 24;
        for (size_t i = 0; i < pattern_length; ++i) pattern += pattern_bytes[rng() % 7];
        std::string block;
        size_t block_length = rng() % 200;
        for (size_t i = 0; i < block_length; ++i) block += text_bytes[rng() % 10];
        if (rng() % 2 == 0) {
            std::string planted = folded_copy(pattern);
            for (char &c : planted)
                if (c >= 'a' && c <= 'z' && rng() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
            size_t end = rng() % 2 == 0 ? 0 : block.size();
            block.insert(rng() % 3 == 0 ? end : rng() % (block.size() + 1), planted);
        }
        SCOPED_TRACE("'" + pattern + "' in '" + block + "'");
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), ERE_NOCASE, &error);
        ASSERT_NE(ere, nullptr);
        size_t expected = folded_copy(block).find(folded_copy(pattern));
        const char *at = ere_block_candidate(ere, block.data(), block.size(), 1);
        EXPECT_EQ(at == nullptr ? std::string::npos : static_cast<size_t>(at - block.data()),
                  expected);
        ere_discard(ere);
    }
}

// The same for an alternation of 2 to 80 words: the first place where one of them
// starts, found by the search for all of them at once.
TEST(TrawlexSkip, FoldedCandidatesOfManyLiterals) {
    static const char pattern_bytes[] = "azAZ@`_";
    static const char text_bytes[] = "azAZ@`_[{\n";
    std::mt19937 rng(19);
    for (int round = 0; round < 600; ++round) {
        std::vector<std::string> words(2 + rng() % 79);
        std::string pattern;
        for (std::string &word : words) {
            for (size_t i = 1 + rng() % 6; i > 0; --i) word += pattern_bytes[rng() % 7];
            pattern += (pattern.empty() ? "" : "|") + word;
        }
        std::string block;
        for (size_t i = rng() % 300; i > 0; --i) block += text_bytes[rng() % 10];
        SCOPED_TRACE("'" + pattern + "' in '" + block + "'");
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), ERE_NOCASE, &error);
        ASSERT_NE(ere, nullptr);
        size_t expected = std::string::npos;
        for (const std::string &word : words)
            expected = std::min(expected, folded_copy(block).find(folded_copy(word)));
        const char *at = ere_block_candidate(ere, block.data(), block.size(), 1);
        EXPECT_EQ(at == nullptr ? std::string::npos : static_cast<size_t>(at - block.data()),
                  expected);
        ere_discard(ere);
    }
}

// A line in which the block search saw the first required literal is matched from that
// literal; the answer must be the line's own. The patterns are built of pieces around
// literals (anchors and word tests included), the lines of bytes those pieces use.
TEST(TrawlexSkip, MatchingFromTheCandidateIsMatchingTheLine) {
    static const char *const pieces[] = {"_",      "ab",   "a",        "[a-z]+", "[a-z]*", "x?",
                                         "(a|_b)", "\\w+", "\\<",      "\\>",    "^",      "$",
                                         ".",      "[^_]", "(ab|cd)+", "b{2}",   "_[0-9]"};
    static const char text_bytes[] = "ab_ xAB0c\n";
    std::mt19937 rng(17);
    for (int round = 0; round < 400; ++round) {
        std::string pattern;
        for (size_t n = 1 + rng() % 4; n > 0; --n) pattern += pieces[rng() % 17];
        int folded = static_cast<int>(rng() % 2);
        int error = 0;
        ERE *ere = ere_compile(pattern.c_str(), folded ? ERE_NOCASE : 0, &error);
        ASSERT_NE(ere, nullptr) << pattern;
        std::string block;
        for (size_t n = rng() % 120; n > 0; --n) block += text_bytes[rng() % 10];
        for (size_t line_start = 0; line_start <= block.size();) {
            size_t line_end = std::min(block.find('\n', line_start), block.size());
            std::string line = block.substr(line_start, line_end - line_start);
            if (folded) line = folded_copy(line);
            const char *candidate = ere_block_candidate(ere, block.data() + line_start,
                                                        block.size() - line_start, folded);
            int literal =
                candidate ? static_cast<int>(candidate - (block.data() + line_start)) : -1;
            int start = 0, length = 0;
            int expected = ere_match_fwd(ere, 0, line.c_str(), 0, &start, &length, nullptr);
            SCOPED_TRACE("'" + pattern + "' on '" + line + "' from " + std::to_string(literal));
            int size = static_cast<int>(line.size());
            EXPECT_EQ(ere_line_matches_at_literal(ere, 0, line.c_str(), size, literal) != 0,
                      expected != 0);
            line_start = line_end + 1;
        }
        ere_discard(ere);
    }
}

// The line loop's use of skip_to_candidate on a file larger than one read block, with the
// line that holds the literal around the block's end, so that taking it refills the
// block: the offset handed over must still point at the literal in the line, and the
// lines found to match, with their numbers, must be those of a plain search of every
// piece.
struct STRADDLE_CASE {
    const char *name;
    long line_start;   // where the literal's line starts, relative to the block's end
    long literal;      // where the literal starts, relative to the block's end
    long line_end;     // where the line's newline is, relative to the block's end
    bool folded;       // -i: the file holds the literal in upper case
    bool counted;      // line numbers kept (skipped pieces counted) or jumps
};

const STRADDLE_CASE straddle_cases[] = {
    {"literal before the block's end, line after it", -100, -50, 200, false, true},
    {"the same, jumping", -100, -50, 200, false, false},
    {"the same, folded", -100, -50, 200, true, true},
    {"literal across the block's end", -100, -3, 200, false, true},
    {"literal across the block's end, jumping", -100, -3, 200, false, false},
    {"literal in the second piece of a long line", -300, 250, 900, false, true},
    {"the same, jumping", -300, 250, 900, false, false},
    {"literal in the first piece of a long line", -300, -120, 900, true, true},
    {"line starting at the block's end", 0, 10, 40, false, true},
    {"literal last in the block, newline after it", -40, -8, 0, false, true},
};

// The lines (numbered from 1) of the data's pieces that hold a match.
std::vector<unsigned long> plain_matching_lines(ERE *ere, const std::string &data, bool folded) {
    std::vector<unsigned long> found;
    PIECES pieces = all_pieces(data);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string line = pieces[i].substr(0, pieces[i].find('\0'));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (folded) line = folded_copy(line);
        int start = 0, length = 0;
        if (ere_match_fwd(ere, 0, line.c_str(), 0, &start, &length, nullptr))
            found.push_back(i + 1);
    }
    return found;
}

TEST(TrawlexSkip, CandidateOffsetHoldsAcrossTheBlockEndAndARefill) {
    const std::string needle = "needle42";
    const long block = static_cast<long>(READER_BLOCK_SIZE);
    for (const STRADDLE_CASE &row : straddle_cases) {
        SCOPED_TRACE(row.name);
        // 100-byte lines, then one shorter line, up to the literal's line.
        std::string data;
        while (static_cast<long>(data.size()) + 200 <= block + row.line_start)
            data += std::string(99, 'x') + "\n";
        data += std::string(static_cast<size_t>(block + row.line_start - 1) - data.size(), 'y');
        data += "\n";
        std::string line(static_cast<size_t>(row.line_end - row.line_start), 'z');
        line.replace(static_cast<size_t>(row.literal - row.line_start), needle.size(),
                     row.folded ? "NeEdLe42" : needle);
        data += line + "\n" + std::string(30, 'w') + "\n" + needle + " at the end\n";

        int error = 0;
        ERE *ere = ere_compile("needle[0-9]+", row.folded ? ERE_NOCASE : 0, &error);
        ASSERT_NE(ere, nullptr);
        std::vector<size_t> piece_starts{0};
        for (const std::string &piece : all_pieces(data))
            piece_starts.push_back(piece_starts.back() + piece.size());
        FILE *file = file_with(data);
        auto reader = std::make_unique<LINE_READER>();
        reader_open(reader.get(), fileno(file), nullptr);
        std::vector<unsigned long> found;
        unsigned long line_number = 0;
        bool refilled = false;   // a piece started before the block's end and ended after it
        for (;;) {
            unsigned long skipped = 0;
            int literal =
                skip_to_candidate(reader.get(), ere, row.folded, row.counted ? &skipped : nullptr);
            const char *first = nullptr;
            size_t buffered = reader_buffered(reader.get(), &first);
            char *text = nullptr;
            int length = 0;
            if (!reader_next_line(reader.get(), &text, &length)) break;
            line_number += skipped + 1;
            std::string taken(text, static_cast<size_t>(length));
            if (static_cast<size_t>(length) > buffered) refilled = true;
            if (row.folded) taken = folded_copy(taken);
            // The offset must be that of the literal in the data from the piece's start
            // (known when the pieces are counted), which may lie past the piece.
            if (literal >= 0 && row.counted) {
                size_t at = piece_starts[line_number - 1] + static_cast<size_t>(literal);
                ASSERT_LT(at, data.size()) << "offset " << literal << " in line " << line_number;
                EXPECT_EQ(folded_copy(data.substr(at, needle.size())), needle)
                    << "offset " << literal << " in line " << line_number;
            } else if (literal >= 0) {
                size_t at = taken.find(needle);
                if (at != std::string::npos) {
                    EXPECT_EQ(static_cast<size_t>(literal), at) << "in '" << taken << "'";
                } else {
                    EXPECT_GE(literal, length) << "in '" << taken << "'";
                }
            }
            if (ere_line_matches_at_literal(ere, 0, taken.c_str(), length, literal))
                found.push_back(line_number);
        }
        fclose(file);
        EXPECT_TRUE(refilled) << "no piece was completed by a refill";
        std::vector<unsigned long> expected = plain_matching_lines(ere, data, row.folded);
        ASSERT_EQ(expected.size(), 2u);
        if (row.counted) {
            EXPECT_EQ(found, expected);
        } else {
            EXPECT_EQ(found.size(), expected.size());
        }
        ere_discard(ere);
    }
}

// Lines of random lengths around the piece size and the read block, of bytes the
// patterns below tell apart, a few with NUL bytes; more than two read blocks in all.
std::string lines_for_block_scan(std::mt19937 &rng) {
    static const int line_lengths[] = {0, 1, 3, 40, 120, 499, 500, 501, 1000, 1203, 20000};
    static const char bytes[] = "abcAB0129 _.";
    std::string data;
    while (data.size() < 2 * READER_BLOCK_SIZE + 5000) {
        int len = line_lengths[rng() % (sizeof line_lengths / sizeof line_lengths[0])];
        for (int i = 0; i < len; ++i) data += bytes[rng() % (sizeof bytes - 1)];
        if (rng() % 30 == 0)
            data.insert(data.size() - std::min<size_t>(data.size(), rng() % 8), 1, '\0');
        data += '\n';
    }
    if (rng() % 2 == 0) data.pop_back();   // the last line without a newline
    return data;
}

// The line loop of the search as search.cpp runs it, without -v: the numbers of the lines
// found to match (with counted pieces; jumps keep no numbers, so then 1, 2, ...); *known:
// how many the block scan said match without a match call; *offsets: how many lines came
// with the offset of a required literal, which only the literals' string search gives.
std::vector<unsigned long> looped_matching_lines(ERE *ere, const std::string &data, bool folded,
                                                 bool counted, int *known, int *offsets) {
    FILE *file = file_with(data);
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), fileno(file), nullptr);
    std::vector<unsigned long> found;
    unsigned long line_number = 0;
    for (;;) {
        unsigned long skipped = 0;
        int literal = skip_to_candidate(reader.get(), ere, folded, counted ? &skipped : nullptr);
        char *text = nullptr;
        int length = 0;
        if (!reader_next_line(reader.get(), &text, &length)) break;
        line_number += skipped + 1;
        std::string line(text, static_cast<size_t>(length));
        if (folded) line = folded_copy(line);
        if (literal >= 0) ++*offsets;
        bool matched = literal == SKIP_PIECE_MATCHES;
        if (matched) {
            ++*known;
            int start = 0, match_length = 0;
            EXPECT_TRUE(ere_match_fwd(ere, 0, line.c_str(), 0, &start, &match_length, nullptr))
                << "said to match: line " << line_number << " '" << line << "'";
        } else {
            matched = ere_line_matches_at_literal(ere, 0, line.c_str(), length, literal) != 0;
        }
        if (matched) found.push_back(counted ? line_number : found.size() + 1);
    }
    fclose(file);
    return found;
}

struct BLOCK_SCAN_CASE {
    const char *pattern;
    int compile_flags;   // ERE_NOCASE: the lines are folded (-i)
};

const BLOCK_SCAN_CASE block_scan_cases[] = {
    {"[0-9][0-9][0-9]", 0},
    {"^[a-c ]+$", 0},
    {"[A-B][a-c]+", 0},
    {"\\<[ab]+\\>", 0},
    {"[^a]$", 0},
    {"^$", 0},
    {"b*", 0},
    {"^[ab]{3}", ERE_NOCASE},
    {"[a-c]+[.]$", ERE_NOCASE},
    {"[ab][bc]|[.]", 0},
};

// The line loop, counting the lines it passes over and jumping past them, finds the
// lines of expected (jumping: as many), and the block scan said of a piece that it
// matches; with string_search, the string search's offsets were used too.
void expect_loop_finds(ERE *ere, const std::string &data, bool folded,
                       const std::vector<unsigned long> &expected, bool string_search) {
    for (bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "counted" : "jumping");
        int known = 0, offsets = 0;
        std::vector<unsigned long> found =
            looped_matching_lines(ere, data, folded, counted, &known, &offsets);
        if (counted) {
            EXPECT_EQ(found, expected);
        } else {
            EXPECT_EQ(found.size(), expected.size());
        }
        EXPECT_GT(known, 0) << "the block scan never said a piece matches";
        if (string_search) {
            EXPECT_GT(offsets, 0) << "the string search never answered";
        }
    }
}

TEST(TrawlexSkip, BlockScanPassesOverThePiecesWithoutAMatch) {
    std::mt19937 rng(23);
    for (const BLOCK_SCAN_CASE &row : block_scan_cases) {
        SCOPED_TRACE(row.pattern);
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.compile_flags, &error);
        ASSERT_NE(ere, nullptr);
        std::string data = lines_for_block_scan(rng);
        bool folded = row.compile_flags == ERE_NOCASE;
        std::vector<unsigned long> expected = plain_matching_lines(ere, data, folded);
        expect_loop_finds(ere, data, folded, expected, false);
        ere_discard(ere);
    }
}

// Stretches of lines that mostly hold a required literal and mostly do not match,
// between stretches without it, each stretch longer than the block scan answers for at
// once, so that the search takes the block scan and goes back to the string search more
// than once; one line in about 30 starts or ends with a word that matches; some lines
// past the piece size, a few with NUL bytes, some in upper case.
std::string dense_then_sparse_lines(std::mt19937 &rng) {
    static const char *const failing[] = {"ab_x", "b_c", "_",  "ba_", "_.",   "c_.",
                                          "1.b",  ".",   "x_", "B.C", "AB_X", "c_"};
    static const char *const matching[] = {"a_1", "3.4.5", "ab_0", "1.9_", "A_9", "AB_12"};
    static const char *const sparse[] = {"abc", "ba", "c0", "12", "AB", "z9"};
    std::string data;
    for (int stretch = 0; stretch < 5; ++stretch) {
        bool dense = stretch % 2 == 0;
        size_t stretch_end = data.size() + (dense ? 600000 : 300000);
        while (data.size() < stretch_end) {
            size_t words = 1 + rng() % 12;
            bool long_line = rng() % 200 == 0;   // past a piece's cut
            if (long_line) words += 150;
            bool planted = rng() % 30 == 0;
            bool planted_first = rng() % 2 == 0;
            size_t plant = rng() % std::size(matching);
            std::string line = planted && planted_first ? std::string(matching[plant]) + " " : "";
            for (size_t i = 0; i < words; ++i) {
                size_t pick = rng() % (dense ? std::size(failing) : std::size(sparse));
                line += dense ? failing[pick] : sparse[pick];
                line += ' ';
            }
            if (planted && !planted_first) line += matching[plant];
            bool nul = rng() % 100 == 0;
            size_t nul_at = rng() % (line.size() + 1);
            if (nul) line.insert(nul_at, 1, '\0');
            data += line + '\n';
        }
    }
    return data;
}

struct DENSE_CASE {
    const char *pattern;
    int compile_flags;   // ERE_NOCASE: the lines are folded (-i)
};

const DENSE_CASE dense_cases[] = {
    {"[a-z]+_[0-9]+", 0},      {"[a-z]+_[0-9]+", ERE_NOCASE}, {"[0-9]+\\.[0-9]+\\.[0-9]+", 0},
    {"^ab_[0-9]", ERE_NOCASE}, {"(x|1)\\.[0-9y]_", 0},        {"_[0-9]+$", ERE_NOCASE},
};

// Where the literals come thick and the lines that hold them mostly fail, the block scan
// answers for the pattern with literals too; it and the string search must find the
// lines that a match call on each line finds, and both must have answered.
TEST(TrawlexSkip, DenseLiteralsGiveTheLinesOfThePlainSearch) {
    std::mt19937 rng(29);
    for (const DENSE_CASE &row : dense_cases) {
        SCOPED_TRACE(row.pattern);
        SCOPED_TRACE(row.compile_flags == ERE_NOCASE ? "folded" : "plain");
        int error = 0;
        ERE *ere = ere_compile(row.pattern, row.compile_flags, &error);
        ASSERT_NE(ere, nullptr);
        std::string data = dense_then_sparse_lines(rng);
        bool folded = row.compile_flags == ERE_NOCASE;
        std::vector<unsigned long> expected = plain_matching_lines(ere, data, folded);
        EXPECT_GT(expected.size(), 10u);
        expect_loop_finds(ere, data, folded, expected, true);
        ere_discard(ere);
    }
}

}   // namespace
