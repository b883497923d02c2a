// platform_tree.h: test support: the tree that the platform builds of the command
// search, the stand-in builds (trawlex_platforms_test.cpp) and the real Win32 build
// under Wine (tests/wine/trawlex_wine_test.cpp) alike: files whose names differ from
// patterns only in case (Alpha.TXT), a long directory name (LongNameDir, "LONGNA~1" in
// 8.3), one file a directory (Sub/inner.c), and a directory for wildcards (wild/:
// a1.c, a2.c, B.txt). Implemented in platform_tree.cpp, on temp_tree.h.
#ifndef PLATFORM_TREE_H
#define PLATFORM_TREE_H

#include <string>

// Makes the tree in a new temporary directory; its path, or "" on failure.
std::string make_platform_tree();

// Writes a file of the tree (path relative to root, "/" between names), byte for byte.
void write_tree_file(const std::string &root, const std::string &path, const std::string &content);

#endif   // PLATFORM_TREE_H
