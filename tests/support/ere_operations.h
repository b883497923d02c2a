// ere_operations.h: the three match operations behind one call for test tables, the
// successive matches of a line found both ways (ere_match_fwd again and again, and
// ere_line_matches_all), the walk's answer to the block scan, and the engine paths every table is run down (as ripgrep's
// searcher tester runs each case down every path): the fast engines, the full walk
// alone, the fast engines at the smallest DFA cache, and a handle made by ere_share.
// Used by ere_match_test.cpp, ere_fast_test.cpp, ere_diff_test.cpp and fuzz_diff.cpp.
#ifndef ERE_OPERATIONS_H
#define ERE_OPERATIONS_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ere.h"
#include "ere_block.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"

enum ERE_OPERATION_NAME { OP_MATCH, OP_FWD, OP_BWD };
constexpr ERE_OPERATION_NAME all_operations[] = {OP_MATCH, OP_FWD, OP_BWD};

inline const char *operation_name(ERE_OPERATION_NAME op) {
    return op == OP_MATCH ? "ere_match" : op == OP_FWD ? "ere_match_fwd" : "ere_match_bwd";
}

// What an operation gave: found, start and length as the out-parameters were left (-1
// when not written), and the record, count -1 when none was asked for or written.
struct OPERATION_ANSWER {
    int found, start, length;
    ERE_SUBS subs;

    bool operator==(const OPERATION_ANSWER &other) const {
        if (found != other.found || start != other.start || length != other.length ||
            subs.count != other.subs.count)
            return false;
        for (int i = 0; i < subs.count; ++i)
            if (subs.sub[i].offset != other.subs.sub[i].offset ||
                subs.sub[i].length != other.subs.sub[i].length)
                return false;
        return true;
    }
};

inline std::string shown(const OPERATION_ANSWER &a) {
    if (!a.found) return "no match";
    std::string out = "start " + std::to_string(a.start) + " length " + std::to_string(a.length);
    if (a.subs.count >= 0) {
        out += " record";
        for (int i = 0; i < a.subs.count; ++i)
            out += " " + std::to_string(a.subs.sub[i].offset) + "+" +
                   std::to_string(a.subs.sub[i].length);
    }
    return out;
}

// Runs op: arg is the start offset of ere_match and ere_match_fwd, the length of
// ere_match_bwd.
inline OPERATION_ANSWER run_operation(ERE *ere, ERE_OPERATION_NAME op, int flags, const char *text,
                                      int arg, bool with_record) {
    OPERATION_ANSWER a{0, -1, -1, {}};
    a.subs.count = -1;
    ERE_SUBS *subs = with_record ? &a.subs : nullptr;
    switch (op) {
    case OP_MATCH: {
        int length = ere_match(ere, flags, text, arg, subs);
        a.found = length >= 0;
        if (a.found) a.start = arg, a.length = length;
        break;
    }
    case OP_FWD: a.found = ere_match_fwd(ere, flags, text, arg, &a.start, &a.length, subs); break;
    case OP_BWD: a.found = ere_match_bwd(ere, flags, text, arg, &a.start, &a.length, subs); break;
    }
    return a;
}

// Successive matches as the search command looks for them: ere_match_fwd from offset 0,
// then again from the end of each match (one byte further after an empty one) until
// it finds nothing or the offset passes the end; at most max of them.
inline std::vector<ERE_SPAN> successive_matches(ERE *ere, int flags, const std::string &text,
                                                int max) {
    std::vector<ERE_SPAN> spans;
    int position = 0;
    while (int(spans.size()) < max && position <= int(text.size())) {
        int start = -1, length = -1;
        if (!ere_match_fwd(ere, flags, text.c_str(), position, &start, &length, nullptr)) break;
        spans.push_back(ERE_SPAN{start, start + length});
        position = length == 0 ? start + 1 : start + length;
    }
    return spans;
}

