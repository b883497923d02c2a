// rovel_posix_test.cpp: the rovel library on its POSIX backend: the promises every
// backend keeps (rovel_promises.h), and its own: a trailing slash, every error code
// that opening a directory can give, a listing opened relative to another's descriptor,
// the listed directory's descriptor and the entries' types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rovel.h"
#include "rovel_posix.h"
#include "rovel_promises.h"
#include "rovel_tree.h"

namespace {

using NAMES = std::vector<std::string>;

// readdir lists "." and ".." in every directory.
const ROVEL_BACKEND posix_backend = {
    .separator = '/',
    .top = rovel_test_tree_top(),
    .sub = "Sub",
    .empty = "empty",
    .in_sub = rovel_test_tree_sub(),
};

INSTANTIATE_TEST_SUITE_P(Posix, RovelPromise,
                         ::testing::ValuesIn(rovel_promise_cases(posix_backend)),
                         rovel_promise_case_name);

// A fresh temporary directory, removed with everything in it at the end, also when a
// test has taken its permissions away.
struct TEMP_DIR {
    std::string path;
    TEMP_DIR() {
        char name[] = "/tmp/rovel_test_XXXXXX";
        path = mkdtemp(name);
        chmod(path.c_str(), 0755);
    }
    ~TEMP_DIR() { std::system(("chmod -R u+rwx '" + path + "'; rm -rf '" + path + "'").c_str()); }
    std::string at(const std::string &name) const { return path + "/" + name; }
};

void make_file(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

int open_code(const std::string &path) {
    int code = -1;
    ROVEL *rovel = rovel_open(path.c_str(), &code);
    if (rovel != nullptr) rovel_close(rovel);
    return code;
}

TEST(RovelPosix, TrailingSlashIsPassedOnAndListsTheSame) {
    const ROVEL_TEST_TREE tree;
    ASSERT_FALSE(tree.root.empty());
    int error = -1;
    EXPECT_EQ(rovel_names(tree.root + "/", &error), posix_backend.top);
    EXPECT_EQ(error, 0);
}

TEST(RovelPosix, OpenFailuresGiveTheirCodes) {
    TEMP_DIR dir;
    make_file(dir.at("file"));
    struct ROW {
        std::string path;
        int code;
    };
    const ROW rows[] = {
        {dir.at("file"), 4},         // a regular file
        {dir.at("file/below"), 4},   // a file used as a directory
        {dir.at("missing"), 3},      {dir.at("missing/below"), 3},
        {std::string(5000, 'a'), 1},   // ENAMETOOLONG: no code of its own
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.path.substr(0, 80));
        EXPECT_EQ(open_code(row.path), row.code);
    }
}

// A listing opened relative to a listed directory's descriptor gives what rovel_open
// gives for the joined path: the same names, and the same code where it fails, also
// through links, for a name that is not a directory (or names one only as a prefix), and
// for an unreadable one; the listing outlives the descriptor it was opened from.
TEST(RovelPosix, OpenAtGivesWhatTheJoinedPathGives) {
    TEMP_DIR dir;
    make_file(dir.at("file"));
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    make_file(dir.at("sub/inner"));
    ASSERT_EQ(mkdir(dir.at("closed").c_str(), 0000), 0);
    ASSERT_EQ(symlink("sub", dir.at("to_sub").c_str()), 0);
    ASSERT_EQ(symlink("file", dir.at("to_file").c_str()), 0);
    ASSERT_EQ(symlink("loop", dir.at("loop").c_str()), 0);
    ASSERT_EQ(symlink("missing", dir.at("dangling").c_str()), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        int code = -1;
        ROVEL *top = rovel_open(dir.path.c_str(), &code);
        if (top == nullptr) _exit(91);
        int at = rovel_posix_descriptor(top);
        int failed = 0;
        for (const char *name : {"sub", "to_sub", "file", "to_file", "file/x", "loop", "dangling",
                                 "missing", "closed", "sub/inner", "."}) {
            int joined_code = -1;
            NAMES joined = rovel_names(dir.at(name), &joined_code);
            int relative_code = -1;
            ROVEL *relative = rovel_posix_open_at(at, name, &relative_code);
            NAMES names;
            if (relative != nullptr) {
                while (const char *entry = rovel_next(relative)) names.push_back(entry);
                rovel_close(relative);
            }
            std::sort(names.begin(), names.end());
            failed += relative_code != joined_code || names != joined;
        }
        ROVEL *kept = rovel_posix_open_at(at, "sub", &code);
        rovel_close(top);
        int kept_names = 0;
        while (kept != nullptr && rovel_next(kept) != nullptr) kept_names++;
        if (kept != nullptr) rovel_close(kept);
        _exit(failed != 0 ? 10 + failed : kept_names == 3 ? 0 : 9);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the number of names whose results differ";
}

// A directory whose records take many reads of the listing: every name once.
TEST(RovelPosix, LargeDirectoryGivesEveryNameOnce) {
    TEMP_DIR dir;
    NAMES expected = {".", ".."};
    for (int i = 0; i < 1500; i++) {
        std::string name = std::to_string(i) + std::string(60, 'n');
        make_file(dir.at(name));
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    int error = -1;
    EXPECT_EQ(rovel_names(dir.path, &error), expected);
    EXPECT_EQ(error, 0);
}

// The permission test runs in a child that has given up root, so it also works
// when the suite runs as root.
TEST(RovelPosix, UnreadableDirectoryIsAccessDenied) {
    TEMP_DIR dir;
    mkdir(dir.at("closed").c_str(), 0000);
    mkdir(dir.at("shut").c_str(), 0000);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        int closed = open_code(dir.at("closed"));
        int below = open_code(dir.at("shut/below"));
        _exit(closed == 5 && below == 5 ? 0 : 10 + closed * 10 + below);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "codes (closed, below) packed as 10 + 10*a + b";
}

TEST(RovelPosix, NoDescriptorLeftIsOutOfResource) {
    TEMP_DIR dir;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = dup(0)) >= 0;) filler.push_back(fd);
    int code = open_code(dir.path);
    for (int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(open_code(dir.path), 0) << "descriptors are back";
}

}   // namespace

namespace {

// The extra calls of the POSIX backend: the listed directory's descriptor, through which
// each entry can be looked at, and each entry's own type as the listing gives it (the
// type stat would give without following a link), or 0 where the file system does not
// say.
TEST(RovelPosix, DescriptorAndEntryTypes) {
    TEMP_DIR dir;
    make_file(dir.at("file"));
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", dir.at("link").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mknod(dir.at("sock").c_str(), S_IFSOCK | 0644, 0), 0);
    int code = -1;
    ROVEL *rovel = rovel_open(dir.path.c_str(), &code);
    ASSERT_NE(rovel, nullptr);
    int at = rovel_posix_descriptor(rovel);
    int seen = 0;
    while (const char *name = rovel_next(rovel)) {
        SCOPED_TRACE(name);
        struct stat status;
        ASSERT_EQ(fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW), 0);
        unsigned type = rovel_posix_entry_type(rovel);
        if (type != 0) {
            EXPECT_EQ(type, status.st_mode & S_IFMT);
        }
        seen += type != 0;
    }
    rovel_close(rovel);
    EXPECT_GT(seen, 0) << "this file system gives no types at all";
}

}   // namespace
