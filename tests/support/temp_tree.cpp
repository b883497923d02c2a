// temp_tree.cpp: the test tree and path helpers of temp_tree.h.
#include "temp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Builds and removes scratch trees on the host file system and gives host listings and backslashed
// paths to compare with. In make_tree an entry must not be empty, and a directory must come before
// the files in it, since opening a file creates no parents.
std::string make_tree(const std::vector<std::string> &entries) {
    std::string root = (std::filesystem::temp_directory_path() / "tree_XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) return "";
    for (const std::string &entry : entries) {
        const std::filesystem::path path = root + "/" + entry;
        if (entry.back() == '/')
            std::filesystem::create_directories(path);
        else
            std::ofstream(path) << entry << "\n";
    }
    return root;
}

void remove_tree(const std::string &root) {
    // Passing the error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string backslashed(const std::string &path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::vector<std::string> host_names(const std::string &path) {
    std::vector<std::string> names;
    // A path that cannot be opened gives an empty list.
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
