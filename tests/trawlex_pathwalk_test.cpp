// trawlex_pathwalk_test.cpp: the path walk of the trawlex command end to end:
// depth-first pre-order, the whole-name rule of the include and exclude patterns
// (ere and glob), -j/-J, the separator rule, the directory-bit test, unreadable
// files and directories, over-long paths, missing paths and -q; links, FIFOs, sockets
// and directories that cannot be searched, decided as stat decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "trawlex_run.h"

namespace {

std::string heading(const std::string &name) { return "\n--- " + name + " ---\n\n"; }

// The walk's expected order, from the directory listings themselves (their order
// is the file system's): a directory's entries, each followed at once by its own
// subtree; only regular files are searched.
void expected_walk(const std::string &root, const std::string &path,
                   std::vector<std::string> *files) {
    DIR *dir = opendir((root + "/" + path).c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string joined = path + "/" + name;
        struct stat status;
        ASSERT_EQ(stat((root + "/" + joined).c_str(), &status), 0);
        if (S_ISDIR(status.st_mode))
            expected_walk(root, joined, files);
        else
            files->push_back(joined);
    }
    closedir(dir);
}

struct WALK_CASE {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<std::string> searched;   // files whose heading appears, in walk order
};

TEST(TrawlexWalk, DepthFirstPreOrder) {
    TEMP_TREE tree;
    for (const char *path : {"d/a/1", "d/a/b/2", "d/a/b/c/3", "d/e/4", "d/5", "d/a/6", "d/e/f/7"})
        tree.file(path, "hit\n");
    std::vector<std::string> files;
    expected_walk(tree.root, "d", &files);
    std::string expected;
    for (const std::string &file : files) expected += heading(file) + "hit\n";
    RUN_SETUP setup;
    setup.cwd = tree.root;
    EXPECT_TRUE(same_run(run_trawlex({"-r", "hit", "d"}, setup), expected, "", 0));
}

TEST(TrawlexWalk, SelectionByBaseName) {
    TEMP_TREE tree;
    // One entry per directory level where the order shows in the output.
    tree.file("t/src/main.c", "hit\n");
    tree.file("u/main.cc", "hit\n");
    tree.file("v/x.C", "hit\n");
    tree.file("w/.hidden/x.c", "hit\n");
    tree.file("z/zmain.c", "hit\n");
    tree.file("Ch1", "hit\n");
    tree.file("ch2", "hit\n");
    tree.file("xch", "hit\n");
    tree.file("a+b~c", "hit\n");
    tree.file("aab~c", "hit\n");
    tree.file("fileXc", "hit\n");
    const std::vector<WALK_CASE> rows = {
        {"-n selects whole names; directories are entered whatever their name",
         {"-r", "-n", "[a-z]+\\.c", "hit", "t", "u", "z"},
         {"t/src/main.c", "z/zmain.c"}},
        {"-n: a name that only begins with a match is not searched",
         {"-n", "main", "hit", "u/main.cc"},
         {}},
        {"-N glob", {"-N", "*.c", "hit", "t/src/main.c", "u/main.cc", "fileXc"}, {"t/src/main.c"}},
        {"-N bracket glob", {"-N", "[Cc]h*", "hit", "Ch1", "ch2", "xch"}, {"Ch1", "ch2"}},
        {"-N + and ~ are literal", {"-N", "a+b~c", "hit", "a+b~c", "aab~c"}, {"a+b~c"}},
        {"-x excludes files", {"-r", "-x", ".*\\.cc", "hit", "t", "u"}, {"t/src/main.c"}},
        {"-X excludes files by glob",
         {"-X", "*.c", "hit", "t/src/main.c", "ch2", "u/main.cc"},
         {"ch2", "u/main.cc"}},
        {"-y excludes directories", {"-r", "-y", "src", "hit", "t", "u"}, {"u/main.cc"}},
        {"-Y excludes directories by glob", {"-r", "-Y", ".*", "hit", "w", "u"}, {"u/main.cc"}},
        {"-Y .* also excludes the argument .", {"-r", "-Y", ".*", "hit", "."}, {}},
        {"-y never touches files", {"-y", "ch2", "hit", "ch2", "Ch1"}, {"ch2", "Ch1"}},
        {"-x never touches directories", {"-r", "-x", "src", "hit", "t"}, {"t/src/main.c"}},
        {"-J: case counts", {"-J", "-N", "*.c", "hit", "v/x.C", "ch2"}, {}},
        {"-j folds the base names", {"-j", "-N", "*.c", "hit", "v/x.C", "ch2"}, {"v/x.C"}},
        {"-j acts on a pattern given before it",
         {"-n", "X\\.C", "-j", "hit", "v/x.C", "ch2"},
         {"v/x.C"}},
        {"-J after -j", {"-j", "-J", "-n", "x\\.c", "hit", "v/x.C", "ch2"}, {}},
        {"an include pattern skips a missing file silently",
         {"-n", "a", "hit", "missing", "ch2"},
         {}},
        {"a trailing slash gets no second separator", {"-r", "hit", "u/"}, {"u/main.cc"}},
        {"a trailing slash leaves an empty base name",
         {"-r", "-y", "", "hit", "u/", "ch2"},
         {"ch2"}},
        {"a directory without -r is passed over", {"hit", "t", "ch2"}, {"ch2"}},
        {"-x wins over -n", {"-n", "ch2", "-x", "ch.*", "hit", "ch2", "Ch1"}, {}},
    };
    for (const WALK_CASE &row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        for (const std::string &file : row.searched) expected += heading(file) + "hit\n";
        RUN_SETUP setup;
        setup.cwd = tree.root;
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "-f");
        EXPECT_TRUE(same_run(run_trawlex(arguments, setup), expected, "", 0));
    }
}

