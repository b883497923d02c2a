// argv_wildcards.h: stand-in for the wildcard expansion of command-line arguments
// that the Win32, OS/2 and 16-bit DOS runtimes do before main runs. The expansion
// is argv_expand; argv_main.cpp runs it before main (the program is linked with
// -Wl,--wrap=main, as the real programs are linked with the runtime's expanding
// start-up code). Implemented in argv_wildcards.cpp; the names in a directory come
// from argv_names_matching, whose provider is argv_host_names.cpp (the stand-in, on
// host_view.h) or, in the real Win32 console build, win32_argv_names.cpp (the real
// FindFirstFileA). The real Win32 build runs the same expansion in place of the
// runtime's own, whose order is the file system's and which cannot be told to keep
// the rules below; its runtime has split the command line and removed the quotes
// already, so each argument goes to argv_expand_argument.
//
// Quoting: the real runtimes see the raw command line; here the arguments are the
// words of that command line, so an argument that begins and ends with a double
// quote (and is at least two bytes long) was written in double quotes. The quotes
// are removed; Win32 then expands the rest like any argument, OS/2 and DOS leave it
// as it is. Quotes inside a word are not seen.
// Expansion: an argument that contains "*" or "?" in its last component (after the
// last backslash, slash or drive colon) is replaced by the names in that directory
// that match, each with the argument's directory part in front, sorted by name
// (byte by byte); "." and ".." are never produced; an argument that matches nothing
// stays as it is. Win32 and OS/2 match long names ("*" and "?", letters without
// regard to case; in the real Win32 build, as FindFirstFileA matches);
// 16-bit DOS matches 8.3 names by DOS's templates ("*" alone takes only names
// without an extension, "*.*" takes all) and produces the 8.3 names.
// Not mimicked: wildcards in directory parts, response files, a limit on the length
// of the expanded command line.
#ifndef ARGV_WILDCARDS_H
#define ARGV_WILDCARDS_H

#include <string>
#include <vector>

enum ARGV_STYLE {
    ARGV_STYLE_WIN32,   // quotes removed, then expanded; long names
    ARGV_STYLE_OS2,     // quoted arguments left alone; long names
    ARGV_STYLE_DOS      // quoted arguments left alone; 8.3 names and templates
};

// The arguments (without the program name) as main receives them, from the words
// of the command line as typed.
std::vector<std::string> argv_expand(const std::vector<std::string> &arguments, ARGV_STYLE style);

// Appends to out what one argument (quotes already removed) becomes: itself when it
// has no wildcard in its last component or when nothing matches, else the matching
// names, sorted.
void argv_expand_argument(const std::string &argument, ARGV_STYLE style,
                          std::vector<std::string> &out);

// The provider: the names (not "." or "..") in the directory that directory_part
// names ("" for the current one; as typed, with its separator or drive colon) that
// match pattern, in any order; none when the directory cannot be listed.
std::vector<std::string> argv_names_matching(const std::string &directory_part,
                                             const std::string &pattern, ARGV_STYLE style);

#endif   // ARGV_WILDCARDS_H
