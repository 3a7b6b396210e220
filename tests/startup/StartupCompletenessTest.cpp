// The program never runs on a service's quiet answer: once its services are built as main() builds
// them, every slot that any of its code can use (this binary links every product library whole)
// holds a real implementation or the main window's explicit "not available" one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

// Interfaces of the upper folders that still are their own quiet answer until their conversion
// lands.  TEMPORARY: emptied when the upper folders' conversion is merged.
const std::set<std::string> kNotYetConverted = {
    "tallisk::TBoardDialogServices", "tallisk::TBoardNetServices", "tallisk::TBoardEditorServices",
    "tallisk::TBoardMediaServices",  "tallisk::TBoardLockPrompt",  "tallisk::TMediaImportServices",
    "tallisk::TMediaExportServices", "tallisk::TNewPartCommands",  "tallisk::TBoardToolCommands",
    "tallisk::TWindowTransfer",      "tallisk::TWindowDialogs",    "tallisk::TWindowMediaServices",
    "tallisk::TPartInfoWindowFont",  "tallisk::THintWindowFont",
};

TEST(StartupCompleteness, EverySlotTheProgramCanUseHoldsAnImplementation) {
    // The settings and documents of a user of this machine stay out of it.
    const std::string home = platform::SystemTempFolder() + "/tallisk-startup-test";
    platform::MakeDirectories(home + "/Documents");
    const test::ScopedEnv homeEnv("HOME", home.c_str());
    const test::ScopedEnv documents("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str());
    const test::ScopedEnv config("XDG_CONFIG_HOME", (home + "/.config").c_str());

    InstallQtPlatform();
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());

    ASSERT_FALSE(platform::SlotRecords().empty());
    std::vector<std::string> quiet;
    for (const platform::SlotRecord& record : platform::SlotRecords()) {
        const std::string name = platform::SlotName(record);
        if (!record.installed() && !kNotYetConverted.count(name)) quiet.push_back(name);
    }
    std::string names;
    for (const std::string& name : quiet) names += "\n  " + name;
    EXPECT_TRUE(quiet.empty()) << "slots that hold only their quiet answer:" << names;
}

}  // namespace
}  // namespace tallisk
