// rovel_tree.h: test support for the rovel backend tests: the names that a listing
// hands out (and, through temp_tree.h, the test tree).
#ifndef ROVEL_TREE_H
#define ROVEL_TREE_H

#include <string>
#include <vector>

#include "temp_tree.h"

// Opens path with rovel_open, collects every name rovel_next hands out, closes the
// listing and returns the names sorted; error receives rovel_open's code (names
// empty on failure).
std::vector<std::string> rovel_names(const std::string &path, int *error);

#endif   // ROVEL_TREE_H
