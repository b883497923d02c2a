// temp_tree.h: test support: a temporary directory tree made from a list of names,
// and small path helpers for the platform tests.
#ifndef TEMP_TREE_H
#define TEMP_TREE_H

#include <string>
#include <vector>

// Makes a new directory under the system's temporary directory holding the given
// entries (a name that ends in "/" is a directory, the others are small files);
// returns its path.
std::string make_tree(const std::vector<std::string> &entries);
void remove_tree(const std::string &root);

// The path with every "/" turned into a backslash.
std::string backslashed(const std::string &path);

// The names in a host directory, sorted, without "." and "..".
std::vector<std::string> host_names(const std::string &path);

#endif   // TEMP_TREE_H
