// win32_argv_names.cpp: the provider of argv_names_matching (argv_wildcards.h) in the
// real Win32 console build: the system's own wildcard search, FindFirstFileA and
// FindNextFileA on the directory part and the pattern, which matches as Windows
// matches (long names and, where the volume has them, the 8.3 aliases; letters
// without regard to case). "." and ".." are left out.
// Tested by tests/wine/trawlex_wine_test.cpp (the command under Wine).
#include "argv_wildcards.h"
#include "win32_api.h"

std::vector<std::string> argv_names_matching(const std::string &directory_part,
                                             const std::string &pattern, ARGV_STYLE) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory_part + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}
