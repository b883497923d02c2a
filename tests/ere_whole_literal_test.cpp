// ere_whole_literal_test.cpp: patterns that are one string (whole_literal.h): which
// patterns are taken for one, and that their calls, answered by finding the string, give
// the walk's answers: every operation at every offset, the successive matches of a line,
// the block search, and the line test with right and wrong hints of where the string
// starts; and the string search, plain and folded, against a model. The texts put
// occurrences on both sides of every 16-byte step of the vector loop, overlapping ones,
// and ones cut by the end of the text or by the length of ere_match_bwd.
#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "ere_internal.h"
#include "ere_operations.h"
#include "whole_literal.h"

namespace {

struct RECOGNITION_CASE {
    const char *pattern;
    int flags;
    const char *string;   // what the pattern is taken for; "" when for no string
};

const RECOGNITION_CASE recognition_cases[] = {
    {"const", 0, "const"},
    {"c", 0, "c"},
    {"(co)nst", 0, "const"},   // groups consume nothing
    {"a()b", 0, "ab"},
    {"a\\.b", 0, "a.b"},
    {"\\x41B", 0, "AB"},
    {"Qx7Mid", ERE_NOCASE, "qx7mid"},   // folded at compile
    {"", 0, ""},
    {"ab|cd", 0, ""},
    {"^ab", 0, ""},
    {"ab$", 0, ""},
    {"\\<ab", 0, ""},
    {"ab*", 0, ""},
    {"a{2}", 0, ""},
    {"[a]", 0, ""},
    {"a.", 0, ""},
    {"~a", 0, ""},
    {"(a)\\1", 0, ""},
};

TEST(EreWholeLiteral, PatternsTakenForOneString) {
    for (const RECOGNITION_CASE &row : recognition_cases) {
        SCOPED_TRACE(std::string("'") + row.pattern + "' flags " + std::to_string(row.flags));
        ERE_PTR ere = compile_pattern(row.pattern, row.flags);
        ASSERT_NE(ere, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(ere->whole_literal),
                              size_t(ere->whole_literal_len)),
                  row.string);
    }
}

TEST(EreWholeLiteral, LongestStringTaken) {
    std::string longest(ERE_WHOLE_LITERAL_MAX, 'k');
    EXPECT_EQ(compile_pattern(longest.c_str())->whole_literal_len, ERE_WHOLE_LITERAL_MAX);
    EXPECT_EQ(compile_pattern((longest + "k").c_str())->whole_literal_len, 0);
}

// Lengths around one and two vector steps of 16 places, and around the 64 places passed
// over at once.
const std::vector<size_t> short_lengths = {0, 1, 2, 3, 15, 16, 17, 18, 31, 32, 33};
const std::vector<size_t> long_lengths = {63, 64, 65, 66, 79, 80, 81, 82, 97};

// Texts of the given lengths that hold, at every place it fits, the string, or the string
// with its first or its last byte wrong; then texts with overlapping and nearly-matching
// occurrences.
std::vector<std::string> texts_for(const std::string &string, const std::vector<size_t> &lengths) {
    std::vector<std::string> texts;
    std::string wrong_first = "#" + string.substr(1);
    std::string wrong_last = string.substr(0, string.size() - 1) + "#";
    for (size_t length : lengths) {
        texts.push_back(std::string(length, '.'));
        for (size_t at = 0; at + string.size() <= length; ++at)
            for (const std::string &piece : {string, wrong_first, wrong_last}) {
                std::string text(length, '.');
                text.replace(at, piece.size(), piece);
                texts.push_back(text);
            }
    }
    std::string twice = string + string;
    texts.push_back(twice + string.substr(0, string.size() - 1));
    texts.push_back(std::string(33, '.') + twice + "." + string);
    // The first and last bytes of the string in place, a middle one not.
    if (string.size() >= 3) {
        std::string near = string;
        near[1] = '#';
        texts.push_back(std::string(17, '.') + near + "." + near + string);
    }
    return texts;
}