// ere_line_matches_all with room for max matches. The spans past those it wrote must stay
// as they were (filled with -7 here); when they did not, or the count is out of range,
// the answer is the one span -7-7, which no search gives, so that comparisons fail.
inline std::vector<ERE_SPAN> line_matches_all(ERE *ere, int flags, const std::string &text,
                                              int max) {
    std::vector<ERE_SPAN> room(size_t(max) + 1, ERE_SPAN{-7, -7});
    int n = ere_line_matches_all(ere, flags, text.c_str(), int(text.size()), room.data(), max);
    bool untouched = n >= 0 && n <= max;
    for (size_t k = size_t(untouched ? n : 0); k < room.size(); ++k)
        untouched = untouched && room[k].start == -7 && room[k].end == -7;
    if (!untouched) return {ERE_SPAN{-7, -7}};   // no answer of the library looks like it
    room.resize(size_t(n));
    return room;
}

inline bool operator==(const ERE_SPAN &a, const ERE_SPAN &b) {
    return a.start == b.start && a.end == b.end;
}

inline std::string shown(const std::vector<ERE_SPAN> &spans) {
    std::string out = "[";
    for (const ERE_SPAN &span : spans)
        out += " " + std::to_string(span.start) + "-" + std::to_string(span.end);
    return out + " ]";
}

// The first complete piece of block whose line the walk finds to match, as a line reader
// cuts the pieces (after a newline, or after piece_size bytes; the line ends at the first
// NUL, a trailing newline removed), or npos; folded: each line folded to lower case.
inline size_t walk_first_piece(ERE *ere, const std::string &block, size_t piece_size, bool folded) {
    ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);
    for (size_t piece = 0; piece < block.size();) {
        size_t newline = block.find('\n', piece);
        size_t end =
            std::min(newline == std::string::npos ? block.size() : newline + 1, piece + piece_size);
        if (end == block.size() && end - piece < piece_size && newline == std::string::npos)
            return std::string::npos;   // bytes after the last newline: no complete piece
        std::string line = block.substr(piece, end - piece);
        line = line.substr(0, line.find('\0'));
        if (line.size() == end - piece && !line.empty() && line.back() == '\n') line.pop_back();
        if (folded)
            for (char &c : line)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        int start = 0, length = 0;
        if (ere_match_fwd(ere, 0, line.c_str(), 0, &start, &length, nullptr)) return piece;
        piece = end;
    }
    return std::string::npos;
}

// The ways a call can be answered; each must give the same answers.
enum ENGINE_PATH { PATH_FAST, PATH_WALK, PATH_SMALLEST_CACHE, PATH_SHARE };
constexpr ENGINE_PATH all_paths[] = {PATH_FAST, PATH_WALK, PATH_SMALLEST_CACHE, PATH_SHARE};

inline const char *path_name(ENGINE_PATH path) {
    switch (path) {
    case PATH_FAST: return "fast engines";
    case PATH_WALK: return "walk only";
    case PATH_SMALLEST_CACHE: return "smallest DFA cache";
    case PATH_SHARE: return "shared handle";
    }
    return "?";
}

// A pattern compiled for one path, with the switches that path needs set while it
// lives; handle() is what the calls take (null when the pattern does not compile).
struct PATH_PATTERN {
    std::unique_ptr<ENGINE_SWITCH> engine;
    ERE_PTR compiled{nullptr, ere_discard};
    ERE_PTR share{nullptr, ere_discard};

    PATH_PATTERN(ENGINE_PATH path, const char *pattern, int flags = 0) {
        engine = std::make_unique<ENGINE_SWITCH>(path == PATH_WALK ? ERE_TESTING_ENGINE_WALK
                                                                   : ERE_TESTING_ENGINE_ANY);
        if (path == PATH_SMALLEST_CACHE) {
            DFA_CACHE_SWITCH smallest(1);   // the cache is sized when the pattern compiles
            compiled = compile_pattern(pattern, flags);
        } else {
            compiled = compile_pattern(pattern, flags);
        }
        if (path == PATH_SHARE && compiled) {
            int error = -1;
            share = ERE_PTR(ere_share(compiled.get(), &error), ere_discard);
        }
    }
    ERE *handle() const { return share ? share.get() : compiled.get(); }
};

#endif   // ERE_OPERATIONS_H
