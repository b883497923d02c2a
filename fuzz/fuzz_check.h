// fuzz_check.h: FUZZ_CHECK(condition), the assertion of the fuzz targets: prints the
// failed condition with its place and aborts, so that libFuzzer (or the replay driver
// under ctest) records the input as a crash. Active in every build type, unlike assert.
#ifndef FUZZ_CHECK_H
#define FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

#endif   // FUZZ_CHECK_H
