// win32_find.cpp: the Win32 file search stand-in (what it promises: win32_find.h).
// Invariant: a HANDLE given out points to a WIN32_SEARCH in open_searches until its
// FindClose; nothing else is accepted as a search handle.
// Tested by rovel_win32_test.cpp.
#include "win32_find.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host_view.h"

namespace {

// Answers file searches from a snapshot: FindFirstFileA lists the host directory once, keeps the
// matching entries in a WIN32_SEARCH and hands out the first, and FindNextFileA walks the rest by
// index. The record's address is the handle, owned by open_searches until FindClose deletes it.
// The error value, call counters and armed failures are shared by all searches, and a successful
// search call leaves last_error as it was.
struct WIN32_SEARCH {
    std::vector<HOST_ENTRY> entries;   // the matching entries, in listing order
    std::size_t next;                  // index of the entry FindNextFileA returns
};

DWORD last_error = 0;
std::set<WIN32_SEARCH *> open_searches;
long find_first_calls = 0;
long find_close_calls = 0;
std::string last_search_pattern;
bool fail_armed[2] = {false, false};
DWORD fail_error[2] = {0, 0};

// An armed failure is used up by the call that takes it, so the one after runs normally.
bool take_failure(WIN32_FIND_CALL call) {
    if (!fail_armed[call]) return false;
    fail_armed[call] = false;
    last_error = fail_error[call];
    return true;
}

void fill(const HOST_ENTRY &entry, WIN32_FIND_DATAA *find_data) {
    // Clearing the record first also ends the name: strncpy writes at most 259 bytes, so byte 259
    // stays 0 even when a longer name is cut.
    std::memset(find_data, 0, sizeof *find_data);
    find_data->dwFileAttributes = entry.attributes;
    find_data->nFileSizeLow = entry.size;
    std::strncpy(find_data->cFileName, entry.name.c_str(), MAX_PATH - 1);
}

DWORD error_of_errno(int error) {
    switch (error) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_GEN_FAILURE;
    }
}

}   // namespace

DWORD GetLastError(void) { return last_error; }

void SetLastError(DWORD error) { last_error = error; }

HANDLE FindFirstFileA(const char *search_pattern, WIN32_FIND_DATAA *find_data) {
    ++find_first_calls;
    last_search_pattern = search_pattern;
    // Taken before the host is listed, so an injected failure opens no search, though the call and
    // its pattern are already recorded.
    if (take_failure(WIN32_FIND_FIRST)) return INVALID_HANDLE_VALUE;
    std::string host_dir, pattern;
    host_split_search_pattern(search_pattern, host_dir, pattern);
    std::vector<HOST_ENTRY> listing;
    if (const int error = host_list(host_dir, HOST_VIEW_LONG, listing)) {
        last_error = error_of_errno(error);
        return INVALID_HANDLE_VALUE;
    }
    // next starts at 1 because entry 0 goes out through this call's own find_data.
    auto *search = new WIN32_SEARCH{{}, 1};
    for (const HOST_ENTRY &entry : listing)
        if (host_wildcard_match(pattern.c_str(), entry.name.c_str()))
            search->entries.push_back(entry);
    if (search->entries.empty()) {
        delete search;
        last_error = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    fill(search->entries[0], find_data);
    open_searches.insert(search);
    return search;
}

BOOL FindNextFileA(HANDLE find_handle, WIN32_FIND_DATAA *find_data) {
    auto *search = static_cast<WIN32_SEARCH *>(find_handle);
    // Looks up the pointer value only, so a closed or invalid handle is refused without being
    // dereferenced, and an armed failure stays armed.
    if (open_searches.count(search) == 0) {
        last_error = ERROR_INVALID_HANDLE;
        return 0;
    }
    if (take_failure(WIN32_FIND_NEXT)) return 0;
    // With three matches next goes 1, 2, 3; at 3 it stays, so further calls keep reporting the
    // end.
    if (search->next == search->entries.size()) {
        last_error = ERROR_NO_MORE_FILES;
        return 0;
    }
    fill(search->entries[search->next++], find_data);
    return 1;
}

BOOL FindClose(HANDLE find_handle) {
    // Counts refused closes too.
    ++find_close_calls;
    auto *search = static_cast<WIN32_SEARCH *>(find_handle);
    if (open_searches.erase(search) == 0) {
        last_error = ERROR_INVALID_HANDLE;
        return 0;
    }
    delete search;
    return 1;
}

void win32_testing_fail_find(WIN32_FIND_CALL call, DWORD error) {
    fail_armed[call] = true;
    fail_error[call] = error;
}

long win32_testing_find_first_calls(void) { return find_first_calls; }

long win32_testing_find_close_calls(void) { return find_close_calls; }

long win32_testing_open_searches(void) { return static_cast<long>(open_searches.size()); }

// The pointer is good only until the next FindFirstFileA, which reassigns the string.
const char *win32_testing_last_search_pattern(void) { return last_search_pattern.c_str(); }
