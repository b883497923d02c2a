// trawlex_parallel_test.cpp: the number of search threads (TRAWLEX_THREADS, the CPUs of
// the affinity mask, fewer when descriptors are short), and runs whose output is larger
// than what a file may hold before its turn, with messages between, at many threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sched.h>
#include <sys/resource.h>

#include "threads.h"
#include "trawlex_run.h"

namespace {

// Sets TRAWLEX_THREADS (or unsets it, for null) and puts the old value back.
struct THREADS_SETTING {
    std::string old;
    bool was_set;
    explicit THREADS_SETTING(const char *value) {
        const char *current = getenv(THREADS_VARIABLE);
        was_set = current != nullptr;
        if (was_set) old = current;
        if (value != nullptr)
            setenv(THREADS_VARIABLE, value, 1);
        else
            unsetenv(THREADS_VARIABLE);
    }
    ~THREADS_SETTING() {
        if (was_set)
            setenv(THREADS_VARIABLE, old.c_str(), 1);
        else
            unsetenv(THREADS_VARIABLE);
    }
};

// Lowers the soft descriptor limit and puts it back.
struct DESCRIPTOR_LIMIT {
    struct rlimit old;
    explicit DESCRIPTOR_LIMIT(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &old);
        struct rlimit lowered = old;
        lowered.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DESCRIPTOR_LIMIT() { setrlimit(RLIMIT_NOFILE, &old); }
};

int cpus() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

TEST(TrawlexParallel, ThreadCountFromTheVariableOrTheCpus) {
    // Room for the deepest walk and every thread count of the table.
    DESCRIPTOR_LIMIT limit(4096);
    struct ROW {
        const char *value;
        int expected;   // 0: the CPUs
    } rows[] = {
        {"1", 1}, {"3", 3},  {"16", 16}, {"007", 7}, {"100000", THREADS_MAX}, {nullptr, 0}, {"", 0},
        {"0", 0}, {"-2", 0}, {"4x", 0},  {" 4", 0},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.value != nullptr ? row.value : "(unset)");
        THREADS_SETTING setting(row.value);
        EXPECT_EQ(search_thread_count(), row.expected != 0 ? row.expected : cpus());
    }
}

TEST(TrawlexParallel, FewDescriptorsFewerThreads) {
    THREADS_SETTING setting("64");
    {
        DESCRIPTOR_LIMIT limit(100);   // not even the deepest walk fits
        EXPECT_EQ(search_thread_count(), 1);
    }
    {
        DESCRIPTOR_LIMIT limit(1024);   // the walk fits, and some threads beside it
        int count = search_thread_count();
        EXPECT_GT(count, 1);
        EXPECT_LT(count, 64);
    }
}

// Files whose output is larger than a file may hold before its turn (1 MiB) and larger
// than all files together (16 MiB), with messages between them, both streams into one
// file: the same bytes at one thread and at many.
TEST(TrawlexParallel, LargeOutputsAndMessagesKeepTheirOrder) {
    TEMP_TREE tree;
    std::string line(99, 'x');
    line += '\n';
    std::string big;
    while (big.size() < (3 << 20)) big += line;
    for (int i = 0; i < 8; i++) {
        std::string dir = "t/d" + std::to_string(i);
        tree.file(dir + "/big", big);
        tree.file(dir + "/small", "x\n");
        tree.file(dir + "/none", "y\n");
    }
    RUN_SETUP setup;
    setup.cwd = tree.root;
    setup.merged = true;
    setup.threads = 1;
    std::vector<std::string> arguments = {"-r", "-l", "x", "t", "nowhere", "t/d1"};
    RUN_RESULT one = run_trawlex(arguments, setup);
    ASSERT_EQ(one.status, 0);
    ASSERT_GT(one.out.size(), size_t{24} << 20);
    ASSERT_NE(one.out.find("trawlex: can't open nowhere for reading\n"), std::string::npos);
    for (int threads : {2, 8, 16}) {
        SCOPED_TRACE(threads);
        setup.threads = threads;
        RUN_RESULT many = run_trawlex(arguments, setup);
        EXPECT_EQ(many.status, 0);
        EXPECT_TRUE(many.out == one.out) << "the merged streams differ";
    }
}

}   // namespace
