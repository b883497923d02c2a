// fuzz_diff.cpp: libFuzzer target that runs the fast engine and the walk on the same
// call and aborts when their answers differ: start and length without a record, and
// with one also the record (its count and that many pairs), which the library finds
// with the walk aimed at the fast engine's answer; every match of the text
// (ere_line_matches_all) against the walk's ere_match_fwd called after each match; and
// the block searches (the block scan of a pattern without required literals, the key
// search of a byte-test sequence) of the bytes after the pattern, NUL bytes and newlines
// among them, against the walk on each line piece.
// Input: byte 0 holds the compile flag (bit 0), the match flags (bits 1-2), the
// operation (bits 3-4), whether the fast engine answers through a handle made by
// ere_share (bit 5) and the block scan's piece size (bits 6-7: 500, or 2 to 4 bytes);
// the rest is pattern, a NUL byte, text. No call may report a match it could not
// complete (ere_match_error). Patterns and texts are
// kept short and counted repeats small, since the walk may take exponential time.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_operations.h"
#include "fast.h"

namespace {

constexpr size_t MAX_PATTERN = 24;
constexpr size_t MAX_TEXT = 16;

// Counts above 9 (either bound), or repetitions weighing more than three ("*", "+" and
// "?" one each, two on a group, which may hold repetitions of its own, a counted "{"
// two, since it copies its body), make the walk too slow:
// nested and adjacent repetitions multiply its paths, and so do alternatives under a
// repetition (each "|" weighs one then, an empty alternative two, up to five in all).
bool count_above_nine(const std::string &pattern, size_t brace) {
    int digits = 0;
    for (size_t i = brace + 1; i < pattern.size() && pattern[i] != '}'; ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(pattern[i]));
        digits = digit ? digits + 1 : 0;
        if (digits == 2) return true;
        if (!digit && pattern[i] != ',') return false;
    }
    return false;
}

bool empty_alternative(const std::string &pattern, size_t bar) {
    char before = bar > 0 ? pattern[bar - 1] : '(';
    char after = bar + 1 < pattern.size() ? pattern[bar + 1] : ')';
    return before == '(' || before == '|' || after == ')' || after == '|';
}

bool is_repeat(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// A repetition ("*", "+" or a count) of a group that holds a repetition ("(.|\W*)+",
// "(.+|)*"), or right after another ("a*{8}", "a{2}*"): the walk's paths grow
// exponentially with the text there.
bool nested_repetition(const std::string &pattern) {
    std::vector<bool> holds_repeat;    // per open group
    bool closed_with_repeat = false;   // the group just closed held a repetition
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\') {
            ++i;
            closed_with_repeat = false;
            continue;
        }
        // A bracket expression, to its closing "]" (one right after "[" or "[^" is a member).
        if (c == '[') {
            size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '^') ++j;
            if (j < pattern.size() && pattern[j] == ']') ++j;
            while (j < pattern.size() && pattern[j] != ']') ++j;
            i = j;
            closed_with_repeat = false;
            continue;
        }
        if (is_repeat(c)) {
            // "?" takes its operand at most once: only "*", "+" and counts multiply paths.
            bool multiplies = c != '?';
            if (multiplies && (closed_with_repeat ||
                               (i > 0 && (is_repeat(pattern[i - 1]) || pattern[i - 1] == '}'))))
                return true;
            if (!holds_repeat.empty()) holds_repeat.back() = true;
        }
        closed_with_repeat = false;
        if (c == '(') holds_repeat.push_back(false);
        if (c == ')' && !holds_repeat.empty()) {
            closed_with_repeat = holds_repeat.back();
            holds_repeat.pop_back();
            if (closed_with_repeat && !holds_repeat.empty()) holds_repeat.back() = true;
        }
    }
    return false;
}

bool too_costly(const std::string &pattern) {
    if (nested_repetition(pattern)) return true;
    int repeats = 0, alternatives = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '{' && count_above_nine(pattern, i)) return true;
        if (c == '*' || c == '+' || c == '?') repeats += i > 0 && pattern[i - 1] == ')' ? 2 : 1;
        if (c == '{') repeats += 2;
        if (c == '|') alternatives += empty_alternative(pattern, i) ? 2 : 1;
    }
    return repeats > 3 || (repeats > 0 && repeats + alternatives > 5);
}

struct ANSWER {
    int found, start, length;
    ERE_SUBS subs;   // count -1 when no record was asked for or none was written
};

ANSWER run(ERE *ere, int op, int flags, const char *text, int offset, bool with_record) {
    ANSWER a{0, -1, -1, {}};
    a.subs.count = -1;
    ERE_SUBS *subs = with_record ? &a.subs : nullptr;
    if (op == 0) {
        a.length = ere_match(ere, flags, text, offset, subs);
        a.found = a.length >= 0;
    } else if (op == 1) {
        a.found = ere_match_fwd(ere, flags, text, offset, &a.start, &a.length, subs);
    } else {
        a.found = ere_match_bwd(ere, flags, text, offset, &a.start, &a.length, subs);
    }
    return a;
}

