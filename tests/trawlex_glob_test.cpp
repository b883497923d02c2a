// trawlex_glob_test.cpp: glob_to_ere, row by row: glob in, expression out, and the
// three ways a glob is badly formed, plus the bound of the caller's buffer.
#include <gtest/gtest.h>

#include <string>

#include "glob.h"

namespace {

struct GLOB_CASE {
    const char *glob;
    const char *ere;   // null: the glob is rejected
};

const GLOB_CASE glob_cases[] = {
    {"", ""},
    {"*.c", ".*\\.c"},
    {"?", "."},
    {"[Cc]h*", "[Cc]h.*"},
    {"a+b~c", "a\\+b\\~c"},
    {"$()+.^{|}~", "\\$\\(\\)\\+\\.\\^\\{\\|\\}\\~"},
    {"]<>-", "]<>-"},     // copied bare; "]" is the compiler's business
    {"[]x", "[]x"},       // "]" right after "[" closes it
    {"[*?.]", "[*?.]"},   // nothing is translated inside brackets
    {"[!a-c]*", "[!a-c].*"},
    {"[^a]", "[^a]"},
    {"[a\\]b]c", "[a\\]b]c"},   // an escaped "]" does not close
    {"\\*x", "\\*x"},
    {"\\d\\.", "\\d\\."},
    {"a\\\\", "a\\\\"},
    // Badly formed.
    {"[abc", nullptr},
    {"[", nullptr},
    {"[a\\", nullptr},
    {"abc\\", nullptr},
};

TEST(GlobToEre, Table) {
    for (const GLOB_CASE &row : glob_cases) {
        SCOPED_TRACE(row.glob);
        char out[1001];
        int ok = glob_to_ere(row.glob, out, sizeof out);
        if (row.ere == nullptr) {
            EXPECT_EQ(ok, 0);
        } else {
            ASSERT_EQ(ok, 1);
            EXPECT_STREQ(out, row.ere);
        }
    }
}

TEST(GlobToEre, FiveHundredStarsFillTheBufferExactly) {
    std::string stars(500, '*');
    char out[1001 + 1];
    out[1001] = 'Z';
    ASSERT_EQ(glob_to_ere(stars.c_str(), out, 1001), 1);
    std::string expected;
    for (int i = 0; i < 500; i++) expected += ".*";
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(out[1001], 'Z');
}

TEST(GlobToEre, TranslationThatDoesNotFitIsRejectedWithoutOverrun) {
    struct ROW {
        std::string glob;
    };
    const ROW rows[] = {{std::string(501, '*')},         {std::string(500, '*') + "a"},
                        {std::string(1001, 'a')},        {"[" + std::string(1000, 'a') + "]"},
                        {std::string(500, '*') + "\\x"}, {std::string(501, '.')}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.glob.size());
        char out[1001 + 8];
        for (char &c : out) c = 'Z';
        EXPECT_EQ(glob_to_ere(row.glob.c_str(), out, 1001), 0);
        for (size_t i = 1001; i < sizeof out; i++) EXPECT_EQ(out[i], 'Z') << i;
    }
}

}   // namespace
