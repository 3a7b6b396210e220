/*
 * Works out which board and settings file the program is to open, and handles the marks by which
 * running instances know each other. CommandLineFromArguments turns the argument list into one
 * quoted line, and ParseCommandLine scans such a line from left to right, so the quoting of one
 * must suit the reading of the other. The scan looks on the disk to decide where unquoted names
 * end and which document wins. The last saved board's name goes through the settings store.
 */
#include "common/CommandLine.h"

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "platform/Files.h"
#include "platform/Launch.h"
#include "platform/Settings.h"

namespace tallisk {

std::string StartSettingsPath;

namespace {

constexpr const char* kSettingsSection = "Tallisk";
constexpr const char* kLastSaveKey = "LastSaveFileName";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool HasFolderPart(const std::string& path) { return path.find('/') != std::string::npos; }

// A path without a slash lies in ".", and one directly under the root gives "/" rather than an
// empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The extension from the last dot of the last component, lower-cased; empty when none.
std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder, so "a.b/file" has no extension.
    if (slash != std::string::npos && slash > dot) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = LowerAscii(c);
    return ext;
}

// Returns the text's size when no blank follows, which ends the scan in ParseCommandLine.
std::size_t NextBlank(const std::string& text, std::size_t from) {
    while (from < text.size() && !IsBlank(text[from])) ++from;
    return from;
}

}  // namespace

CommandLinePaths ParseCommandLine(const std::string& commandLine) {
    return ParseCommandLine(commandLine, platform::ProgramFilePath());
}

// Each pass takes one word as a candidate and leaves `i` behind it. The first existing document
// returns at once, so a settings file named after it is not seen.
CommandLinePaths ParseCommandLine(const std::string& text, const std::string& programFilePath) {
    CommandLinePaths result;
    // An empty line has no program word either; the program's own file is the document.
    if (text.empty()) {
        result.Document = programFilePath;
        return result;
    }
    const std::string programFolder = FolderOf(programFilePath);
    // Only a bare name is put into the program's folder; a name with any slash is left as it
    // stands.
    const auto withFolder = [&](const std::string& name) {
        return HasFolderPart(name) ? name : InFolder(programFolder, name);
    };
    // Holds the latest asterisk word, which counts only when the scan ends without an existing
    // document.
    std::string fallbackCommand;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        std::string candidate;
        const char c = text[i];
        if (c == '"') {
            std::size_t end = text.find('"', i + 1);
            // A missing closing quote lets the name run to the end of the line.
            if (end == std::string::npos) end = n;
            candidate = Trim(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '*') {
            const std::size_t end = NextBlank(text, i);
            candidate = Trim(text.substr(i, end - i));
            i = end;
        } else if (c == '/') {
            // An unquoted word starting with "/" is passed over, which is why an absolute path has
            // to be quoted.
            i = NextBlank(text, i);
            continue;
        } else {
            // An unquoted path may hold blanks: it ends at the first blank where the text so far
            // names an existing file, else at a double quote or the end.
            std::size_t j = i;
            bool ended = false;
            // The file test is made at each blank, shortest text first. With "my board.dat" in the
            // folder and no file "my", the blank after "my" does not end the name. If "my" does
            // exist, it wins and the rest is read as another word.
            for (; j < n && text[j] != '"'; ++j) {
                if (!IsBlank(text[j])) continue;
                const std::string gathered = text.substr(i, j - i);
                if (platform::FileExists(withFolder(gathered))) {
                    candidate = Trim(gathered);
                    ended = true;
                    break;
                }
            }
            if (!ended) candidate = Trim(text.substr(i, j - i));
            // Stops on the blank or quote itself, so a quote found here opens the next word.
            i = j;
        }

        if (candidate.empty()) continue;
        // A quoted word starting with an asterisk is a command as well, since the quotes are gone
        // by now.
        if (candidate[0] == '*') {
            fallbackCommand = candidate;
            continue;
        }
        candidate = withFolder(candidate);
        const bool isSettings = LowerExtension(candidate) == ".qzs";
        // Noted before the existence test, so a settings file still to be created is reported too.
        if (isSettings && result.Settings.empty()) result.Settings = candidate;
        if (!platform::FileExists(candidate) && !platform::DirectoryExists(candidate)) {
            // The first missing document is kept, but the scan goes on, as a later one may exist.
            if (!isSettings && result.Missing.empty()) result.Missing = candidate;
            continue;
        }
        // The line's first word is normally the program itself; without this test it would be
        // taken as the first existing document.
        if (isSettings || EqualsIgnoringCase(candidate, programFilePath)) continue;
        result.Document = candidate;
        // An existing document makes the earlier missing name irrelevant.
        result.Missing.clear();
        return result;
    }
    // Here `Missing` may still be set beside the fallback document, and the caller has to look at
    // both.
    result.Document = fallbackCommand.empty() ? programFilePath : fallbackCommand;
    return result;
}

