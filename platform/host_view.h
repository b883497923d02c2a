// host_view.h: how the stand-in platform layers see this machine's file system.
//
// Every stand-in (Win32 file search, OS/2 file search, DOS int 21h, wildcard
// expansion of argv, the runtime's file names) maps a platform path onto the host
// file system the same way, so one test tree can be searched by every build:
//  - a leading drive ("C:") is dropped: every drive letter names the host's one
//    drive, whose current directory is the process's;
//  - a backslash names the same thing as a slash;
//  - each path component that does not exist as typed is looked up without regard
//    to case, then among the DOS 8.3 aliases of its directory (as a FAT or HPFS
//    volume would find it).
// Listings come sorted by host name (strcmp), "." and ".." first in every directory
// but the root, so tests see a fixed order.
//
// Exports: host_path, host_split_search_pattern, host_list, host_wildcard_match,
// host_dos_match, HOST_ENTRY, HOST_VIEW, HOST_ATTR_*.
// Tested through the rovel backend tests and platform_standins_test.cpp.
#ifndef HOST_VIEW_H
#define HOST_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

// Attribute bits, the same on DOS, OS/2 and Win32.
enum HOST_ATTR : unsigned {
    HOST_ATTR_READONLY = 0x01,    // the host file is not writable by us
    HOST_ATTR_HIDDEN = 0x02,      // the host name begins with "." (not "." or "..")
    HOST_ATTR_SYSTEM = 0x04,      // never set: the host has no such thing
    HOST_ATTR_DIRECTORY = 0x10,   // a directory (links followed)
    HOST_ATTR_ARCHIVE = 0x20      // every entry that is not a directory
};

enum HOST_VIEW {
    HOST_VIEW_LONG,   // OS/2 and Win32: names as the host has them
    HOST_VIEW_DOS     // DOS: 8.3 names in capitals, aliases "NAME~N.EXT" for the rest
};

struct HOST_ENTRY {
    std::string name;        // the name in the platform's view
    std::string host_name;   // the name on the host
    unsigned attributes;     // HOST_ATTR_* bits
    std::uint32_t size;      // file size, cut to 32 bits
};

// The host path that a platform path names.
std::string host_path(const char *platform_path);

// Splits a search pattern ("dir\*.*") into the host directory it searches
// and its last component, the wildcard pattern.
void host_split_search_pattern(const char *search_pattern, std::string &host_dir,
                               std::string &pattern);

// Lists host_dir in the given view. Returns 0, or the errno of the failure
// (ENOENT, ENOTDIR, EACCES, ...).
int host_list(const std::string &host_dir, HOST_VIEW view, std::vector<HOST_ENTRY> &entries);

// "*" and "?" wildcards, letters compared without regard to case.
bool host_wildcard_match(const char *pattern, const char *name);

// DOS wildcard matching: the pattern is read as an 8+3 template ("*" fills the rest
// of its field with "?"), compared with the 8.3 name field by field.
bool host_dos_match(const char *pattern, const char *name);

#endif   // HOST_VIEW_H
