// rovel_posix.cpp: the POSIX backend of rovel, over opendir, readdir and closedir.
// Exported: rovel_open, rovel_next, rovel_close (rovel.h).
// Invariants: a ROVEL owns exactly one open DIR stream from rovel_open to
// rovel_close; the backend keeps no state outside its handles, so nested listings
// are independent.
// Tested by rovel_posix_test.cpp.
#include <cerrno>

#include <dirent.h>

#include "rovel_internal.h"

struct ROVEL {
    DIR *dir;   // owned; closed by rovel_close
};

namespace {
int code_of_errno(int error_number) {
    switch (error_number) {
    case ENOENT: return ROVEL_ERR_NOT_FOUND;
    case ENOMEM: return ROVEL_ERR_NOMEM;
    case EACCES: return ROVEL_ERR_ACCESS;
    case ENOTDIR: return ROVEL_ERR_NOT_DIR;
    case ENFILE:
    case EMFILE: return ROVEL_ERR_RESOURCE;
    default: return ROVEL_ERR_GENERAL;
    }
}
}   // namespace

ROVEL *rovel_open(const char *path, int *error) {
    *error = ROVEL_OK;
    auto *rovel = static_cast<ROVEL *>(rovel_allocate_handle(sizeof(ROVEL)));
    if (rovel == nullptr) {
        *error = ROVEL_ERR_NOMEM;
        return nullptr;
    }
    rovel->dir = opendir(path);   // the path as given: no separator added or removed
    if (rovel->dir != nullptr) return rovel;
    *error = code_of_errno(errno);
    rovel_free_handle(rovel);
    return nullptr;
}

// A read error ends the listing like its end: readdir's null covers both.
const char *rovel_next(ROVEL *rovel) {
    const struct dirent *entry = readdir(rovel->dir);
    return entry != nullptr ? entry->d_name : nullptr;
}

void rovel_close(ROVEL *rovel) {
    closedir(rovel->dir);
    rovel_free_handle(rovel);
}
