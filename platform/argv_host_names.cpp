// argv_host_names.cpp: the stand-in provider of argv_names_matching (argv_wildcards.h)
// for this machine's test builds: the directory is listed through the host view
// (host_view.h) in the platform's names, long names matched by "*" and "?" without
// regard to case, 8.3 names by DOS's templates.
// Tested by platform_standins_test.cpp and trawlex_platforms_test.cpp.
#include "argv_wildcards.h"
#include "host_view.h"

std::vector<std::string> argv_names_matching(const std::string &directory_part,
                                             const std::string &pattern, ARGV_STYLE style) {
    std::string host_dir = host_path(directory_part.c_str());
    if (host_dir.empty()) host_dir = ".";
    std::vector<HOST_ENTRY> entries;
    std::vector<std::string> names;
    if (host_list(host_dir, style == ARGV_STYLE_DOS ? HOST_VIEW_DOS : HOST_VIEW_LONG, entries) != 0)
        return names;
    for (const HOST_ENTRY &entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        const bool match = style == ARGV_STYLE_DOS
                               ? host_dos_match(pattern.c_str(), entry.name.c_str())
                               : host_wildcard_match(pattern.c_str(), entry.name.c_str());
        if (match) names.push_back(entry.name);
    }
    return names;
}
