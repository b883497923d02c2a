// rovel_posix.cpp: the POSIX backend of rovel. A listing is opened with openat, from
// the current directory (rovel_open) or from a listed directory's descriptor
// (rovel_posix_open_at); on Linux its entries are read with getdents64 into the
// handle's own buffer, elsewhere through fdopendir and readdir.
// Exported: rovel_open, rovel_next, rovel_close (rovel.h), rovel_posix_open_at,
// rovel_posix_descriptor and rovel_posix_entry_type (rovel_posix.h).
// Invariants: a ROVEL owns exactly one open directory descriptor from its open to
// rovel_close; the name and type rovel_next handed out last stay valid until the next
// rovel_next; the backend keeps no state outside its handles, so nested listings are
// independent. Both opens take the same flags that opendir takes, so they succeed and
// fail alike.
// Tested by rovel_posix_test.cpp.
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "rovel_internal.h"
#include "rovel_posix.h"

namespace {
constexpr int LISTING_FLAGS = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC;
}   // namespace

#if defined(__linux__)
// The records of getdents64: d_ino (8 bytes), d_off (8), d_reclen (2), d_type (1), then
// the name and its NUL, each record 8-byte aligned.
namespace {
constexpr size_t RECORD_LENGTH_AT = 16;
constexpr size_t RECORD_TYPE_AT = 18;
constexpr size_t RECORD_NAME_AT = 19;
// Records read per call, at most: most directories fit in one call, and the handles of
// a nested walk stay small enough that malloc keeps their memory between listings
// (rather than giving it back and faulting it in again for the next).
constexpr size_t LISTING_BUFFER = 8 * 1024;
}   // namespace

struct ROVEL {
    int descriptor;               // owned; closed by rovel_close
    size_t next;                  // the next record in buffer, while next < end
    size_t end;                   // bytes the last getdents64 gave
    const unsigned char *entry;   // the last record handed out, or null
    alignas(8) unsigned char buffer[LISTING_BUFFER];
};

// A read error ends the listing like its end.
const char *rovel_next(ROVEL *rovel) {
    if (rovel->next >= rovel->end) {
        long got = syscall(SYS_getdents64, rovel->descriptor, rovel->buffer, sizeof rovel->buffer);
        rovel->next = 0;
        rovel->end = got > 0 ? static_cast<size_t>(got) : 0;
        if (rovel->end == 0) {
            rovel->entry = nullptr;
            return nullptr;
        }
    }
    const unsigned char *record = rovel->buffer + rovel->next;
    unsigned short length;
    std::memcpy(&length, record + RECORD_LENGTH_AT, sizeof length);
    rovel->next += length;
    rovel->entry = record;
    return reinterpret_cast<const char *>(record + RECORD_NAME_AT);
}

int rovel_posix_descriptor(const ROVEL *rovel) { return rovel->descriptor; }

namespace {
unsigned char entry_type_of(const ROVEL *rovel) { return rovel->entry[RECORD_TYPE_AT]; }

// Takes the descriptor; false (with errno set) when the listing cannot be readied.
bool ready_listing(ROVEL *rovel, int descriptor) {
    rovel->descriptor = descriptor;
    rovel->next = 0;
    rovel->end = 0;
    rovel->entry = nullptr;
    return true;
}
}   // namespace

void rovel_close(ROVEL *rovel) {
    close(rovel->descriptor);
    rovel_free_handle(rovel);
}
#else
struct ROVEL {
    DIR *dir;                     // owned; closed by rovel_close
    const struct dirent *entry;   // the last one handed out, or null
};

// A read error ends the listing like its end: readdir's null covers both.
const char *rovel_next(ROVEL *rovel) {
    rovel->entry = readdir(rovel->dir);
    return rovel->entry != nullptr ? rovel->entry->d_name : nullptr;
}

int rovel_posix_descriptor(const ROVEL *rovel) { return dirfd(rovel->dir); }

namespace {
#if defined(DT_UNKNOWN)
unsigned char entry_type_of(const ROVEL *rovel) { return rovel->entry->d_type; }
#endif

bool ready_listing(ROVEL *rovel, int descriptor) {
    rovel->entry = nullptr;
    rovel->dir = fdopendir(descriptor);
    if (rovel->dir != nullptr) return true;
    int saved = errno;
    close(descriptor);
    errno = saved;
    return false;
}
}   // namespace

void rovel_close(ROVEL *rovel) {
    closedir(rovel->dir);
    rovel_free_handle(rovel);
}
#endif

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

// The name as given (no separator added or removed), relative to `at`.
ROVEL *open_listing(int at, const char *name, int *error) {
    *error = ROVEL_OK;
    auto *rovel = static_cast<ROVEL *>(rovel_allocate_handle(sizeof(ROVEL)));
    if (rovel == nullptr) {
        *error = ROVEL_ERR_NOMEM;
        return nullptr;
    }
    int descriptor = openat(at, name, LISTING_FLAGS);
    if (descriptor >= 0 && ready_listing(rovel, descriptor)) return rovel;
    *error = code_of_errno(errno);
    rovel_free_handle(rovel);
    return nullptr;
}
}   // namespace

ROVEL *rovel_open(const char *path, int *error) { return open_listing(AT_FDCWD, path, error); }

ROVEL *rovel_posix_open_at(int at, const char *name, int *error) {
    return open_listing(at, name, error);
}

// Systems whose records have no d_type (DT_UNKNOWN undefined) never say.
unsigned rovel_posix_entry_type(const ROVEL *rovel) {
#if defined(DT_UNKNOWN)
    switch (entry_type_of(rovel)) {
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
