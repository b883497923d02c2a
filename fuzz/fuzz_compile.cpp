// fuzz_compile.cpp: libFuzzer target: arbitrary bytes as a pattern for ere_compile,
// once with flags 0 and once with ERE_NOCASE.
// Checks: a failure returns a null handle and a code 1..25 with a message from
// ere_error; a success leaves the code 0, has min_len >= 0 and discards cleanly (the
// sanitizers and LeakSanitizer see the rest).
// Replayed on fuzz/corpus/fuzz_compile and fuzz/regressions/fuzz_compile by ctest.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ere.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The pattern is a NUL-terminated string: everything from the first NUL on is
    // unreachable to the compiler, so it is cut here once.
    std::string pattern(reinterpret_cast<const char *>(data), size);
    pattern.resize(pattern.find('\0') == std::string::npos ? size : pattern.find('\0'));
    for (int flags : {0, ERE_NOCASE}) {
        int error = -1;
        ERE *ere = ere_compile(pattern.c_str(), flags, &error);
        if (ere == nullptr) {
            FUZZ_CHECK(error >= 1 && error <= 25);
            FUZZ_CHECK(ere_error(error) != nullptr);
        } else {
            FUZZ_CHECK(error == 0);
            FUZZ_CHECK(ere_min_len(ere) >= 0);
            ere_discard(ere);
        }
    }
    return 0;
}
