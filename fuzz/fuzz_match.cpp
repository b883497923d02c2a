// fuzz_match.cpp: libFuzzer target: compile a pattern and apply every match operation
// (ere_match, ere_match_fwd, ere_match_bwd) under every match flag combination, with
// and without a sub-expression record, to a text.
// Input: byte 0 selects ERE_NOCASE (bit 0); byte 1 picks the start offset and byte 2
// the length given to ere_match_bwd (each modulo the text length + 1); the rest is the
// pattern, a NUL, and the text.
// Checks: results lie within the text (and, for ere_match_bwd, within its length);
// records hold 0..9 entries, each inside the match; a failed search writes no
// out-parameter; ere_match at the start ere_match_fwd found gives the same length;
// a match is never shorter than ere_min_len; asking for a record never changes the
// match found; a repeated call gives the same answer (the walk restores its marks).
// The walk is exhaustive and can take time exponential in the text, so inputs are
// capped as RE2's fuzzer caps them: short patterns and texts, few repetition operators
// and small counted repeats.
// Replayed on fuzz/corpus/fuzz_match and fuzz/regressions/fuzz_match by ctest.
#include <cstdint>
#include <cstring>
#include <string>

#include "ere.h"
#include "fuzz_check.h"

namespace {

constexpr size_t MAX_PATTERN = 64;
constexpr size_t MAX_TEXT = 12;
constexpr long MAX_REPEAT = 8;       // largest number accepted inside "{...}"
constexpr int MAX_REPETITIONS = 6;   // "*", "+", "?" and "{" in the pattern

// True when some "{m}", "{m,}" or "{m,n}" of the pattern names a count above
// MAX_REPEAT, or the pattern holds more than MAX_REPETITIONS repetition operators
// (nested and adjacent repetitions multiply the walk's paths). Read roughly (brackets
// and escapes are not told apart): it only decides which inputs are worth the time.
bool too_costly(const std::string &pattern) {
    bool in_braces = false;
    long number = 0;
    int repetitions = 0;
    for (char c : pattern) {
        if (std::strchr("*+?{", c) != nullptr && ++repetitions > MAX_REPETITIONS) return true;
        if (c == '{') {
            in_braces = true;
            number = 0;
        } else if (in_braces && c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > MAX_REPEAT) return true;
        } else if (in_braces && c == ',') {
            number = 0;
        } else {
            in_braces = false;
        }
    }
    return false;
}

constexpr int SENTINEL = -7;   // an out-parameter value no operation writes

ERE_SUBS sentinel_subs() {
    ERE_SUBS subs;
    std::memset(&subs, 0x5a, sizeof subs);
    return subs;
}

void check_record(const ERE_SUBS &subs, int match_start, int match_end) {
    FUZZ_CHECK(subs.count >= 0 && subs.count <= ERE_MAX_SUBS);
    for (int i = 0; i < subs.count; i++) {
        FUZZ_CHECK(subs.sub[i].offset >= match_start);
        FUZZ_CHECK(subs.sub[i].length >= 0);
        FUZZ_CHECK(subs.sub[i].offset + subs.sub[i].length <= match_end);
    }
}

bool same_record(const ERE_SUBS &a, const ERE_SUBS &b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; i++)
        if (a.sub[i].offset != b.sub[i].offset || a.sub[i].length != b.sub[i].length) return false;
    return true;
}

// ere_match at `start`, with and without a record.
void check_match(ERE *ere, int flags, const char *text, int len, int start) {
    int length = ere_match(ere, flags, text, start, nullptr);
    ERE_SUBS subs = sentinel_subs();
    const ERE_SUBS untouched = subs;
    FUZZ_CHECK(ere_match(ere, flags, text, start, &subs) == length);
    if (length < 0) {
        FUZZ_CHECK(length == -1);
        FUZZ_CHECK(std::memcmp(&subs, &untouched, sizeof subs) == 0);
        return;
    }
    FUZZ_CHECK(start + length <= len);
    FUZZ_CHECK(length >= ere_min_len(ere));
    check_record(subs, start, start + length);
}

