// threads.cpp: the number of search threads, from TRAWLEX_THREADS or the CPUs that
// the process's affinity mask allows (not all the machine has, when it is confined).
// Exported: search_thread_count (threads.h).
// Invariants: read once by main during start-up; a value that is not a decimal number
// of at least 1 is passed over for the CPU count, so a typo never stops a search. Fewer
// threads are taken when the descriptor limit leaves too few free for the deepest walk,
// one file per thread and the files searched in parts, so that no open fails that a
// one-thread run would make.
// Tested by trawlex_parallel_test.cpp.
#include "threads.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>

#include "platform_settings.h"

namespace {
int cpus_allowed(void) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count < 1 ? 1 : count > THREADS_MAX ? THREADS_MAX : count;
}

// The value as a count, or 0 when it is not a decimal number of at least 1.
int parse_count(const char *value) {
    if (*value == '\0') return 0;
    long count = 0;
    for (const char *p = value; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') return 0;
        if (count < THREADS_MAX) count = count * 10 + (*p - '0');
    }
    return count < 1 ? 0 : count > THREADS_MAX ? THREADS_MAX : static_cast<int>(count);
}

// Descriptors below the soft limit that are free, counted up to `enough` (one poll call:
// a closed descriptor answers POLLNVAL).
long free_descriptors(long enough) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    long below = limit.rlim_cur == RLIM_INFINITY ? enough + 64 : static_cast<long>(limit.rlim_cur);
    std::vector<struct pollfd> probes(static_cast<size_t>(std::min(below, enough + 64)));
    for (size_t i = 0; i < probes.size(); i++) probes[i] = {static_cast<int>(i), 0, 0};
    if (poll(probes.data(), probes.size(), 0) < 0) return 0;
    long count = 0;
    for (const struct pollfd &probe : probes) count += (probe.revents & POLLNVAL) != 0;
    return count + (below - static_cast<long>(probes.size()));
}
}   // namespace

int search_thread_count(void) {
    const char *value = getenv(THREADS_VARIABLE);
    int count = value != nullptr ? parse_count(value) : 0;
    if (count == 0) count = cpus_allowed();
    if (count == 1) return 1;
    // The deepest walk holds a listing per level; each search thread holds one file, and
    // the threads together at most SPLIT_FILES_OPEN files searched in parts. The threads
    // must never take a descriptor that a one-thread run would have had.
    long walk = static_cast<long>(PLATFORM_PATH_LIMIT / 2) + 1;
    long spare = free_descriptors(walk + SPLIT_FILES_OPEN + count) - walk - SPLIT_FILES_OPEN;
    return spare >= count ? count : spare >= 2 ? static_cast<int>(spare) : 1;
}
