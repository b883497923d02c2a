// argv_wildcards.cpp: the runtime's wildcard expansion of arguments (what it
// promises: argv_wildcards.h), on the provider argv_names_matching.
// Tested by platform_standins_test.cpp, trawlex_platforms_test.cpp and, in the real
// Win32 build under Wine, tests/wine/trawlex_wine_test.cpp.
#include "argv_wildcards.h"

#include <algorithm>
#include <cctype>

namespace {

bool is_quoted(const std::string &argument) {
    return argument.size() >= 2 && argument.front() == '"' && argument.back() == '"';
}

// The length of the argument's directory part: up to its last backslash or slash,
// else past a leading drive ("C:"), else 0.
std::size_t directory_part_length(const std::string &argument) {
    const std::size_t cut = argument.find_last_of("\\/");
    if (cut != std::string::npos) return cut + 1;
    if (argument.size() >= 2 && std::isalpha(static_cast<unsigned char>(argument[0])) &&
        argument[1] == ':')
        return 2;
    return 0;
}

}   // namespace

void argv_expand_argument(const std::string &argument, ARGV_STYLE style,
                          std::vector<std::string> &out) {
    const std::size_t prefix_length = directory_part_length(argument);
    const std::string prefix = argument.substr(0, prefix_length);
    const std::string pattern = argument.substr(prefix_length);
    std::vector<std::string> names;
    if (pattern.find_first_of("*?") != std::string::npos)
        names = argv_names_matching(prefix, pattern, style);
    if (names.empty()) {
        out.push_back(argument);
        return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) out.push_back(prefix + name);
}

std::vector<std::string> argv_expand(const std::vector<std::string> &arguments, ARGV_STYLE style) {
    std::vector<std::string> out;
    for (const std::string &argument : arguments) {
        const bool quoted = is_quoted(argument);
        const std::string word = quoted ? argument.substr(1, argument.size() - 2) : argument;
        if (quoted && style != ARGV_STYLE_WIN32)
            out.push_back(word);
        else
            argv_expand_argument(word, style, out);
    }
    return out;
}
