// trawlex_parallel_test.cpp: the number of search threads (TRAWLEX_THREADS, the CPUs of
// the affinity mask, fewer when descriptors are short), and runs whose output is larger
// than what a file may hold before its turn, with messages between, large files searched
// in parts, a FIFO read in its turn, and a read error in the middle of a file searched
// in parts, at many threads, within the descriptors the threads reserve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "env_setting.h"
#include "options.h"
#include "output.h"
#include "parallel_walk.h"
#include "pathwalk.h"
#include "platform_settings.h"
#include "threads.h"
#include "trawlex_run.h"

namespace {
// The bytes of one file from `from` on cannot be read, as past a bad sector: a read that
// reaches there returns the bytes before it, the next one fails with EIO. read(2) and
// pread(2) of this test binary pass through read_within; for every other file (and while
// from < 0) they are the system's own. Set only while no search thread runs.
struct UNREADABLE {
    dev_t device;
    ino_t inode;
    long long from;
};
UNREADABLE unreadable = {0, 0, -1};

// position < 0: read(2) at the descriptor's offset.
ssize_t read_within(int descriptor, void *bytes, size_t size, long long position) {
    struct stat status;
    if (unreadable.from >= 0 && fstat(descriptor, &status) == 0 &&
        status.st_dev == unreadable.device && status.st_ino == unreadable.inode) {
        long long at = position >= 0 ? position : lseek(descriptor, 0, SEEK_CUR);
        if (at >= unreadable.from) {
            errno = EIO;
            return -1;
        }
        size = static_cast<size_t>(
            std::min<long long>(static_cast<long long>(size), unreadable.from - at));
    }
    return position >= 0 ? syscall(SYS_pread64, descriptor, bytes, size, position)
                         : syscall(SYS_read, descriptor, bytes, size);
}

}   // namespace

extern "C" ssize_t read(int descriptor, void *bytes, size_t size) {
    return read_within(descriptor, bytes, size, -1);
}
extern "C" ssize_t pread(int descriptor, void *bytes, size_t size, off_t position) {
    return read_within(descriptor, bytes, size, position);
}
#if defined(__GLIBC__)   // musl's pread64 is pread itself
extern "C" ssize_t pread64(int descriptor, void *bytes, size_t size, off64_t position) {
    return read_within(descriptor, bytes, size, position);
}
#endif

namespace {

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
        ENV_SETTING setting(THREADS_VARIABLE, row.value);
        EXPECT_EQ(search_thread_count(), row.expected != 0 ? row.expected : cpus());
    }
}

