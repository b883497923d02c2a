// Tests of the parser (parse.cpp): the tree shape of each construct (as dumps), case
// folding, the removal of group markers, where the parser stops, and the height
// limit that bounds every recursion over a tree.
#include <gtest/gtest.h>

#include <string>

#include "ere_dump.h"
#include "ere_internal.h"

namespace {

struct PARSE_CASE {
    // Text after C++ unescaping, so "\\x41" hands the parser the four characters \x41. A real NUL
    // byte would end the pattern early, which is why the NUL row spells it as an escape.
    const char *pattern;
    int flags;
    // The whole expected dump. A pattern that fails to parse dumps as "error N" instead, so it
    // shows up here as an ordinary mismatch.
    const char *tree;
};

TEST(EreParse, Shapes) {
    // Sequences and alternatives nest to the left, and a postfix operator takes just the item
    // before it. A run of plain characters therefore keeps its last one apart: abc is STRING "ab"
    // then CHAR c, so that in abc* the star wraps c alone. With two characters the part in front
    // is a single CHAR, as in ab*.
    static const PARSE_CASE cases[] = {
        {"", 0, "EMPTY"},
        {"a|", 0, "OR(CHAR a,EMPTY)"},
        {"|", 0, "OR(EMPTY,EMPTY)"},
        {"||", 0, "OR(OR(EMPTY,EMPTY),EMPTY)"},
        {"()", 0, "SUB(EMPTY)"},
        {"abc|d|e", 0, "OR(OR(CAT(STRING \"ab\",CHAR c),CHAR d),CHAR e)"},
        {"ab*", 0, "CAT(CHAR a,STAR(CHAR b))"},
        {"abc*", 0, "CAT(STRING \"ab\",STAR(CHAR c))"},
        {"abc\\", 0, "CAT(STRING \"ab\",CHAR c)"},
        {"a<b>c", 0, "CAT(CAT(CAT(CAT(CHAR a,CHAR <),CHAR b),CHAR >),CHAR c)"},
        {"a*+", 0, "PLUS(STAR(CHAR a))"},
        {"a?*+", 0, "PLUS(STAR(QUERY(CHAR a)))"},
        {"a**", 0, "STAR(STAR(CHAR a))"},
        {"a{2,}", 0, "REPEAT{2,}(CHAR a)"},
        {"a{0}", 0, "REPEAT{0,0}(CHAR a)"},
        {"a{2}", 0, "REPEAT{2,2}(CHAR a)"},
        {"a{2,5}", 0, "REPEAT{2,5}(CHAR a)"},
        {"a{2}{3}", 0, "REPEAT{3,3}(REPEAT{2,2}(CHAR a))"},
        {"a{007,010}", 0, "REPEAT{7,10}(CHAR a)"},
        {"(ab){3}", 0, "REPEAT{3,3}(SUB(CAT(CHAR a,CHAR b)))"},
        {".", 0, "DOT"},
        {"[a-c]x", 0, "CAT(CCLASS [a-c],CHAR x)"},
        {"~a~\\x41~~", 0, "CAT(CAT(NCHAR a,NCHAR A),NCHAR ~)"},
        {"~\\\\", 0, "NCHAR \\x5c"},
        {"~", 0, "CHAR ~"},
        {"x~\\", 0, "CAT(CHAR x,CHAR ~)"},
        {"\\w\\W\\d\\D\\s\\S", 0, "CAT(CAT(CAT(CAT(CAT(WORD,NWORD),DIGIT),NDIGIT),SPACE),NSPACE)"},
        {"^$\\`\\'", 0, "CAT(CAT(CAT(START,END),START),END)"},
        {"\\<\\>\\B\\y", 0, "CAT(CAT(CAT(WORD_START,WORD_END),NBOUNDARY),BOUNDARY)"},
        {"\\1\\9", 0, "CAT(BACK 1,BACK 9)"},
        {"\\0\\b\\.", 0, "CAT(CAT(CHAR 0,CHAR \\x08),CHAR .)"},
        {"^*", 0, "STAR(START)"},
        {"\\1+", 0, "PLUS(BACK 1)"},
        {"a\\x00b", 0, "CHAR a"},   // an escaped NUL ends the pattern
        // Folding under ERE_NOCASE touches literals only.
        {"A~B", ERE_NOCASE, "CAT(CHAR a,NCHAR b)"},
        {"ABCD", ERE_NOCASE, "CAT(STRING \"abc\",CHAR d)"},
        {"[B]\\W\\x41", ERE_NOCASE, "CAT(CAT(CCLASS [b],NWORD),CHAR a)"},
        {"A~B", 0, "CAT(CHAR A,NCHAR B)"},
        // Group markers stay only where the enclosing contents hold a back-reference.
        {"((a)b)(c)", 0, "CAT(SUB(CAT(CHAR a,CHAR b)),SUB(CHAR c))"},
        {"((a)\\1)", 0, "SUB(CAT(SUB(CHAR a),BACK 1))"},
        {"(((a))\\1)", 0, "SUB(CAT(SUB(CHAR a),BACK 1))"},
        {"(x(y)z)", 0, "SUB(CAT(CAT(CHAR x,CHAR y),CHAR z))"},
        {"(x(y)\\1)", 0, "SUB(CAT(CAT(CHAR x,SUB(CHAR y)),BACK 1))"},
        {"((a)*|(b){2}|(c)+|(d)?)", 0,
         "SUB(OR(OR(OR(STAR(CHAR a),REPEAT{2,2}(CHAR b)),PLUS(CHAR c)),QUERY(CHAR d)))"},
        {"((((a))))", 0, "SUB(CHAR a)"},
    };
    for (const PARSE_CASE &row : cases) {
        // All rows share one expectation, so the trace is what names the failing pattern.
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(ere_dump_parse(row.pattern, row.flags), row.tree);
    }
}

TEST(EreParse, LongRunIsSplitIntoStrings) {
    std::string pattern(300, 'q');
    // The last q stays a separate CHAR, and the other 299 do not fit one STRING node: 254 + 45 + 1
    // = 300.
    std::string expected = "CAT(CAT(STRING \"" + std::string(254, 'q') + "\",STRING \"" +
                           std::string(45, 'q') + "\"),CHAR q)";
    EXPECT_EQ(ere_dump_parse(pattern.c_str()), expected);
}

// A non-null tree does not prove that the whole pattern was read: a)b yields the tree for a and
// stops at offset 1. The caller has to look at where the end pointer landed.
TEST(EreParse, StopsAtTheEndOrAtAnUnmatchedParen) {
    static const struct {
        const char *pattern;
        // Offset from the pattern's start: its length when all was read, as 4 for ab|c, else the
        // index of the unmatched parenthesis, as 5 for (a)|b).
        int stop;
    } cases[] = {{"", 0}, {"ab|c", 4}, {"a)b", 1}, {"(a)|b)", 5}, {")", 0}, {"a|)", 2}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        int error = -1;
        const char *end = nullptr;
        MATCH *tree = compile_match(row.pattern, &end, 0, &error);
        // A fatal assertion, because without a tree the end pointer may still be null and the
        // subtraction below would mean nothing.
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(end - row.pattern, row.stop);
        delete_match(tree);
    }
}

TEST(EreParse, SyntaxErrors) {
    // Where two errors are possible, the inner one is reported: (a|[b gives the unfinished class,
    // not the unfinished group. Repeat bounds must be bare digits, so a space or a sign is an
    // error, and which one depends on the bound being read.
    static const struct {
        const char *pattern;
        int error;
    } cases[] = {
        {"*a", ERE_ERR_STAR},
        {"a|*b", ERE_ERR_STAR},
        {"(*a)", ERE_ERR_STAR},
        {"+a", ERE_ERR_PLUS},
        {"?a", ERE_ERR_QUERY},
        {"{1}", ERE_ERR_BRACE_OPEN},
        {"a}", ERE_ERR_BRACE_CLOSE},
        {"}", ERE_ERR_BRACE_CLOSE},
        {"]", ERE_ERR_BRACKET},
        {"a]", ERE_ERR_BRACKET},
        {"a{", ERE_ERR_REPEAT_MIN},
        {"a{x}", ERE_ERR_REPEAT_MIN},
        {"a{ 1}", ERE_ERR_REPEAT_MIN},
        {"a{-1}", ERE_ERR_REPEAT_MIN},
        {"a{2,x}", ERE_ERR_REPEAT_MAX},
        {"a{2,-1}", ERE_ERR_REPEAT_MAX},
        {"a{2", ERE_ERR_REPEAT_UNFINISHED},
        {"a{2,3", ERE_ERR_REPEAT_UNFINISHED},
        {"a{2 }", ERE_ERR_REPEAT_UNFINISHED},
        {"a{3,2}", ERE_ERR_REPEAT_BAD},
        {"(a", ERE_ERR_UNFINISHED_SUB},
        {"((a)", ERE_ERR_UNFINISHED_SUB},
        {"(a|[b", ERE_ERR_UNFINISHED_CCLASS},
        {"ab(c[[:nope:]])", ERE_ERR_POSIX_CLASS},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(ere_dump_parse(row.pattern), "error " + std::to_string(row.error));
    }
}

// A tree may be FSM_MAX_EDGES levels tall, not one more, whichever way it grows.
int parse_error(const std::string &pattern) {
    // Starts at 0 so that a successful parse reads as no error.
    int error = 0;
    const char *end = nullptr;
    MATCH *tree = compile_match(pattern.c_str(), &end, 0, &error);
    // The caller owns the tree; only the error code outlives this function.
    if (tree) delete_match(tree);
    return error;
}

TEST(EreParse, HeightLimit) {
    static const struct {
        const char *name;
        // Builds a pattern whose tree is the given number of levels tall, at least 1. The sequence
        // uses dots because plain letters would merge into STRING nodes and give a much lower
        // tree.
        std::string (*pattern)(int levels);
    } shapes[] = {
        {"repetitions",
         [](int levels) {
             std::string p(size_t(levels), '*');
             // A leading star would be a syntax error. With 3 levels the pattern is a**, two STAR
             // nodes over one CHAR.
             p[0] = 'a';
             return p;
         }},
        {"sequence", [](int levels) { return std::string(size_t(levels), '.'); }},
        {"alternation",
         [](int levels) {
             std::string p = "a";
             // Starts at 1 because a lone a is already one level; 3 levels give a|a|a, two OR
             // nodes deep over a CHAR.
             for (int i = 1; i < levels; i++) p += "|a";
             return p;
         }},
        {"groups with back-references",
         [](int levels) {
             // levels = 2 per kept group (SUB, CAT) + the innermost CHAR
             int groups = (levels - 1) / 2;
             std::string p = std::string(size_t(groups), '(') + "a";
             // Without a back-reference in each group the inner markers would be dropped and the
             // nesting would collapse. Two groups give ((a\1)\1), 5 levels. An even count rounds
             // down, so 6 also gives 5, and the row one past the limit reaches its full height
             // only if FSM_MAX_EDGES is even.
             for (int i = 0; i < groups; i++) p += "\\1)";
             return p;
         }},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // One below, exactly at and one above the limit, so an off-by-one in either direction
        // fails.
        EXPECT_EQ(parse_error(shape.pattern(FSM_MAX_EDGES - 1)), 0);
        EXPECT_EQ(parse_error(shape.pattern(FSM_MAX_EDGES)), 0);
        EXPECT_EQ(parse_error(shape.pattern(FSM_MAX_EDGES + 1)), ERE_ERR_TOO_COMPLEX);
    }
}

}   // namespace
