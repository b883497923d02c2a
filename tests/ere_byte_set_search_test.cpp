// ere_byte_set_search_test.cpp: the byte-set search of the block scan's skips. Every loop
// that runs here (portable, SSSE3, AVX2; by nibble tables, and by comparison for sets of
// one to three bytes) must find what a byte-by-byte look at the set finds: for sets at
// the edges of the nibble tables (bytes 0x00, 0x0f, 0x10, 0x7f, 0x80, 0xff), the empty
// and the full set, members placed on either side of a vector's end, ranges that end
// inside a vector, and random sets and texts. The texts are heap blocks of exactly the
// readable bytes, so that the sanitizers catch a load past them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "byte_set_search.h"
#include "multi_literal.h"

namespace {

struct BYTE_SET {
    uint64_t bits[4] = {};
    void add(unsigned b) { bits[b >> 6] |= uint64_t{1} << (b & 63); }
    bool has(unsigned b) const { return (bits[b >> 6] >> (b & 63)) & 1u; }
};

// The loops that run on this machine, with their names.
std::vector<std::pair<MULTI_ENGINE, const char *>> engines_here() {
    std::vector<std::pair<MULTI_ENGINE, const char *>> engines;
    for (auto engine :
         {std::pair{MULTI_PACKED_PORTABLE, "portable"}, std::pair{MULTI_PACKED_SSSE3, "ssse3"},
          std::pair{MULTI_PACKED_AVX2, "avx2"}})
        if (multi_engine_available(engine.first)) engines.push_back(engine);
    return engines;
}

size_t expected_first(const BYTE_SET &set, const std::vector<unsigned char> &text, size_t from,
                      size_t to) {
    while (from < to && !set.has(text[from])) ++from;
    return from;
}

// What the loop finds in text[from, to), reading no further than `readable` bytes of a block
// that holds only those.
size_t found_first(const BYTE_SET_TABLES &tables, const std::vector<unsigned char> &text,
                   size_t from, size_t to, size_t readable) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[readable]);
    std::memcpy(block.get(), text.data(), readable);
    const unsigned char *at =
        tables.find(&tables, block.get() + from, block.get() + to, block.get() + readable);
    return static_cast<size_t>(at - block.get());
}

struct SET_CASE {
    const char *name;
    std::vector<unsigned> members;
};

TEST(EreByteSetSearch, MembersAroundTheVectorEnds) {
    std::vector<unsigned> all(256);
    for (unsigned b = 0; b < 256; ++b) all[b] = b;
    const SET_CASE cases[] = {
        {"newline and NUL", {'\n', 0}},
        {"nibble edges", {0x0f, 0x10, 0x7f, 0x80}},
        {"high bytes", {0x80, 0x8f, 0xf0, 0xff}},
        {"digits", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
        {"one byte", {'A'}},
        {"empty", {}},
        {"every byte", all},
    };
    for (auto [engine, engine_name] : engines_here()) {
        for (const SET_CASE &row : cases) {
            SCOPED_TRACE(std::string(engine_name) + ": " + row.name);
            BYTE_SET set;
            for (unsigned b : row.members) set.add(b);
            BYTE_SET_TABLES tables;
            byte_set_tables(&tables, set.bits, engine);
            unsigned filler = 0;
            while (filler < 255 && set.has(filler)) ++filler;
            for (unsigned member : row.members.empty() ? std::vector<unsigned>{'x'} : row.members)
                for (size_t at : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 70}) {
                    SCOPED_TRACE("byte " + std::to_string(member) + " at " + std::to_string(at));
                    std::vector<unsigned char> text(72, static_cast<unsigned char>(filler));
                    text[at] = static_cast<unsigned char>(member);
                    for (size_t from : {size_t{0}, size_t{1}, at})
                        for (size_t to : {at, at + 1, text.size()})
                            for (size_t readable : {to, text.size()}) {
                                if (from > to) continue;
                                EXPECT_EQ(found_first(tables, text, from, to, readable),
                                          expected_first(set, text, from, to))
                                    << "from " << from << " to " << to << " readable " << readable;
                            }
                }
        }
    }
}

TEST(EreByteSetSearch, RandomSetsAndTexts) {
    std::mt19937 rng(20261225);
    for (auto [engine, engine_name] : engines_here()) {
        SCOPED_TRACE(engine_name);
        int mismatches = 0;
        for (int round = 0; round < 3000 && mismatches < 10; ++round) {
            BYTE_SET set;
            for (int n = static_cast<int>(rng() % 12); n > 0; --n) set.add(rng() % 256);
            BYTE_SET_TABLES tables;
            byte_set_tables(&tables, set.bits, engine);
            std::vector<unsigned char> text(1 + rng() % 200);
            // Mostly bytes outside the set, so that the first member lies further in.
            for (unsigned char &b : text) {
                b = static_cast<unsigned char>(rng() % 256);
                if (rng() % 8 != 0)
                    while (set.has(b)) b = static_cast<unsigned char>(b + 1);
            }
            size_t from = rng() % (text.size() + 1);
            size_t to = from + rng() % (text.size() - from + 1);
            size_t readable = to + rng() % (text.size() - to + 1);
            size_t got = found_first(tables, text, from, to, readable);
            size_t expected = expected_first(set, text, from, to);
            if (got != expected && ++mismatches <= 10)
                ADD_FAILURE() << "round " << round << ": from " << from << " to " << to
                              << " readable " << readable << ": found " << got << ", expected "
                              << expected;
        }
    }
}

}   // namespace
