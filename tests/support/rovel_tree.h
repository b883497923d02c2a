// rovel_tree.h: test support for the rovel backend tests: a temporary directory
// tree made from a list of names, and the names that a listing hands out.
#ifndef ROVEL_TREE_H
#define ROVEL_TREE_H

#include <string>
#include <vector>

// Makes a new directory under the system's temporary directory holding the given
// entries (a name that ends in "/" is a directory, the others are small files);
// returns its path.
std::string make_tree(const std::vector<std::string> &entries);
void remove_tree(const std::string &root);

// The path with every "/" turned into a backslash.
std::string backslashed(const std::string &path);

// Opens path with rovel_open, collects every name rovel_next hands out, closes the
// listing and returns the names sorted; error receives rovel_open's code (names
// empty on failure).
std::vector<std::string> rovel_names(const std::string &path, int *error);

// The names in a host directory, sorted, without "." and "..".
std::vector<std::string> host_names(const std::string &path);

#endif // ROVEL_TREE_H
