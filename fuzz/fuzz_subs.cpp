// fuzz_subs.cpp: libFuzzer target: ere_subs_with on arbitrary texts, matches, records
// and templates, against a plain model of the operation written here.
// Input: bytes 0-1 give dest_max (0..1023); byte 2 the match start, byte 3 the match
// length, byte 4 the record's count (0..9; 0xff passes no record at all), bytes 5-22
// the nine (offset, length) pairs, all kept within the text; the rest is the
// template, a NUL, and the text.
// Checks: the result and the failure code (22, 23 or 24) are the model's; nothing is
// written past dest[dest_max] (guard bytes behind the buffer, and the buffer is a heap
// block of its own for AddressSanitizer); on success the result ends in a NUL at most
// dest_max bytes in.
// Replayed on fuzz/corpus/fuzz_subs and fuzz/regressions/fuzz_subs by ctest.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ere.h"
#include "fuzz_check.h"

namespace {

constexpr size_t HEADER = 23;
constexpr size_t GUARD = 32;
constexpr unsigned char GUARD_BYTE = 0xa5;

// The expected outcome: the result on success, else the failure code.
struct OUTCOME {
    int code;   // 0 on success
    std::string result;
};

OUTCOME model(const std::string &text, int match_start, int match_length, const ERE_SUBS *subs,
              const std::string &replacement, int dest_max) {
    std::string out = text.substr(0, size_t(match_start));
    if (int(out.size()) > dest_max) return {24, {}};
    for (size_t i = 0; i < replacement.size(); i++) {
        std::string piece(1, replacement[i]);
        if (replacement[i] == '\\') {
            if (++i == replacement.size()) return {22, {}};
            piece.assign(1, replacement[i]);
            if (replacement[i] >= '1' && replacement[i] <= '9') {
                int d = replacement[i] - '1';
                if (subs == nullptr || d >= subs->count) return {23, {}};
                piece = text.substr(size_t(subs->sub[d].offset), size_t(subs->sub[d].length));
            }
        }
        out += piece;
        if (int(out.size()) > dest_max) return {24, {}};
    }
    out += text.substr(size_t(match_start + match_length));
    if (int(out.size()) > dest_max) return {24, {}};
    return {0, out};
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < HEADER) return 0;
    std::string rest(reinterpret_cast<const char *>(data + HEADER), size - HEADER);
    size_t nul = rest.find('\0');
    std::string replacement = rest.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    text.resize(std::strlen(text.c_str()));
    int len = int(text.size());

    int dest_max = ((data[0] << 8) | data[1]) % 1024;
    int match_start = data[2] % (len + 1);
    int match_length = data[3] % (len - match_start + 1);
    ERE_SUBS record;
    record.count = data[4] % (ERE_MAX_SUBS + 1);
    for (int i = 0; i < ERE_MAX_SUBS; i++) {
        int offset = data[5 + 2 * i] % (len + 1);
        record.sub[i].offset = offset;
        record.sub[i].length = data[6 + 2 * i] % (len - offset + 1);
    }
    const ERE_SUBS *subs = data[4] == 0xff ? nullptr : &record;

    std::vector<char> dest(size_t(dest_max) + 1 + GUARD, char(GUARD_BYTE));
    int error = -1;
    int ok = ere_subs_with(text.c_str(), match_start, match_length, subs, replacement.c_str(),
                           dest.data(), dest_max, &error);
    for (size_t i = size_t(dest_max) + 1; i < dest.size(); i++)
        FUZZ_CHECK(static_cast<unsigned char>(dest[i]) == GUARD_BYTE);

    OUTCOME expected = model(text, match_start, match_length, subs, replacement, dest_max);
    if (ok) {
        FUZZ_CHECK(ok == 1 && error == -1 && expected.code == 0);
        FUZZ_CHECK(std::memchr(dest.data(), '\0', size_t(dest_max) + 1) != nullptr);
        FUZZ_CHECK(std::string(dest.data()) == expected.result);
    } else {
        FUZZ_CHECK(error == expected.code);
        FUZZ_CHECK(error == 22 || error == 23 || error == 24);
    }

    // The same call into a block of exactly dest_max + 1 bytes: AddressSanitizer stops
    // any write past it.
    std::vector<char> exact(size_t(dest_max) + 1);
    int error2 = -1;
    FUZZ_CHECK(ere_subs_with(text.c_str(), match_start, match_length, subs, replacement.c_str(),
                             exact.data(), dest_max, &error2) == ok);
    return 0;
}
