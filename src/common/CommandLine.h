#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/InstanceLock.h"

namespace tallisk {

// The settings file named on the command line (extension ".qzs"), or empty.  Start-up consumes it.
extern std::string StartSettingsPath;

// What the command line names.
struct CommandLinePaths {
    // The first existing document; else the last new-board command made of asterisks ("****",
    // "*****"); else the program's own file, which then plays the board appended to itself.
    std::string Document;
    // The first ".qzs" file named, whether or not it exists; empty when none.
    std::string Settings;
    // The first document named that does not exist, when no existing one was named: start-up says
    // so rather than opening another board in its place.
    std::string Missing;
};

// Reads the program's whole command line, its first word the program itself.  Relative names are
// looked up in the program's folder.  Words that begin with "/" are options, left to start-up.
CommandLinePaths ParseCommandLine(const std::string& commandLine);
// The same for a program file other than the running one.
CommandLinePaths ParseCommandLine(const std::string& commandLine, const std::string& programFilePath);

// The command line that ParseCommandLine reads, made from the arguments the program was started
// with: the program's own path first, then each argument in double quotes, except options ("/"
// and "*" words that name no existing file; a "/P" password is left out).  An argument that names a file or folder relative
// to the current folder is made absolute, since the command line looks up relative names in
// the program's folder.
std::string CommandLineFromArguments(int argc, const char* const* argv);

// Instances recognise each other's main windows by a lock named after the window's id.
using InstanceMutex = std::unique_ptr<platform::InstanceLock>;
std::string InstanceMutexName(std::uint64_t window);
// True while the main window with that id belongs to a running instance.
bool IsInstanceWindow(std::uint64_t window);
// Marks the window as a running instance's main window for as long as the result is kept; null
// when the mark cannot be made.
InstanceMutex CreateInstanceMutex(std::uint64_t window);
// Ends the mark; a null mutex is ignored.
void ReleaseInstanceMutex(InstanceMutex& mutex);

// The id of a process started by the program (the pid the launch reported), or 0 when that
// process no longer exists.
int GetProcessIdOf(int process);

// The last saved board's file name, kept in the program's settings store.  Nothing is written
// while the board runs as a standalone program; empty when nothing is stored.
void StoreLastSaveFileName(const std::string& path);
std::string LoadLastSaveFileName();

}  // namespace tallisk