TEST(TrawlexWalk, MissingAndUnreadablePaths) {
    TEMP_TREE tree;
    tree.file("d/closed/f", "hit\n");
    tree.file("e/open", "hit\n");
    tree.file("secret", "hit\n");
    chmod(tree.at("d/closed").c_str(), 0000);
    chmod(tree.at("secret").c_str(), 0000);
    RUN_SETUP setup;
    setup.cwd = tree.root;
    setup.as_nobody = true;   // so that the permissions count when the tests run as root
    struct ROW {
        const char *name;
        std::vector<std::string> arguments;
        std::string out, err;
    };
    const std::vector<ROW> rows = {
        {"missing path", {"hit", "nope"}, "", "trawlex: can't open nope for reading\n"},
        {"unreadable file",
         {"hit", "secret", "e/open"},
         heading("e/open") + "hit\n",
         "trawlex: can't open secret for reading\n"},
        {"unlistable directory, the walk goes on",
         {"-r", "hit", "d/closed", "e"},
         heading("e/open") + "hit\n",
         "trawlex: can't open d/closed: access denied\n"},
        {"a missing directory argument is a missing file",
         {"-r", "hit", "d/gone/"},
         "",
         "trawlex: can't open d/gone/ for reading\n"},
        {"-q silences all of them",
         {"-q", "-r", "hit", "nope", "secret", "d", "e"},
         heading("e/open") + "hit\n",
         ""},
        {"a file used as a directory",
         {"hit", "e/open/x"},
         "",
         "trawlex: can't open e/open/x for reading\n"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same_run(run_trawlex(row.arguments, setup), row.out, row.err, 0));
    }
}

// A socket's type bits include the directory bit, so it takes the directory branch:
// passed over silently without -r, "not a directory" from the listing with -r.
TEST(TrawlexWalk, SocketTakesTheDirectoryBranch) {
    TEMP_TREE tree;
    tree.dir("s");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = tree.at("s/sock");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    RUN_SETUP setup;
    setup.cwd = tree.root;
    EXPECT_TRUE(same_run(run_trawlex({"hit", "s/sock"}, setup), "", "", 0));
    EXPECT_TRUE(same_run(run_trawlex({"-r", "hit", "s"}, setup), "",
                         "trawlex: can't open s/sock: not a directory\n", 0));
    close(sock);
}

TEST(TrawlexWalk, PathnameTooLong) {
    TEMP_TREE tree;
    // d then levels of 200-character names: after k levels the path has 1 + 201k
    // characters, so the tenth level (2011) no longer fits the 2000-character limit.
    std::string name(200, 'n');
    std::string path = "d";
    for (int level = 1; level <= 9; level++) path += "/" + name;
    tree.file(path + "/" + name + "/deep", "hit\n");
    tree.file(path + "/f", "hit\n");   // 1812 characters: still searched
    RUN_SETUP setup;
    setup.cwd = tree.root;
    EXPECT_TRUE(same_run(run_trawlex({"-r", "-c", "hit", "d"}, setup), "      1 " + path + "/f\n",
                         "trawlex: pathname too long\n", 0));
    EXPECT_TRUE(same_run(run_trawlex({"-q", "-r", "-c", "hit", "d"}, setup),
                         "      1 " + path + "/f\n", "", 0));
}

