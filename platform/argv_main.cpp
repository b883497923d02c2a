// argv_main.cpp: the start-up step of the Win32, OS/2 and 16-bit DOS runtimes that
// expands wildcard arguments before main (argv_wildcards.h). Built once per
// platform (WIN32_CONSOLE, OS2_32 or OS2_16, DOS16) into a program linked with
// -Wl,--wrap=main, so the C start-up calls __wrap_main, which calls the program's
// main with the expanded vector. The vector lives until the process ends.
// In the real Win32 console build (_WIN32) the runtime has split the command line
// and removed the quotes, and its own expansion is switched off (_dowildcard), so
// this expansion is the only one.
// Tested by trawlex_platforms_test.cpp and tests/wine/trawlex_wine_test.cpp.
#include <string>
#include <vector>

#include "argv_wildcards.h"

#if defined(WIN32_CONSOLE)
constexpr ARGV_STYLE RUNTIME_ARGV_STYLE = ARGV_STYLE_WIN32;
#elif defined(OS2_32) || defined(OS2_16)
constexpr ARGV_STYLE RUNTIME_ARGV_STYLE = ARGV_STYLE_OS2;
#elif defined(DOS16)
constexpr ARGV_STYLE RUNTIME_ARGV_STYLE = ARGV_STYLE_DOS;
#else
#error "argv_main.cpp: this platform's runtime does not expand wildcards"
#endif

extern "C" int __real_main(int argc, char **argv);
extern "C" int __wrap_main(int argc, char **argv);

namespace {
std::vector<std::string> expanded;
std::vector<char *> expanded_argv;
}   // namespace

#if defined(_WIN32)
// Read by the MinGW-w64 start-up: 0 keeps the runtime from expanding the arguments.
extern "C" int _dowildcard;
int _dowildcard = 0;
#endif

extern "C" int __wrap_main(int argc, char **argv) {
#if defined(_WIN32)
    for (int i = 1; i < argc; ++i) argv_expand_argument(argv[i], RUNTIME_ARGV_STYLE, expanded);
#else
    expanded = argv_expand(std::vector<std::string>(argv + 1, argv + argc), RUNTIME_ARGV_STYLE);
#endif
    expanded_argv.push_back(argv[0]);
    for (std::string &argument : expanded) expanded_argv.push_back(argument.data());
    expanded_argv.push_back(nullptr);
    return __real_main(static_cast<int>(expanded_argv.size() - 1), expanded_argv.data());
}
