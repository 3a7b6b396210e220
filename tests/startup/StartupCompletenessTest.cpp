// The program never runs on a service's quiet answer: once its services are built as main() builds
// them, every slot that any of its code can use (this binary links every product library whole)
// holds a real implementation or the main window's explicit "not available" one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/ProgramStartup.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

TEST(StartupCompleteness, EverySlotTheProgramCanUseHoldsAnImplementation) {
    InstallQtPlatform();
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());

    ASSERT_FALSE(platform::SlotRecords().empty());
    std::vector<std::string> quiet;
    for (const platform::SlotRecord& record : platform::SlotRecords()) {
        const std::string name = platform::SlotName(record);
        if (!record.installed()) quiet.push_back(name);
    }
    std::string names;
    for (const std::string& name : quiet) names += "\n  " + name;
    EXPECT_TRUE(quiet.empty()) << "slots that hold only their quiet answer:" << names;
}

}  // namespace
}  // namespace tallisk
