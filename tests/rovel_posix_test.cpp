// rovel_posix_test.cpp: the rovel library on its POSIX backend: listings, every
// error code that opendir's errno can give, the allocation failure, the message
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rovel.h"
#include "rovel_internal.h"

namespace {

// A fresh temporary directory, removed with everything in it at the end.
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

// Every name of the listing, in the order the platform gave them.
std::vector<std::string> list_all(const std::string &path) {
    int code = -1;
    ROVEL *rovel = rovel_open(path.c_str(), &code);
    EXPECT_NE(rovel, nullptr) << path;
    EXPECT_EQ(code, 0);
    std::vector<std::string> names;
    if (rovel == nullptr) return names;
    while (const char *name = rovel_next(rovel)) names.push_back(name);
    rovel_close(rovel);
    return names;
}

int open_code(const std::string &path) {
    int code = -1;
    ROVEL *rovel = rovel_open(path.c_str(), &code);
    if (rovel != nullptr) rovel_close(rovel);
    return code;
}

TEST(RovelPosix, EmptyDirectoryListsDotAndDotDotThenEnds) {
    TEMP_DIR dir;
    std::vector<std::string> names = list_all(dir.path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", ".."}));
}

TEST(RovelPosix, ListsEveryEntryOnceWithATrailingSlashToo) {
    TEMP_DIR dir;
    make_file(dir.at("b.txt"));
    make_file(dir.at("a.c"));
    mkdir(dir.at("sub").c_str(), 0755);
    for (const std::string &path : {dir.path, dir.path + "/"}) {
        SCOPED_TRACE(path);
        std::vector<std::string> names = list_all(path);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.c", "b.txt", "sub"}));
    }
}

TEST(RovelPosix, NestedHandlesAreIndependent) {
    TEMP_DIR dir;
    mkdir(dir.at("one").c_str(), 0755);
    make_file(dir.at("one/inner"));
    int code = -1;
    ROVEL *outer = rovel_open(dir.path.c_str(), &code);
    ASSERT_NE(outer, nullptr);
    std::vector<std::string> outer_names;
    while (const char *name = rovel_next(outer)) {
        std::string kept = name;
        ROVEL *inner = rovel_open(dir.at("one").c_str(), &code);
        ASSERT_NE(inner, nullptr);
        while (rovel_next(inner) != nullptr) {}
        rovel_close(inner);
        EXPECT_STREQ(name, kept.c_str()) << "the outer name changed under an inner listing";
        outer_names.push_back(kept);
    }
    rovel_close(outer);
    std::sort(outer_names.begin(), outer_names.end());
    EXPECT_EQ(outer_names, (std::vector<std::string>{".", "..", "one"}));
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

TEST(RovelPosix, FailedHandleAllocationIsOutOfMemory) {
    TEMP_DIR dir;
    rovel_testing_fail_allocation(0);
    int code = -1;
    ROVEL *rovel = rovel_open(dir.path.c_str(), &code);
    rovel_testing_fail_allocation(-1);
    EXPECT_EQ(rovel, nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(open_code(dir.path), 0);
}

TEST(RovelPosix, MessageTable) {
    const char *const messages[] = {nullptr,          "general error",   "out of memory",
                                    "not found",      "not a directory", "access denied",
                                    "out of resource"};
    for (int code = 0; code <= 6; code++) {
        SCOPED_TRACE(code);
        if (messages[code] == nullptr)
            EXPECT_EQ(rovel_error(code), nullptr);
        else
            EXPECT_STREQ(rovel_error(code), messages[code]);
    }
    EXPECT_EQ(rovel_error(7), nullptr);
    EXPECT_EQ(rovel_error(-1), nullptr);
}

}   // namespace
