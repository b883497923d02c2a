// rovel_posix.cpp: the POSIX backend of rovel, over opendir, readdir and closedir.
// Exported: rovel_open, rovel_next, rovel_close (rovel.h), rovel_posix_descriptor and
// rovel_posix_entry_type (rovel_posix.h).
// Invariants: a ROVEL owns exactly one open DIR stream from rovel_open to
// rovel_close; entry is the record of the name rovel_next returned last, valid until
// the next rovel_next; the backend keeps no state outside its handles, so nested
// listings are independent.
// Tested by rovel_posix_test.cpp.
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

#include "rovel_internal.h"
#include "rovel_posix.h"

struct ROVEL {
    DIR *dir;                     // owned; closed by rovel_close
    const struct dirent *entry;   // the last one handed out, or null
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
    rovel->entry = nullptr;
    rovel->dir = opendir(path);   // the path as given: no separator added or removed
    if (rovel->dir != nullptr) return rovel;
    *error = code_of_errno(errno);
    rovel_free_handle(rovel);
    return nullptr;
}

// A read error ends the listing like its end: readdir's null covers both.
const char *rovel_next(ROVEL *rovel) {
    rovel->entry = readdir(rovel->dir);
    return rovel->entry != nullptr ? rovel->entry->d_name : nullptr;
}

int rovel_posix_descriptor(const ROVEL *rovel) { return dirfd(rovel->dir); }

// Systems whose records have no d_type (DT_UNKNOWN undefined) never say.
unsigned rovel_posix_entry_type(const ROVEL *rovel) {
#if defined(DT_UNKNOWN)
    switch (rovel->entry->d_type) {
    case DT_REG: return S_IFREG;
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_FIFO: return S_IFIFO;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    case DT_SOCK: return S_IFSOCK;
    default: return 0;
    }
#else
    (void)rovel;
    return 0;
#endif
}

void rovel_close(ROVEL *rovel) {
    closedir(rovel->dir);
    rovel_free_handle(rovel);
}
