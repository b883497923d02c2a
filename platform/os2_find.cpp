// os2_find.cpp: the OS/2 file search stand-in (what it promises: os2_find.h),
// built once for the 32-bit and once (OS2_16) for the 16-bit interface.
// Invariant: handle h is open exactly while searches[h - 1] is set; handle numbers
// are small, so they fit both widths and never equal HDIR_CREATE.
// Tested by rovel_os2_test.cpp.
#include "os2_find.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_view.h"

namespace {

// A snapshot of the matches, taken by DosFindFirst; files created or deleted later do not change
// what DosFindNext returns.
struct OS2_SEARCH {
    std::vector<HOST_ENTRY> entries;   // the matching entries, in listing order
    std::size_t next;                  // index of the entry DosFindNext returns
};

// A closed search leaves an empty slot that a later DosFindFirst fills again. The vector never
// shrinks, so the other handles keep their numbers.
std::vector<std::unique_ptr<OS2_SEARCH>> searches;
long find_first_calls = 0;
std::string last_search_pattern;
OS2_WORD last_attributes = 0;
bool fail_armed[2] = {false, false};
APIRET fail_result[2] = {0, 0};

#if defined(OS2_16)
constexpr ULONG LEVEL = 0;
#else
constexpr ULONG LEVEL = FIL_STANDARD;
#endif
// The bits that can keep an entry out of a search. They have the same values as the HOST_ATTR
// bits, so fill and the search can use entry.attributes directly.
constexpr unsigned SEARCHED_BITS = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// Hands out an armed result once and disarms it, so the call after that runs normally.
bool take_failure(OS2_FIND_CALL call, APIRET &result) {
    if (!fail_armed[call]) return false;
    fail_armed[call] = false;
    result = fail_result[call];
    return true;
}

OS2_SEARCH *search_of(HDIR hdir) {
    // Zero has to be refused before the subtraction. HDIR_CREATE lies beyond the vector and is
    // refused too, and a closed slot yields null by itself.
    if (hdir == 0 || hdir > searches.size()) return nullptr;
    return searches[hdir - 1].get();
}

// Writes the entry into the caller's buffer as one standard-level record.
APIRET fill(const HOST_ENTRY &entry, void *find_buf, OS2_WORD buf_size) {
    const std::size_t length = entry.name.size();
    // Only the fixed part, the name and its terminator need to fit, not the whole record: "a.c"
    // takes 29 + 4 = 33 bytes in the 32-bit layout and 23 + 4 = 27 in the 16-bit one.
    if (offsetof(FILEFINDBUF, achName) + length + 1 > buf_size) return ERROR_BUFFER_OVERFLOW;
    // Built in a local record because the caller's buffer may be shorter than the full structure.
    // Clearing it gives zero times and, in the 32-bit layout, a zero oNextEntryOffset.
    FILEFINDBUF record;
    std::memset(&record, 0, sizeof record);
    record.cbFile = entry.size;
    record.cbFileAlloc = entry.size;
    record.attrFile = static_cast<decltype(record.attrFile)>(entry.attributes);
    record.cchName = static_cast<UCHAR>(length);
    std::memcpy(record.achName, entry.name.c_str(), length + 1);
    std::memcpy(find_buf, &record, offsetof(FILEFINDBUF, achName) + length + 1);
    return NO_ERROR;
}

APIRET result_of_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // Other failures of opendir, such as running out of descriptors, are reported as a shortage of
    // search handles.
    default: return ERROR_NO_MORE_SEARCH_HANDLES;
    }
}

}   // namespace

