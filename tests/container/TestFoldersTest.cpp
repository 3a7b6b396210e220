// Test binaries without a window keep the user's own folders out of their tests too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFolders.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

TEST(TestFolders, TheDocumentsConfigurationRuntimeAndTemporaryFoldersAreTheTestsOwn) {
    const std::string own = test::RedirectedFolder();
    EXPECT_NE(own.find("/tallisk-test-"), std::string::npos) << own;
    for (const std::string& folder : {platform::DocumentsFolder(), platform::ConfigFolder(),
                                      platform::RuntimeFolder(), platform::SystemTempFolder()})
        EXPECT_EQ(folder.rfind(own, 0), 0u) << folder;
}

}  // namespace
}  // namespace tallisk