// Symbolic links are followed (the type comes from stat): a link to its own
// directory is walked again and again. The walk ends where the system stops
// resolving the chain (Linux: ELOOP after 40 links, so stat fails and the path is
// reported as a file that cannot be opened) or at the path limit, whichever first.
TEST(TrawlexWalk, LinkToAnAncestorIsFollowedUntilTheWalkEnds) {
    TEMP_TREE tree;
    tree.file("d/f", "hit\n");
    ASSERT_EQ(symlink(".", tree.at("d/loop").c_str()), 0);
    RUN_SETUP setup;
    setup.cwd = tree.root;
    RUN_RESULT got = run_trawlex({"-r", "-c", "hit", "d"}, setup);
    std::vector<std::string> lines;
    std::stringstream out(got.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    std::string path = "d";
    for (size_t level = 0; level < lines.size(); level++, path += "/loop")
        expected.push_back("      1 " + path + "/f");
    std::sort(expected.begin(), expected.end());
    EXPECT_GE(lines.size(), 3u);
    EXPECT_EQ(lines, expected) << "each level searched once, down the chain";
    // path is now the first level that was not searched.
    std::string unresolved =
        ("trawlex: " + ("can't open " + path + " for reading").substr(0, 256) + "\n");
    EXPECT_TRUE(got.err == unresolved || got.err == "trawlex: pathname too long\n") << got.err;
    EXPECT_EQ(got.status, 0);
}

TEST(TrawlexWalk, LimitCountsTheSeparatorEvenWhenNotAdded) {
    TEMP_TREE tree;
    // Entry names of 255 characters under a directory argument built to the length
    // that puts path + separator + name exactly at 2000, and one more.
    std::string name(255, 'e');
    tree.file("p/" + name, "hit\n");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    // "p" followed by "/." pieces keeps naming the same directory, and so does a
    // doubled slash, which makes the length even.
    auto padded = [](size_t length) {
        std::string path = length % 2 == 0 ? "p/" : "p";
        while (path.size() + 2 <= length) path += "/.";
        return path;
    };
    std::string fits = padded(2000 - 1 - 255);   // 1744 characters
    std::string too_long = padded(2000 - 255);   // 1745 characters
    ASSERT_EQ(fits.size(), 1744u);
    ASSERT_EQ(too_long.size(), 1745u);
    EXPECT_TRUE(same_run(run_trawlex({"-r", "-c", "hit", fits}, setup),
                         "      1 " + fits + "/" + name + "\n", "", 0));
    EXPECT_TRUE(same_run(run_trawlex({"-r", "-c", "hit", too_long}, setup), "",
                         "trawlex: pathname too long\n", 0));
    // With a trailing slash no separator is added, but it is still counted.
    std::string slashed = padded(2000 - 1 - 255 - 1) + "/";   // 1744 characters, 1999 joined
    ASSERT_EQ(slashed.size(), 1744u);
    EXPECT_TRUE(same_run(run_trawlex({"-r", "-c", "hit", slashed}, setup),
                         "      1 " + slashed + name + "\n", "", 0));
    std::string slashed_long = padded(2000 - 255 - 1) + "/";   // 1745 characters
    EXPECT_TRUE(same_run(run_trawlex({"-r", "-c", "hit", slashed_long}, setup), "",
                         "trawlex: pathname too long\n", 0));
}

TEST(TrawlexWalk, CommandLineBaseNameLongerThanTheCopy) {
    TEMP_TREE tree;
    RUN_SETUP setup;
    setup.cwd = tree.root;
    std::string name(2001, 'b');
    EXPECT_TRUE(same_run(run_trawlex({"hit", name}, setup), "", "trawlex: pathname too long\n", 0));
    EXPECT_TRUE(same_run(run_trawlex({"-q", "hit", name}, setup), "", "", 0));
    std::string fits(2000, 'b');   // no such file: reported as such, message cut
    EXPECT_TRUE(same_run(run_trawlex({"hit", fits}, setup), "",
                         "trawlex: " + ("can't open " + fits).substr(0, 256) + "\n", 0));
}

}   // namespace