APIRET DosFindFirst(const char *search_pattern, HDIR *hdir, OS2_WORD attributes, void *find_buf,
                    OS2_WORD buf_size, OS2_WORD *search_count, ULONG level) {
    // Recorded before any check, so the test hooks also see calls that are refused or made to
    // fail.
    ++find_first_calls;
    last_search_pattern = search_pattern;
    last_attributes = attributes;
    APIRET result = NO_ERROR;
    // An armed failure comes before the checks of the arguments, so it is used up even by a call
    // with a wrong handle or level.
    if (take_failure(OS2_FIND_FIRST, result)) {
        *search_count = 0;
        return result;
    }
    if (*hdir != HDIR_CREATE) return ERROR_INVALID_HANDLE;
    if (*search_count == 0 || level != LEVEL) return ERROR_INVALID_PARAMETER;
    *search_count = 0;
    std::string host_dir, pattern;
    host_split_search_pattern(search_pattern, host_dir, pattern);
    std::vector<HOST_ENTRY> listing;
    if (const int error = host_list(host_dir, HOST_VIEW_LONG, listing))
        return result_of_errno(error);
    auto search = std::make_unique<OS2_SEARCH>();
    // An entry is left out if it has a searched bit that the caller did not ask for. A hidden
    // directory, 0x12, needs both bits: asking for 0x10 leaves 0x02 over and skips it.
    for (const HOST_ENTRY &entry : listing)
        if ((entry.attributes & SEARCHED_BITS & ~attributes) == 0 &&
            host_wildcard_match(pattern.c_str(), entry.name.c_str()))
            search->entries.push_back(entry);
    if (search->entries.empty()) return ERROR_NO_MORE_FILES;
    // Filled before a slot is taken, so when the buffer is too small no handle stays open and the
    // search is freed on return.
    if ((result = fill(search->entries[0], find_buf, buf_size)) != NO_ERROR) return result;
    search->next = 1;
    // The lowest free slot is reused, and the handle is its index plus one, so that 0 is never a
    // handle.
    std::size_t slot = 0;
    while (slot < searches.size() && searches[slot]) ++slot;
    if (slot == searches.size()) searches.emplace_back();
    searches[slot] = std::move(search);
    *hdir = static_cast<HDIR>(slot + 1);
    *search_count = 1;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hdir, void *find_buf, OS2_WORD buf_size, OS2_WORD *search_count) {
    OS2_SEARCH *search = search_of(hdir);
    if (search == nullptr) return ERROR_INVALID_HANDLE;
    if (*search_count == 0) return ERROR_INVALID_PARAMETER;
    *search_count = 0;
    APIRET result = NO_ERROR;
    // Taken only after the handle and count have passed, so a call refused for those leaves the
    // failure armed. The position does not move, and the next call returns the entry this one
    // would have given.
    if (take_failure(OS2_FIND_NEXT, result)) return result;
    // The end can be reported repeatedly; the handle stays open until DosFindClose.
    if (search->next == search->entries.size()) return ERROR_NO_MORE_FILES;
    // On overflow next is unchanged, so the caller can repeat the call with a larger buffer and
    // get the same entry.
    if ((result = fill(search->entries[search->next], find_buf, buf_size)) != NO_ERROR)
        return result;
    ++search->next;
    *search_count = 1;
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hdir) {
    if (search_of(hdir) == nullptr) return ERROR_INVALID_HANDLE;
    // Frees the entries but keeps the slot. A second close of the same handle is refused, unless a
    // new search has taken the slot meanwhile.
    searches[hdir - 1].reset();
    return NO_ERROR;
}

// Holds one pending result per kind of call; arming again before it is used replaces it.
void os2_testing_fail_find(OS2_FIND_CALL call, APIRET result) {
    fail_armed[call] = true;
    fail_result[call] = result;
}

long os2_testing_find_first_calls(void) { return find_first_calls; }

long os2_testing_open_searches(void) {
    long open = 0;
    for (const auto &search : searches) open += search != nullptr;
    return open;
}

// The pointer leads into the stored string, so it should be read or copied before the next
// DosFindFirst, which overwrites it.
const char *os2_testing_last_search_pattern(void) { return last_search_pattern.c_str(); }

OS2_WORD os2_testing_last_attributes(void) { return last_attributes; }
