// dos_int21.cpp: the DOS int 21h stand-in (what it promises: dos_int21.h).
// The search state in the record's reserved bytes: [0..3] the directory's slot in
// directories, [4..14] the 11-byte template, [15] the attributes, [16..19] the
// position of the next entry to look at, [20] SEARCH_MARK when the record holds a
// search. Invariant: directories only grows, so a slot stays valid for as long as
// a paused search may be resumed (DOS has no call that ends a search).
// Tested by rovel_dos_test.cpp.
#include "dos_int21.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host_view.h"

namespace {

constexpr std::uint8_t SEARCH_MARK = 0xA5;
constexpr unsigned SEARCHED_BITS = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;

unsigned char default_dta[128];
void *current_dta = default_dta;
std::vector<std::string> directories;
long find_first_calls = 0;
std::string last_search_pattern;
std::uint16_t last_attributes = 0;
bool fail_armed = false;
std::uint8_t fail_function = 0;
std::uint16_t fail_error = 0;

struct SEARCH_STATE {
    std::uint32_t slot;
    char pattern[12];   // the template, 11 bytes and a terminator
    std::uint8_t attributes;
    std::uint32_t position;
};

void store_state(DOS_FIND *find, const SEARCH_STATE &state) {
    std::memcpy(find->reserved + 0, &state.slot, 4);
    std::memcpy(find->reserved + 4, state.pattern, 11);
    find->reserved[15] = state.attributes;
    std::memcpy(find->reserved + 16, &state.position, 4);
    find->reserved[20] = SEARCH_MARK;
}

bool load_state(const DOS_FIND *find, SEARCH_STATE &state) {
    if (find->reserved[20] != SEARCH_MARK) return false;
    std::memcpy(&state.slot, find->reserved + 0, 4);
    std::memcpy(state.pattern, find->reserved + 4, 11);
    state.pattern[11] = '\0';
    state.attributes = find->reserved[15];
    std::memcpy(&state.position, find->reserved + 16, 4);
    return state.slot < directories.size();
}

// The template kept in the state: the pattern's 8.3 text, cut to 11 bytes.
void set_pattern(SEARCH_STATE &state, const std::string &pattern) {
    std::memset(state.pattern, 0, sizeof state.pattern);
    std::strncpy(state.pattern, pattern.c_str(), 11);
}

// Looks for the next entry from state.position on; writes it and the advanced
// state into the transfer area. Returns 0 or the DOS error.
std::uint16_t find_from(SEARCH_STATE state) {
    std::vector<HOST_ENTRY> listing;
    if (const int error = host_list(directories[state.slot], HOST_VIEW_DOS, listing))
        return error == EACCES ? DOS_ERROR_ACCESS_DENIED : DOS_ERROR_PATH_NOT_FOUND;
    auto *find = static_cast<DOS_FIND *>(current_dta);
    for (std::size_t i = state.position; i < listing.size(); ++i) {
        const HOST_ENTRY &entry = listing[i];
        if ((entry.attributes & SEARCHED_BITS & ~state.attributes) != 0 ||
            !host_dos_match(state.pattern, entry.name.c_str()))
            continue;
        state.position = static_cast<std::uint32_t>(i + 1);
        store_state(find, state);
        find->attrib = static_cast<std::uint8_t>(entry.attributes);
        find->time = 0;
        find->date = 0;
        find->size = entry.size;
        std::memset(find->name, 0, sizeof find->name);
        std::strncpy(find->name, entry.name.c_str(), sizeof find->name - 1);
        return 0;
    }
    return DOS_ERROR_NO_MORE_FILES;
}

std::uint16_t find_first(const char *search_pattern, std::uint16_t attributes) {
    std::string host_dir, pattern;
    host_split_search_pattern(search_pattern, host_dir, pattern);
    SEARCH_STATE state{0, {}, static_cast<std::uint8_t>(attributes), 0};
    while (state.slot < directories.size() && directories[state.slot] != host_dir) ++state.slot;
    if (state.slot == directories.size()) directories.push_back(host_dir);
    set_pattern(state, pattern);
    return find_from(state);
}

std::uint16_t find_next(void) {
    SEARCH_STATE state;
    if (!load_state(static_cast<const DOS_FIND *>(current_dta), state))
        return DOS_ERROR_NO_MORE_FILES;
    return find_from(state);
}

}   // namespace

void dos_int21(DOS_REGS *regs) {
    const std::uint8_t function = static_cast<std::uint8_t>(regs->ax >> 8);
    std::uint16_t error = 0;
    if (function == DOS_FIND_FIRST) {
        ++find_first_calls;
        last_search_pattern = static_cast<const char *>(regs->ds_dx);
        last_attributes = regs->cx;
    }
    if (fail_armed && function == fail_function) {
        fail_armed = false;
        error = fail_error;
    } else {
        switch (function) {
        case DOS_SET_DTA: current_dta = const_cast<void *>(regs->ds_dx); break;
        case DOS_GET_DTA: regs->es_bx = current_dta; break;
        case DOS_FIND_FIRST:
            error = find_first(static_cast<const char *>(regs->ds_dx), regs->cx);
            break;
        case DOS_FIND_NEXT: error = find_next(); break;
        default: error = DOS_ERROR_INVALID_FUNCTION; break;
        }
    }
    regs->carry = error != 0;
    if (error != 0) regs->ax = error;
}

void dos_testing_fail_int21(DOS_FUNCTION function, std::uint16_t error) {
    fail_armed = true;
    fail_function = function;
    fail_error = error;
}

long dos_testing_find_first_calls(void) { return find_first_calls; }

const char *dos_testing_last_search_pattern(void) { return last_search_pattern.c_str(); }

std::uint16_t dos_testing_last_attributes(void) { return last_attributes; }