TEST(TrawlexParallel, FewDescriptorsFewerThreads) {
    ENV_SETTING setting(THREADS_VARIABLE, "64");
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

// A large file whose later parts reach the search threads in a batch of their own,
// after the threads have written out everything before them (the walk is busy listing
// thousands of excluded names meanwhile): those parts still count their lines and
// matches on from the file's earlier parts.
TEST(TrawlexParallel, LaterPartsInALaterBatchCountOnFromTheFilesStart) {
    TEMP_TREE tree;
    for (int i = 0; i < 15; i++) tree.file("small/f" + std::to_string(i), "x\n");
    std::string line = "x" + std::string(98, '-') + "\n";
    std::string big;
    while (big.size() < (3 << 20)) big += line;
    tree.file("big", big);
    for (int i = 0; i < 20000; i++) tree.file("skipped/s" + std::to_string(i) + ".skip", "");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    for (const char *option : {"-c", "-l"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> arguments = {"-r", option,  "-m",  "-X",     "*.skip",
                                              "x",  "small", "big", "skipped"};
        setup.threads = 1;
        RUN_RESULT one = run_trawlex(arguments, setup);
        ASSERT_EQ(one.status, 0);
        setup.threads = 4;
        for (int round = 0; round < 3; round++)
            EXPECT_TRUE(same_run(run_trawlex(arguments, setup), one.out, one.err, one.status));
    }
}

// Under an address-space limit that leaves no room for a search thread's stack, the
// threads the system refuses are done without: the run writes what one thread writes.
// (Sanitizer builds reserve far more address space than such a limit allows.)
TEST(TrawlexParallel, RefusedThreadsAreDoneWithout) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own reservations do not fit the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's own reservations do not fit the limit";
#endif
#endif
    TEMP_TREE tree;
    tree.file("a", std::string(500, 'a') + "\nb\n");
    tree.file("b", "a\n");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    setup.threads = 1;
    // Two files, so that the run asks for its threads (one file is searched without them).
    RUN_RESULT one = run_trawlex({"-c", "a", "a", "b"}, setup);
    ASSERT_TRUE(same_run(one, "    500 a\n      1 b\n", "", 0));
    setup.threads = 8;
    setup.address_space_kib = 16000;
    EXPECT_TRUE(same_run(run_trawlex({"-c", "a", "a", "b"}, setup), one.out, one.err, one.status));
}

// Files whose output is larger than a file may hold before its turn (1.5 MiB) and larger
// than all files together (24 MiB), with messages between them, both streams into one
// file: the same bytes at one thread and at many.
TEST(TrawlexParallel, LargeOutputsAndMessagesKeepTheirOrder) {
    TEMP_TREE tree;
    std::string line(99, 'x');
    line += '\n';
    std::string big;
    while (big.size() < (3 << 20)) big += line;
    for (int i = 0; i < 10; i++) {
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
    ASSERT_GT(one.out.size(), size_t{30} << 20);
    ASSERT_NE(one.out.find("trawlex: can't open nowhere for reading\n"), std::string::npos);
    for (int threads : {2, 8, 16}) {
        SCOPED_TRACE(threads);
        setup.threads = threads;
        RUN_RESULT many = run_trawlex(arguments, setup);
        EXPECT_EQ(many.status, 0);
        EXPECT_TRUE(many.out == one.out) << "the merged streams differ";
    }
}

// Large files searched in parts: lines that cross where a part would begin (a long line
// of many pieces, a NUL byte, a piece exactly 500 bytes long), a file that is one line, a
// file without a last newline, matches only in a late part (the heading and line numbers
// come from the parts before), and -c, -v, -l, -S, colour; each file named alone, all
// found by the walk among small files (whose sizes are learnt once they are open), and
// one found alone in its directory.
// run_trawlex compares each run at several thread counts with the one-thread run.
TEST(TrawlexParallel, LargeFilesSearchedInPartsWriteWhatOneThreadWrites) {
    const size_t MIB = 1 << 20;
    std::string lines;
    for (int i = 0; lines.size() < 3 * MIB; i++)
        lines += (i % 7 == 0 ? "alpha beta " : "gamma ") + std::to_string(i) + "\n";
    std::string crossing = lines.substr(0, MIB - 700) + std::string(1400, 'a') + "\n" +
                           lines.substr(0, MIB - 10) + "x\0alpha\n" + lines.substr(0, MIB) +
                           std::string(500, 'b') + "\nalpha";
    std::string late = std::string(5 * MIB / 2, 'z') + "\nalpha late\n";
    for (size_t at = 0; at < 2 * MIB; at += 4096) late[at] = '\n';
    TEMP_TREE tree;
    tree.file("lines", lines);
    tree.file("crossing", crossing);
    tree.file("one_line", std::string(3 * MIB, 'a'));
    tree.file("late", late);
    tree.file("alone/late", late);
    for (int i = 0; i < 40; i++) tree.file("s" + std::to_string(i), "alpha " + std::to_string(i));
    const std::vector<std::string> option_rows[] = {
        {"-l"},       {"-c"},       {"-c", "-m"},       {"-v", "-l"},
        {"-v", "-c"}, {"-S", "-l"}, {"-a", "-l", "-f"}, {"-i", "-F", "-l"},
    };
    RUN_SETUP setup;
    setup.cwd = tree.root;
    for (const char *file : {"lines", "crossing", "one_line", "late", ".", "alone"})
        for (const std::vector<std::string> &options : option_rows) {
            std::vector<std::string> arguments = options;
            if (std::string(file) == "." || std::string(file) == "alone") arguments.push_back("-r");
            arguments.push_back(std::string(file) == "one_line" ? "^a" : "(al)pha");
            arguments.push_back(file);
            SCOPED_TRACE(file + (" " + options[0]));
            RUN_RESULT one = run_trawlex(arguments, setup);
            EXPECT_EQ(one.status, 0);
        }
}

// Large files at the bottom of a walk nearly as deep as the path limit allows, under a
// descriptor limit that leaves the threads only what they reserve: files found large once
// open (regular files) and by stat (links to them), each searched in parts while fewer
// than SPLIT_FILES_OPEN are open and whole beyond that, so that no open fails that the
// one-thread run makes.
TEST(TrawlexParallel, FilesSearchedInPartsStayWithinTheDescriptorReserve) {
    TEMP_TREE tree;
    std::string deep;
    for (int level = 0; level < 998; level++) deep += "d/";
    std::string lines;
    while (lines.size() < (5 << 19)) lines += "alpha " + std::to_string(lines.size()) + "\n";
    for (char i = 'a'; i < 'i'; i++) {
        std::string name = std::string("f") + i;
        tree.file(deep + name, lines);
        ASSERT_EQ(symlink(name.c_str(), tree.at(deep + "l" + i).c_str()), 0);
    }
    RUN_SETUP setup;
    setup.cwd = tree.root;
    const int threads = 8;
    setup.free_descriptors =
        static_cast<int>(PLATFORM_PATH_LIMIT / 2) + 1 + threads + SPLIT_FILES_OPEN;
    setup.threads = 1;
    const std::vector<std::string> arguments = {"-r", "-c", "alpha", "d"};
    RUN_RESULT one = run_trawlex(arguments, setup);
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(one.err, "");
    setup.threads = threads;
    for (int round = 0; round < 3; round++)
        EXPECT_TRUE(same_run(run_trawlex(arguments, setup), one.out, one.err, one.status));
}

// Reads from the descriptor until `want` bytes came or two seconds passed.
std::string read_some(int descriptor, size_t want) {
    std::string got;
    while (got.size() < want) {
        struct pollfd ready = {descriptor, POLLIN, 0};
        if (poll(&ready, 1, 2000) <= 0) break;
        char bytes[4096];
        ssize_t n = read(descriptor, bytes, std::min(sizeof bytes, want - got.size()));
        if (n <= 0) break;
        got.append(bytes, static_cast<size_t>(n));
    }
    return got;
}

// A FIFO among the files: it is opened only when its turn comes, what came before leaves
// before trawlex waits for it, its lines leave as they arrive, and the file after it
// follows its end, at one thread and at many.
TEST(TrawlexParallel, AFifoIsReadInItsTurnLineByLine) {
    TEMP_TREE tree;
    tree.file("first", "x first\n");
    tree.file("last", "x last\n");
    ASSERT_EQ(mkfifo(tree.at("fifo").c_str(), 0644), 0);
    for (const char *threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        if (child == 0) {
            if (chdir(tree.root.c_str()) != 0) _exit(120);
            dup2(out[1], 1);
            close(out[0]);
            std::string setting = std::string("TRAWLEX_THREADS=") + threads;
            char *environment[] = {setting.data(), nullptr};
            execle(TRAWLEX_BINARY, TRAWLEX_BINARY, "-F", "x", "first", "fifo", "last",
                   static_cast<char *>(nullptr), environment);
            _exit(123);
        }
        close(out[1]);
        int fifo = open(tree.at("fifo").c_str(), O_WRONLY);   // waits for trawlex to open it
        ASSERT_GE(fifo, 0);
        // What came before leaves before the first read that may wait.
        EXPECT_EQ(read_some(out[0], 8), "x first\n");
        ASSERT_EQ(write(fifo, "x one\nno\n", 9), 9);
        EXPECT_EQ(read_some(out[0], 6), "x one\n");
        ASSERT_EQ(write(fifo, "x two\n", 6), 6);
        EXPECT_EQ(read_some(out[0], 6), "x two\n");
        close(fifo);
        EXPECT_EQ(read_some(out[0], 100), "x last\n");
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Searches the path in this process as main does, with `threads` search threads (1: on
// this thread alone), and returns what it wrote, both streams into one capture.
std::string search_here(const std::string &path, int threads) {
    FILE *capture = tmpfile();
    int saved_stderr = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    output_testing_set_descriptor(fileno(capture), false);
    if (threads > 1) parallel_start(threads);
    trawlex(path.c_str());
    if (parallel_running) parallel_finish();
    output_flush();
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    output_init();
    std::string got;
    rewind(capture);
    char bytes[4096];
    for (size_t n; (n = fread(bytes, 1, sizeof bytes, capture)) > 0;) got.append(bytes, n);
    fclose(capture);
    return got;
}

// A read error in the middle of a large file ends the file there, as at one thread: the
// parts after the failing one write nothing (neither lines nor messages nor the count),
// and -c writes the count up to the error after the message. The error falls in the
// first part or a later one, of a file named alone or found by the walk (whose size is
// learnt once it is open), with -c, -l and plain lines.
TEST(TrawlexParallel, AReadErrorEndsAFileSearchedInParts) {
    std::string content;
    for (int i = 0; content.size() < (7 << 19); i++)
        content += "x line " + std::to_string(i) + std::string(40, '.') + "\n";
    TEMP_TREE tree;
    tree.file("d/big", content);
    struct stat status;
    ASSERT_EQ(stat(tree.at("d/big").c_str(), &status), 0);
    int code = 0;
    ere = ere_compile("x", 0, &code);
    ASSERT_NE(ere, nullptr);
    struct ROW {
        const char *path;
        int recurse, count, numbers;
        long long from;
    } rows[] = {
        {"d/big", 0, 1, 0, (3 << 19) + 123}, {"d/big", 0, 0, 1, (3 << 19) + 123},
        {"d/big", 0, 0, 0, 300007},          {"d", 1, 1, 0, 300007},
        {"d", 1, 0, 1, (5 << 19) + 5},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(std::string(row.path) + " from " + std::to_string(row.from));
        recurse = row.recurse;
        count_mode = row.count;
        show_line = row.numbers;
        show_file = row.recurse;
        unreadable = {status.st_dev, status.st_ino, row.from};
        std::string one = search_here(tree.at(row.path), 1);
        EXPECT_NE(one.find("trawlex: can't read "), std::string::npos) << one.substr(0, 200);
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(search_here(tree.at(row.path), threads) == one) << "the bytes differ";
        }
        unreadable.from = -1;
    }
    recurse = count_mode = show_line = show_file = 0;
    ere_discard(ere);
    ere = nullptr;
}
}   // namespace
