/*
 * Turns the target text a board names into a launch plan, words the question put to the user, and
 * carries out the launch left for a board's closing. PlanLaunch decides between opening, starting,
 * refusing and doing nothing, and the later steps read only that plan, so the question and the
 * launch use the same target and arguments. For a closing board, PlanExitLaunch must run while the
 * board exists; RunExitLaunch then works from the strings it stored.
 */
#include "kinds/ExeLaunch.h"

#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/FileExec.h"
#include "container/PFile.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder of a path with its trailing slash; empty without one.
std::string FolderOf(const std::string& path) {
    // Only forward slashes count here: "/a/b.txt" gives "/a/", and "b.txt" gives an empty string.
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A name of a board made on another system may use backslashes.
std::string WithSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// True when `path` (canonical) is the folder itself or lies inside it.
bool Inside(const std::string& path, const std::string& folder) {
    // An unresolved folder contains nothing, so with an empty folder a caller's check fails rather
    // than matching every path.
    if (folder.empty()) return false;
    if (path == folder) return true;
    // The prefix must end in a slash; without it "/a/board2/x" would count as lying inside
    // "/a/board".
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// Appends the text cut into pieces of at most `size` characters (UTF-8 sequences kept whole),
// each full piece followed by a line break, and then `tail` after the rest.
void AppendCut(std::string& out, const std::string& text, std::size_t size, const char* tail) {
    std::string piece;
    std::size_t count = 0;
    // The step is one whole UTF-8 sequence, its length read from the lead byte, so a three-byte
    // character counts once toward size. A sequence cut off at the end of the text is appended as
    // far as it goes, and the loop then ends.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        piece.append(text, i, length);
        i += length;
        // A text of exactly size characters is flushed here, so the rest is empty and the tail
        // follows the line break.
        if (++count == size) {
            out += piece + "\n";
            piece.clear();
            count = 0;
        }
    }
    out += piece + tail;
}

}  // namespace

TLaunchPlan PlanLaunch(const std::string& commandLine, const std::string& arguments,
                       const std::string& boardFolder) {
    TLaunchPlan plan;
    const std::string name = Trim(commandLine);
    if (name.empty() || name[0] == '*') return plan;
    const std::size_t colon = name.find(':');
    const std::size_t question = name.find('?');
    // A colon marks a scheme only when it comes before any "?". In "doc.txt?a:b" the "?" is at 7
    // and the colon at 9, so the name still counts as relative.
    const bool relativeScan =
        colon == std::string::npos || (question != std::string::npos && question < colon);
    if (!relativeScan && IsWebLink(name)) {
        plan.What = TLaunchPlan::Kind::Open;
        plan.Target = name;
        return plan;
    }
    // Canonical form is needed because Inside compares plain text. The result is empty when the
    // folder cannot be resolved, and the tail search is then skipped.
    const std::string folder = platform::CanonicalPath(boardFolder);
    std::string path;
    if (relativeScan && !folder.empty()) {
        // Tails from the shortest: the text after a separator that no separator precedes.
        for (std::size_t i = name.size(); i-- > 1;) {
            // Only text to the right of the last colon is searched for tails.
            if (name[i] == ':') break;
            // A trailing separator has no tail after it, and in a run of separators only the first
            // one counts. For "x\sub\doc.txt" the separator at 5 gives "doc.txt" and then the one
            // at 1 gives "sub/doc.txt".
            if (!IsSeparator(name[i]) || IsSeparator(name[i - 1]) || i + 1 >= name.size()) continue;
            const std::string found = platform::CanonicalPath(folder + "/" + WithSlashes(name.substr(i + 1)));
            if (found.empty()) continue;
            // The first tail that resolves decides the outcome. If it leads out of the folder,
            // through a link or "..", the plan is refused and longer tails are not tried.
            if (!Inside(found, folder)) {
                plan.What = TLaunchPlan::Kind::Refused;
                plan.Target = found;
                return plan;
            }
            path = found;
            break;
        }
    }
    if (path.empty()) {
        const std::string slashed = WithSlashes(name);
        if (slashed.find('/') == std::string::npos) {
            // A bare name is a program on PATH first, else the file of that name in the board's
            // folder: the launch runs in the program's working folder, so a name left relative
            // would be looked for there.
            path = platform::FindProgramOnPath(slashed);
            if (path.empty()) {
                const std::string found =
                    folder.empty() ? "" : platform::CanonicalPath(folder + "/" + slashed);
                // A file that is not found, or that resolves outside the folder, leaves the bare
                // name, which is planned as a program below.
                path = !found.empty() && Inside(found, folder) ? found : slashed;
            }
        } else if (slashed[0] == '/') {
            path = slashed;
        } else {
            // The check is made on the resolved path, so "sub/../../x" is refused when it exists
            // outside the folder. A path that does not resolve is kept as joined.
            path = (folder.empty() ? boardFolder : folder + "/") + slashed;
            const std::string found = platform::CanonicalPath(path);
            if (!found.empty() && !Inside(found, folder)) {
                plan.What = TLaunchPlan::Kind::Refused;
                plan.Target = found;
                return plan;
            }
            if (!found.empty()) path = found;
        }
    }
    plan.Target = path;
    // A path without a slash can only be a bare name left over from the PATH search, so it counts
    // as a program.
    const bool program = platform::IsExecutableFile(path) || path.find('/') == std::string::npos;
    if (program) {
        plan.What = TLaunchPlan::Kind::Start;
        // Parameters is rebuilt from the split list rather than taken from the board's text, so
        // the question and the launch describe the same arguments. Plans that open something leave
        // both empty.
        plan.Arguments = platform::SplitArguments(arguments);
        plan.Parameters = platform::JoinArguments(plan.Arguments);
    } else {
        plan.What = TLaunchPlan::Kind::Open;
    }
    return plan;
}