struct STRING_CASE {
    const char *pattern;
    int flags;
};

// One byte, two, a run that overlaps itself, one longer than a vector step, groups, and
// a folded one (the caller passes folded text).
const STRING_CASE string_cases[] = {
    {"e", 0},
    {"ab", 0},
    {"aa", 0},
    {"aba", 0},
    {"const", 0},
    {"(ab)(c)", 0},
    {"abcdefghijklmnopqrs", 0},
    {"Ab", ERE_NOCASE},
};

// What the same call gives with the fast engines off: the walk's answer.
template <class CALL>
auto walk_gives(CALL call) {
    ENGINE_SWITCH walk(ERE_TESTING_ENGINE_WALK);
    return call();
}

// The pattern's string, after checking that it has one.
std::string string_of(const ERE *ere) {
    EXPECT_GT(ere->whole_literal_len, 0);
    return std::string(reinterpret_cast<const char *>(ere->whole_literal),
                       size_t(ere->whole_literal_len));
}

TEST(EreWholeLiteral, AnswersAreTheWalks) {
    for (const STRING_CASE &row : string_cases) {
        ERE_PTR ere = compile_pattern(row.pattern, row.flags);
        ASSERT_NE(ere, nullptr);
        for (const std::string &text : texts_for(string_of(ere.get()), short_lengths))
            for (int flags : {0, ERE_SHORTEST, ERE_STOP_AT_FINISH})
                for (int arg = 0; arg <= (flags == 0 ? int(text.size()) : 0); ++arg)
                    for (ERE_OPERATION_NAME op : all_operations)
                        for (bool with_record : {false, flags == 0}) {
                            SCOPED_TRACE(std::string(operation_name(op)) + " '" + row.pattern +
                                         "' text '" + text + "' flags " + std::to_string(flags) +
                                         " arg " + std::to_string(arg));
                            auto call = [&] {
                                return run_operation(ere.get(), op, flags, text.c_str(), arg,
                                                     with_record);
                            };
                            ASSERT_EQ(shown(call()), shown(walk_gives(call)));
                        }
    }
}

TEST(EreWholeLiteral, EveryMatchAndLineTestAreTheWalks) {
    for (const STRING_CASE &row : string_cases) {
        ERE_PTR compiled = compile_pattern(row.pattern, row.flags);
        ASSERT_NE(compiled, nullptr);
        ERE *ere = compiled.get();
        std::string string = string_of(ere);
        std::vector<std::string> texts = texts_for(string, short_lengths);
        for (const std::string &text : texts_for(string, long_lengths)) texts.push_back(text);
        for (const std::string &text : texts) {
            SCOPED_TRACE(std::string("'") + row.pattern + "' text '" + text + "'");
            int length = int(text.size());
            for (int max : {1, 2, length + 1})
                ASSERT_EQ(shown(line_matches_all(ere, 0, text, max)),
                          shown(walk_gives([&] { return successive_matches(ere, 0, text, max); })));
            // Every start of the short texts; three of the long ones.
            std::vector<int> starts = {0, 1, length / 2};
            for (int start = 3; length <= 33 && start <= length; ++start) starts.push_back(start);
            for (int start : starts) {
                auto call = [&] { return ere_line_matches(ere, 0, text.c_str(), start, length); };
                ASSERT_EQ(call(), walk_gives(call));
            }
            // The block search names where the string first occurs.
            size_t first = text.find(string);
            const char *candidate = ere_block_candidate(ere, text.c_str(), text.size(), 0);
            ASSERT_EQ(candidate, first == std::string::npos ? nullptr : text.c_str() + first);
            // A hint is taken only where the string starts; any other is passed over.
            int found =
                walk_gives([&] { return ere_line_matches(ere, 0, text.c_str(), 0, length); });
            std::vector<int> hints = {-1, 0, 1, length, length + 3};
            if (first != std::string::npos) hints.push_back(int(first));
            for (int hint : hints) {
                SCOPED_TRACE("hint " + std::to_string(hint));
                ASSERT_EQ(ere_line_matches_at_literal(ere, 0, text.c_str(), length, hint), found);
            }
        }
    }
}