namespace {

std::vector<std::string> sorted_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every kind of entry a listing can name, each decided as stat on its joined path
// decides: links to a directory and to a file (followed), a dangling link (a file that
// cannot be opened), a FIFO (only ever passed over here: opening it would wait for a
// writer), a socket (the directory bit), a directory that cannot be listed, and one that
// can be listed but not searched, whose entries stat cannot look at: a sub-directory
// there is a file that cannot be opened, to which the directory-exclude pattern does not
// apply. Which lines come out does not depend on the listing's order, so they are
// compared as sets; the order is DepthFirstPreOrder's.
TEST(TrawlexWalk, EveryKindOfEntryAsStatSeesIt) {
    TEMP_TREE tree;
    tree.file("t/f.c", "hit\n");
    tree.file("t/g.txt", "hit\n");
    tree.file("t/sub/h.c", "hit\n");
    tree.file("t/locked/x.c", "hit\n");
    tree.file("t/unsearched/y.c", "hit\n");
    tree.dir("t/unsearched/d");
    ASSERT_EQ(symlink("sub", tree.at("t/linkdir").c_str()), 0);
    ASSERT_EQ(symlink("f.c", tree.at("t/linkfile").c_str()), 0);
    ASSERT_EQ(symlink("missing", tree.at("t/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.at("t/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mknod(tree.at("t/sock").c_str(), S_IFSOCK | 0644, 0), 0);
    ASSERT_EQ(chmod(tree.at("t/locked").c_str(), 0000), 0);
    ASSERT_EQ(chmod(tree.at("t/unsearched").c_str(), 0644), 0);
    RUN_SETUP setup;
    setup.cwd = tree.root;
    setup.as_nobody = true;   // so that the permissions count when the tests run as root
    const std::string sock = "trawlex: can't open t/sock: not a directory";
    const std::string locked = "trawlex: can't open t/locked: access denied";
    auto unopened = [](const std::string &path) {
        return "trawlex: can't open " + path + " for reading";
    };
    auto counted = [](const std::string &path) { return "      1 " + path; };
    struct ROW {
        const char *name;
        std::vector<std::string> arguments;
        std::vector<std::string> out, err;
    };
    const std::vector<ROW> rows = {
        {"-N: only names that match are opened; every directory is entered",
         {"-N", "*.c"},
         {counted("t/f.c"), counted("t/sub/h.c"), counted("t/linkdir/h.c")},
         {sock, locked, unopened("t/unsearched/y.c")}},
        {"-x: the rest is opened, links followed",
         {"-x", "fifo"},
         {counted("t/f.c"), counted("t/g.txt"), counted("t/sub/h.c"), counted("t/linkdir/h.c"),
          counted("t/linkfile")},
         {sock, locked, unopened("t/dangling"), unopened("t/unsearched/d"),
          unopened("t/unsearched/y.c")}},
        {"-Y: a directory is excluded by its own name, a link to it by the link's",
         {"-N", "*.c", "-Y", "sub"},
         {counted("t/f.c"), counted("t/linkdir/h.c")},
         {sock, locked, unopened("t/unsearched/y.c")}},
        {"-Y does not touch what stat cannot look at",
         {"-x", "fifo", "-Y", "d"},
         {counted("t/f.c"), counted("t/g.txt"), counted("t/sub/h.c"), counted("t/linkdir/h.c"),
          counted("t/linkfile")},
         {sock, locked, unopened("t/dangling"), unopened("t/unsearched/d"),
          unopened("t/unsearched/y.c")}},
        {"-Y: the socket and the closed directories are passed over silently",
         {"-x", "fifo|dangling", "-y", "sock|locked|unsearched"},
         {counted("t/f.c"), counted("t/g.txt"), counted("t/sub/h.c"), counted("t/linkdir/h.c"),
          counted("t/linkfile")},
         {}},
        {"names left out both as files and as directories", {"-x", ".*", "-y", "[^t].*"}, {}, {}},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = {"-r", "-c"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        arguments.push_back("hit");
        arguments.push_back("t");
        RUN_RESULT got = run_trawlex(arguments, setup);
        std::vector<std::string> out = row.out, err = row.err;
        std::sort(out.begin(), out.end());
        std::sort(err.begin(), err.end());
        EXPECT_EQ(sorted_lines(got.out), out);
        EXPECT_EQ(sorted_lines(got.err), err);
        EXPECT_EQ(got.status, 0);
    }
    chmod(tree.at("t/locked").c_str(), 0755);
    chmod(tree.at("t/unsearched").c_str(), 0755);
}

}   // namespace
