#pragma once
#include <string>
#include <vector>

namespace tallisk::platform {

enum class LaunchError {
    None,
    NoResources,    // out of memory or processes
    NotFound,       // the file or program does not exist
    PathNotFound,   // a folder on the way does not exist
    BadFormat,      // not a program that can run (or not allowed to run)
    Busy,           // the program file is being written
    NoApplication,  // no application opens this kind of file
    Failed,         // any other failure
};

// Splits a parameter text into arguments: blanks and tabs separate them, double quotes group
// blanks into one argument and are dropped, and a backslash keeps the double quote after it.
// Nothing else is interpreted: no variables, globs, redirections or command separators.
std::vector<std::string> SplitArguments(const std::string& text);
// The parameter text that SplitArguments takes back to exactly `word`, whatever blanks, quotes or
// backslashes it holds.  Words that need nothing come back unchanged.
std::string QuoteArgument(const std::string& word);
// Words joined by blanks, each quoted as needed: SplitArguments gives back the same words.
std::string JoinArguments(const std::vector<std::string>& words);

// Starts a program with an argument vector, never through a shell.  A program name without a
// slash is looked up in PATH.  The call returns once the program runs (or could not start); it
// does not wait for the program to end.  With `pid` null the program is reaped in the
// background; otherwise its id is stored there and the caller must collect it with
// WaitForProgram.
LaunchError StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                         int* pid = nullptr);
// Starts a program as StartProgram does, reaped in the background, and tells its process id: the
// caller may recognise the program's windows by it, never wait for it.
LaunchError StartProgramKeepingId(const std::string& program, const std::vector<std::string>& arguments,
                                  int& pid);
// Waits for a program started with a pid out; its exit status, or -1 when it did not exit normally.
int WaitForProgram(int pid);

// Opens a file, folder or URL with the desktop's application for it ("xdg-open").  Waits a
// short while for the opener to report a failure, then leaves it running.
LaunchError OpenWithDefaultApplication(const std::string& target);

// True for an existing regular file that may be executed and is a program (a binary or a
// script with "#!"); a document that merely has the execute bit (common on foreign file
// systems) is not one.
bool IsExecutableFile(const std::string& path);

// The absolute path of an existing file or folder with every link, "." and ".." resolved; empty
// when it does not exist.
std::string CanonicalPath(const std::string& path);

// The program that a name without a slash starts: the first executable regular file of that name
// in the folders of PATH; empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// True while a process with that id exists.
bool ProcessExists(int pid);

// The parent and the session from the text of /proc/<pid>/stat, whose second field (the program's
// name in parentheses) may hold anything, parentheses and blanks included; false when the text is
// not of that form.
bool ParseProcessStat(const std::string& text, int& parent, int& session);
// True when process `pid` is `ancestor` or was started by it, directly or further down, or runs
// in the session a started program leads (StartProgram gives each program a session of its own).
bool ProcessDescendsFrom(int pid, int ancestor);

// The current folder of this process, where started programs begin; empty when unknown.
std::string CurrentFolder();

}  // namespace tallisk::platform
