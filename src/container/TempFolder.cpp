/*
 * Sweeps abandoned folders before creating the new one, and on destruction restores the global
 * path before releasing the folder, so the path never names a released folder.
 */
#include "container/TempFolder.h"

#include "common/Globals.h"
#include "platform/WorkFolder.h"

namespace tallisk {

TProgramTempFolder::TProgramTempFolder() : previous_(ProgramTempFolder) {
    const std::string base = platform::WorkFolderBase();
    platform::RemoveAbandonedWorkFolders(base);
    folder_ = platform::WorkFolder::Create(base);
    if (folder_) ProgramTempFolder = folder_->Path();
}

TProgramTempFolder::~TProgramTempFolder() {
    ProgramTempFolder = previous_;
    folder_.reset();
}

}  // namespace tallisk
