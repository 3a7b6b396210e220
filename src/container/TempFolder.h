#pragma once
#include <memory>
#include <string>

namespace tallisk {

namespace platform {
class WorkFolder;
}

// The program's temporary folder (ProgramTempFolder) while it runs: a new folder of this
// instance's own, closed to others, made after the working files that crashed instances left
// behind are removed.  When the object goes, the folder goes with what is left in it and
// ProgramTempFolder is put back.  Made by the program's start-up before any container.
class TProgramTempFolder {
public:
    TProgramTempFolder();
    ~TProgramTempFolder();
    TProgramTempFolder(const TProgramTempFolder&) = delete;
    TProgramTempFolder& operator=(const TProgramTempFolder&) = delete;

    // False when no folder could be made; containers then use the folder ProgramTempFolder held.
    bool Made() const { return folder_ != nullptr; }

private:
    std::string previous_;
    std::unique_ptr<platform::WorkFolder> folder_;
};

}  // namespace tallisk
