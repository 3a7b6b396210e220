#pragma once
// A block cache whose files go to a folder of the test's own, with the program's temporary folder
// put back when it goes.
#include <memory>
#include <string>

#include "common/Globals.h"
#include "container/File.h"
#include "platform/Files.h"

namespace tallisk::test {

class TempBlockCache {
public:
    explicit TempBlockCache(const std::string& folder) : previousTemp_(ProgramTempFolder) {
        platform::MakeDirectories(folder);
        ProgramTempFolder = folder;
        fileM_ = std::make_unique<TFileM>();
    }
    ~TempBlockCache() {
        fileM_.reset();
        ProgramTempFolder = previousTemp_;
    }
    TempBlockCache(const TempBlockCache&) = delete;
    TempBlockCache& operator=(const TempBlockCache&) = delete;

private:
    std::string previousTemp_;
    std::unique_ptr<TFileM> fileM_;
};

}  // namespace tallisk::test
