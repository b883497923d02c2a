// wine_run.cpp: the Wine runner of wine_run.h.
// Every run gets a clean environment: the prefix, WINEDEBUG=-all (no debug lines on
// standard error, which the tests compare byte for byte) and a PATH for Wine's own
// scripts. The prefix is made without the Mono and Gecko add-ons, which the
// command never needs.
#include "wine_run.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string top;      // the temporary directory: the prefix and the working files
std::string prefix;   // WINEPREFIX

const char *const WINE = "/usr/bin/wine";
const char *const WINESERVER = "/usr/bin/wineserver";

std::vector<std::string> wine_environment() {
    return {"WINEPREFIX=" + prefix, "WINEARCH=win32",
            "WINEDEBUG=-all",       "WINEDLLOVERRIDES=mscoree,mshtml=",
            "HOME=" + top,          "PATH=/usr/bin:/bin"};
}

// Runs a Wine tool to its end, output discarded; its exit status.
int run_tool(const std::vector<std::string> &command) {
    const PLATFORM_RESULT result = run_platform(command[0], {command.begin() + 1, command.end()},
                                                {"", wine_environment(), false, ""});
    return result.status;
}

// The Windows path of a host path: Wine's drive Z: is the host's root.
std::string windows_path(const std::string &host) {
    std::string out = "Z:" + host;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}   // namespace

bool wine_start(std::string &reason) {
    if (access(WINE, X_OK) != 0 || access(WINESERVER, X_OK) != 0) {
        reason = "Wine is not installed (.ci/install-win32-tools installs it)";
        return false;
    }
    top = (std::filesystem::temp_directory_path() / "trawlex-wine-XXXXXX").string();
    if (mkdtemp(top.data()) == nullptr) {
        reason = "no temporary directory for the Wine prefix";
        return false;
    }
    prefix = top + "/prefix";
    // A persistent wineserver first, so that every later run finds it running.
    run_tool({WINESERVER, "-p"});
    if (run_tool({WINE, "wineboot", "-i"}) != 0 ||
        !std::filesystem::is_directory(prefix + "/drive_c")) {
        reason = "wineboot could not make a prefix in " + prefix;
        return false;
    }
    // The prefix is complete once its first server has ended; the next server, kept
    // running, starts Wine's services once, for the run of a trivial program here.
    run_tool({WINESERVER, "-w"});
    run_tool({WINESERVER, "-p"});
    run_tool({WINE, "cmd", "/c", "exit"});
    setenv("TMPDIR", (prefix + "/drive_c").c_str(), 1);
    return true;
}

void wine_stop() {
    if (prefix.empty()) return;
    run_tool({WINESERVER, "-k"});
    std::error_code ignored;
    std::filesystem::remove_all(top, ignored);
    prefix.clear();
}

PLATFORM_RESULT wine_trawlex(const std::vector<std::string> &words, const WINE_SETUP &setup) {
    const char *exe = std::getenv("TRAWLEX_EXE");
    const std::string program = exe != nullptr ? exe : "trawlex.exe";
    PLATFORM_SETUP run{setup.cwd, wine_environment(), setup.console, setup.input};
    const bool quoted = std::any_of(words.begin(), words.end(), [](const std::string &word) {
        return word.find('"') != std::string::npos;
    });
    if (!quoted && !setup.console) {
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return run_platform(WINE, arguments, run);
    }
    // The batch file lies outside the test tree, so no wildcard of a case finds it.
    const std::string batch = prefix + "/drive_c/trawlex-run.bat";
    std::ofstream file(batch, std::ios::binary);
    file << "@echo off\r\n";
    if (setup.console && setup.console_attribute != 0) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "color %02x\r\n", setup.console_attribute);
        file << colour;
    }
    file << "\"" << windows_path(program) << "\"";
    for (const std::string &word : words) file << " " << word;
    file << "\r\nset status=%errorlevel%\r\n";
    // Wine's console draws an attribute only with the next character, so a console run
    // ends with one word drawn in what the run left the console in.
    if (setup.console) file << "echo end\r\n";
    file << "exit /b %status%\r\n";
    file.close();
    return run_platform(WINE, {"cmd", "/c", "C:\\trawlex-run.bat"}, run);
}
