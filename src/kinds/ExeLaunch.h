#pragma once
// What a launcher part opens, decided before anything runs: the target that a board names is
// looked up under the board's folder (never outside it), told apart as a document, folder or web
// link for the desktop's opener or as a program, and turned into the question the user answers.
#include <cstdint>
#include <string>
#include <vector>

#include "container/FileExec.h"

namespace tallisk {

class TObj;

struct TLaunchPlan {
    enum class Kind {
        Nothing,  // no target, or one beginning with "*"
        Open,     // a document, folder or link, for the desktop's opener
        Start,    // a program, started with the argument list
        Refused,  // a name under the board's folder that leads out of it
    };
    Kind What = Kind::Nothing;
    // The file, folder, link or program path handed to the launch queue.
    std::string Target;
    // Programs: the arguments, split from the board's argument text by the one splitting rule.
    std::vector<std::string> Arguments;
    // The launch queue's parameter text: the arguments quoted so that splitting gives them back.
    std::string Parameters;
};

// Plans the launch of `commandLine` with `arguments` for a board in `boardFolder` (ending in "/").
// A name whose tail is found under the board's folder ("x/sub/doc.txt" finds "doc.txt", then
// "sub/doc.txt") becomes that file; the shortest existing tail wins, and a tail that resolves out
// of the folder is refused.  Web links (a scheme before any "?") are opened as they are.  Other
// relative names are taken under the board's folder as well; a bare name without a separator is a
// program found on PATH, else the file of that name in the board's folder.  A file is started as a program
// only when it is one (a binary or a "#!" script); other files and folders go to the opener without
// arguments.
TLaunchPlan PlanLaunch(const std::string& commandLine, const std::string& arguments,
                       const std::string& boardFolder);

// The question shown before a launch: who asks (the part's path, then what it is) and exactly
// what will be opened or run, cut into lines of at most 71 characters.
std::string LaunchQuestion(const std::string& partPath, const TLaunchPlan& plan,
                           const std::string& asker = "(実行部品)");

// Tells the user that a launch was refused because its name leads out of the board's folder.
void WarnLaunchOutsideBoardFolder(const TLaunchPlan& plan);

// The folder a part's launches are looked up in, ending in "/": the folder of its board's file,
// else of the file the board was opened from, else the program's documents folder.
std::string LaunchFolderOf(const TObj& part);

// What a script left to start when the board closes: the board's `_ExitCommandLine$` with its
// `_ExitCommandArg$`, planned as a launcher's target is.  Taken while the board still exists.
struct TExitLaunch {
    TLaunchPlan Plan;
    // The board's name, for the question.
    std::string Board;
};
TExitLaunch PlanExitLaunch(const TObj& root);

// Runs the exit launch on this thread once the user said Yes to the question naming exactly what
// opens or runs (never unasked); a name leading out of the board's folder is refused with a
// message.  The launch's own failure text is dropped: the program is closing.  `launch` stands
// in for LaunchFile.  True when it was launched.
bool RunExitLaunch(const TExitLaunch& exit, const LaunchService& launch = nullptr);

// How the launch the user said Yes to is carried out: opened or started as the question said.
TLaunchHow HowConfirmed(const TLaunchPlan& plan);

// The key under which "Yes to all" lets the same launch go without a question for the rest of
// the run.
std::string LaunchMemoKey(const TLaunchPlan& plan);

}  // namespace tallisk
