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
// Tested by trawlex_pathwalk_test.cpp.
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

namespace {
constexpr size_t PATH_BUFFER_SIZE = PLATFORM_PATH_LIMIT + 1;

// The directory bit alone, not the file type: on UNIX block-special files and
// sockets have it too, so they take the directory branch (and, with -r, are
// reported as "not a directory" by rovel_open).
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

void walk_directory(const char *path) {
    int code = 0;
    ROVEL *listing = rovel_open(path, &code);
    if (listing == nullptr) {
        if (!quiet) info("can't open %s: %s", path, rovel_error(code));
        return;
    }
    size_t path_length = strlen(path);
    bool has_separator =
        path_length > 0 && (path[path_length - 1] == '/' || path[path_length - 1] == '\\');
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

void search_file(const char *path) {
    int descriptor = open_to_search(path);
    if (descriptor < 0) return;
    trawlex_stream(descriptor, path);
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

    struct stat status;
    bool found = stat(path, &status) == 0;
    bool directory = found && (status.st_mode & MODE_DIRECTORY_BIT) != 0;
    if (directory) {
        if (ere_exclude_dir != nullptr && selects(ere_exclude_dir, base_copy)) return;
        if (!recurse) return;
        walk_directory(path);
        return;
    }
    if (ere_exclude != nullptr && selects(ere_exclude, base_copy)) return;
    if (ere_pattern != nullptr && !selects(ere_pattern, base_copy)) return;
    if (parallel_running)
        parallel_add_file(path, found && !S_ISREG(status.st_mode), found ? status.st_size : 0);
    else
        search_file(path);
}
