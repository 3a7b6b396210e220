// Test binaries without a window keep the user's own folders out of their tests too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"

namespace tallisk {
namespace {

TEST(TestFolders, TheDocumentsAndConfigurationFoldersAreTheTestsOwn) {
    const std::string own = std::filesystem::temp_directory_path().string() + "/tallisk-test-";
    EXPECT_EQ(platform::DocumentsFolder().rfind(own, 0), 0u) << platform::DocumentsFolder();
    EXPECT_EQ(platform::ConfigFolder().rfind(own, 0), 0u) << platform::ConfigFolder();
}

}  // namespace
}  // namespace tallisk
