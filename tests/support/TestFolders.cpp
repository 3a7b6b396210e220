#include "TestFolders.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tallisk::test {

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

}  // namespace

void RedirectUserFolders() {
    const std::string base = std::filesystem::temp_directory_path().string() + "/tallisk-test-XXXXXX";
    std::string pattern = base;
    if (!::mkdtemp(pattern.data())) std::abort();
    Folder() = pattern;
    std::filesystem::create_directories(pattern + "/documents");
    std::filesystem::create_directories(pattern + "/config");
    ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
}

void RemoveRedirectedFolders() {
    if (Folder().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    Folder().clear();
}

}  // namespace tallisk::test