std::string LaunchQuestion(const std::string& partPath, const TLaunchPlan& plan, const std::string& asker) {
    std::string text;
    // The heading and the target are cut separately, so each starts on a fresh line and the 71
    // characters are counted anew.
    AppendCut(text, "【" + ShownSafely(partPath) + "】" + asker + " からの実行要求です。", 71, "\n\n");
    std::string what = "\"" + ShownSafely(plan.Target) + "\"";
    if (plan.What == TLaunchPlan::Kind::Start) {
        // The target is quoted as an argument would be, so a program path with spaces can be told
        // apart from the parameters after it.
        what = "\"" + ShownSafely(platform::QuoteArgument(plan.Target)) +
               (plan.Arguments.empty() ? "" : " " + ShownSafely(plan.Parameters)) +
               "\"をプログラムとして実行してよろしいですか？";
    } else {
        what += "を開いてよろしいですか？";
    }
    AppendCut(text, what, 71, "\n");
    return text;
}

// Every kind but Start maps to Open, so plans that are refused or empty must be sorted out
// beforehand, as RunExitLaunch does.
TLaunchHow HowConfirmed(const TLaunchPlan& plan) {
    return plan.What == TLaunchPlan::Kind::Start ? TLaunchHow::Start : TLaunchHow::Open;
}

// The kind comes first, so agreeing to open a target does not also cover starting it, and other
// parameters give another key.
std::string LaunchMemoKey(const TLaunchPlan& plan) {
    return std::to_string(static_cast<int>(plan.What)) + "\n" + plan.Target + "\n" + plan.Parameters;
}

void WarnLaunchOutsideBoardFolder(const TLaunchPlan& plan) {
    ShowWarningBox("ボードのフォルダの外を指しているため開けません。\r\n" + plan.Target);
}

std::string LaunchFolderOf(const TObj& part) {
    std::string folder;
    // A part without a Root is treated as the root itself.
    const TObj& root = part.Root ? *part.Root : part;
    if (const TPFile* container = root.PFile.get()) {
        folder = FolderOf(container->CurrentPath);
        // The current file's folder counts only while it exists on disk; otherwise the folder of
        // OpenPath takes its place.
        if (folder.empty() || !platform::DirectoryExists(folder)) folder = FolderOf(container->OpenPath);
    }
    if (folder.empty()) folder = platform::DocumentsFolder() + "/";
    return folder;
}

TExitLaunch PlanExitLaunch(const TObj& root) {
    TExitLaunch exit;
    exit.Board = root.Name;
    exit.Plan = PlanLaunch(root.GetVariableText("_ExitCommandLine$"),
                           root.GetVariableText("_ExitCommandArg$"), LaunchFolderOf(root));
    return exit;
}

// False covers an empty plan, a refusal and a "No". True means the launch was handed on, not that
// it succeeded.
bool RunExitLaunch(const TExitLaunch& exit, const LaunchService& launch) {
    const TLaunchPlan& plan = exit.Plan;
    if (plan.What == TLaunchPlan::Kind::Nothing) return false;
    if (plan.What == TLaunchPlan::Kind::Refused) {
        WarnLaunchOutsideBoardFolder(plan);
        return false;
    }
    if (!AskBeforeLaunch(LaunchQuestion(exit.Board, plan, "(ボードの終了時)"))) return false;
    const TLaunchHow how = HowConfirmed(plan);
    if (launch)
        launch(plan.Target, plan.Parameters, how);
    else
        LaunchFile(plan.Target, plan.Parameters, platform::CurrentDesktopWindows(), how);
    return true;
}

}  // namespace tallisk
