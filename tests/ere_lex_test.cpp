// Tests of the pattern lexer (lex.cpp): the token at a position and where the next
// one starts, the escape and number decoders, and the runs of plain bytes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ere_internal.h"
#include "tokens.h"

namespace {

// Checks the lexer against tables of answers worked out by hand. thisch gives the token at a
// pointer and nextch the pointer to the token after it, so a position in the pattern is the only
// state the caller carries. One test checks the pair at a single position, and tokens_of chains
// them over whole patterns. The other tests call the decoders and scanners directly with the text
// each expects, for instance the part after a backslash.
struct TOKEN_CASE {
    const char *text;
    int token;     // thisch at the start
    int advance;   // nextch - start
};

TEST(EreLex, TokenAndAdvance) {
    // Tokens share one int range: a plain byte is its unsigned value, a negated byte 1000 plus the
    // value, a run its length minus 1000, and a back-reference -2000 plus the digit minus 1. So
    // "abc" gives 2 - 1000 = -998, and \9 gives -2000 + 8 = -1992.
    static const TOKEN_CASE cases[] = {
        {"", LEX_END, 0},
        {".", LEX_DOT, 1},
        {"(", LEX_LPAREN, 1},
        {")", LEX_RPAREN, 1},
        {"*", LEX_STAR, 1},
        {"+", LEX_PLUS, 1},
        {"?", LEX_QUERY, 1},
        {"[", LEX_LBRACKET, 1},
        {"]", LEX_RBRACKET, 1},
        {"{", LEX_LBRACE, 1},
        {"}", LEX_RBRACE, 1},
        {"|", LEX_BAR, 1},
        {"^", LEX_START, 1},
        {"$", LEX_END_OF_TEXT, 1},
        {"\\w", LEX_WORD, 2},
        {"\\W", LEX_NWORD, 2},
        {"\\d", LEX_DIGIT, 2},
        {"\\D", LEX_NDIGIT, 2},
        {"\\s", LEX_SPACE, 2},
        {"\\S", LEX_NSPACE, 2},
        {"\\`", LEX_START, 2},
        {"\\'", LEX_END_OF_TEXT, 2},
        {"\\<", LEX_WORD_START, 2},
        {"\\>", LEX_WORD_END, 2},
        {"\\B", LEX_NBOUNDARY, 2},
        {"\\y", LEX_BOUNDARY, 2},
        {"\\1", -2000, 2},
        {"\\9", -1992, 2},
        {"\\0", '0', 2},
        {"\\b", 8, 2},
        {"\\e", 27, 2},
        {"\\f", 12, 2},
        {"\\n", 10, 2},
        {"\\r", 13, 2},
        {"\\t", 9, 2},
        {"\\x41", 'A', 4},
        {"\\x411", 'A', 4},
        {"\\x4", 4, 3},
        {"\\xg", 'x', 2},
        {"\\.", '.', 2},
        {"\\\\", '\\', 2},
        {"\\", LEX_END, 1},   // a trailing backslash reads as the end
        {"~a", 1000 + 'a', 2},
        {"~~", 1000 + '~', 2},
        {"~\\x41", 1000 + 'A', 5},
        {"~\\\\", 1000 + '\\', 3},
        {"~\\n", 1000 + '\n', 3},
        {"~", '~', 1},
        {"~\\", '~', 1},   // the trailing backslash is ignored: "~" alone
        {"a", 'a', 1},
        {"ab", 'a', 1},
        {"abc", -998, 2},   // the string "ab"; "c" comes on its own
        {"abc*", -998, 2},
        {"a<b>c", 'a', 1},
        {"<b>", '<', 1},
        {"\xe9", 0xe9, 1},
        {"\xe9\xe8\xe7", -998, 2},
    };
    for (const TOKEN_CASE &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(thisch(row.text), row.token);
        EXPECT_EQ(nextch(row.text) - row.text, row.advance);
    }
}

// The tokens of a whole pattern, reading the way the parser does.
std::vector<int> tokens_of(const char *p) {
    std::vector<int> tokens;
    for (;;) {
        int t = thisch(p);
        tokens.push_back(t);
        // The end token is stored before returning, so even an empty pattern yields one entry, and
        // nextch is not called at the end, where it could step past the NUL.
        if (t == LEX_END) return tokens;
        p = nextch(p);
    }
}

TEST(EreLex, TokenSequences) {
    // A run leaves its last byte as a separate token, because a following repeat applies to that
    // byte alone: "ab*" is 'a', 'b', star.
    static const struct {
        const char *pattern;
        std::vector<int> tokens;
    } cases[] = {
        {"abc\\", {-998, 'c', 0}},
        {"a<b>c", {'a', '<', 'b', '>', 'c', 0}},
        {"\\`abc\\'", {LEX_START, -998, 'c', LEX_END_OF_TEXT, 0}},
        {"ab*", {'a', 'b', LEX_STAR, 0}},
        {"x~\\", {'x', '~', 0}},
        // Counts are plain bytes to the lexer; the parser reads them byte by byte.
        {"a{12,3}", {'a', LEX_LBRACE, 3 - 1000, '3', LEX_RBRACE, 0}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(tokens_of(row.pattern), row.tokens);
    }
}

TEST(EreLex, LongRunsComeInPieces) {
    std::string run(300, 'q');
    const char *p = run.c_str();
    // The count stops at 255 although 300 bytes qualify. The token then covers 254 of them,
    // holding back one as for any longer run.
    EXPECT_EQ(boring_string(p), 255);
    EXPECT_EQ(thisch(p), 254 - 1000);
    p = nextch(p);
    EXPECT_EQ(p - run.c_str(), 254);
    // 300 - 254 leaves 46 bytes, so the next run takes 45 and the final 'q' stands alone: 254 + 45
    // + 1 = 300.
    EXPECT_EQ(thisch(p), 45 - 1000);
    p = nextch(p);
    EXPECT_EQ(thisch(p), 'q');
    EXPECT_EQ(thisch(nextch(p)), LEX_END);
}

TEST(EreLex, BoringString) {
    static const struct {
        const char *text;
        int length;
    } cases[] = {
        {"", 0},  {"a", 1},   {"abc", 3},   {"ab.c", 2},     {"ab<", 2},
        {"~", 0}, {"\\a", 0}, {"a b\t", 4}, {"\x80\xff", 2},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(boring_string(row.text), row.length);
    }
    // '<' and '>' end a run even though thisch returns them as ordinary bytes, which is why
    // "a<b>c" reads as five single tokens.
    for (char stop : std::string("\\.[](){}?+*|^$<>~")) {
        const char text[] = {'a', stop, 'b', 0};
        SCOPED_TRACE(text);
        EXPECT_EQ(boring_string(text), 1);
    }
}

TEST(EreLex, EscapedAndPastEscaped) {
    // Advances here are one less than in the token table, since the backslash is already passed: 3
    // for "x41" against 4 for "\x41". Empty text advances 0, staying on the NUL.
    static const struct {
        const char *text;   // after the backslash
        int byte;
        int advance;
    } cases[] = {
        {"x41", 'A', 3}, {"xff", 255, 3}, {"xFf", 255, 3}, {"x4g", 4, 2}, {"x", 'x', 1},
        {"xz", 'x', 1},  {"n", 10, 1},    {"d", 'd', 1},   {"]", ']', 1}, {"", 0, 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(escaped(row.text), row.byte);
        EXPECT_EQ(past_escaped(row.text) - row.text, row.advance);
    }
}

TEST(EreLex, ValOfHex) {
    const char *digits = "0123456789abcdef";
    for (int v = 0; v < 16; v++) {
        EXPECT_EQ(val_of_hex(digits[v]), v);
        EXPECT_EQ(val_of_hex(toupper(digits[v])), v);
    }
    // A byte that is no hex digit gives 0, the same as '0', so the result alone can't tell the two
    // apart.
    for (int c : {int('g'), int('G'), int(' '), 0, 255, int('/')}) EXPECT_EQ(val_of_hex(c), 0) << c;
}

TEST(EreLex, ScanNumber) {
    // An oversized number is still consumed to its last digit. 4294967297 is 2^32 + 1, which would
    // wrap to 1 in 32 bits.
    static const struct {
        const char *text;
        int advance;   // -1: no number
        int value;
    } cases[] = {
        {"12}", 2, 12},
        {"0", 1, 0},
        {"007,", 3, 7},
        {",5}", -1, 0},
        {"-1", -1, 0},
        {" 1", -1, 0},
        {"", -1, 0},
        {"2147483647", 10, INT_MAX},
        // Too large for an int: saturates instead of wrapping to a small count.
        {"2147483648", 10, INT_MAX},
        {"99999999999}", 11, INT_MAX},
        {"4294967297", 10, INT_MAX},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        // No row expects -42, so any store on a failed scan shows up.
        int value = -42;
        const char *end = scan_number(row.text, &value);
        if (row.advance < 0) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(value, -42) << "nothing is stored";
        } else {
            // Must stop the test on null, as the next check subtracts from this pointer.
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end - row.text, row.advance);
            EXPECT_EQ(value, row.value);
        }
    }
}

}   // namespace
