// replay_main.cpp: a stand-in for libFuzzer's driver, so that the fuzz targets also
// build with compilers that have no libFuzzer (g++) and ctest can replay the seed
// corpus and the shrunk crashes in every preset.
// Usage: <target>_replay FILE-OR-DIRECTORY...: runs LLVMFuzzerTestOneInput once on
// every file named or found (not recursively) in a named directory, in sorted order.
// Exit status 0 when every input ran; a failed check aborts the process.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void run_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that the sanitizers catch reads past it.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.data(), data.size());
}

}   // namespace

int main(int argc, char **argv) {
    int inputs = 0;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (const auto &file : files) {
            run_file(file);
            inputs++;
        }
    }
    std::printf("%d inputs ran\n", inputs);
    return 0;
}
