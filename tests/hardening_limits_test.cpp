// hardening_limits_test.cpp: the ere library on inputs at and past its limits and on
// the largest inputs a caller can hand it: patterns as long as one command-line
// argument may be (131071 bytes on Linux), nesting as deep as such a pattern allows,
// the largest automata, counts too big for an int, every byte value 1..255 in
// patterns and texts, and searches over texts far longer than a line.
// What must hold: compiling ends with a handle or a code from the table, never a
// crash; a compiled pattern matches what it should.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ere.h"

namespace {

constexpr size_t LONGEST_ARGUMENT = 131071;   // MAX_ARG_STRLEN less the terminator

std::string repeated(const std::string &piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; i++) out += piece;
    return out;
}

constexpr int ANY_CODE = -1;      // a handle, or any code: the library's own choice
constexpr int ANY_FAILURE = -2;   // any code: how the library refuses it is its choice

// A pattern and what compiling it must give: a handle (code 0), the listed code,
// ANY_CODE or ANY_FAILURE. `text`, when not empty, must be
// matched by a handle with ere_match from offset 0 with the given length.
struct LIMIT_CASE {
    const char *name;
    std::function<std::string()> pattern;
    int code;
    std::string text;
    int length;
};

const LIMIT_CASE limit_cases[] = {
    {"groups nested as deep as an argument allows",
     [] { return repeated("(", LONGEST_ARGUMENT / 2) + repeated(")", LONGEST_ARGUMENT / 2); },
     ANY_CODE, "", 0},
    {"deeply nested groups around a letter",
     [] { return repeated("(", 65000) + "a" + repeated(")", 65000); }, ANY_CODE, "ab", 1},
    {"deeply nested groups never closed", [] { return repeated("(", LONGEST_ARGUMENT); },
     ANY_FAILURE, "", 0},
    {"deeply nested groups closed once too often",
     [] { return repeated("(", 60000) + repeated(")", 60001); }, ANY_FAILURE, "", 0},
    {"deeply nested stars", [] { return "a" + repeated("*", LONGEST_ARGUMENT - 1); }, ANY_CODE,
     "aaa", 3},
    {"deeply nested group stars", [] { return repeated("(", 40000) + "a" + repeated(")*", 40000); },
     ANY_CODE, "aa", 2},
    {"a long run of literal letters", [] { return std::string(LONGEST_ARGUMENT, 'a'); }, 18, "", 0},
    {"a long run of dots", [] { return std::string(LONGEST_ARGUMENT, '.'); }, 18, "", 0},
    {"a long alternation", [] { return repeated("a|", LONGEST_ARGUMENT / 2); }, 18, "", 0},
    {"a long chain of empty alternatives", [] { return std::string(LONGEST_ARGUMENT, '|'); }, 18,
     "", 0},
    {"a long chain of bracket expressions", [] { return repeated("[ab]", LONGEST_ARGUMENT / 4); },
     18, "", 0},
    {"a long chain of anchors", [] { return repeated("^$", LONGEST_ARGUMENT / 2); }, 18, "", 0},
    {"a long chain of back-references", [] { return "(a)" + repeated("\\1", 60000); }, 18, "", 0},
    {"a bracket expression as long as an argument",
     [] { return "[" + std::string(LONGEST_ARGUMENT - 2, 'x') + "]"; }, 0, "x", 1},
    {"an unfinished bracket expression as long as an argument",
     [] { return "[" + std::string(LONGEST_ARGUMENT - 1, 'x'); }, 5, "", 0},
    {"a count past the int range", [] { return std::string("a{4294967297}"); }, ANY_CODE, "", 0},
    {"a count far past the int range", [] { return "a{" + std::string(5000, '9') + "}"; }, ANY_CODE,
     "", 0},
    {"a maximum past the int range", [] { return std::string("a{1,2147483648}"); }, ANY_CODE, "",
     0},
    {"the largest minimum, no maximum", [] { return std::string("a{2147483647,}"); }, 18, "", 0},
    {"the largest automaton of one letter", [] { return std::string("a{249}"); }, 0,
     std::string(250, 'a'), 249},
    {"one state past the largest automaton", [] { return std::string("a{250}"); }, 18, "", 0},
    {"nested counts that multiply past the capacity",
     [] { return std::string("((a{99}){99}){99}"); }, 18, "", 0},
    // Each state of this automaton has edges to every later copy, so the walk follows
    // about C(54, k) paths over k letters (seconds from 6 on): the text stays short.
    {"the most edges epsilon removal may store", [] { return std::string("a?{54}"); }, 0, "aaa", 3},
    {"every byte 1..255 as a literal",
     [] {
         std::string p;
         for (int c = 1; c < 256; c++) {
             if (std::string("\\^$.[]|()*+?{}~").find(char(c)) != std::string::npos) p += '\\';
             p += char(c);
         }
         return p;
     },
     0, "", 0},
    {"every byte 1..255 in a bracket expression",
     [] {
         std::string p = "[";
         for (int c = 1; c < 256; c++)
             if (c != ']' && c != '[' && c != '\\' && c != '-' && c != '^') p += char(c);
         return p + "]+";
     },
     0, "\x80\xff\x01z", 4},
    {"bytes 128..255 as plain characters and ranges",
     [] { return std::string("\xe9~\xe9[\x80-\xff]\\xff"); }, 0, "\xe9\xe8\x90\xff", 4},
};

TEST(HardeningLimits, HugePatternsCompileOrFailWithACode) {
    for (const LIMIT_CASE &row : limit_cases) {
        SCOPED_TRACE(row.name);
        std::string pattern = row.pattern();
        for (int flags : {0, ERE_NOCASE}) {
            int error = -1;
            ERE *ere = ere_compile(pattern.c_str(), flags, &error);
            if (row.code == ANY_CODE || row.code == ANY_FAILURE) {
                EXPECT_TRUE(ere != nullptr ? error == 0 : error >= 1 && error <= 25) << error;
                EXPECT_TRUE(ere == nullptr || row.code == ANY_CODE);
            } else {
                EXPECT_EQ(error, row.code) << ere_error(error);
                EXPECT_EQ(ere != nullptr, row.code == 0);
            }
            if (ere == nullptr) continue;
            if (!row.text.empty()) {
                EXPECT_EQ(ere_match(ere, 0, row.text.c_str(), 0, nullptr), row.length);
            }
            ere_discard(ere);
        }
    }
}

// Texts far longer than a line: the walk takes one frame per edge on its path, so a
// path through a megabyte of text must not depend on the machine stack.
TEST(HardeningLimits, PathsThroughAMegabyteOfText) {
    const std::string text = std::string(1 << 20, 'a') + "b";
    struct ROW {
        const char *pattern;
        int start, length;
    } rows[] = {{"a*b", 0, 1 << 20 | 1},
                {"(a)*b", 0, (1 << 20) + 1},
                {"\\<a*", 0, 1 << 20},
                {"b$", 1 << 20, 1}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.pattern);
        int error = -1;
        ERE *ere = ere_compile(row.pattern, 0, &error);
        ASSERT_NE(ere, nullptr) << error;
        ERE_SUBS subs;
        int start = -1, length = -1;
        for (ERE_SUBS *record : {static_cast<ERE_SUBS *>(nullptr), &subs}) {
            ASSERT_EQ(ere_match_fwd(ere, 0, text.c_str(), 0, &start, &length, record), 1);
            EXPECT_EQ(start, row.start);
            EXPECT_EQ(length, row.length);
        }
        ere_discard(ere);
    }
}

}   // namespace
