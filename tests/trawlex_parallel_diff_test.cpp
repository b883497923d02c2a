// trawlex_parallel_diff_test.cpp: the one-thread run against runs at many threads on
// random trees: nested directories, files of random sizes around the read block and the
// size at which a file is searched in parts, long lines, NUL bytes, unreadable entries,
// dangling links, globs and excludes, and random option sets. Standard output and
// standard error must be the same bytes, apart and written to one file together, and
// the status the same. The seed is fixed (TRAWLEX_PARALLEL_DIFF_SEED overrides it, and
// TRAWLEX_PARALLEL_DIFF_TREES the number of trees); a failure prints the seed, the tree
// and the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "trawlex_run.h"

namespace {

unsigned long setting(const char *name, unsigned long fallback) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::strtoul(value, nullptr, 10) : fallback;
}

const char *const WORDS[] = {"alpha", "Beta", "gamma", "delta", "ALPHA", "x", "ab",
                             "",      "\t",   "main",  "int",   "a b",   "\r"};

// A line of words; now and then very long (several pieces), exactly a piece long, or
// holding a NUL byte.
std::string random_line(std::mt19937 &random) {
    std::string line;
    unsigned kind = random() % 40;
    size_t words = kind == 0 ? 150 + random() % 300 : random() % 8;
    for (size_t i = 0; i < words; i++) {
        if (i > 0) line += ' ';
        line += WORDS[random() % (sizeof WORDS / sizeof *WORDS)];
    }
    if (kind == 1) line.insert(line.size() / 2, 1, '\0');
    if (kind == 2) line.assign(500, 'a');
    if (kind == 3) line.assign(499 + random() % 3, 'b');
    return line + "\n";
}

// Sizes around the read block (256 KiB) and the part size of a large file (1 MiB, parts
// from 2 MiB on), most of them small.
size_t random_size(std::mt19937 &random) {
    switch (random() % 10) {
    case 0: return (256 << 10) + (random() % 1024) - 512;
    case 1: return (1 << 20) * (1 + random() % 3) + (random() % 4096) - 2048;
    case 2: return random() % (600 << 10);
    default: return random() % 3000;
    }
}

std::string random_text(std::mt19937 &random) {
    size_t size = random_size(random);
    std::string text;
    while (text.size() < size) text += random_line(random);
    text.resize(size);   // often without a last newline
    return text;
}

const char *const NAMES[] = {"a.txt", "b.c", "Main.C", "notes", "d1", ".hidden", "x.txt"};

struct TREE_SHAPE {
    std::vector<std::string> entries;   // what was made, for the failure message
};

void make_tree(std::mt19937 &random, const TEMP_TREE &tree, TREE_SHAPE *shape) {
    std::vector<std::string> dirs = {"top"};
    tree.dir("top");
    size_t files = 1 + random() % 12;
    for (size_t i = 0; i < files; i++) {
        std::string dir = dirs[random() % dirs.size()];
        std::string name = NAMES[random() % (sizeof NAMES / sizeof *NAMES)];
        std::string path = dir + "/" + name;
        struct stat status;
        if (lstat(tree.at(path).c_str(), &status) == 0) continue;
        if (random() % 4 == 0 && dir.size() < 30) {
            tree.dir(path);
            dirs.push_back(path);
            shape->entries.push_back(path + "/");
            continue;
        }
        switch (random() % 12) {
        case 0:
            symlink("nowhere", tree.at(path).c_str());
            shape->entries.push_back(path + " -> nowhere");
            break;
        case 1:
            tree.file(path, random_text(random));
            chmod(tree.at(path).c_str(), 0);
            shape->entries.push_back(path + " (unreadable)");
            break;
        default: tree.file(path, random_text(random)); shape->entries.push_back(path);
        }
    }
    if (random() % 5 == 0) {   // a directory that can't be listed
        tree.dir("top/locked");
        tree.file("top/locked/a.txt", "alpha\n");
        chmod(tree.at("top/locked").c_str(), 0);
        shape->entries.push_back("top/locked/ (unlistable)");
    }
}

const char *const FLAGS[] = {"-c", "-v", "-m", "-s", "-i", "-l",
                             "-S", "-f", "-F", "-a", "-q", "-j"};
const char *const PATTERNS[] = {"alpha", "a[lp]+",      "^B",  "ma$", "(al)(pha)?", "x*",
                                "\\<ga", "[[:upper:]]", "a|b", "e",   "(a)\\1",     "int main"};
const char *const PATH_OPTIONS[][2] = {{"-N", "*.txt"},  {"-X", "*.c"},   {"-Y", "d*"},
                                       {"-n", "[ab].*"}, {"-x", "\\..*"}, {"-y", "locked"}};

std::vector<std::string> random_arguments(std::mt19937 &random) {
    std::vector<std::string> arguments = {"-r"};
    for (const char *flag : FLAGS)
        if (random() % 4 == 0) arguments.push_back(flag);
    for (const auto &option : PATH_OPTIONS)
        if (random() % 6 == 0) {
            arguments.push_back(option[0]);
            arguments.push_back(option[1]);
        }
    arguments.push_back(PATTERNS[random() % (sizeof PATTERNS / sizeof *PATTERNS)]);
    arguments.push_back("top");
    if (random() % 3 == 0) arguments.push_back("-");
    if (random() % 4 == 0) arguments.push_back("missing.txt");
    if (random() % 4 == 0) arguments.push_back("top");
    return arguments;
}

std::string describe(unsigned long seed, const TREE_SHAPE &shape,
                     const std::vector<std::string> &arguments) {
    std::ostringstream text;
    text << "seed " << seed << "\ntree:";
    for (const std::string &entry : shape.entries) text << " " << entry;
    text << "\ntrawlex";
    for (const std::string &argument : arguments) text << " '" << visible(argument) << "'";
    return text.str();
}

TEST(TrawlexParallelDiff, ManyThreadsWriteWhatOneThreadWrites) {
    unsigned long first_seed = setting("TRAWLEX_PARALLEL_DIFF_SEED", 20261224);
    unsigned long trees = setting("TRAWLEX_PARALLEL_DIFF_TREES", 24);
    const int counts[] = {2, 3, 4, 8, 16};
    for (unsigned long seed = first_seed; seed < first_seed + trees; seed++) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        TEMP_TREE tree;
        TREE_SHAPE shape;
        make_tree(random, tree, &shape);
        std::vector<std::string> arguments = random_arguments(random);
        SCOPED_TRACE(describe(seed, shape, arguments));
        RUN_SETUP setup;
        setup.cwd = tree.root;
        setup.input = random_text(random);
        setup.as_nobody = true;   // so that the unreadable entries are unreadable
        int threads = counts[random() % (sizeof counts / sizeof *counts)];
        for (bool merged : {false, true}) {
            SCOPED_TRACE(merged ? "both streams into one file" : "the streams apart");
            setup.merged = merged;
            setup.threads = 1;
            RUN_RESULT one = run_trawlex(arguments, setup);
            setup.threads = threads;
            EXPECT_TRUE(same_run(run_trawlex(arguments, setup), one.out, one.err, one.status))
                << "(expected: one thread; got: " << threads << " threads)";
        }
    }
}

}   // namespace
