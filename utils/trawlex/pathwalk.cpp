// pathwalk.cpp: trawlex, which takes one path and decides, by stat and by its base
// name, whether to search it as a file, to list it as a directory and walk each
// entry, or to pass over it. The walk is depth-first in pre-order.
// Exported: trawlex, open_to_search, search_file (pathwalk.h).
// Invariants: the base-name copy and the joined path live in each level's frame and
// are never written past (PLATFORM_PATH_LIMIT + 1 bytes each); one ROVEL listing is
// open per directory level the walk is inside; a path is used exactly as typed or
// built, never normalised; paths reach info only as arguments of fixed formats. In a
// parallel run the walk stays on one thread and hands each file to parallel_add_file,
// in the order it would search them.
// On UNIX an entry of a listing is looked at, and listed when it is a directory,
// relative to the listed directory, and stat is asked only where its answer could change
// what is done (see visit_entry): every decision and message is the one that stat and
// opendir on the joined path would give.
// Tested by trawlex_pathwalk_test.cpp and fuzz_pathwalk.cpp.
#include "pathwalk.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options.h"
#include "parallel_walk.h"
#include "report.h"
#include "rovel.h"
#include "search.h"
#if defined(UNIX)
#include "rovel_posix.h"
#endif

namespace {
constexpr size_t PATH_BUFFER_SIZE = PLATFORM_PATH_LIMIT + 1;

// The directory bit alone, not the file type: on UNIX block-special files and
// sockets have it too, so they take the directory branch (and, with -r, are
// reported as "not a directory" by rovel_open). The same test is made on the type
// bits that a listing gives (rovel_posix_entry_type).
constexpr unsigned MODE_DIRECTORY_BIT = 040000;

const char *base_name_of(const char *path) {
    const char *last = strrchr(path, PLATFORM_SEPARATOR);
    return last != nullptr ? last + 1 : path;
}

// A pattern selects a base name only when its longest match from the first
// character covers the whole name.
bool selects(ERE *pattern, const char *base_name) {
    int length = ere_match(pattern, 0, base_name, 0, nullptr);
    match_must_be_complete(pattern);
    return length >= 0 && static_cast<size_t>(length) == strlen(base_name);
}

// The pattern tests of one base name (folded under -j), each made at most once:
// -1 not yet made, else whether the path is passed over.
struct NAME_TESTS {
    const char *base;
    int file_out = -1;        // as a file: excluded, or not included
    int directory_out = -1;   // as a directory: excluded
};

bool file_left_out(NAME_TESTS *tests) {
    if (tests->file_out < 0)
        tests->file_out = (ere_exclude != nullptr && selects(ere_exclude, tests->base)) ||
                          (ere_pattern != nullptr && !selects(ere_pattern, tests->base));
    return tests->file_out != 0;
}

bool directory_left_out(NAME_TESTS *tests) {
    if (tests->directory_out < 0)
        tests->directory_out = ere_exclude_dir != nullptr && selects(ere_exclude_dir, tests->base);
    return tests->directory_out != 0;
}

// Whether a path is passed over silently whatever stat would say of it: left out as a
// file (also what a failed stat makes of it) and as a directory.
bool left_out_either_way(NAME_TESTS *tests) {
    return file_left_out(tests) && (!recurse || directory_left_out(tests));
}

// Where a file is opened: by its path (at < 0), or as name relative to the directory
// whose descriptor is at.
int open_file(int at, const char *name, const char *path) {
#if defined(UNIX)
    if (at >= 0) return openat(at, name, O_RDONLY);
#else
    (void)at, (void)name;
#endif
    return open(path, O_RDONLY);
}

// A path that is not a directory and that the file patterns let through: searched now,
// or handed to the search threads (which open it by its path).
void search_path(int at, const char *name, const char *path, const FILE_FACTS *facts) {
    if (parallel_running) {
        parallel_add_file(path, facts);
        return;
    }
    int descriptor = open_file(at, name, path);
    if (descriptor < 0) {
        if (!quiet) info("can't open %s for reading", path);
        return;
    }
    trawlex_stream_file(descriptor, path, facts);
    close(descriptor);
}

void walk_directory(int at, const char *base, const char *path);

// The decision on a path once stat has answered (status null: it failed), as described
// at trawlex; at and name as for open_file.
void take_path(const char *path, NAME_TESTS *tests, const struct stat *status, int at,
               const char *name) {
    if (status != nullptr && (status->st_mode & MODE_DIRECTORY_BIT) != 0) {
        if (directory_left_out(tests) || !recurse) return;
        walk_directory(at, name, path);
        return;
    }
    if (file_left_out(tests)) return;
    if (status == nullptr) {   // opened by the path, whatever made stat fail
        search_path(-1, name, path, nullptr);
        return;
    }
    FILE_FACTS facts = {S_ISREG(status->st_mode), static_cast<long long>(status->st_size)};
    search_path(at, name, path, &facts);
}

#if defined(UNIX)
// An entry of a listing whose joined path is the directory's path, a separator and the
// name, so that it is the name relative to the listed directory. stat on the joined path
// resolves the directory's path as its listing did (which succeeded) and then the name,
// so for an entry that is not a symbolic link it gives what fstatat on the name gives;
// and where the listing gives the entry's type, that is what stat would say too, once
// stat is known to work in the directory (it fails for all entries of a directory that
// can be listed but not searched): `searchable` is set by the first stat of an entry
// that succeeds. So:
// - a type that is not a link and has no directory bit is a file: the file patterns
//   decide at once (a parallel run's search threads learn its size once it is open);
// - a type with the directory bit is a directory once the directory is searchable;
//   before that fstatat decides;
// - a link (followed by stat through the whole joined path, whose chain of links may be
//   too long only that way) or an unknown type: stat on the joined path decides.
// Where the name is passed over whatever the type, no stat is asked.
// A directory is listed from the listed directory's descriptor: the joined path's lookup
// is that of the listed directory (which worked) and the name, so opening the name
// relative to the descriptor succeeds or fails as opening the joined path would, for the
// same reason; the path length was tested before (the joined path is never too long).
void visit_entry(ROVEL *listing, const char *joined, const char *name, bool *searchable) {
    char base_copy[PATH_BUFFER_SIZE];
    strcpy(base_copy, name);   // no longer than the joined path
    if (insensitive_fn) tolower_str(base_copy);
    NAME_TESTS tests = {base_copy};
    int at = rovel_posix_descriptor(listing);
    unsigned type = rovel_posix_entry_type(listing);
    bool known = type != 0 && !S_ISLNK(type);
    if (known && (type & MODE_DIRECTORY_BIT) == 0) {
        if (file_left_out(&tests)) return;
        FILE_FACTS facts = {S_ISREG(type), -1};
        search_path(at, name, joined, &facts);
        return;
    } else if (known && *searchable) {
        if (!directory_left_out(&tests)) walk_directory(at, name, joined);
        return;
    } else if (left_out_either_way(&tests)) {
        return;
    }
    struct stat status;
    bool found = known ? fstatat(at, name, &status, 0) == 0 : stat(joined, &status) == 0;
    if (found) *searchable = true;
    take_path(joined, &tests, found ? &status : nullptr, at, name);
}
#endif

// Lists the directory at `path`, opened as `base` relative to the directory whose
// descriptor is at (see open_file).
void walk_directory(int at, const char *base, const char *path) {
    int code = 0;
#if defined(UNIX)
    ROVEL *listing = at >= 0 ? rovel_posix_open_at(at, base, &code) : rovel_open(path, &code);
#else
    (void)at, (void)base;
    ROVEL *listing = rovel_open(path, &code);
#endif
    if (listing == nullptr) {
        if (!quiet) info("can't open %s: %s", path, rovel_error(code));
        return;
    }
    size_t path_length = strlen(path);
    bool has_separator =
        path_length > 0 && (path[path_length - 1] == '/' || path[path_length - 1] == '\\');
#if defined(UNIX)
    // Where the path ends in a backslash, the joined path does not name the entry: each
    // is walked by its joined path alone.
    bool relative = path_length > 0 && path[path_length - 1] != '\\';
    bool searchable = false;
#endif
    char joined[PATH_BUFFER_SIZE];
    while (const char *name = rovel_next(listing)) {
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        size_t name_length = strlen(name);
        // The separator is counted even where it is not added.
        if (path_length + 1 + name_length > PLATFORM_PATH_LIMIT) {
            if (!quiet) info("pathname too long");
            continue;
        }
        size_t at = path_length;
        memcpy(joined, path, path_length);
        if (!has_separator) joined[at++] = PLATFORM_SEPARATOR;
        memcpy(joined + at, name, name_length + 1);
#if defined(UNIX)
        if (relative) {
            visit_entry(listing, joined, name, &searchable);
            continue;
        }
#endif
        trawlex(joined);
    }
    rovel_close(listing);
}

}   // namespace

int open_to_search(const char *path) {
    int descriptor = open(path, O_RDONLY);
    if (descriptor < 0 && !quiet) info("can't open %s for reading", path);
    return descriptor;
}

void search_file(const char *path, const FILE_FACTS *facts) {
    int descriptor = open_to_search(path);
    if (descriptor < 0) return;
    trawlex_stream_file(descriptor, path, facts);
    close(descriptor);
}

void trawlex(const char *path) {
    const char *base = base_name_of(path);
    size_t base_length = strlen(base);
    // Only a command-line path can have a base name longer than any joined path.
    if (base_length > PLATFORM_PATH_LIMIT) {
        if (!quiet) info("pathname too long");
        return;
    }
    char base_copy[PATH_BUFFER_SIZE];
    memcpy(base_copy, base, base_length + 1);
    if (insensitive_fn) tolower_str(base_copy);
    NAME_TESTS tests = {base_copy};
    if (left_out_either_way(&tests)) return;
    struct stat status;
    bool found = stat(path, &status) == 0;
    take_path(path, &tests, found ? &status : nullptr, -1, path);
}