// ere_match_fwd from `start`, with and without a record, and its agreement with
// ere_match at the offset it found.
void check_fwd(ERE *ere, int flags, const char *text, int len, int start) {
    int ms = SENTINEL, ml = SENTINEL;
    int found = ere_match_fwd(ere, flags, text, start, &ms, &ml, nullptr);
    int rs = SENTINEL, rl = SENTINEL;
    ERE_SUBS subs = sentinel_subs();
    const ERE_SUBS untouched = subs;
    FUZZ_CHECK(ere_match_fwd(ere, flags, text, start, &rs, &rl, &subs) == found);
    if (!found) {
        FUZZ_CHECK(ms == SENTINEL && ml == SENTINEL && rs == SENTINEL && rl == SENTINEL);
        FUZZ_CHECK(std::memcmp(&subs, &untouched, sizeof subs) == 0);
        return;
    }
    FUZZ_CHECK(found == 1);
    FUZZ_CHECK(rs == ms && rl == ml);
    FUZZ_CHECK(ms >= start && ml >= ere_min_len(ere) && ms + ml <= len);
    check_record(subs, ms, ms + ml);
    ERE_SUBS again;
    FUZZ_CHECK(ere_match(ere, flags, text, ms, &again) == ml);
    FUZZ_CHECK(same_record(subs, again));
}

// ere_match_bwd over the first `length` bytes, with and without a record.
void check_bwd(ERE *ere, int flags, const char *text, int length) {
    int ms = SENTINEL, ml = SENTINEL;
    int found = ere_match_bwd(ere, flags, text, length, &ms, &ml, nullptr);
    int rs = SENTINEL, rl = SENTINEL;
    ERE_SUBS subs = sentinel_subs();
    const ERE_SUBS untouched = subs;
    FUZZ_CHECK(ere_match_bwd(ere, flags, text, length, &rs, &rl, &subs) == found);
    if (!found) {
        FUZZ_CHECK(ms == SENTINEL && ml == SENTINEL && rs == SENTINEL && rl == SENTINEL);
        FUZZ_CHECK(std::memcmp(&subs, &untouched, sizeof subs) == 0);
        return;
    }
    FUZZ_CHECK(found == 1);
    FUZZ_CHECK(rs == ms && rl == ml);
    FUZZ_CHECK(ms >= 0 && ml >= ere_min_len(ere) && ms + ml <= length);
    check_record(subs, ms, ms + ml);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    int compile_flags = data[0] & ERE_NOCASE;
    std::string rest(reinterpret_cast<const char *>(data + 3), size - 3);
    size_t nul = rest.find('\0');
    std::string pattern = rest.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    text.resize(std::strlen(text.c_str()));   // the text ends at its first NUL
    if (pattern.size() > MAX_PATTERN || text.size() > MAX_TEXT || too_costly(pattern)) return 0;

    int error = -1;
    ERE *ere = ere_compile(pattern.c_str(), compile_flags, &error);
    if (ere == nullptr) {
        FUZZ_CHECK(error >= 1 && error <= 25);
        return 0;
    }
    FUZZ_CHECK(error == 0);
    int len = int(text.size());
    int start = data[1] % (len + 1);
    int bwd_length = data[2] % (len + 1);
    for (int flags = 0; flags <= (ERE_SHORTEST | ERE_STOP_AT_FINISH); flags++) {
        check_match(ere, flags, text.c_str(), len, start);
        check_fwd(ere, flags, text.c_str(), len, start);
        check_bwd(ere, flags, text.c_str(), bwd_length);
    }
    // The walk leaves the automaton as it found it: the same call answers the same.
    int s1 = SENTINEL, l1 = SENTINEL, s2 = SENTINEL, l2 = SENTINEL;
    ERE_SUBS r1, r2;
    int f1 = ere_match_fwd(ere, 0, text.c_str(), 0, &s1, &l1, &r1);
    int f2 = ere_match_fwd(ere, 0, text.c_str(), 0, &s2, &l2, &r2);
    FUZZ_CHECK(f1 == f2 && s1 == s2 && l1 == l2);
    if (f1) FUZZ_CHECK(same_record(r1, r2));
    ere_discard(ere);
    return 0;
}
