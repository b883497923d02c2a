// platform_tree.cpp: the platform suites' tree of platform_tree.h.
#include "platform_tree.h"

#include <fstream>

#include "temp_tree.h"

// Makes the fixture files under a fresh root, directories first because opening a file does not
// create its parents; an empty root is handed back before anything is written.
std::string make_platform_tree() {
    const std::string root = make_tree({"LongNameDir/", "Sub/", "wild/"});
    if (root.empty()) return root;
    write_tree_file(root, "Alpha.TXT", "hello world\nfoo bar\n");
    write_tree_file(root, "Sub/inner.c", "foo\nbaz\n");
    write_tree_file(root, "LongNameDir/some.c", "foo in long\n");
    write_tree_file(root, "wild/a1.c", "a1 foo\n");
    write_tree_file(root, "wild/a2.c", "a2\n");
    write_tree_file(root, "wild/B.txt", "B.txt\n");
    return root;
}

void write_tree_file(const std::string &root, const std::string &path, const std::string &content) {
    // The temporary stream closes, and so flushes, at the end of this statement.
    std::ofstream(root + "/" + path, std::ios::binary) << content;
}
