// trawlex_fold_test.cpp: case folding of the line search (fold_copy, tolower_str): only
// "A" to "Z" change, to "a" to "z"; every other byte, 128 to 255 included, is kept; a copy
// and a fold in place give the same bytes; tolower_str stops at the terminator. Every
// byte value is tried at every place of texts shorter and longer than the sixteen bytes
// folded at once.
#include <gtest/gtest.h>

#include <string>

#include "search.h"

namespace {

char folded_byte(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

TEST(TrawlexFold, OnlyUpperCaseLettersChange) {
    for (size_t length : {1, 15, 16, 17, 31, 32, 33, 50}) {
        for (size_t at = 0; at < length; ++at) {
            for (int c = 1; c < 256; ++c) {
                SCOPED_TRACE("length " + std::to_string(length) + " byte " + std::to_string(c) +
                             " at " + std::to_string(at));
                std::string text(length, 'Q');
                text[at] = static_cast<char>(c);
                std::string want(length, 'q');
                want[at] = folded_byte(c);
                std::string copy(length, '#');
                fold_copy(copy.data(), text.data(), length);
                ASSERT_EQ(copy, want);
                std::string in_place = text;
                ASSERT_EQ(tolower_str(in_place.data()), in_place.data());
                ASSERT_EQ(in_place, want);
            }
        }
    }
}

TEST(TrawlexFold, ToLowerStrStopsAtTheTerminator) {
    std::string text = "ABC" + std::string(1, '\0') + "DEFGHIJKLMNOPQRSTUVWXYZ";
    tolower_str(text.data());
    EXPECT_EQ(text, "abc" + std::string(1, '\0') + "DEFGHIJKLMNOPQRSTUVWXYZ");
}

}   // namespace
