#pragma once
#include <memory>
#include <string>

namespace tallisk::platform {

class InstanceLock;

// The folder of working files of one running instance of the program: made with a name nobody can
// guess, closed to other users, and marked as in use by an instance lock for as long as the object
// lives.  The folders of instances that crashed keep their files but lose their lock, which is how
// RemoveAbandonedWorkFolders tells them from the folders of instances still running.
class WorkFolder {
public:
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // A new folder, mode 0700, in the existing folder `base`; null when it cannot be made.
    static std::unique_ptr<WorkFolder> Create(const std::string& base);
    const std::string& Path() const { return path_; }

private:
    WorkFolder(std::string path, std::unique_ptr<InstanceLock> lock);
    std::string path_;
    std::unique_ptr<InstanceLock> lock_;
};

// Where the work folders go: $XDG_RUNTIME_DIR when it is set, else the system's temporary folder.
std::string WorkFolderBase();

// Removes the work folders under `base`, with their files, of instances that no longer run.
// Returns how many went.
int RemoveAbandonedWorkFolders(const std::string& base);

}  // namespace tallisk::platform
