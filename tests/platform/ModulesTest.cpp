// Modules beside the program: tried only from an absolute folder under a plain name, refused with
// the reason when missing or not a library, and a module the program lacks stays missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Modules.h"
#include "platform/v4l2/V4l2Calls.h"

namespace tallisk::platform {
namespace {

class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/tallisk-modules-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(ModulesTest, OnlyAnAbsoluteFolderAndAPlainNameAreTried) {
    struct Case {
        std::string folder, name;
    };
    const Case cases[] = {
        {"", kCameraModule},                         // no folder: dlopen would search the library path
        {"build", kCameraModule},                    // relative: depends on the working folder
        {TALLISK_MODULE_FOLDER, ""},                 // no name
        {TALLISK_MODULE_FOLDER, "../tallisk_camera"},  // leaves the folder
        {TALLISK_MODULE_FOLDER, "tallisk camera"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ModuleEntryIn(c.folder, c.name, kCameraEntry, &error), nullptr) << c.folder << " " << c.name;
        EXPECT_FALSE(error.empty()) << c.folder << " " << c.name;
    }
}

TEST_F(ModulesTest, AMissingModuleOrAFileThatIsNoLibraryIsRefusedWithTheReason) {
    std::string error;
    EXPECT_EQ(ModuleEntryIn(folder_, "tallisk_camera", kCameraEntry, &error), nullptr);
    EXPECT_NE(error.find(ModulePath(folder_, "tallisk_camera")), std::string::npos) << error;

    std::ofstream(ModulePath(folder_, "tallisk_camera")) << "not a shared object\n";
    error.clear();
    EXPECT_EQ(ModuleEntryIn(folder_, "tallisk_camera", kCameraEntry, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(ModulesTest, TheBuiltCameraModuleGivesLibv4l2sCallsAndNoEntryItLacks) {
    std::string error;
    void* entry = ModuleEntryIn(TALLISK_MODULE_FOLDER, kCameraModule, kCameraEntry, &error);
    ASSERT_NE(entry, nullptr) << error;
    const V4l2Calls* calls = reinterpret_cast<V4l2CallsEntry>(entry)();
    ASSERT_NE(calls, nullptr);
    EXPECT_TRUE(calls->Open && calls->Close && calls->Ioctl && calls->Read);
    // A device that is none is refused through the module's own libv4l2.
    EXPECT_LT(calls->Open((folder_ + "/no-device").c_str(), 0), 0);

    EXPECT_EQ(ModuleEntryIn(TALLISK_MODULE_FOLDER, kCameraModule, "TalliskNoSuchEntry", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(ModulesTest, AModuleTheProgramFolderLacksStaysMissingWithTheSameReason) {
    std::string first, second;
    EXPECT_EQ(ModuleEntry("tallisk_no_such_module", "TalliskEntry", &first), nullptr);
    EXPECT_EQ(ModuleEntry("tallisk_no_such_module", "TalliskEntry", &second), nullptr);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace tallisk::platform
