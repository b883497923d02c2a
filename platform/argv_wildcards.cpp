// argv_wildcards.cpp: the runtime's wildcard expansion of arguments (what it
// promises: argv_wildcards.h).
// Tested by platform_standins_test.cpp and trawlex_platforms_test.cpp.
#include "argv_wildcards.h"

#include <algorithm>
#include <cctype>

#include "host_view.h"

namespace {

bool is_quoted(const std::string &argument) {
    return argument.size() >= 2 && argument.front() == '"' && argument.back() == '"';
}

// The names that the wildcard argument stands for, sorted; empty when none match.
std::vector<std::string> matches_of(const std::string &argument, ARGV_STYLE style) {
    std::size_t cut = argument.find_last_of("\\/");
    if (cut == std::string::npos && argument.size() >= 2 &&
        std::isalpha(static_cast<unsigned char>(argument[0])) && argument[1] == ':')
        cut = 1;
    const std::string prefix = cut == std::string::npos ? "" : argument.substr(0, cut + 1);
    const std::string pattern = argument.substr(prefix.size());
    std::string host_dir = host_path(prefix.c_str());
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
        if (match) names.push_back(prefix + entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}   // namespace

std::vector<std::string> argv_expand(const std::vector<std::string> &arguments, ARGV_STYLE style) {
    std::vector<std::string> out;
    for (const std::string &argument : arguments) {
        const bool quoted = is_quoted(argument);
        const std::string word = quoted ? argument.substr(1, argument.size() - 2) : argument;
        const std::size_t last = word.find_last_of("\\/:");
        const bool wildcard =
            word.find_first_of("*?", last == std::string::npos ? 0 : last + 1) != std::string::npos;
        if (!wildcard || (quoted && style != ARGV_STYLE_WIN32)) {
            out.push_back(word);
            continue;
        }
        const std::vector<std::string> names = matches_of(word, style);
        if (names.empty())
            out.push_back(word);
        else
            out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}
