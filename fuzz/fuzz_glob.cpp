// fuzz_glob.cpp: libFuzzer target: glob_to_ere (the command's glob translation) on
// arbitrary globs, and the translation handed to ere_compile.
// Input: the glob (up to its first NUL).
// Checks: a translation into a buffer of exactly 2 * length + 1 bytes, the most the
// translation can need, succeeds or fails alike with a far larger buffer, and gives
// the same text, NUL-terminated within the buffer; a smaller buffer never gives a
// different successful translation, and nothing is written past any buffer (guard
// bytes, and AddressSanitizer); a glob fails only when it ends after a backslash or
// inside brackets. A successful translation compiles with ere_compile (both case
// flags) or fails only with a code that the expression itself can cause: out of
// memory, the bracket-expression codes, "unexpected ']'" and "too complex".
// Replayed on fuzz/corpus/fuzz_glob and fuzz/regressions/fuzz_glob by ctest.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ere.h"
#include "fuzz_check.h"
#include "glob.h"

namespace {

constexpr size_t GUARD = 16;
constexpr char GUARD_BYTE = '\x5a';

// Translates into a block of `size` bytes followed by guard bytes; the result or
// nothing, and the guard checked.
bool translate(const std::string &glob, size_t size, std::string *out) {
    std::vector<char> buffer(size + GUARD, GUARD_BYTE);
    int ok = glob_to_ere(glob.c_str(), buffer.data(), size);
    for (size_t i = size; i < buffer.size(); i++) FUZZ_CHECK(buffer[i] == GUARD_BYTE);
    FUZZ_CHECK(ok == 0 || ok == 1);
    if (!ok) return false;
    const void *nul = std::memchr(buffer.data(), '\0', size);
    FUZZ_CHECK(nul != nullptr);
    out->assign(buffer.data());
    return true;
}

// Whether the glob is well formed: it does not end right after a backslash, nor
// inside a bracket expression.
bool well_formed(const std::string &glob) {
    for (size_t i = 0; i < glob.size(); i++) {
        if (glob[i] == '\\') {
            if (++i == glob.size()) return false;
        } else if (glob[i] == '[') {
            for (i++;; i++) {
                if (i == glob.size()) return false;
                if (glob[i] == ']') break;
                if (glob[i] == '\\' && ++i == glob.size()) return false;
            }
        }
    }
    return true;
}

bool expression_level_code(int code) {
    switch (code) {
    case 1:   // out of memory
    case 3:
    case 4:
    case 5:    // ranges, unfinished bracket expression
    case 6:    // a "]" outside brackets
    case 18:   // too complex
    case 19:
    case 20:
    case 21:   // "[.", "[=", "[:"
        return true;
    default: return false;
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string glob(reinterpret_cast<const char *>(data), size);
    glob.resize(std::strlen(glob.c_str()));
    std::string exact, ample;
    bool ok = translate(glob, 2 * glob.size() + 1, &exact);
    FUZZ_CHECK(translate(glob, 4 * glob.size() + 64, &ample) == ok);
    FUZZ_CHECK(ok == well_formed(glob));
    if (!ok) return 0;
    FUZZ_CHECK(exact == ample);
    FUZZ_CHECK(exact.size() <= 2 * glob.size());

    // A buffer too small for the translation refuses it; it never cuts it short.
    std::string cut;
    size_t small = (size > 0 ? data[0] : 0) % (exact.size() + 1);
    if (translate(glob, small, &cut)) FUZZ_CHECK(cut == exact);

    for (int flags : {0, ERE_NOCASE}) {
        int error = -1;
        ERE *ere = ere_compile(exact.c_str(), flags, &error);
        if (ere == nullptr) {
            FUZZ_CHECK(expression_level_code(error));
        } else {
            FUZZ_CHECK(error == 0);
            ere_discard(ere);
        }
    }
    return 0;
}