bool same(const ANSWER &a, const ANSWER &b) {
    if (a.found != b.found || a.start != b.start || a.length != b.length ||
        a.subs.count != b.subs.count)
        return false;
    for (int i = 0; i < a.subs.count; ++i)
        if (a.subs.sub[i].offset != b.subs.sub[i].offset ||
            a.subs.sub[i].length != b.subs.sub[i].length)
            return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    int control = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    size_t rest_len = size - 1;
    const char *nul = static_cast<const char *>(std::memchr(rest, 0, rest_len));
    std::string pattern(rest, nul ? static_cast<size_t>(nul - rest) : rest_len);
    std::string text = nul ? std::string(nul + 1, rest + rest_len) : std::string();
    text = text.substr(0, std::strlen(text.c_str()));
    if (pattern.size() > MAX_PATTERN || text.size() > MAX_TEXT || too_costly(pattern)) return 0;
    int error = 0;
    ERE *ere = ere_compile(pattern.c_str(), control & 1, &error);
    if (!ere) return 0;
    int flags = (control >> 1) & 3, op = (control >> 3) % 3;
    ERE *share = control & 32 ? ere_share(ere, &error) : nullptr;
    ERE *fast_handle = share ? share : ere;
    for (int offset = 0; offset <= static_cast<int>(text.size()); ++offset)
        for (bool with_record : {false, true}) {
            ere_testing_force_engine(ERE_TESTING_ENGINE_WALK);
            ANSWER walk = run(ere, op, flags, text.c_str(), offset, with_record);
            int walk_error = ere_match_error(ere);
            ere_testing_force_engine(ERE_TESTING_ENGINE_ANY);
            ANSWER fast = run(fast_handle, op, flags, text.c_str(), offset, with_record);
            if (walk_error != 0 || ere_match_error(fast_handle) != 0) {
                std::fprintf(stderr, "pattern '%s' text '%s': a match reported no memory\n",
                             pattern.c_str(), text.c_str());
                std::abort();
            }
            if (!same(walk, fast)) {
                std::fprintf(
                    stderr,
                    "pattern '%s' text '%s' op %d flags %d offset %d record %d: walk %d %d %d "
                    "subs %d, fast %d %d %d subs %d\n",
                    pattern.c_str(), text.c_str(), op, flags, offset, with_record, walk.found,
                    walk.start, walk.length, walk.subs.count, fast.found, fast.start, fast.length,
                    fast.subs.count);
                std::abort();
            }
        }
    // And every match of the text at once, as the walk finds them one call after another.
    std::vector<ERE_SPAN> walk_spans, fast_spans(text.size() + 1);
    ere_testing_force_engine(ERE_TESTING_ENGINE_WALK);
    for (int position = 0, start = 0, length = 0;
         position <= static_cast<int>(text.size()) &&
         ere_match_fwd(ere, flags, text.c_str(), position, &start, &length, nullptr);
         position = length == 0 ? start + 1 : start + length)
        walk_spans.push_back(ERE_SPAN{start, start + length});
    ere_testing_force_engine(ERE_TESTING_ENGINE_ANY);
    int n = ere_line_matches_all(fast_handle, flags, text.c_str(), static_cast<int>(text.size()),
                                 fast_spans.data(), static_cast<int>(fast_spans.size()));
    bool same_spans = n == static_cast<int>(walk_spans.size());
    for (int k = 0; same_spans && k < n; ++k)
        same_spans =
            fast_spans[k].start == walk_spans[k].start && fast_spans[k].end == walk_spans[k].end;
    if (!same_spans) {
        std::fprintf(stderr, "pattern '%s' text '%s' flags %d: every match: walk %d, fast %d\n",
                     pattern.c_str(), text.c_str(), flags, static_cast<int>(walk_spans.size()), n);
        std::abort();
    }
    // And the block searches: each stops at the walk's first matching piece, or, having
    // given up, at one no later: the lazy DFA's block scan of a pattern without required
    // literals, and the key search of a byte-test sequence (called directly: the block
    // search takes it only where the string search stops at many lines).
    std::string block = nul ? std::string(nul + 1, rest + rest_len) : std::string();
    if (ere->fast != nullptr && block.size() <= MAX_TEXT) {
        size_t piece_size = control >> 6 == 0 ? 500 : 1 + static_cast<size_t>(control >> 6);
        bool folded = control & 1;
        size_t walk = walk_first_piece(ere, block, piece_size, folded);
        auto expect_walks_piece = [&](const char *search, int answer, const char *piece) {
            size_t got = answer == ERE_BLOCK_NONE || answer == ERE_BLOCK_DECLINED
                             ? std::string::npos
                             : static_cast<size_t>(piece - block.data());
            bool agrees = answer == ERE_BLOCK_MAYBE ? got <= walk
                                                    : answer != ERE_BLOCK_DECLINED && got == walk;
            if (agrees) return;
            std::fprintf(stderr,
                         "pattern '%s', %zu bytes of block, pieces of %zu: %s answer %d at %zu, "
                         "walk %zu\n",
                         pattern.c_str(), block.size(), piece_size, search, answer, got, walk);
            std::abort();
        };
        const char *piece = nullptr;
        if (ere->fast->n_literals == 0) {
            int scanned = ere_block_first_match(fast_handle, block.data(), block.size(), piece_size,
                                                folded, &piece);
            expect_walks_piece("block scan", scanned, piece);
        }
        int by_key =
            sequence_block_first_match(ere, block.data(), block.size(), piece_size, folded, &piece);
        if (by_key != ERE_BLOCK_DECLINED) expect_walks_piece("key search", by_key, piece);
    }
    ere_discard(share);
    ere_discard(ere);
    return 0;
}
