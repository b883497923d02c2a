// Tests of the compile pipeline (compile.cpp) and the message table (errors.cpp):
// the error code of every failing pattern, min_len, the capacity edges of both
// automata, case folding, and the lookup of codes outside the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere_dump.h"
#include "ere_internal.h"

namespace {

struct COMPILE_CASE {
    const char *pattern;
    int error;   // 0: compiles
};

// head, then piece times over.
std::string repeated(const std::string &piece, int times, const std::string &head = "") {
    std::string text = head;
    for (int i = 0; i < times; i++) text += piece;
    return text;
}

int compile_error(const std::string &pattern, int flags = 0) {
    int error = -1;
    ERE *ere = ere_compile(pattern.c_str(), flags, &error);
    EXPECT_EQ(ere == nullptr, error != 0) << "a handle comes back exactly when the code is 0";
    ere_discard(ere);
    return error;
}

TEST(EreCompile, ErrorCodeOfEachPattern) {
    static const COMPILE_CASE cases[] = {
        {"", 0},
        {"a", 0},
        {"(a", ERE_ERR_UNFINISHED_SUB},
        {"((a)", ERE_ERR_UNFINISHED_SUB},
        {"[-a]", ERE_ERR_RANGE_START},
        {"[[:digit:]-z]", ERE_ERR_RANGE_START},
        {"[a-]", ERE_ERR_RANGE_END},
        {"[a-", ERE_ERR_RANGE_END},
        {"[abc", ERE_ERR_UNFINISHED_CCLASS},
        {"[[:alpha:]", ERE_ERR_UNFINISHED_CCLASS},
        {"]", ERE_ERR_BRACKET},
        {"[]a]", ERE_ERR_BRACKET},
        {"a)", ERE_ERR_PAREN},
        {")", ERE_ERR_PAREN},
        {"(a))", ERE_ERR_PAREN},
        {"?a", ERE_ERR_QUERY},
        {"+a", ERE_ERR_PLUS},
        {"*a", ERE_ERR_STAR},
        {"a|*b", ERE_ERR_STAR},
        {"(*a)", ERE_ERR_STAR},
        {"{1}", ERE_ERR_BRACE_OPEN},
        {"a}", ERE_ERR_BRACE_CLOSE},
        {"a{", ERE_ERR_REPEAT_MIN},
        {"a{x}", ERE_ERR_REPEAT_MIN},
        {"a{,3}", ERE_ERR_REPEAT_MIN},
        {"a{2,x}", ERE_ERR_REPEAT_MAX},
        {"a{2", ERE_ERR_REPEAT_UNFINISHED},
        {"a{2,3", ERE_ERR_REPEAT_UNFINISHED},
        {"a{3,2}", ERE_ERR_REPEAT_BAD},
        {"x{3,2}", ERE_ERR_REPEAT_BAD},
        {"x{300}", ERE_ERR_TOO_COMPLEX},
        {"[[.a.]]", ERE_ERR_COLLATING},
        {"[[=a=]]", ERE_ERR_EQUIVALENCE},
        {"[[:alpha]]", ERE_ERR_POSIX_CLASS},
        {"[[:graph:]]", ERE_ERR_POSIX_CLASS},
        // Accepted oddities.
        {"^*", 0},
        {"\\1+", 0},
        {"a|\\3", 0},
        {"a{2}{3}", 0},
        {"a**", 0},
        {"a?*+", 0},
        {"()", 0},
        {"|", 0},
        {"(a*)*", 0},
        {"()*", 0},
        // A count too large for an int saturates and is then too large to build.
        {"a{99999999999}", ERE_ERR_TOO_COMPLEX},
        {"a{0,99999999999}", ERE_ERR_TOO_COMPLEX},
        {"a{4294967297}", ERE_ERR_TOO_COMPLEX},
        {"a{99999999999,1}", ERE_ERR_REPEAT_BAD},
        {"a{99999999999}{0}", 0},
        // "~" before a trailing backslash: the backslash is ignored, the "~" is literal.
        {"~\\", 0},
    };
    for (const COMPILE_CASE &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(compile_error(row.pattern), row.error);
    }
}

TEST(EreCompile, SubExpressionLimit) {
    EXPECT_EQ(compile_error(repeated("(a)", 20)), 0);
    EXPECT_EQ(compile_error(repeated("(a)", 21)), ERE_ERR_TOO_MANY_SUBS);
    // Nested groups without a back-reference inside count once.
    EXPECT_EQ(compile_error(repeated("(", 25) + "a" + repeated(")", 25)), 0);
    // With a back-reference inside, each kept group counts.
    EXPECT_EQ(compile_error(repeated("(", 21) + "a\\1" + repeated(")", 21)), ERE_ERR_TOO_MANY_SUBS);
    // A syntax error wins over the count.
    EXPECT_EQ(compile_error(repeated("(a)", 21) + ")"), ERE_ERR_PAREN);
}

TEST(EreCompile, CapacityEdges) {
    // Each copy of a character needs two states: 249 copies and the repetition's own
    // two fill the 500 states exactly.
    EXPECT_EQ(compile_error("a{249}"), 0);
    EXPECT_EQ(compile_error("a{250}"), ERE_ERR_TOO_COMPLEX);
    // Epsilon removal: 1485 edge requests fit, 1540 do not, with only 222 states.
    EXPECT_EQ(compile_error("a?{54}"), 0);
    EXPECT_EQ(compile_error("a?{55}"), ERE_ERR_TOO_COMPLEX);
}

TEST(EreCompile, CapacityCountsOfTheCompiledAutomaton) {
    int error = -1;
    ERE *ere = ere_compile("a?{54}", 0, &error);
    ASSERT_NE(ere, nullptr);
    EXPECT_EQ(ere->fsm->n_edges, 1485);
    ere_discard(ere);
    ere = ere_compile("a{249}", 0, &error);
    ASSERT_NE(ere, nullptr);
    EXPECT_EQ(ere->fsm->n_states, FSM_MAX_STATES);
    ere_discard(ere);
}

// The parser refuses trees taller than the builder could ever fit (every level costs
// at least one edge request), which keeps every recursion of the pipeline shallow.
TEST(EreCompile, DeepPatternsFailCleanly) {
    static const struct {
        const char *name;
        std::string pattern;
        int error;
    } cases[] = {
        {"100000 open groups", repeated("(", 100000), ERE_ERR_TOO_COMPLEX},
        {"100000 closed groups", repeated("(", 100000) + "a" + repeated(")", 100000),
         ERE_ERR_TOO_COMPLEX},
        {"100000 factors", repeated(".a", 50000), ERE_ERR_TOO_COMPLEX},
        {"100000 alternatives", repeated("a|", 100000), ERE_ERR_TOO_COMPLEX},
        {"100000 stars", repeated("*", 100000, "a"), ERE_ERR_TOO_COMPLEX},
        {"100000 pluses", repeated("+", 100000, "a"), ERE_ERR_TOO_COMPLEX},
        {"1499 nested groups", repeated("(", 1499) + "a" + repeated(")", 1499), 0},
        {"1500 nested groups", repeated("(", 1500) + "a" + repeated(")", 1500),
         ERE_ERR_TOO_COMPLEX},
        // Kept groups cost two levels each (SUB, CAT with the back-reference): 700 give
        // a tree of 1401 levels, counted and refused for their number; 800 give 1601
        // levels, refused for their height before anything is counted.
        {"700 nested groups with back-references", repeated("(", 700) + "a" + repeated("\\1)", 700),
         ERE_ERR_TOO_MANY_SUBS},
        {"800 nested groups with back-references", repeated("(", 800) + "a" + repeated("\\1)", 800),
         ERE_ERR_TOO_COMPLEX},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(compile_error(row.pattern), row.error);
    }
}

TEST(EreCompile, MinLen) {
    static const struct {
        const char *pattern;
        int min_len;
    } cases[] = {
        {"", 0},        {"ab?c", 2}, {"a|bcd", 1},
        {"(ab){3}", 6}, {"a*", 0},   {"(a|bc){2,5}x", 3},
        {"a{0,3}", 0},  {"\\1", 0},  {"^$", 0},
        {"[abc]", 1},   {"~a", 1},   {"hello", 5},
        {"a+", 1},      {"~\\", 1},  {"\\w\\W\\d\\D\\s\\S.", 7},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        int error = -1;
        ERE *ere = ere_compile(row.pattern, 0, &error);
        ASSERT_NE(ere, nullptr);
        EXPECT_EQ(ere_min_len(ere), row.min_len);
        ere_discard(ere);
    }
}

TEST(EreCompile, HandleFields) {
    int error = -1;
    ERE *ere = ere_compile("a|b", 0, &error);
    ASSERT_NE(ere, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ere_dump_tree(ere->tree), "OR(CHAR a,CHAR b)");
    EXPECT_NE(ere->fast, nullptr);   // the fast engine takes patterns without back-references
    EXPECT_EQ(ere->start, 4);        // the alternation's own entry, after both children's states
    EXPECT_EQ(ere_dump_fsm(ere->fsm), "0{} 1FR{} 2{} 3FR{} 4R{'a'>1,'b'>3} 5F{}");
    ere_discard(ere);
}

TEST(EreCompile, NoCaseFoldsOnlyLiterals) {
    static const struct {
        const char *pattern;
        const char *compiled;
    } cases[] = {
        {"ABC", "start 0 n_edges 3: 0R{\"ab\">1} 1R{'c'>3} 2{} 3FR{}"},
        {"A~B", "start 0 n_edges 3: 0R{'a'>1} 1R{~'b'>3} 2{} 3FR{}"},
        {"[A-C]", "start 0 n_edges 2: 0R{[a-c]>1} 1FR{}"},
        {"\\W\\D", "start 0 n_edges 3: 0R{\\W>1,\\W>1} 1R{\\D>3} 2{} 3FR{}"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(ere_dump_compiled(row.pattern, ERE_NOCASE), row.compiled);
    }
    // Only bit 0 of the flags is read.
    EXPECT_EQ(ere_dump_compiled("AB", ~ERE_NOCASE), ere_dump_compiled("AB", 0));
    EXPECT_EQ(ere_dump_compiled("AB", -1), ere_dump_compiled("ab", 0));
}

TEST(EreError, MessageTable) {
    EXPECT_EQ(ere_error(0), nullptr);
    EXPECT_STREQ(ere_error(1), "out of memory");
    EXPECT_STREQ(ere_error(7), "unexpected ')'");
    EXPECT_STREQ(ere_error(18), "too complex");
    EXPECT_STREQ(ere_error(22), "bad '\\' in substitution string");
    EXPECT_STREQ(ere_error(25), "bad EBCDIC character class range");
    for (int code = 1; code < ERE_N_ERRORS; code++) {
        SCOPED_TRACE(code);
        ASSERT_NE(ere_error(code), nullptr);
        EXPECT_GT(std::strlen(ere_error(code)), 0u);
        EXPECT_STRNE(ere_error(code), "unknown error");
    }
}

TEST(EreError, CodesOutsideTheTableGetAFixedText) {
    for (int code : {-1, 26, 1000, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(ere_error(code), "unknown error");
    }
}

}   // namespace
