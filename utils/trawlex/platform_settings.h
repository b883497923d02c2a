// platform_settings.h: every value of the trawlex command that depends on the
// platform, in one #if chain. The platform is picked at build time by one macro:
// UNIX (the native build), or WIN32_CONSOLE, OS2_32, OS2_16, DOS32, DOS16.
// Nothing about the platform is decided at run time. The non-UNIX rows build the
// test binaries of platform/CMakeLists.txt (trawlex-win32, trawlex-os2, ...).
// Exports only constants; used by every file of the command.
#ifndef TRAWLEX_PLATFORM_SETTINGS_H
#define TRAWLEX_PLATFORM_SETTINGS_H

#include <cstddef>

// How colour is shown and when it is on by default (no -a, no -A).
enum COLOUR_METHOD {
    COLOUR_METHOD_ANSI,      // escape sequences in the output stream
    COLOUR_METHOD_CONSOLE,   // console text attributes
};
enum COLOUR_DEFAULT {
    COLOUR_DEFAULT_TTY_AND_TERM,   // on at a terminal whose TERM is recognised
    COLOUR_DEFAULT_TTY,            // on at a terminal
    COLOUR_DEFAULT_OFF,            // off unless -a
};

#if defined(UNIX)
constexpr char PLATFORM_SEPARATOR = '/';        // ends a directory part; added when joining
constexpr size_t PLATFORM_PATH_LIMIT = 2000;    // longest joined path, in characters
constexpr size_t PLATFORM_PIECE_SIZE = 500;     // longest line piece the reader hands out
constexpr size_t PLATFORM_GLOB_BUFFER = 1001;   // bytes of each -N/-X/-Y translation
constexpr int PLATFORM_INSENSITIVE_FN = 0;      // default of -j/-J
constexpr bool PLATFORM_BANG_IS_BAR = false;    // "!" in the pattern stands for "|"
constexpr COLOUR_METHOD PLATFORM_COLOUR_METHOD = COLOUR_METHOD_ANSI;
constexpr COLOUR_DEFAULT PLATFORM_COLOUR_DEFAULT = COLOUR_DEFAULT_TTY_AND_TERM;
// Usage lines 12 and 23 (the defaults of -j/-J and of -a/-A), and line 26 (null: absent).
constexpr const char *PLATFORM_USAGE_FN_DEFAULT = "                (default: sensitive on UNIX)";
constexpr const char *PLATFORM_USAGE_COLOUR_DEFAULT =
    "                (default: use ANSI, if tty and recognised terminal type)";
constexpr const char *PLATFORM_USAGE_BAR_NOTE = nullptr;
#elif defined(WIN32_CONSOLE)
constexpr char PLATFORM_SEPARATOR = '\\';
constexpr size_t PLATFORM_PATH_LIMIT = 2000;
constexpr size_t PLATFORM_PIECE_SIZE = 2000;
constexpr size_t PLATFORM_GLOB_BUFFER = 1001;
constexpr int PLATFORM_INSENSITIVE_FN = 1;
constexpr bool PLATFORM_BANG_IS_BAR = false;
constexpr COLOUR_METHOD PLATFORM_COLOUR_METHOD = COLOUR_METHOD_CONSOLE;
constexpr COLOUR_DEFAULT PLATFORM_COLOUR_DEFAULT = COLOUR_DEFAULT_TTY;
constexpr const char *PLATFORM_USAGE_FN_DEFAULT =
    "                (default: insensitive on non-UNIX)";
constexpr const char *PLATFORM_USAGE_COLOUR_DEFAULT =
    "                (default: use ConsoleAPI, if tty)";
constexpr const char *PLATFORM_USAGE_BAR_NOTE = nullptr;
#elif defined(OS2_32) || defined(OS2_16)
constexpr char PLATFORM_SEPARATOR = '\\';
constexpr size_t PLATFORM_PATH_LIMIT = 2000;
constexpr size_t PLATFORM_PIECE_SIZE = 500;
constexpr size_t PLATFORM_GLOB_BUFFER = 1001;
constexpr int PLATFORM_INSENSITIVE_FN = 1;
constexpr bool PLATFORM_BANG_IS_BAR = false;
constexpr COLOUR_METHOD PLATFORM_COLOUR_METHOD = COLOUR_METHOD_ANSI;
constexpr COLOUR_DEFAULT PLATFORM_COLOUR_DEFAULT = COLOUR_DEFAULT_TTY;
constexpr const char *PLATFORM_USAGE_FN_DEFAULT =
    "                (default: insensitive on non-UNIX)";
constexpr const char *PLATFORM_USAGE_COLOUR_DEFAULT = "                (default: use ANSI, if tty)";
constexpr const char *PLATFORM_USAGE_BAR_NOTE = nullptr;
#elif defined(DOS32)
constexpr char PLATFORM_SEPARATOR = '\\';
constexpr size_t PLATFORM_PATH_LIMIT = 2000;
constexpr size_t PLATFORM_PIECE_SIZE = 500;
constexpr size_t PLATFORM_GLOB_BUFFER = 1001;
constexpr int PLATFORM_INSENSITIVE_FN = 1;
constexpr bool PLATFORM_BANG_IS_BAR = true;
constexpr COLOUR_METHOD PLATFORM_COLOUR_METHOD = COLOUR_METHOD_ANSI;
constexpr COLOUR_DEFAULT PLATFORM_COLOUR_DEFAULT = COLOUR_DEFAULT_OFF;
constexpr const char *PLATFORM_USAGE_FN_DEFAULT =
    "                (default: insensitive on non-UNIX)";
constexpr const char *PLATFORM_USAGE_COLOUR_DEFAULT = "                (default: don't use ANSI)";
constexpr const char *PLATFORM_USAGE_BAR_NOTE = "                (on DOS systems, for | use !)";
#elif defined(DOS16)
constexpr char PLATFORM_SEPARATOR = '\\';
constexpr size_t PLATFORM_PATH_LIMIT = 500;   // base names and joined paths in 501 bytes
constexpr size_t PLATFORM_PIECE_SIZE = 500;
constexpr size_t PLATFORM_GLOB_BUFFER = 252;   // 251 characters and the terminator
constexpr int PLATFORM_INSENSITIVE_FN = 1;
constexpr bool PLATFORM_BANG_IS_BAR = true;
constexpr COLOUR_METHOD PLATFORM_COLOUR_METHOD = COLOUR_METHOD_ANSI;
constexpr COLOUR_DEFAULT PLATFORM_COLOUR_DEFAULT = COLOUR_DEFAULT_OFF;
constexpr const char *PLATFORM_USAGE_FN_DEFAULT =
    "                (default: insensitive on non-UNIX)";
constexpr const char *PLATFORM_USAGE_COLOUR_DEFAULT = "                (default: don't use ANSI)";
constexpr const char *PLATFORM_USAGE_BAR_NOTE = "                (on DOS systems, for | use !)";
#else
#error "trawlex: no platform settings for this build (define UNIX or a platform macro)"
#endif

#endif   // TRAWLEX_PLATFORM_SETTINGS_H