// The string search, plain and folded, against a model: the first place where the text
// (folded to lower case for the folded search) holds the string, on the texts above with
// the string in lower and in upper case, and with its first byte differing only in the
// bit that folds a letter.
TEST(EreWholeLiteral, StringSearchFindsTheFirstPlace) {
    auto lower = [](std::string text) {
        for (char &c : text)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return text;
    };
    for (const char *string : {"e", "ab", "aba", "x1_y", "1ab1", "const", "abcdefghijklmnopqrs"}) {
        std::string lit = string;
        std::string upper = lit;
        for (char &c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        std::vector<std::string> texts = texts_for(lit, short_lengths);
        for (const std::string &text : texts_for(upper, long_lengths)) texts.push_back(text);
        std::string near = lit;   // the first byte with the bit 0x20 cleared
        near[0] = char(near[0] & ~0x20);
        texts.push_back(near + "." + near + lit);
        texts.push_back(near + std::string(70, '.') + near + std::string(20, '.'));
        for (const std::string &text : texts) {
            SCOPED_TRACE("'" + lit + "' in '" + text + "'");
            const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
            const auto *want = reinterpret_cast<const unsigned char *>(lit.data());
            int n = int(lit.size());
            for (bool folded : {false, true}) {
                size_t at = (folded ? lower(text) : text).find(lit);
                const unsigned char *got =
                    folded ? find_string_folded(want, n, bytes, bytes + text.size())
                           : find_string(want, n, bytes, bytes + text.size());
                ASSERT_EQ(got, at == std::string::npos ? nullptr : bytes + at)
                    << "folded " << folded;
            }
        }
    }
}

// The string search, plain and folded, against the model on random texts of the string's
// own bytes, with the string planted in lower or upper case, whole or with one byte
// changed, at random places (across the vector steps and at the text's end), for strings
// of one byte to the longest.
TEST(EreWholeLiteral, StringSearchFindsPlantedStrings) {
    auto lower = [](std::string text) {
        for (char &c : text)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return text;
    };
    std::mt19937 random(20261225);
    std::string longest;
    for (int k = 0; k < ERE_WHOLE_LITERAL_MAX; ++k) longest += char('a' + k % 7);
    for (std::string lit : {std::string("e"), std::string("ab"), std::string("struct"),
                            std::string("targettransforminfo"), longest.substr(0, 100), longest}) {
        SCOPED_TRACE(lit.substr(0, 20));
        const std::string alphabet = lit.substr(0, 8) + ".X";
        for (int round = 0; round < 300; ++round) {
            size_t length = random() % 400;
            std::string text;
            while (text.size() < length) text += alphabet[random() % alphabet.size()];
            int plants = static_cast<int>(random() % 4);
            for (int k = 0; k < plants && lit.size() <= text.size(); ++k) {
                std::string piece = lit;
                int kind = static_cast<int>(random() % 3);
                if (kind == 1) {
                    for (char &c : piece)
                        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                } else if (kind == 2) {
                    size_t at = random() % piece.size();
                    piece[at] = '#';
                }
                size_t at = random() % (text.size() - lit.size() + 1);
                text.replace(at, piece.size(), piece);
            }
            SCOPED_TRACE(text);
            std::vector<unsigned char> block(text.begin(), text.end());   // exactly its size
            const unsigned char *bytes = block.data(), *end = bytes + block.size();
            const auto *want = reinterpret_cast<const unsigned char *>(lit.data());
            int n = int(lit.size());
            for (bool folded : {false, true}) {
                size_t at = (folded ? lower(text) : text).find(lit);
                const unsigned char *got = folded ? find_string_folded(want, n, bytes, end)
                                                  : find_string(want, n, bytes, end);
                ASSERT_EQ(got, at == std::string::npos ? nullptr : bytes + at)
                    << "folded " << folded;
            }
        }
    }
}

}   // namespace
