// host_view.cpp: the stand-ins' shared view of the host file system (host_view.h).
// Invariant: listings are sorted by host name, so every stand-in hands out entries
// in the same fixed order, and DOS aliases are numbered in that order.
// Tested through the rovel backend tests and platform_standins_test.cpp.
#include "host_view.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Decides which bytes may stand in an 8.3 name: letters, digits, a fixed set of punctuation and
// every byte from 128 up. Dot and space are not in the set, so short_form refuses a name that has
// a second dot, and dos_chars drops both from an alias.
bool is_dos_char(unsigned char c) {
    return std::isalnum(c) || (c >= 128) || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The 8.3 form of a host name, or "" when the name does not fit 8.3 as it is.
std::string short_form(const std::string &name) {
    // The two directory entries have to be let through here, since the split at the first dot
    // would give them an empty base and refuse them.
    if (name == "." || name == "..") return name;
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // An empty base refuses names such as ".profile", and an empty extension after a dot refuses
    // "name."; both get a numbered alias in host_list instead.
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        (dot != std::string::npos && ext.empty()))
        return "";
    std::string out;
    // Splitting at the first dot leaves later dots in ext: "a.b.c" gives "b.c", which fits three
    // characters but fails here on its dot.
    for (char c : base + ext)
        if (!is_dos_char(static_cast<unsigned char>(c))) return "";
    for (char c : base) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!ext.empty()) {
        out += '.';
        for (char c : ext) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The characters of text that DOS allows, in capitals.
std::string dos_chars(const std::string &text) {
    std::string out;
    for (char c : text)
        if (is_dos_char(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "LONGNA~1.TXT": six characters of the name, "~" and a number, three of the
// extension (the text after the last dot).
std::string alias_form(const std::string &name, int number) {
    // Leading dots are skipped so that ".bashrc" becomes "BASHRC~1" and is not taken for an
    // extension alone. A name made only of dots leaves an empty rest, and the alias is then just
    // the tail.
    std::size_t start = name.find_first_not_of('.');
    if (start == std::string::npos) start = name.size();
    const std::string rest = name.substr(start);
    const std::size_t dot = rest.rfind('.');
    const std::string base = dos_chars(rest.substr(0, dot));
    const std::string ext =
        dot == std::string::npos ? "" : dos_chars(rest.substr(dot + 1)).substr(0, 3);
    const std::string tail = "~" + std::to_string(number);
    // The number takes its room from the name, keeping the base within eight characters:
    // "longname1.txt" gives "LONGNA~1.TXT" as number 1 and "LONGN~10.TXT" as number 10.
    std::string out = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) out += "." + ext;
    return out;
}

bool equal_nocase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares device and inode rather than text, so another spelling of the root, such as "/..", or a
// link to it also counts. A directory that cannot be examined counts as not the root.
bool is_root(const std::string &host_dir) {
    struct stat dir_status, root_status;
    return stat(host_dir.c_str(), &dir_status) == 0 && stat("/", &root_status) == 0 &&
           dir_status.st_dev == root_status.st_dev && dir_status.st_ino == root_status.st_ino;
}

// An empty dir adds no slash, which keeps a relative path relative; a dir that already ends in
// one, like "/", does not get a second.
std::string join(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The host name in dir that the platform name component stands for.
std::string resolve_component(const std::string &dir, const std::string &component) {
    struct stat status;
    const std::string as_typed = join(dir, component);
    // An exact spelling wins over any other match. lstat is used so that a link whose target is
    // gone still counts as existing under its own name.
    if (component == "." || component == ".." || lstat(as_typed.c_str(), &status) == 0)
        return component;
    std::vector<HOST_ENTRY> entries;
    if (host_list(dir.empty() ? "." : dir, HOST_VIEW_LONG, entries) != 0) return component;
    // When several names differ only in case, the first in listing order is taken: "ReadMe" finds
    // "README" before "readme", since capitals sort first.
    for (const HOST_ENTRY &entry : entries)
        if (equal_nocase(entry.host_name, component)) return entry.host_name;
    // Aliases come second, so a real name is preferred to an alias that reads the same. host_list
    // numbers them here exactly as for a DOS listing, so an alias handed out by a search leads
    // back to its file while the directory is unchanged.
    host_list(dir.empty() ? "." : dir, HOST_VIEW_DOS, entries);
    for (const HOST_ENTRY &entry : entries)
        if (equal_nocase(entry.name, component)) return entry.host_name;
    // With no match the name stays as typed, so a file can be created under it, and opening a
    // missing one fails in the host call.
    return component;
}

// Splits an 8.3 name or template into its 11-character form, blank-padded.
std::string dos_fields(const std::string &text, bool is_template) {
    // "." and ".." keep their dots in the name field; split at the dot they would become all
    // blanks.
    if (text == "." || text == "..") return (text + "           ").substr(0, 11);
    const std::size_t dot = text.find('.');
    const std::string parts[2] = {text.substr(0, dot),
                                  dot == std::string::npos ? "" : text.substr(dot + 1)};
    const std::size_t widths[2] = {8, 3};
    std::string out;
    for (int i = 0; i < 2; ++i) {
        std::string field;
        for (char c : parts[i]) {
            // Characters beyond the width of the field are dropped: "longfilename.text" becomes
            // "LONGFILETEX".
            if (field.size() == widths[i]) break;
            if (c == '*' && is_template) {
                field.append(widths[i] - field.size(), '?');
                break;
            }
            field += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        field.append(widths[i] - field.size(), ' ');
        out += field;
    }
    return out;
}

}   // namespace

// Rebuilds the path from left to right, looking up each component in the directory already
// resolved before it. "C:\DOCS\LONGNA~1.TXT" becomes "/docs/longname1.txt" when those are the
// host's names. An empty path stays empty.
std::string host_path(const char *platform_path) {
    std::string path = platform_path;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        path.erase(0, 2);
        if (path.empty()) return ".";   // a drive alone: its current directory
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    // A leading slash goes into out at once and the scan starts after it, so the first component
    // is looked up in the root and not in the current directory.
    std::string out = path.size() > 0 && path[0] == '/' ? "/" : "";
    std::size_t start = out.size();
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        // Empty components, from doubled separators, are skipped.
        if (!component.empty()) out = join(out, resolve_component(out, component));
        if (end < path.size() && end + 1 == path.size())
            out += '/';   // keep a trailing separator: "file/" is not "file"
        start = end + 1;
    }
    return out;
}

void host_split_search_pattern(const char *search_pattern, std::string &host_dir,
                               std::string &pattern) {
    std::string text = search_pattern;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        text.erase(0, 2);
    // Only the part before the last separator goes through host_path; the pattern must keep its
    // wildcards and is never looked up as a name. "C:src\*.c" gives "src" and "*.c".
    const std::size_t last = text.find_last_of("\\/");
    if (last == std::string::npos) {
        host_dir = ".";
        pattern = text;
        return;
    }
    pattern = text.substr(last + 1);
    // A separator in first place leaves no text before it, so the root is named directly.
    host_dir = last == 0 ? "/" : host_path(text.substr(0, last).c_str());
    if (host_dir.empty()) host_dir = "/";
}

int host_list(const std::string &host_dir, HOST_VIEW view, std::vector<HOST_ENTRY> &entries) {
    // Cleared before the directory is opened, so a caller sees no old entries after a failure.
    entries.clear();
    DIR *dir = opendir(host_dir.c_str());
    if (dir == nullptr) return errno;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    // Put in front after the sort, because names beginning with characters such as "!" or "#"
    // would sort ahead of the dot.
    if (!is_root(host_dir)) names.insert(names.begin(), {".", ".."});

    std::map<std::string, int> alias_numbers;
    for (const std::string &name : names) {
        HOST_ENTRY entry{name, name, 0, 0};
        const std::string host_name = join(host_dir, name);
        struct stat status;
        // stat follows links, so a link to a directory is listed as a directory. If it fails, the
        // size stays 0.
        if (stat(host_name.c_str(), &status) == 0) {
            entry.attributes = S_ISDIR(status.st_mode) ? HOST_ATTR_DIRECTORY : HOST_ATTR_ARCHIVE;
            entry.size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint32_t>(status.st_size);
        } else {
            entry.attributes = HOST_ATTR_ARCHIVE;   // a dangling link: a file that cannot be opened
        }
        if (name[0] == '.' && name != "." && name != "..") entry.attributes |= HOST_ATTR_HIDDEN;
        // access also fails for a dangling link, which therefore ends up both archive and
        // read-only, 0x21.
        if (access(host_name.c_str(), W_OK) != 0 && name != "." && name != "..")
            entry.attributes |= HOST_ATTR_READONLY;
        if (view == HOST_VIEW_DOS) {
            entry.name = short_form(name);
            if (entry.name.empty()) {
                // The alias with number 1 serves as the key of all names that share its prefix and
                // extension. "longname1.txt" and "longname2.txt" share "LONGNA~1.TXT" and become
                // ~1 and ~2; a new file that sorts earlier shifts the numbers after it.
                const std::string key = alias_form(name, 1);
                entry.name = alias_form(name, ++alias_numbers[key]);
            }
        }
        entries.push_back(entry);
    }
    return 0;
}

// Recursive match of the whole name. A "*" first tries to stand for nothing, then takes one
// character and tries again. A dot is an ordinary character here, so "*.*" does not match
// "Makefile", unlike in host_dos_match.
bool host_wildcard_match(const char *pattern, const char *name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*')
        return host_wildcard_match(pattern + 1, name) ||
               (*name != '\0' && host_wildcard_match(pattern, name + 1));
    if (*name == '\0') return false;
    if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                               std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return host_wildcard_match(pattern + 1, name + 1);
}

bool host_dos_match(const char *pattern, const char *name) {
    const std::string wanted = dos_fields(pattern, true);
    const std::string fields = dos_fields(name, false);
    for (std::size_t i = 0; i < 11; ++i)
        if (wanted[i] != '?' && wanted[i] != fields[i]) return false;
    return true;
}
