// rovel_tree.cpp: the listing helper of rovel_tree.h.
#include "rovel_tree.h"

#include <algorithm>

#include "rovel.h"

// Each name is copied into a string before the next rovel_next call; a failed open returns early,
// so rovel_close never gets null.
std::vector<std::string> rovel_names(const std::string &path, int *error) {
    std::vector<std::string> names;
    ROVEL *rovel = rovel_open(path.c_str(), error);
    if (rovel == nullptr) return names;
    while (const char *name = rovel_next(rovel)) names.emplace_back(name);
    rovel_close(rovel);
    std::sort(names.begin(), names.end());
    return names;
}