// Null entries are skipped. An empty argument becomes a pair of quotes, which ParseCommandLine
// reads as an empty word and passes over.
std::string CommandLineFromArguments(int argc, const char* const* argv) {
    std::string line = "\"" + platform::ProgramFilePath() + "\"";
    std::string currentFolder;
    for (int k = 1; k < argc; ++k) {
        if (!argv[k]) continue;
        std::string argument = argv[k];
        const bool exists =
            !argument.empty() && (platform::FileExists(argument) || platform::DirectoryExists(argument));
        // An option is one word after its "/"; a missing file's absolute path has more slashes and
        // stays a name, so that start-up can say it is missing.
        const bool option =
            !argument.empty() &&
            ((argument[0] == '/' && argument.find('/', 1) == std::string::npos) || argument[0] == '*');
        // A name that exists on the disk is treated as a file even when it looks like an option.
        if (!exists && option) {
            // A password given as /P would stand in the process list for every user to read: it
            // is dropped here, and the board asks for it in its dialog.
            if (argument.size() >= 2 && argument[0] == '/' && (argument[1] == 'P' || argument[1] == 'p')) {
                // "/P word": the word is the password, not a document to look for.
                if (argument.size() == 2) ++k;
                // With the extra step above, the loop's own increment passes over both words; a
                // "/P" at the very end simply ends the loop.
                continue;
            }
            // Left unquoted, because ParseCommandLine recognises a "/" option only outside quotes.
            line += " " + argument;
            continue;
        }
        if (exists && argument[0] != '/') {
            // Asked for once and then kept for the remaining arguments. If it is empty, the
            // argument stays relative.
            if (currentFolder.empty()) currentFolder = platform::CurrentFolder();
            if (!currentFolder.empty()) argument = InFolder(currentFolder, argument);
        }
        line += " \"" + argument + "\"";
    }
    return line;
}

// Creating and testing the mark both build the name here, so the two cannot differ.
std::string InstanceMutexName(std::uint64_t window) { return "Quorvelan Window " + std::to_string(window); }

bool IsInstanceWindow(std::uint64_t window) {
    return platform::InstanceLock::IsHeld(InstanceMutexName(window));
}

InstanceMutex CreateInstanceMutex(std::uint64_t window) {
    return platform::InstanceLock::Acquire(InstanceMutexName(window));
}

void ReleaseInstanceMutex(InstanceMutex& mutex) { mutex.reset(); }

int GetProcessIdOf(int process) { return platform::ProcessExists(process) ? process : 0; }

void StoreLastSaveFileName(const std::string& path) {
    // Leaves the name stored earlier untouched while a standalone board runs.
    if (StandaloneProgramMode) return;
    platform::WriteSetting(kSettingsSection, kLastSaveKey, path);
}

std::string LoadLastSaveFileName() { return platform::ReadSetting(kSettingsSection, kLastSaveKey); }

}  // namespace tallisk
