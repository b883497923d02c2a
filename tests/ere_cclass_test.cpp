// Tests of bracket expressions (cclass.cpp): the compiled set of each expression,
// where the expression ends, its error codes, the item reader, and the "C"-locale
// class tests.
#include <gtest/gtest.h>

#include <cctype>

#include "ere_dump.h"
#include "ere_internal.h"
#include "tokens.h"

namespace {

// The set that the bracket expression after "[" compiles to, with the length of the
// text it took, or "error <code>".
std::string cclass_of(const char *text, int flags = 0) {
    int error = 0;
    const char *end = nullptr;
    unsigned char *set = compile_cclass(text, &end, flags, &error);
    if (!set) return "error " + std::to_string(error);
    std::string dump = ere_dump_cclass(set) + " +" + std::to_string(end - text);
    ere_free(set);
    return dump;
}

struct CCLASS_CASE {
    const char *text;   // after the opening "["
    int flags;
    const char *set;
};

TEST(EreCclass, SetsAndEnds) {
    static const CCLASS_CASE cases[] = {
        {"]", 0, "[] +1"},
        {"^]", 0, "[\\x01-\\xff] +2"},
        {"]a]", 0, "[] +1"},   // the expression ends at the first "]"
        {"abc]xyz", 0, "[a-c] +4"},
        {"cab]", 0, "[a-c] +4"},
        {"\\-a]", 0, "[\\x2da] +4"},
        {"a\\-z]", 0, "[\\x2daz] +5"},
        {"\\]]", 0, "[\\x5d] +3"},
        {"a^]", 0, "[^a] +3"},
        {"^^]", 0, "[\\x01-\\x5d_-\\xff] +3"},
        {"[a]", 0, "[[a] +3"},
        {"z-a]", 0, "[z] +4"},
        {"a-c-e]", 0, "[a-e] +6"},
        {"\\x41-\\x43]", 0, "[A-C] +10"},
        {"\\n\\t]", 0, "[\\x09\\x0a] +5"},
        {"\\d]", 0, "[d] +3"},
        {"\xe9\xff]", 0, "[\\xe9\\xff] +3"},
        {"\x80-\x82]", 0, "[\\x80-\\x82] +4"},
        {"[:blank:]]", 0, "[\\x09\\x20] +10"},
        {"[:digit:]x]", 0, "[0-9x] +11"},
        {"[:alpha:][:digit:]]", 0, "[0-9A-Za-z] +19"},
        {"[:xdigit:]]", 0, "[0-9A-Fa-f] +11"},
        {"[:space:]]", 0, "[\\x09-\\x0d\\x20] +10"},
        {"^[:print:]]", 0, "[\\x01-\\x1f\\x7f-\\xff] +11"},
        // A NUL written as an escape ends the pattern inside the brackets.
        {"\\x00]", 0, "error 5"},
        // Folding: members, range members and class members go in lower case; ranges
        // run over the bytes as written; negation comes after folding.
        {"A-C]", ERE_NOCASE, "[a-c] +4"},
        {"[:upper:]]", ERE_NOCASE, "[a-z] +10"},
        {"A-z]", ERE_NOCASE, "[[-z] +4"},
        {"^A-Z]", ERE_NOCASE, "[\\x01-`{-\\xff] +5"},
        {"A-C]", 0, "[A-C] +4"},
        // Range ends that are no single character: "^" and "-" stand for themselves;
        // a named class ends the range with nothing and is then read as an item.
        {"!-^]", 0, "[!-^] +4"},
        {"!--]", 0, "[!-\\x2d] +4"},
        {"a-^-z]", 0, "[^-z] +6"},   // "a", nothing (backwards), then "^" to "z"
        {"a-[:digit:]]", 0, "[0-9a] +12"},
        // Former bugs: "[.", "[=" and a "[:" that names no class failed as range ends.
        // Such an end takes its item through the first closer of its kind (".]", "=]",
        // ":]"), or only its two opening bytes when the pattern has no such closer
        // further on; it adds nothing, and the range adds nothing beyond its start.
        {"a-[.]", 0, "[a] +5"},
        {"a-[=c=]]", 0, "[a] +8"},
        {"a-[:foo:]]", 0, "[a] +10"},
        {"A-[.b.]]", 0, "[A] +8"},
        {"A-[.b.]]", ERE_NOCASE, "[a] +8"},
        {"a-[..]b]", 0, "[ab] +8"},    // an empty item
        {"a-[.].]b]", 0, "[ab] +9"},   // a "]" inside the item does not close it
        {"a-[=x]=]b]", 0, "[ab] +10"},
        {"a-[:x:]:]b]", 0, "[:a] +9"},      // the first ":]" closes it
        {"a-[.b]c]", 0, "[ab] +6"},         // no ".]" further on: "[." alone
        {"a-[:alpha]]", 0, "[ahlp] +10"},   // no ":]" further on: "[:" alone
        {"a-[=c=]x-z]", 0, "[ax-z] +11"},   // the next byte starts afresh
        {"a-[.x.][:digit:]]", 0, "[0-9a] +17"},
        {"^a-[=a=]]", 0, "[\\x01-`b-\\xff] +9"},
    };
    for (const CCLASS_CASE &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(cclass_of(row.text, row.flags), row.set);
    }
}

TEST(EreCclass, Errors) {
    static const struct {
        const char *text;
        int error;
    } cases[] = {
        {"", ERE_ERR_UNFINISHED_CCLASS},
        {"abc", ERE_ERR_UNFINISHED_CCLASS},
        {"^", ERE_ERR_UNFINISHED_CCLASS},
        {"[:alpha:]", ERE_ERR_UNFINISHED_CCLASS},
        {"a\\", ERE_ERR_UNFINISHED_CCLASS},
        {"-a]", ERE_ERR_RANGE_START},
        {"^-a]", ERE_ERR_RANGE_START},
        {"[:digit:]-z]", ERE_ERR_RANGE_START},
        {"a-[:digit:]-z]", ERE_ERR_RANGE_START},
        {"a-]", ERE_ERR_RANGE_END},
        {"a-", ERE_ERR_RANGE_END},
        {"[:alpha]]", ERE_ERR_POSIX_CLASS},
        {"[:graph:]]", ERE_ERR_POSIX_CLASS},
        {"[:digits:]]", ERE_ERR_POSIX_CLASS},
        {"[:", ERE_ERR_POSIX_CLASS},
        {"[=a=]]", ERE_ERR_EQUIVALENCE},
        {"[.a.]]", ERE_ERR_COLLATING},
        // After a range end that is no single byte, "-" has no start; a "[." item that
        // is no range end still fails; the end of the pattern may follow such an end.
        {"a-[.x.]-z]", ERE_ERR_RANGE_START},
        {"a-[=x=][.x.]]", ERE_ERR_COLLATING},
        {"a-[:foo:]", ERE_ERR_UNFINISHED_CCLASS},
        {"a-[.", ERE_ERR_UNFINISHED_CCLASS},
        {"a-[=x", ERE_ERR_UNFINISHED_CCLASS},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(cclass_of(row.text), "error " + std::to_string(row.error));
    }
}

TEST(EreCclass, ItemReader) {
    static const struct {
        const char *text;
        int token;
        int advance;
    } cases[] = {
        {"", CCLASS_END, 0},
        {"]", CCLASS_CLOSE, 1},
        {"^", CCLASS_CARET, 1},
        {"-", CCLASS_DASH, 1},
        {"[.", CCLASS_COLLATING, 1},
        {"[=", CCLASS_EQUIVALENCE, 1},
        {"[:x:]", CCLASS_BAD_POSIX, 1},
        {"[:alnum:]", -30, 9},
        {"[:alpha:]", -29, 9},
        {"[:xdigit:]", -20, 10},
        {"[:upper:]", -21, 9},
        {"[a", '[', 1},
        {"\\]", ']', 2},
        {"\\x41", 'A', 4},
        {"\\", 0, 1},
        {"\xff", 255, 1},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(cclass_thisch(row.text), row.token);
        EXPECT_EQ(cclass_nextch(row.text) - row.text, row.advance);
    }
}

TEST(EreCclass, ClassTestsAreThoseOfTheCLocale) {
    static const struct {
        const char *name;
        int (*mine)(int);
        int (*standard)(int);
    } tests[] = {
        {"alnum", my_isalnum, isalnum},    {"alpha", my_isalpha, isalpha},
        {"blank", my_isblank, isblank},    {"cntrl", my_iscntrl, iscntrl},
        {"digit", my_isdigit, isdigit},    {"lower", my_islower, islower},
        {"print", my_isprint, isprint},    {"punct", my_ispunct, ispunct},
        {"space", my_isspace, isspace},    {"upper", my_isupper, isupper},
        {"xdigit", my_isxdigit, isxdigit},
    };
    for (const auto &test : tests) {
        SCOPED_TRACE(test.name);
        for (int c = 0; c < 256; c++) {
            EXPECT_EQ(test.mine(c) != 0, test.standard(c) != 0) << c;
            if (c > 127) {
                EXPECT_EQ(test.mine(c), 0) << c;
            }
        }
    }
}

TEST(EreCclass, InvertComplementsEveryBit) {
    unsigned char set[32] = {0x80, 0x01};
    invert_cclass(set);
    EXPECT_EQ(set[0], 0x7f);
    EXPECT_EQ(set[1], 0xfe);
    for (int i = 2; i < 32; i++) EXPECT_EQ(set[i], 0xff) << i;
}

}   // namespace
