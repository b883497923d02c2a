// testing_malloc.cpp: the wrapped malloc of testing_malloc.h.
#include "testing_malloc.h"

#include <cstddef>

// The flag is cleared before the null return, so one arming fails one call; the others go on to
// the linker's __real_malloc.
extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size);

namespace {
bool fail_next = false;
}

void testing_fail_next_malloc(void)
{
    fail_next = true;
}

extern "C" void *__wrap_malloc(std::size_t size)
{
    if (fail_next) {
        fail_next = false;
        return nullptr;
    }
    return __real_malloc(size);
}
