// byte_set_search.h: the search for the first byte of a text that lies in a set of bytes,
// with which the lazy DFA's block scan skips the bytes that leave a state where it is
// (dfa.cpp). Any set is looked up 16 or 32 bytes at a time: a vector shuffle by a byte's
// low nibble picks, from one table for the bytes below 0x80 and one for the others, the
// set's bits for the eight high nibbles that go with that low nibble, and a second
// shuffle by the high nibble picks the one bit to test. A set of one to three bytes is
// compared with them instead, which takes half as long. The vector loops (SSSE3, AVX2)
// run where the CPU has them, as those of the packed literal search
// (multi_engine_available).
// Exported to the library: byte_set_tables, byte_set_fastest_engine (byte_set_search.cpp).
// Invariants: a search reads no byte outside [from, readable) and finds none at or after
// `to`; the tables are built once and only read by the searches.
// Tested by ere_byte_set_search_test.cpp.
#ifndef ERE_BYTE_SET_SEARCH_H
#define ERE_BYTE_SET_SEARCH_H

#include <cstdint>

enum MULTI_ENGINE : unsigned char;   // multi_literal.h

struct BYTE_SET_TABLES;

// The first byte of [from, to) that is in the set, or `to` when there is none. The loop
// may read further, up to `readable` (at least `to`), to look at whole vectors.
typedef const unsigned char *(*BYTE_SET_FIND)(const BYTE_SET_TABLES *set, const unsigned char *from,
                                              const unsigned char *to,
                                              const unsigned char *readable);

constexpr int BYTE_SET_FEW = 3;   // sets up to this size are compared byte by byte

struct BYTE_SET_TABLES {
    BYTE_SET_FIND find;       // the search loop for this set: set->find(set, from, to, readable)
    unsigned char low[16];    // bytes below 0x80, by low nibble: bit h for high nibble h
    unsigned char high[16];   // bytes from 0x80, by low nibble: bit h - 8 for high nibble h
    unsigned char few[BYTE_SET_FEW];   // a set of 1 to BYTE_SET_FEW bytes, the first repeated
    int n_members;
    uint64_t bits[4];   // the set itself: bit b % 64 of word b / 64 for byte b
};

// Fills tables for the set of the bytes b whose bit b is set in bits, searched with the
// loops of engine: MULTI_PACKED_PORTABLE, MULTI_PACKED_SSSE3 or MULTI_PACKED_AVX2, which
// must run here (multi_engine_available).
void byte_set_tables(BYTE_SET_TABLES *tables, const uint64_t bits[4], MULTI_ENGINE engine);

// The fastest of those engines that runs here.
MULTI_ENGINE byte_set_fastest_engine();

#endif   // ERE_BYTE_SET_SEARCH_H
